// Single-copy geometry and page order as plain computations: the sheet layout (cut-mark
// allowance, gutters, sheet and print area, placed page size, cell counts, turning, margins) and
// the page plan (repeat rule, straight or cut-and-stack order, duplex backs). No window and no
// PDF object is involved, so every number can be checked on its own. Lengths are points.
#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <vector>

// ---- Sheet layout

enum class ScRotate { None, Auto, Forced };  // auto_rotate unticked / ticked "Auto Rotate" / ticked "Rotate"

struct ScLayoutInput {
  double page_w = 0, page_h = 0;  // page 1 as shown: the placed page starts from it
  double last_w = 0, last_h = 0;  // the last page read (Auto Sheet Size builds the sheet from it)
  qint64 page_count = 0;          // pages of the input (the sheet-count fit reads it)
  bool cut_marks = true;
  double bleed = 0, bleed_length = 0, bleed_offset = 0;  // points; the offset keeps its sign
  double xg = 0, yg = 0;          // leading number of each gutter field, in points
  std::vector<double> gsx, gsy;   // every item of a gutter list in points; empty unless the field holds ","
  bool auto_size = false;
  std::optional<double> columns, rows;  // leading numbers; nullopt when the field is blank
  double sh_wd = 0, sh_ht = 0, prt_wd = 0, prt_ht = 0;
  double size_tol = 1.0;
  bool fit_to_page = false;
  bool duplex = false;
  bool fit_page = false;
  double no_pg = 0;               // sheet count of the sheet-count fit
  // Scale fields: the leading number (a percentage when `percent`) and the same number as a length in points.
  std::optional<double> scale_x, scale_y;
  double scale_x_pt = 0, scale_y_pt = 0;
  bool percent = false;
  ScRotate rotate = ScRotate::Auto;
  std::optional<double> left_margin, bottom_margin;  // points; nullopt when blank
  bool plate = false;
  double gripper = 0;             // plate gripper, points
  bool centre_page = false;
  bool equal_margins = false;
};

enum class ScLayoutStop { None, NeedRowsOrColumns, SheetTooSmall, NeedSheetCount };

struct ScLayout {
  ScLayoutStop stop = ScLayoutStop::None;
  double bl = 0, bll = 0, blo = 0;
  double ogx = 0, ogy = 0;
  double osx = 0, osy = 0, opx = 0, opy = 0;
  double w = 0, h = 0;            // placed page size (never exchanged by turning)
  int ocol = 0, orow = 0;
  int rocol = 0, rorow = 0;
  QString pmode = QStringLiteral("p");
  double cw = 0, ch = 0;
  double plm = 0, plmb = 0, pbm = 0;
  QList<double> gax, gay;         // one gutter per gap when a list was given
  double gutter_x = 0, gutter_y = 0;
  // The sheet-count fit's scale in percent: the writer puts it into scale_x and ticks "%".
  std::optional<int> fit_scale;
};

// Most cells one sheet side may carry; more is refused as a sheet that does not work.
constexpr qint64 kScMaxCells = 100000;

ScLayout single_copy_layout(const ScLayoutInput& in);

// The message of a stop ("Please enter the number of rows and/or columns", "Sheet size is small.", ...).
QString single_copy_layout_message(ScLayoutStop stop);

// ---- Page plan

enum class ScRepeat { Off, On, PageWise, ColumnWise, RowWise };

// The repeat rule named by the pop-up's text, without regard to case; anything else reads as "Repeat On".
ScRepeat single_copy_repeat(const QString& text);

struct ScPlanInput {
  qint64 pages = 0;
  int ocol = 1, orow = 1;
  bool duplex = false;
  bool cut_stack = false;
  ScRepeat repeat = ScRepeat::Off;
  bool pad_accepted = false;      // "Repeat Off": the user agreed to the blank pages
};

enum class ScPlanStop { None, AskPad, InvalidRepeat };

struct ScPlan {
  ScPlanStop stop = ScPlanStop::None;
  qint64 pad = 0;                 // AskPad: the blank pages to add
  QList<qint64> sequence;         // the page sequence (1-based pages, 0 blank), without a placeholder
  QList<QList<qint64>> sides;     // one entry per output page; slot k = row k / ocol from the bottom
};

ScPlan single_copy_plan(const ScPlanInput& in);

// "Add <pad> pages at end and proceed ?"
QString single_copy_pad_question(qint64 pad);
