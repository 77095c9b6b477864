// Which book page each half of each imposed spread carries, as a plain computation: the section
// list read from the breakup text and the pair list built from it, with the refusals that keep the
// splitter from asking for spreads the file does not have.
#pragma once

#include <QList>
#include <QString>

namespace ss_perfect_plan {

// A group of the breakup: `count` sections of `size` pages ("8x16" is {8, 16}).
struct section_group {
  double count = 0;  // whole part already taken; below 1 adds nothing
  double size = 0;   // as read; a section of less than one page holds no page
};

// The breakup text split at ",": each item's count before the first "x" (any case) and its size
// between the first and the second "x", both the number their text starts with (0 when none), so
// "1x8+4" reads as "1x8".
QList<section_group> read_breakup(const QString& text);

struct plan {
  QList<int> ipage;  // two book pages per spread: first half (left / lower), second half (right / upper)
  QString refusal;   // why the plan cannot be used; empty when it can
};

// The pair list for `spreads` input pages. Saddle stitch: one section of 2 x spreads pages; otherwise
// the sections of `breakup`. Refused when the breakup gives no section, or needs more spreads than
// the file has.
plan pair_list(bool saddle, const QString& breakup, bool horizontal, int spreads);

// Where a book page lies: the spread (1-based, 0 when no spread carries it) and whether it is that
// spread's second half.
struct source {
  int spread = 0;
  bool second_half = false;
};
// The source of each output page 1 .. ipage.size() (entry i - 1 for page i), from the first entry
// that names it.
QList<source> page_sources(const QList<int>& ipage);

}  // namespace ss_perfect_plan
