// The page sequence of a duplication, as a plain computation: which input page goes on each
// output page, for the whole-selection writer and for the page-wise writer.
#pragma once

#include <QList>
#include <QString>

namespace duplicate_plan {

struct settings {
  QString selection;   // the text of the page selection; empty selects every page
  QString times;       // the repeat count as typed; its whole part counts
  bool delete_others = false;
  bool page_wise = false;
};

// The repeat count: the whole part of the number the text starts with (0 when none).
int times_of(const QString& text);

// Why a duplication cannot run on an input of `page_count` pages, before any page is planned: a
// selection that holds no page, or more pages for the output than a file may take. Empty when it can.
QString refusal(const settings& s, int page_count);

// Input page numbers in output order for an input of `page_count` pages.
// Whole selection: pass 1 is the input (unselected pages kept once, or dropped), passes 2 .. N the
// selected pages alone. Page-wise: each selected page N times in a row, a kept unselected page once.
QList<int> sequence(const settings& s, int page_count);

}  // namespace duplicate_plan
