// The page plans of the extraction window as plain computations: which input pages go into the
// output of a page-order operation, into which files a split writes which pages, and which pages
// of a separation go to the black and which to the colour file. No window and no PDF object is
// involved; every plan is checked against the page count here, before any output is started.
#pragma once

#include <QList>
#include <QString>

// Why a plan was refused; each has its own message.
enum class PageRefusal { None, InsufficientPages, SectionsOneOrTwo, InvalidPageNumbers, PagesPerFile, NothingSelected };

// The message of a refusal ("" for None); `selection` is the page field's text, which
// NothingSelected names.
QString page_refusal_message(PageRefusal refusal, const QString& selection = QString());

// The selection of the page field as page numbers (entries that name no page read as 0 or less).
// It follows the program's page selection: "L-1" is the last page but one and a range without an
// end runs to the last page; a range written backwards ("9-5") runs downwards.
QList<qint64> page_selection(const QString& text, qint64 n);

// ---- Page-order operations: mode "s" select, "e" even, "o" odd, "r" reverse, "i" interleave,
// "d" delete, "c" calendar.
struct PageOrderInput {
  QString mode;
  QString ex_pages;      // page list of "s" and "d"
  bool back = false;     // "s": with the other side of each selected sheet
  bool last_page = false;  // "i": every page followed by the last one
  QString inter_pages;   // "i": number of parts; "c": section size 1 or 2
  qint64 n = 0;          // pages of the input
};

struct PageOrder {
  PageRefusal refusal = PageRefusal::None;
  // Copy modes: the input pages in output order. Mode "d": the pages to delete from a whole copy,
  // highest first, each once.
  QList<qint64> pages;
  // The pages the output ends up with, in order (for "d": the pages that stay).
  QList<qint64> result;
};

PageOrder page_order(const PageOrderInput& in);

// Output suffix ("_Selected.pdf" ...) and the action button's caption while working, by mode.
QString page_order_suffix(const QString& mode);
QString page_order_caption(const QString& mode);

// ---- Split into several files
struct SplitFile {
  QString name_part;     // the file is stem + "_" + name_part + ".pdf"
  QString caption;       // action button while it is written
  QList<qint64> pages;   // input pages, ascending
};

struct SplitPlan {
  PageRefusal refusal = PageRefusal::None;
  bool orientation = false;  // "P...": portrait and landscape files, decided by the pages' sizes
  QList<SplitFile> files;    // files without pages are left out (nothing is written for them);
                             // a selection that leaves no file at all is refused
};

SplitPlan split_plan(const QString& text, qint64 n);

// The two files of the orientation split: pages whose displayed height is at least their width,
// then the wider ones. widths/heights are the displayed sizes of pages 1..n.
SplitPlan orientation_plan(const QList<double>& widths, const QList<double>& heights);

// ---- Black-and-white and colour separation
struct SeparationPlan {
  QList<qint64> black;
  QList<qint64> colour;
};

// colour[k] tells whether page k + 1 shows colour. With `back` pages go by sheets of two sides: a
// sheet with any colour page goes whole to the colour file; a lone last page is a sheet with a
// blank back and is judged alone.
SeparationPlan separation_plan(const QList<bool>& colour, bool back);
