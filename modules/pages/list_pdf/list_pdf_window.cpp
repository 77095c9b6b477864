/*
 * Lets the user build a list of PDF files, put it in order and save it as a report. Dropped or
 * chosen files go through add_files, which counts their sides and appends rows; its callers then
 * refresh the totals with write_totals. The cell texts are the only store of the list: totals,
 * moves and the report read them back. The row buttons act on crow, which can lie outside the list
 * after a removal, so they check it against the row count first. do_action hands the rows to
 * write_list_report.
 */
#include "modules/pages/list_pdf/list_pdf.h"

#include "modules/pages/list_pdf/list_pdf_report.h"
#include "shared/file_types.h"
#include "shared/frame/drop_button.h"
#include "shared/frame/window_widgets.h"
#include "shared/logo.h"
#include "shared/module1.h"
#include "shared/output_file.h"
#include "shared/pdf/pdflib.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <cmath>

using namespace window_widgets;

namespace {

// A QPointer turns null by itself when the window is deleted, so instance() and existing() need
// only test it and is_closed().
QPointer<list_pdf> g_instance;

// Each cell draws its left and top edge: together a thin black grid.
class grid_delegate final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The base class paints first, so the grid lines lie on top of the cell's background and
    // selection colour.
    QStyledItemDelegate::paint(p, option, index);
    p->save();
    p->setPen(QPen(Qt::black, 0.25));
    const QRect r = option.rect;
    p->drawLine(r.left(), r.bottom(), r.left(), r.top());
    p->drawLine(r.left(), r.top(), r.right(), r.top());
    p->restore();
  }
};

// The totals and their captions are bold.
QLabel* bold_label(QLabel* l) {
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

QPushButton* button_at(QWidget* parent, const QString& text, int x, int y, int w, int h) {
  auto* b = new QPushButton(text, parent);
  b->setGeometry(x, y, w, h);
  b->setAutoDefault(false);
  return b;
}

// "_imposed.pdf" is 12 characters long, hence right(12). "Book_IMPOSED.PDF" matches too, as case
// is ignored; a shorter name is compared whole and fails.
bool imposed_name(const QString& path) {
  return QFileInfo(path).fileName().right(12).compare(QLatin1String("_imposed.pdf"), Qt::CaseInsensitive) == 0;
}

} // namespace

pdf_drop_list::pdf_drop_list(QWidget* parent) : QTreeWidget(parent) { setAcceptDrops(true); }

void pdf_drop_list::dragEnterEvent(QDragEnterEvent* event) {
  if (!drop_button::pdf_files(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

// Repeats the test of dragEnterEvent, because the base class would judge the move by the item data
// its model takes and could refuse files.
void pdf_drop_list::dragMoveEvent(QDragMoveEvent* event) {
  if (!drop_button::pdf_files(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

// Adds no rows itself: the window listens to files_dropped and does the counting. A drop without
// PDF files emits nothing.
void pdf_drop_list::dropEvent(QDropEvent* event) {
  const QStringList files = drop_button::pdf_files(event->mimeData());
  event->acceptProposedAction();
  if (!files.isEmpty()) emit files_dropped(files);
}

// A closed window is not reopened; a new one takes its place in g_instance, even if the old object
// still exists.
list_pdf* list_pdf::instance() {
  if (!g_instance || g_instance->is_closed()) g_instance = new list_pdf();
  return g_instance;
}

list_pdf* list_pdf::existing() { return g_instance && !g_instance->is_closed() ? g_instance.data() : nullptr; }

list_pdf::list_pdf(QWidget* parent) : module_window(QStringLiteral("list_pdf"), QStringLiteral("List PDF"), parent) {
  setWindowTitle(QStringLiteral("List PDF"));
  setFixedSize(900, 600);
  TabPanel1 = new QTabWidget(this);
  TabPanel1->setGeometry(50, 23, 800, 525);
  TabPanel1->addTab(new QWidget, QStringLiteral("LIST PDF"));
  // The panel is only a backdrop: its tab page is empty and the controls are children of the
  // window. Lowering it keeps it beneath the frame's controls, which the base constructor has
  // already made.
  TabPanel1->lower();
  action_button->setGeometry(252, 438, 396, 78);
  pdf_file->hide();  // the report names no file being worked on
  file_list = new pdf_drop_list(this);
  file_list->setGeometry(191, 142, 518, 254);
  // The fifth column, with no heading, holds the full path. The first four take 500 of the 518
  // pixels, so the stretched last one gets next to no room beside the scroll bar.
  file_list->setColumnCount(5);
  file_list->setHeaderLabels({QStringLiteral("Sl."), QStringLiteral("Filename"), QStringLiteral("Sides"),
                              QStringLiteral("Pages"), QString()});
  file_list->setRootIsDecorated(false);
  file_list->setSelectionMode(QAbstractItemView::SingleSelection);
  file_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  file_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  file_list->setDragDropMode(QAbstractItemView::DropOnly);
  file_list->header()->setSectionsMovable(false);
  file_list->header()->setSectionResizeMode(QHeaderView::Fixed);
  file_list->header()->setStretchLastSection(true);
  file_list->setColumnWidth(0, 50);
  file_list->setColumnWidth(1, 330);
  file_list->setColumnWidth(2, 60);
  file_list->setColumnWidth(3, 60);
  file_list->setItemDelegate(new grid_delegate(file_list));
  PushButton1 = button_at(this, QStringLiteral("-"), 720, 154, 30, 20);
  PushButton2 = button_at(this, QStringLiteral("^"), 720, 186, 30, 20);
  PushButton3 = button_at(this, QStringLiteral("v"), 720, 218, 30, 20);
  PushButton4 = button_at(this, QStringLiteral("Select files to list"), 317, 78, 267, 20);
  Canvas1 = new QLabel(this);
  Canvas1->setGeometry(785, 54, 50, 50);
  Canvas1->setPixmap(VORANTESmall().scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  PushButton5 = button_at(this, QStringLiteral("C"), 592, 78, 30, 20);
  total_pages = bold_label(make_label(QString(), this, QRect(633, 402, 60, 20), kRight));
  total_label1 = bold_label(make_label(QStringLiteral("TOTAL SIDES & PAGES"), this, QRect(353, 402, 205, 20), kRight));
  Label1 = make_label(QStringLiteral("Pages per Side"), this, QRect(378, 110, 100, 20), kRight);
  pages_per_side = new QLineEdit(QStringLiteral("2"), this);
  pages_per_side->setGeometry(483, 110, 38, 22);
  pages_per_side->setAlignment(Qt::AlignRight);
  total_sides = bold_label(make_label(QString(), this, QRect(570, 402, 60, 20), kRight));
  total_pdfs = bold_label(make_label(QString(), this, QRect(191, 402, 50, 20), kRight));
  total_label2 = bold_label(make_label(QStringLiteral("PDFs"), this, QRect(252, 402, 53, 20), kLeft));
  help_button->setGeometry(785, 19, 50, 20);
  help_button->raise();
  copyright_label->setGeometry(655, 560, 191, 20);
  script_button->setGeometry(50, 10, 80, 20);

  // The action button writes the report: no file dialog, no drop.
  set_plain_action_button();
  connect(file_list, &pdf_drop_list::files_dropped, this, [this](const QStringList& f) { file_list_DropObject(f); });
  // The item is turned into its row number here, as crow and the row methods work with 0-based
  // positions.
  connect(file_list, &QTreeWidget::itemPressed, this,
          [this](QTreeWidgetItem* item, int column) { file_list_CellClick(file_list->indexOfTopLevelItem(item), column); });
  connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
  connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
  connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Action(); });
  connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Action(); });
  connect(PushButton5, &QPushButton::clicked, this, [this] { PushButton5_Action(); });
  // textChanged also fires when code sets the text, so add_files triggers the recalculation too
  // when it changes the value.
  connect(pages_per_side, &QLineEdit::textChanged, this, [this] { pages_per_side_TextChange(); });
}

list_pdf::~list_pdf() {
  // Clears the pointer only if it still means this window; a closed one deleted late must not drop
  // its successor.
  if (g_instance == this) g_instance = nullptr;
}

void list_pdf::Event_Open() {
  // Opening may happen more than once; the headings are aligned the first time only.
  if (opened_) return;
  opened_ = true;
  file_list->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  file_list->headerItem()->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
}

void list_pdf::Event_Close() {}

// A row outside the list gives an empty text, since topLevelItem returns null for it.
QString list_pdf::cell(int row, int column) const {
  QTreeWidgetItem* it = file_list->topLevelItem(row);
  return it ? it->text(column) : QString();
}

int list_pdf::row_count() const { return file_list->topLevelItemCount(); }

double list_pdf::per_side() const { return Module1::leading_number(pages_per_side->text()); }

// Appends rows only; the caller must run write_totals afterwards. Without a PDF object, or with no
// files, nothing changes.
void list_pdf::add_files(const QStringList& files, bool by_name) {
  if (files.isEmpty() || !Module1::pdfo) return;
  PdfLib& pdf = *Module1::pdfo;
  QStringList failed;
  // Hundreds of files take a while: rows appear as they are counted, the caption counts, and the
  // window takes no input meanwhile.
  setEnabled(false);
  int done = 0;
  for (const QString& f : files) {
    ++done;
    const QString path = QFileInfo(f).absoluteFilePath();
    // One value serves the whole list: when the text changes, pages_per_side_TextChange
    // recalculates the rows already there. The new row below then reads the same value through
    // per_side().
    if (by_name) pages_per_side->setText(imposed_name(path) ? QStringLiteral("2") : QStringLiteral("1"));
    const int handle = pdf.OpenImportFile(path, 0, QString());
    const int sides = handle < 0 ? 0 : pdf.GetInPageCount();
    // The reason is fetched before the import file is closed, while the failed open is still the
    // latest call.
    const QString reason = handle < 0 ? pdf.last_error() : QStringLiteral("The file has no pages.");
    // Counted: the file is closed at once, so thousands of files never exhaust the open files.
    if (handle >= 0) pdf.CloseImportFileEx(handle);
    if (handle < 0 || sides < 1) {
      failed << QFileInfo(path).fileName() + QStringLiteral(": ") + reason;
      continue;
    }
    // Each page of the PDF counts as one side: 10 sides at 2 per side give "20" pages. The serial
    // comes from the row count, not from `done`, so a file left out makes no gap in the numbering.
    auto* item = new QTreeWidgetItem(QStringList{QString::number(row_count() + 1), QFileInfo(path).fileName(),
                                                 QString::number(sides), pages_text(sides, per_side()),
                                                 QDir::toNativeSeparators(path)});
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    file_list->addTopLevelItem(item);
    if (files.size() > 1) {
      action_button->setText(QStringLiteral("Counting pages: %1 of %2").arg(done).arg(files.size()));
      // Letting events through at every tenth file and at the last repaints the list and caption
      // without paying for it on each file. A file left out has already jumped past this step.
      if (done % 10 == 0 || done == files.size()) {
        file_list->scrollToItem(item);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      }
    }
  }
  // Caption and input are restored before the message, so the window is usable again once it is
  // dismissed.
  action_button->setText(action_caption());
  setEnabled(true);
  if (!failed.isEmpty()) {
    Module1::msgbox(QStringLiteral("These files were not listed:\r") + failed.join(QStringLiteral("\r")));
  }
}

void list_pdf::file_list_DropObject(const QStringList& files) {
  // Drops are refused while a job runs, as the report and the counting work with the same PDF
  // object.
  if (job_running() || files.isEmpty()) return;
  const int before = row_count();
  add_files(files, true);
  write_totals();
  // The last added row becomes current, but only if something was added; when every file failed,
  // crow stays where it was.
  if (row_count() > before) crow = row_count() - 1;
}

void list_pdf::PushButton4_Action() {
  const QStringList chosen = Module1::choose_open_files(QStringLiteral("Select PDF files to list"),
                                                        FileTypes1::pdf_filter(), Module1::desktop_folder(), true);
  if (chosen.isEmpty()) return;
  // Unlike a drop, chosen files keep the pages per side the user typed, and crow does not move.
  add_files(chosen, false);
  write_totals();
}

void list_pdf::file_list_CellClick(int row, int column) {
  // indexOfTopLevelItem gives -1 for an item it does not find; crow then keeps its value.
  if (row >= 0) crow = row;
}

void list_pdf::renumber() {
  for (int r = 0; r < row_count(); ++r) file_list->topLevelItem(r)->setText(0, QString::number(r + 1));
}

// An empty list shows blank totals instead of zeros. Otherwise the sums are taken from the cell
// texts, so they agree with what the rows show.
void list_pdf::write_totals() {
  if (row_count() == 0) {
    total_pdfs->clear();
    total_sides->clear();
    total_pages->clear();
    return;
  }
  qint64 sides = 0;
  QList<double> pages;
  for (int r = 0; r < row_count(); ++r) {
    sides += qint64(Module1::leading_number(cell(r, 2)));
    pages << Module1::leading_number(cell(r, 3));
  }
  total_pdfs->setText(QString::number(row_count()));
  total_sides->setText(QString::number(sides));
  total_pages->setText(QString::number(pages_total(pages)));
}

void list_pdf::PushButton1_Action() {
  // A current row outside the list names nothing to remove.
  if (crow < 0 || crow >= row_count()) return;
  // takeTopLevelItem hands the item over to the caller, so it has to be deleted here. crow is left
  // alone: the next file moves up into it, and pressing again removes that one. After the last row
  // is removed, crow equals the row count and the check above stops further presses.
  delete file_list->takeTopLevelItem(crow);
  total_pdfs->clear();
  total_sides->clear();
  total_pages->clear();
  if (row_count() > 0) {
    // Closes the gap in the serials, which do_action relies on for the number of files.
    renumber();
    write_totals();
  }
}

void list_pdf::swap_rows(int a, int b) {
  QTreeWidgetItem* x = file_list->topLevelItem(a);
  QTreeWidgetItem* y = file_list->topLevelItem(b);
  // Column 0 is left out: serials belong to the position, not to the file, so no renumbering is
  // needed after a move. The path in column 4 must travel with its name. Both rows have to exist,
  // which the callers check.
  for (int c = 1; c <= 4; ++c) {
    const QString t = x->text(c);
    x->setText(c, y->text(c));
    y->setText(c, t);
  }
}

void list_pdf::PushButton2_Action() {
  if (crow <= 0 || crow >= row_count()) return;
  swap_rows(crow, crow - 1);
  // crow follows the moved file, so repeated presses carry it on: from row 3 it goes to 2, then to
  // 1, and stops at 0.
  --crow;
  file_list->setCurrentItem(file_list->topLevelItem(crow));
}

void list_pdf::PushButton3_Action() {
  // The last row has nothing below it: with 4 rows, crow 3 returns here. For an empty list the
  // bound is -1, so crow 0 returns as well.
  if (crow < 0 || crow >= row_count() - 1) return;
  swap_rows(crow, crow + 1);
  ++crow;
  file_list->setCurrentItem(file_list->topLevelItem(crow));
}

void list_pdf::PushButton5_Action() {
  // clear() deletes the items. crow keeps its old value, which the row buttons reject while the
  // list is too short for it.
  file_list->clear();
  total_pdfs->clear();
  total_sides->clear();
  total_pages->clear();
}

// Recalculates the pages from the sides column, which stays as counted; so the total of sides
// needs no update. 5 sides at 1.5 give "7.5", and two such rows total 14, because pages_total cuts
// after each row.
void list_pdf::pages_per_side_TextChange() {
  QList<double> pages;
  for (int r = 0; r < row_count(); ++r) {
    const QString p = pages_text(Module1::leading_number(cell(r, 2)), per_side());
    file_list->topLevelItem(r)->setText(3, p);
    pages << Module1::leading_number(p);
  }
  total_pages->setText(QString::number(pages_total(pages)));
}

void list_pdf::do_action() {
  // The report is made from the rows of the list, so the shared file list is emptied and plays no
  // part in it.
  Module1::files.clear();
  // Nothing to list: no file is asked for and none is written.
  if (row_count() == 0) {
    Module1::msgbox(QStringLiteral("Please add PDF files to the list first."));
    return;
  }
  // Serials run from 1 without gaps, so the last one is also the number of files: with 12 rows the
  // name ends in "(12 PDFs).pdf".
  const QString suggested = list_report_name(Module1::current_date_string(), cell(row_count() - 1, 0));
  const QString chosen = Module1::choose_save_file(QString(), FileTypes1::pdf_filter(),
                                                   QDir(Module1::desktop_folder()).filePath(suggested));
  pdf_out = chosen.isEmpty() ? QString() : QFileInfo(chosen).absoluteFilePath();
  // A cancelled dialog leaves pdf_out empty and ends the job without a message.
  if (pdf_out.isEmpty()) return;
  QList<list_row> rows;
  // The sides in column 2 are not handed over; the report shows serial, name and pages.
  for (int r = 0; r < row_count(); ++r) rows << list_row{cell(r, 0), cell(r, 1), cell(r, 3)};
  QString error;
  // The title on each page is the chosen file name without its last extension: "May.v2.pdf" gives
  // "May.v2". The total is passed as the label shows it, so report and window agree.
  const bool ok = write_list_report(
      *Module1::pdfo, pdf_out, QFileInfo(pdf_out).completeBaseName(), rows, total_pages->text(), Module1::default_font,
      [this](int page) { show_phase(QStringLiteral("Writing page %1").arg(page)); }, &error);
  // Puts the caption back on success and on failure alike, before either message appears.
  show_phase(action_caption());
  if (!ok) {
    Module1::msgbox(QStringLiteral("Unable to write ") + QFileInfo(pdf_out).fileName() + QStringLiteral("\r") + error);
    return;
  }
  report_missing_characters(*Module1::pdfo, pdf_out);
  Module1::msgbox(QStringLiteral("List completed."));
}
