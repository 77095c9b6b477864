// The joining layout: which input pages go onto which output page (the sheet list), and where
// each of them lands. Pure functions of the page count, the options and the page sizes: no
// window, no PDF.
#pragma once

#include <QList>
#include <QString>

// One place of an output page.
struct JoinSlot {
  enum Kind { Page, Empty, RowBreak };
  Kind kind = Empty;
  qint64 page = 0;  // 1..N for Page
  int turn = 0;     // 0, 90, 180 or 270 (clockwise as a viewer turns it); also for an empty place
};
using JoinEntry = QList<JoinSlot>;

// The options that decide the sheet list, as the window holds them.
struct JoinLayoutOptions {
  QString jpages;   // the typed layout
  QString mpages;   // the page selection of the template options
  bool facing = false, cover = false, vertical = false;
  bool left_right = false, right_left = false;
  bool constant_start = false, constant_end = false;
  bool template_oe = false, template_oe_f = false, template_bg = false, template_f = false;
};

struct JoinSheetList {
  QList<JoinEntry> entries;
  QString error;  // empty when the list is usable
};

// What is wrong with the options whatever the file holds (a mistyped slot, a repeating layout
// without a page, a join count below 1); empty when nothing is.
QString join_layout_error(const JoinLayoutOptions& options);

// The sheet list for a file of `page_count` pages, or the error that stops the file.
JoinSheetList join_sheet_list(qint64 page_count, const JoinLayoutOptions& options);

// An entry as text: pages ("3", "3R90"), "0" for an empty place, "^" for a row break, joined by ",".
QString join_entry_text(const JoinEntry& entry);
QString join_list_text(const QList<JoinEntry>& entries);  // entries in brackets: "[1,2] [3]"

// ---- Placement
enum class JoinLayout { Horizontal = 0, Vertical = 1, Merge = 2 };

struct JoinPlaced {
  int slot = 0;       // 1-based position in the entry
  qint64 page = 0;
  int turn = 0;
  double x = 0, y = 0;  // lower-left corner of the place
  double w = 0, h = 0;  // the page as shown, before the slot's turn
};

struct JoinPage {
  double width = 0, height = 0;  // the output page
  QList<JoinPlaced> placed;
  QString error;                 // a size of 0 or less
};

// Sizes the output page of one entry and places its pages. `width`/`height` give page p's size as
// a viewer shows it (index 1..N; index 0 is page N's, the size of an empty place); the gutter may
// be negative; `margin` is added on every side.
JoinPage join_place(const JoinEntry& entry, const QList<double>& width, const QList<double>& height,
                    JoinLayout layout, double gutter, double margin);

// ---- Cut marks
// The sides of a placed page that get marks (bits of JoinSides; the same bits as the mark painter's).
enum JoinSides { JoinBottom = 1, JoinTop = 2, JoinLeft = 4, JoinRight = 8 };
int join_mark_sides(JoinLayout layout, int slot, int slot_count);
