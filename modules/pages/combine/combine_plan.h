// The page plans of the combining writers, as pure functions of page counts, sizes and the typed
// fields, so that each can be checked on its own against tables of cases.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace combine_plan {

// A page of one input: the input's index in the list and its page number (1-based).
struct PageRef {
  int file = 0;
  int page = 0;
  bool operator==(const PageRef& o) const { return file == o.file && page == o.page; }
};

// Insert ("i", any letter case) or replace (anything else): the last page of the first file kept
// ahead of the second file (K) and the first page kept after it (R), from the field's text.
struct Split {
  int keep_to = 0;      // K
  int resume_from = 1;  // R
};
Split insert_replace_split(const QString& mode, const QString& field);

// The output of insert / replace: pages 1..K of file 0, every page of file 1, pages R..C of file 0;
// pages the first file does not have are left out, so the second file goes first or last.
QList<PageRef> insert_replace_pages(const QString& mode, const QString& field, int first_count, int second_count);

// Interleaving: one page of each file per pass, in list order, as many passes as the longest file
// has pages; a shorter file starts again at its first page. Files without pages add nothing.
QList<PageRef> interleave_pages(const QList<int>& counts);
// How many pages interleave_pages gives, without listing them.
qint64 interleave_count(const QList<int>& counts);
// The rows whose page count differs from row 0's: each is asked about once, in order.
QList<int> uneven_rows(const QList<int>& counts);

// A rectangle on an output page: lower left corner and size, in points.
struct Place {
  double x = 0, y = 0, w = 0, h = 0;
};

// Joining the last file's page on a side ("left", "right", "top", "bottom") of a page w x h.
struct JoinPage {
  double width = 0, height = 0;
  Place first, second;       // drawn in this order
  bool joined_first = true;  // whether `first` is the joined page
};
JoinPage join_page(const QString& side, double w, double h, double joined_w, double joined_h);
// The side's output suffix ("_Join_left.pdf" ...).
QString join_suffix(const QString& side);

// Joining corresponding pages: cells of the given sizes side by side (horizontal, from the left,
// on the bottom edge) or stacked (from the bottom, on the left edge).
struct AttachLayout {
  double width = 0, height = 0;
  QList<Place> cells;
};
AttachLayout attach_layout(bool horizontal, const QList<double>& widths, const QList<double>& heights);

} // namespace combine_plan
