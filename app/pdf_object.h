// The program's one PDF object (Module1::pdfo) and the font test of the PDF layer.
#pragma once

#include <QString>

// Creates Module1::pdfo once and opens the start PDF on it as its import file; a start PDF that
// cannot be opened leaves the object in place all the same.
void create_pdf_object(const QString& start_pdf);
// Whether text can really be set in that family: the family itself or a metric-compatible
// stand-in (fontconfig on its own answers every name with some substitute).
bool pdf_layer_has_font(const QString& family);
