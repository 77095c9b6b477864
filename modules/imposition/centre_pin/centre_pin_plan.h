// The booklet's page plan as a plain computation: from the measured pages and the window's
// section fields and options it gives the refusal or the blank pages to add (and whether to ask),
// the page sequence, the sections, the pair of pages on every sheet side and the sheet values the
// two writers draw with. No window and no PDF object is involved, so the job driver's checks, the
// writers and the tests all read the section fields the same way. Lengths are points.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace centre_pin_fields {

// A field's number: the number its text begins with (blanks before it are skipped), 0 when none.
double number(const QString& text);

// One item of the custom section list: "count x pages". Both "x" and "X" separate.
struct custom_item {
  double count = 0;  // the number before the first separator (the whole item when there is none)
  double pages = 0;  // the number after the first separator, up to the next one; 0 without one
};
QList<custom_item> custom_items(const QString& text);

// The job driver's checks of the three section fields, in their order: the first failing
// message, or an empty text when all pass. Numbers are truncated before the test.
QString section_check(const QString& sec_pages, const QString& min_pages, const QString& custom_sec);

}  // namespace centre_pin_fields

// One input page as the page geometry rule measures it (rotation already normalised).
struct BookletPage {
  double w = 0, h = 0;
  int rotation = 0;
};

struct BookletPlanInput {
  QList<BookletPage> pages;  // input page k at index k - 1
  double size_tol = 1.0;
  // Section fields and blank-page options, as the window holds them.
  QString custom_sec, sec_pages, min_pages, odd_sec_no;
  bool before_last = false;  // "Blanks before last page"
  bool add_blanks = false;   // "Blanks at last"
  bool hor = true;           // pages of a side next to each other ("Hor"), else one above the other
  // Sheet options, lengths already in points.
  bool cut_marks = false, centre_bleed = false, sec_mark = false;
  double bleed_pt = 0, extra_pt = 0, thick_pt = 0;
};

// The largest page count a section field may ask for: more cannot be a book, and keeps a slip
// ("1e300") from turning into an endless run of blank pages.
constexpr int kBookletMaxSection = 10000;

struct BookletPlan {
  // A refusal, with the message to show; nothing else is set then.
  QString stop;

  // Blank pages the plan adds, and the question that must be answered Yes first (empty: none).
  int blanks = 0;
  QString question;

  // The page sequence: index 0 a placeholder, index i the input page at position i (0 = blank),
  // with the size and rotation of the page there (blanks take the last page's size).
  QList<qint64> p_p;
  QList<double> p_w, p_h, p_r;
  int total_pages = 0;

  QList<int> sec_sizes;   // pages of each section, in binding order
  QList<int> sec_start;   // position of each section's first page
  QStringList pairs;      // one entry per sheet side: "first,second" page numbers, 0 for a blank
  QList<int> first_side;  // index in `pairs` of each section's first side (its outer front)
  QString sec_details;    // the section summary; empty for a saddle-stitched book

  // Sheet values.
  double mark_space = 0;
  double page_w = 0, page_h = 0;
  double spread_w = 0, spread_h = 0;
  double place_w = 0, place_h = 0;
  double sheet_w = 0, sheet_h = 0;  // the output page
  double sec_mark_step = 0;
  double thick_pt = 0, bleed_pt = 0, extra_pt = 0;
  double one_mm = 2.83;
};

// "Add a blank page at the end and proceed ?" or "Add <n> blank pages at the end and proceed ?".
QString centre_pin_blank_question(int blanks);

BookletPlan centre_pin_plan(const BookletPlanInput& in);

// Whether side `index` of the plan opens a section.
bool centre_pin_opens_section(const BookletPlan& plan, int index);
