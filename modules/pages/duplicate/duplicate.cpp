// The page duplication window: controls, the selection rule, the job over Module1::files, the
// script step and the two writers.
#include "modules/pages/duplicate/duplicate.h"
#include "modules/pages/duplicate/duplicate_plan.h"

#include "shared/controls/page_list.h"
#include "shared/frame/drop_button.h"
#include "shared/frame/window_widgets.h"
#include "shared/logo.h"
#include "shared/module1.h"
#include "shared/output_file.h"
#include "shared/page_geometry.h"
#include "shared/pdf/pdflib.h"
#include "shared/script_mode.h"
#include "shared/script_step.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <stdexcept>

namespace {

// QPointer turns null by itself when the window is destroyed, so instance() and existing() never
// test a dangling address.
QPointer<duplicate> g_instance;

QLabel* label_at(QWidget* parent, const QString& text, int x, int y, int w, Qt::Alignment align, int point_size = 0) {
  return window_widgets::make_label(text, parent, QRect(x, y, w, 20), align | Qt::AlignVCenter, point_size);
}

}  // namespace

// A window that has been closed is replaced by a fresh one rather than shown again, so its
// controls start from the constructor's defaults.
duplicate* duplicate::instance() {
  if (!g_instance || g_instance->is_closed()) g_instance = new duplicate();
  return g_instance;
}

duplicate* duplicate::existing() { return g_instance && !g_instance->is_closed() ? g_instance.data() : nullptr; }

// The controls are children of the window itself, not of the tab page, and are placed at fixed
// coordinates. The tab panel therefore has to lie at the bottom of the stacking order, and the
// controls are raised above it.
duplicate::duplicate(QWidget* parent) : module_window(QStringLiteral("duplicate"), QStringLiteral("Duplicate Pages"), parent) {
  setWindowTitle(QStringLiteral("Duplicate Page"));
  setFixedSize(900, 600);
  help_button->setGeometry(785, 19, 50, 20);
  copyright_label->setGeometry(705, 560, 141, 20);
  TabPanel1 = new QTabWidget(this);
  TabPanel1->setGeometry(50, 29, 800, 525);
  TabPanel1->addTab(new QWidget, QStringLiteral("DUPLICATE PAGE"));
  TabPanel1->lower();
  help_button->raise();
  script_button->setGeometry(50, 10, 80, 20);

  action_button->setFocusPolicy(Qt::NoFocus);
  action_button->setGeometry(252, 372, 396, 78);
  pdf_file->setGeometry(349, 340, 299, 22);
  Label1 = label_at(this, QStringLiteral("PDF Filename"), 237, 340, 100, Qt::AlignRight);
  Label11 = label_at(this, QStringLiteral("Drop pdf files into the above button or Click the button to select pdf files"),
                     150, 453, 600, Qt::AlignHCenter, 11);  // centred under the button, wide enough for the text
  Canvas1 = new QLabel(this);
  Canvas1->setGeometry(785, 60, 50, 50);
  Canvas1->setPixmap(VORANTESmall().scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  times = new QLineEdit(QStringLiteral("2"), this);
  times->setGeometry(353, 300, 54, 22);
  times->setAlignment(Qt::AlignRight);
  Label12 = label_at(this, QStringLiteral("Duplicate pages"), 399, 210, 100, Qt::AlignRight);
  Label13 = label_at(this, QStringLiteral("times"), 412, 300, 40, Qt::AlignLeft);
  pg_no = new page_list(this);
  pg_no->setGeometry(352, 237, 191, 22);
  Label14 = label_at(this, QStringLiteral("e.g. 1,5-7,10 or Odd or Even or blank for all pages"), 197, 260, 500,
                     Qt::AlignHCenter, 10);
  page_wise = new QCheckBox(QStringLiteral("Page Wise"), this);
  page_wise->setGeometry(456, 300, 90, 20);
  delete_others = new QCheckBox(QStringLiteral("Delete other pages"), this);
  delete_others->setGeometry(577, 238, 146, 20);
  for (QWidget* w : std::initializer_list<QWidget*>{pdf_file, Label1, Label11, Canvas1, times, Label12, Label13, pg_no,
                                                     Label14, page_wise, delete_others, action_button})
    w->raise();
  setTabOrder(times, pg_no);

  // Connected only after delete_others exists, because the handler uses that box.
  connect(pg_no, &QLineEdit::textChanged, this, [this] { pg_no_TextChange(); });
  times->installEventFilter(this);
  pg_no->installEventFilter(this);
}

// Only the current instance clears the pointer: a closed window destroyed after its replacement
// was built must leave the new one registered.
duplicate::~duplicate() {
  if (g_instance == this) g_instance = nullptr;
}

QString duplicate::open_dialog_title() const { return QStringLiteral("Select PDF files to duplicate pages"); }

// Only schedules the selection; the event still goes on to the base class, so normal focus
// handling is kept.
bool duplicate::eventFilter(QObject* watched, QEvent* event) {
  // Focus selects the whole text of either field (after the focus change has placed the cursor).
  if (event->type() == QEvent::FocusIn && (watched == times || watched == pg_no)) {
    auto* field = static_cast<QLineEdit*>(watched);
    // The field is the timer's context object, so the call is dropped if the field is destroyed
    // before the timer fires.
    QTimer::singleShot(0, field, [field] { field->selectAll(); });
  }
  return module_window::eventFilter(watched, event);
}

// Runs on typing and also on setText with a different text, so code that sets both controls must
// set pg_no first and delete_others after it.
void duplicate::pg_no_TextChange() {
  // Every change of the selection clears "Delete other pages"; an empty selection has nothing to keep apart.
  delete_others->setEnabled(!pg_no->text().isEmpty());
  delete_others->setChecked(false);
}

// opened_ limits this set-up to the first opening of the window. The script values are loaded
// last, since the reset of pg_no before them would wipe them.
void duplicate::Event_Open() {
  if (opened_) return;
  opened_ = true;
  progress->hide();
  times->setFocus();
  times->selectAll();
  // Qt emits nothing for the unchanged empty text: the rule runs here.
  pg_no->setText(QString());
  pg_no_TextChange();
  if (script_mode::replaying()) load_script();
}

void duplicate::Event_Close() {}

// ---- Writers

bool duplicate::write_pdf() { return write(false); }

bool duplicate::write_pdf_pages() { return write(true); }

// Opens pdf_in, checks the settings against its page count, plans the page order and writes it to
// pdf_out. The controls are read anew for each file, while the order comes from the caller. It
// gives false after a refusal and throws when a page cannot be imported.
bool duplicate::write(bool page_wise_order) {
  pdf_out = output_path(pdf_in, QStringLiteral("_duplicated.pdf"));
  if (!delete_existing_output(pdf_out)) return false;
  const QString name = QFileInfo(pdf_in).fileName();

  PdfLib& pdf = Module1::pdf_object();
  // Releases any document the library object still holds, such as one left by a write that ended
  // in an exception.
  pdf.FreePDF();
  // -1 stands for a file that did not open and 0 for one that opened without pages; the two get
  // different reasons below.
  const int n = pdf.OpenImportFile(pdf_in, 0, QString()) < 0 ? -1 : pdf.GetInPageCount();
  if (n < 1) {
    // The library's error text is copied before FreePDF, so releasing the document cannot change
    // it.
    const QString reason = n < 0 ? pdf.last_error() : QStringLiteral("The file has no pages.");
    pdf.FreePDF();
    Module1::msgbox(QStringLiteral("Unable to open ") + name + QStringLiteral("\r") + reason);
    return false;
  }
  const duplicate_plan::settings settings{pg_no->text(), times->text(), delete_others->isChecked(), page_wise_order};
  // The check needs the page count, so it comes after opening, but before CreateNewPDF starts any
  // output.
  if (const QString refusal = duplicate_plan::refusal(settings, n); !refusal.isEmpty()) {
    pdf.FreePDF();
    Module1::msgbox(refusal);
    return false;
  }
  // With 3 pages, selection "2", 2 times and the others kept, the block order is 1,2,3,2 and the
  // page-wise order 1,2,2,3.
  const QList<int> order = duplicate_plan::sequence(settings, n);
  // refusal() lets a count below 1 through, and it ends here when nothing is left to write.
  // Page-wise with 0 times can still give pages: selection "2" of 3 pages leaves 1 and 3.
  if (order.isEmpty()) {
    pdf.FreePDF();
    Module1::msgbox(QStringLiteral("No pages to write for ") + name +
                    QStringLiteral(". Check the pages to duplicate and the number of times."));
    return false;
  }

  // Progress is shown by input page number, which only rises in page-wise order; in block order it
  // would jump back with each pass.
  if (page_wise_order) show_progress(0, n);
  show_phase(QStringLiteral("Duplicating PDF pages"));
  pdf.CreateNewPDF(pdf_out);
  QHash<int, int> templates;  // page -> its template, turned as a viewer shows the page
  QHash<int, PageSize> sizes;
  for (const int p : order) {
    if (page_wise_order) show_progress(p);
    // Each input page is checked and imported once, at its first appearance; its repeats place the
    // same template again. -1 marks a page not imported yet.
    int t = templates.value(p, -1);
    if (t < 0) {
      PageSize size;
      const QString refusal = page_size_refusal(pdf, p, name, &size);
      if (!refusal.isEmpty()) {
        pdf.FreePDF();
        Module1::msgbox(refusal);
        return false;
      }
      t = pdf.ImportPageAsShown(p);
      if (t < 0) throw std::runtime_error(pdf.last_error().toStdString());
      templates.insert(p, t);
      sizes.insert(p, size);
    }
    // The size was stored with the template, so every copy gets a page of the same size, filled
    // from its origin.
    const PageSize s = sizes.value(p);
    pdf.Append();
    pdf.SetPageWidth(s.w);
    pdf.SetPageHeight(s.h);
    pdf.PlaceTemplateEx(t, 0, 0, s.w, s.h);
  }
  show_phase(page_wise_order ? QStringLiteral("Writing page wise duplicated PDF")
                             : QStringLiteral("Writing duplicated PDF"));
  return close_output(pdf, pdf_out);
}

// ---- Job

void duplicate::do_action() {
  // The end message comes with the last file, before the action button is put back at rest.
  int written = 0;
  // Read once, so all files of the run are written in the same order.
  const bool wise = page_wise->isChecked();
  // The output path is handed over as a lambda because write() sets pdf_out anew for each file.
  const EachFile run = run_each_file(
      pdf_in, pdf_out, [this] { return pdf_out; }, [this, wise] { return wise ? write_pdf_pages() : write_pdf(); },
      [this, &written](int i) {
        ++written;
        // The closing message waits for the last index and is left out during a replay. The count
        // decides between naming the one file and giving a total.
        if (i == Module1::files.size() - 1 && !script_mode::replaying()) {
          if (written == 1)
            Module1::msgbox(QFileInfo(pdf_out).fileName() + QStringLiteral(" file created with page duplicated ") +
                            times->text() + QStringLiteral(" times."));
          else
            Module1::msgbox(QStringLiteral("Pages duplicated from ") + QString::number(written) + QStringLiteral(" files."));
        }
      });
  // An ended run skips the rest: no script step is written and no result is opened.
  if (run.ended) return;
  const QString& produced = run.last_output;

  if (Module1::run_mode.isEmpty()) pdf_file->setText(QString());
  close_when_replay_waits();
  if (script_mode::recording()) write_script();
  open_result(produced);
}

// ---- Script step

void duplicate::write_script() {
  // pg_no is listed ahead of delete_others, the order in which the two have to be set again.
  script_step::write_step(QStringLiteral("duplicate"),
                          {{QStringLiteral("pg_no"), pg_no->text()},
                           {QStringLiteral("delete_others"), Module1::one_zero(delete_others->isChecked())},
                           {QStringLiteral("times"), times->text()},
                           {QStringLiteral("page_wise"), Module1::one_zero(page_wise->isChecked())}},
                          false);
}

void duplicate::load_script() {
  const QStringList keys = {QStringLiteral("pg_no"), QStringLiteral("delete_others"), QStringLiteral("times"),
                            QStringLiteral("page_wise")};
  for (const script_step::item& it : script_step::read_parameters(keys)) {
    if (it.key == keys[0]) {
      // Setting the text fires pg_no_TextChange, which unticks delete_others; a stored tick
      // survives only when it is applied after this.
      pg_no->setText(it.value);
      pg_no->update();
    } else if (it.key == keys[2]) {
      times->setText(it.value);
      times->update();
    } else {
      // The two keys left over are both check boxes, stored as one or zero.
      QCheckBox* box = it.key == keys[1] ? delete_others : page_wise;
      box->setChecked(Module1::true_false(it.value));
      box->update();
    }
  }
}
