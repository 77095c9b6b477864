// A page's process plates as Ghostscript separates them for the press (its separation device): the
// composite CMYK device converts a page's Gray group to black ink alone where a nested group in Gray
// goes through the grey profile, while the separations treat both alike, as a RIP does.
#pragma once

#include "support/placed_pages.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// The C, M, Y and K plates of a page, 8 bits an ink (rows from the top); spot plates are left out.
CmykPlates gs_separations(const QString& pdf, int page, double dpi);
// The same of every page of each file in turn, from one run of Ghostscript (its start costs more
// than a small page); empty where it fails.
std::vector<CmykPlates> gs_separations(const QStringList& pdfs, double dpi);

// How many pixels of a page of `got` differ from `want` by more than `tolerance` on any plate, the
// page of `want` laid at (x, y) pixels from the top left of `got`; `first` tells the first of them.
int plates_differ(const CmykPlates& want, const CmykPlates& got, int x, int y, int tolerance, std::string* first);
