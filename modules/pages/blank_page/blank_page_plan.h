// Where the blank pages go, as a plain computation: the window's six texts and the input's page
// count in, the output's page sequence (input page numbers, 0 for a blank page) or a refusal out.
#pragma once

#include <QList>
#include <QString>

namespace blank_page_plan {

struct settings {
  QString fblanks, lblanks, ablanks, pg_after, vblanks, vpage;
};

// A count field as the job reads it: the whole part of the number the text starts with, 0 when it
// is below 1 or no number.
int count_of(const QString& text);

// A refusal that needs no file: a positive count of blank pages after every group with a group
// size below 1 (the groups would never advance). Empty when the settings can run.
QString settings_refusal(const settings& s);

struct plan {
  QList<int> pages;  // output pages in order: input page number, or 0 for a blank page
  bool whole_file = false;  // no middle rule: the input goes in as one block after the leading blanks
  QString refusal;   // the message when this file cannot be done; the job then ends
};

plan make_plan(const settings& s, int page_count);

}  // namespace blank_page_plan
