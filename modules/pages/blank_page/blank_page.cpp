// The blank-page window: controls, the count-field rules, the job over Module1::files and the
// script step.
#include "modules/pages/blank_page/blank_page.h"
#include "modules/pages/blank_page/blank_page_plan.h"

#include "shared/output_file.h"
#include "shared/controls/page_list.h"
#include "shared/frame/drop_button.h"
#include "shared/frame/window_widgets.h"
#include "shared/module1.h"
#include "shared/page_geometry.h"
#include "shared/pdf/pdflib.h"
#include "shared/script_mode.h"
#include "shared/script_step.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <stdexcept>

namespace {

QPointer<blank_page> g_instance;

// The field rules below rest on this test. A cleared field must not count as positive, or two
// rules could keep clearing each other's fields.
bool positive(const QLineEdit* f) { return Module1::leading_number(f->text()) > 0; }

QLabel* label_at(QWidget* parent, const QString& text, int x, int y, int w, Qt::Alignment align = Qt::AlignLeft) {
  return window_widgets::make_label(text, parent, QRect(x, y, w, 22), align | Qt::AlignVCenter);
}

QLineEdit* count_field(QWidget* parent, int x, int y, int w) {
  auto* f = new QLineEdit(parent);
  f->setGeometry(x, y, w, 22);
  f->setAlignment(Qt::AlignRight);
  return f;
}

}  // namespace

blank_page* blank_page::instance() {
  // A window that has been closed but not yet deleted is not handed out again; a new one takes its
  // place.
  if (!g_instance || g_instance->is_closed()) g_instance = new blank_page();
  return g_instance;
}

blank_page* blank_page::existing() { return g_instance && !g_instance->is_closed() ? g_instance.data() : nullptr; }

blank_page::blank_page(QWidget* parent)
    : module_window(QStringLiteral("blank_page"), QStringLiteral("Add Blank Pages"), parent) {
  setWindowTitle(QStringLiteral("Blank Pages"));
  setFixedSize(900, 600);
  help_button->setGeometry(785, 19, 50, 20);
  copyright_label->setGeometry(705, 560, 141, 20);
  script_button->setGeometry(39, 8, 80, 20);
  TabPanel1 = new QTabWidget(this);
  TabPanel1->setGeometry(50, 29, 800, 525);
  TabPanel1->addTab(new QWidget, QStringLiteral("BLANK PAGES"));
  // The inherited controls were created before the tab widget, which would cover them if it were
  // not moved to the bottom.
  TabPanel1->lower();
  help_button->raise();

  action_button->setFocusPolicy(Qt::NoFocus);
  action_button->setGeometry(255, 374, 396, 76);
  pdf_file->setGeometry(349, 340, 302, 22);
  Label1 = label_at(this, QStringLiteral("PDF Filename"), 237, 340, 100, Qt::AlignRight);
  Label11 = label_at(this, QStringLiteral("Drop pdf files into the above button or Click the button to select pdf files"),
                     153, 453, 600, Qt::AlignHCenter);  // centred under the button, wide enough for the text

  // Left edges of the count fields, the "Add" labels and the texts after the fields. The four rows
  // stand 34 pixels apart, from 153 to 255.
  const int fx = 407, ax = 294, tx = 469;
  Label12 = label_at(this, QStringLiteral("Add"), ax, 153, 100, Qt::AlignRight);
  fblanks = count_field(this, fx, 153, 50);
  Label13 = label_at(this, QStringLiteral("blank pages at the beginning"), tx, 153, 250);
  Label14 = label_at(this, QStringLiteral("pages at the end"), tx, 187, 250);
  lblanks = count_field(this, fx, 187, 50);
  Label15 = label_at(this, QStringLiteral("Add"), ax, 187, 100, Qt::AlignRight);
  Label16 = label_at(this, QStringLiteral("pages after"), tx, 221, 80);
  ablanks = count_field(this, fx, 221, 50);
  Label17 = label_at(this, QStringLiteral("Add"), ax, 221, 100, Qt::AlignRight);
  pg_after = new page_list(this);
  pg_after->setGeometry(552, 221, 175, 22);
  vlabel1 = label_at(this, QStringLiteral("pages after every"), tx, 255, 120);
  vblanks = count_field(this, fx, 255, 50);
  Label19 = label_at(this, QStringLiteral("Add"), ax, 255, 100, Qt::AlignRight);
  Label20 = label_at(this, QStringLiteral("e.g. 10,20,25,L-1"), 739, 221, 105);
  Canvas1 = new QLabel(this);
  Canvas1->setGeometry(785, 60, 50, 50);
  vpage = count_field(this, 592, 255, 34);
  vlabel2 = label_at(this, QStringLiteral("pages"), 638, 255, 60);
  for (QWidget* w : std::initializer_list<QWidget*>{fblanks, lblanks, ablanks, pg_after, vblanks, vpage})
    w->raise();
  for (QWidget* w : std::initializer_list<QWidget*>{Label1, Label11, Label12, Label13, Label14, Label15, Label16,
                                                     Label17, vlabel1, Label19, Label20, Canvas1, vlabel2, pdf_file,
                                                     action_button})
    w->raise();
  setTabOrder(fblanks, lblanks);
  setTabOrder(lblanks, ablanks);
  setTabOrder(ablanks, pg_after);
  setTabOrder(pg_after, vblanks);
  setTabOrder(vblanks, vpage);

  // textChanged also fires for changes made by code, so these rules run for typing, for clear()
  // and for the values load_script sets. The page list pg_after has no rule of its own.
  connect(fblanks, &QLineEdit::textChanged, this, [this] { fblanks_TextChange(); });
  connect(lblanks, &QLineEdit::textChanged, this, [this] { lblanks_TextChange(); });
  connect(ablanks, &QLineEdit::textChanged, this, [this] { ablanks_TextChange(); });
  connect(vblanks, &QLineEdit::textChanged, this, [this] { vblanks_TextChange(); });
  connect(vpage, &QLineEdit::textChanged, this, [this] { vpage_TextChange(); });
}

blank_page::~blank_page() {
  if (g_instance == this) g_instance = nullptr;
}

QString blank_page::open_dialog_title() const { return QStringLiteral("Select PDF files to insert blank pages"); }

// ---- Count-field rules: the fixed places and the repeated insertion never both ask for blanks.

void blank_page::fblanks_TextChange() {
  if (positive(fblanks)) vblanks->clear();
}

void blank_page::lblanks_TextChange() {
  if (positive(lblanks)) vblanks->clear();
}

void blank_page::ablanks_TextChange() {
  // The page list means something only together with a count, so it is cleared when the count
  // goes.
  if (positive(ablanks))
    vblanks->clear();
  else
    pg_after->clear();
}

void blank_page::vblanks_TextChange() {
  // This return ends the chain of mutual clearing. Typing 2 into fblanks clears vblanks, which
  // calls this handler with nothing positive, and fblanks keeps its 2.
  if (!positive(vblanks)) return;
  vlabel1->setText(Module1::leading_number(vblanks->text()) > 1 ? QStringLiteral("pages after every")
                                                                 : QStringLiteral("page after every"));
  fblanks->clear();
  lblanks->clear();
  ablanks->clear();
  // Cleared directly, because clearing an ablanks that is already empty emits no signal and its
  // rule would not run.
  pg_after->clear();
  // Each change to a positive count puts the interval back to 1. Code that fills both fields must
  // therefore set vblanks first and vpage after it, or the interval is lost.
  vpage->setText(QStringLiteral("1"));
}

void blank_page::vpage_TextChange() {
  vlabel2->setText(Module1::leading_number(vpage->text()) == 1 ? QStringLiteral("page") : QStringLiteral("pages"));
}

void blank_page::Event_Open() {
  if (opened_) return;
  opened_ = true;
  progress->hide();
  // Runs after opened_ is set, so a replayed step fills the fields once, at the first opening.
  if (script_mode::replaying()) load_script();
}

void blank_page::Event_Close() {}

// ---- The job

bool blank_page::write_file() {
  const QFileInfo in(pdf_in);
  // The member is set before anything can fail, because do_action and run_writer take the output's
  // name from it.
  pdf_out = output_path(pdf_in, QStringLiteral("_blank.pdf"));
  if (!output_name_fits(pdf_out)) return false;
  PdfLib& pdf = Module1::pdf_object();
  // The PDF object is shared through Module1, so whatever it still holds is released before this
  // input is opened.
  pdf.FreePDF();
  // The result tells two failures apart: -1 means the file did not open, 0 that it has no pages.
  // The library's message is read before FreePDF.
  const int count = pdf.OpenImportFile(pdf_in, 0, QString()) < 0 ? -1 : pdf.GetInPageCount();
  if (count < 1) {
    const QString reason = count < 0 ? pdf.last_error() : QStringLiteral("The file has no pages.");
    pdf.FreePDF();
    Module1::msgbox(QStringLiteral("Unable to open ") + in.fileName() + QStringLiteral("\r") + reason);
    return false;
  }
  // The plan lists the output pages in order, with 0 for a blank page and any other number for
  // that page of the input. It needs the page count, so it can only be made once the input is
  // open.
  const blank_page_plan::plan plan = blank_page_plan::make_plan(
      {fblanks->text(), lblanks->text(), ablanks->text(), pg_after->text(), vblanks->text(), vpage->text()}, count);
  if (!plan.refusal.isEmpty()) {
    // Refused before the output is started: an earlier output stays as it was.
    pdf.FreePDF();
    Module1::msgbox(plan.refusal);
    // This refusal ends the whole job in do_action, while the other failures here cost only the
    // one file.
    stop_job_ = true;
    return false;
  }
  // Blank pages take page 1's size as a viewer shows it, upright: a size it must have.
  PageSize size;
  const QString refusal = page_size_refusal(pdf, 1, in.fileName(), &size);
  // A page 1 without a usable size matters only when the plan holds a blank page; otherwise the
  // size is never used.
  if (!refusal.isEmpty() && plan.pages.contains(0)) {
    pdf.FreePDF();
    Module1::msgbox(refusal);
    return false;
  }
  pdf.CreateNewPDF(pdf_out);
  bool input_placed = false;
  for (qsizetype at = 0; at < plan.pages.size(); ++at) {
    const int p = plan.pages[at];
    if (p == 0) {
      pdf.Append();
      pdf.SetColorSpace(1);
      pdf.SetPageWidth(size.w);
      pdf.SetPageHeight(size.h);
      pdf.SetBBox(PdfLib::kCropBox, 0, 0, size.w, size.h);
    } else if (plan.whole_file) {
      // The whole input goes in at its first planned page and its other entries are passed over.
      // For a plan of 0, 1, 2, 3 the blank is page 1, the file is imported at page 2, and entries
      // 2 and 3 do nothing.
      if (input_placed) continue;
      input_placed = true;
      // After the leading blank pages.
      if (pdf.ImportPDFFile(int(at) + 1) < 0) throw std::runtime_error(pdf.last_error().toStdString());
    } else if (pdf.ImportPDFPage(p) < 0) {
      // By now the output has been started, so a failed import leaves by exception through
      // run_writer, not with the plain false of the checks above.
      throw std::runtime_error(pdf.last_error().toStdString());
    }
  }
  return close_output(pdf, pdf_out);
}

void blank_page::do_action() {
  // Clears the mark of an earlier job, which would otherwise stop this one after its first file.
  stop_job_ = false;
  // Refusals that need no page count are settled once, before any file is opened. Those that
  // depend on the count follow in write_file, file by file.
  const QString refusal = blank_page_plan::settings_refusal(
      {fblanks->text(), lblanks->text(), ablanks->text(), pg_after->text(), vblanks->text(), vpage->text()});
  if (!Module1::files.isEmpty() && !refusal.isEmpty()) {
    Module1::msgbox(refusal);
    return;
  }

  int written = 0;
  QString produced;  // the last output this job wrote
  for (int i = 0; i < Module1::files.size(); ++i) {
    pdf_in = Module1::files[i];
    pdf_file->setText(QString());
    if (pdf_in.isEmpty()) return;

    // Emptied for each file, so the name of the previous output cannot be taken for this one's.
    pdf_out.clear();
    // The output name is passed as a function because write_file works it out only while the
    // writer runs.
    const bool ok = run_writer(pdf_in, [this] { return pdf_out; }, [this] { return write_file(); });
    if (ok) {
      ++written;
      produced = pdf_out;
      if (i == Module1::files.size() - 1 && !script_mode::replaying()) {
        if (written == 1)
          Module1::msgbox(QFileInfo(pdf_out).fileName() + QStringLiteral(" file created with blank pages."));
        else
          Module1::msgbox(QString::number(written) + QStringLiteral(" files created with blank pages."));
      }
    }
    if (Module1::run_mode.isEmpty()) {
      reset_action_button();
    } else if (ok) {
      // In a run mode the output takes the input's place in the shared list, so whatever reads the
      // list next works on the result.
      Module1::files[i] = pdf_out;
    }
    // The loop's ++i follows, so one is taken off to make the next pass start at the index
    // drop_failed_file returned: a returned 2 becomes 1 and then 2 again.
    if (!ok) i = drop_failed_file(i) - 1;
    // The interval check ends the whole job: later files are not done, nothing is recorded or opened.
    if (stop_job_) return;
  }

  if (Module1::run_mode.isEmpty()) pdf_file->setText(QString());
  close_when_replay_waits();
  if (script_mode::recording()) write_script();
  // Uses produced and not pdf_out, since a later file that failed has already changed pdf_out. It
  // is empty when no file was written.
  open_result(produced);
}

// ---- Script step

void blank_page::write_script() {
  // The order of the entries matters on replay. vblanks stands before vpage because setting
  // vblanks resets the interval; with vpage first, a recorded interval of 5 would come back as 1.
  script_step::write_step(QStringLiteral("blank_page"),
                          {{QStringLiteral("fblanks"), fblanks->text()},
                           {QStringLiteral("lblanks"), lblanks->text()},
                           {QStringLiteral("ablanks"), ablanks->text()},
                           {QStringLiteral("pg_after"), pg_after->text()},
                           {QStringLiteral("vblanks"), vblanks->text()},
                           {QStringLiteral("vpage"), vpage->text()}},
                          false);
}

void blank_page::load_script() {
  const QStringList keys = {QStringLiteral("fblanks"), QStringLiteral("lblanks"), QStringLiteral("ablanks"),
                            QStringLiteral("pg_after"), QStringLiteral("vblanks"), QStringLiteral("vpage")};
  // Runs parallel to keys: position n here must be the field of key n, so a new parameter has to
  // be added to both lists at the same place.
  QLineEdit* const fields[] = {fblanks, lblanks, ablanks, pg_after, vblanks, vpage};
  // Fields are set in the order of the line, each change running its rule as typing would.
  for (const script_step::item& it : script_step::read_parameters(keys)) {
    // The lookup relies on read_parameters returning only keys from the list passed to it; any
    // other key would give the index -1.
    QLineEdit* f = fields[keys.indexOf(it.key)];
    f->setText(it.value);
    f->update();
  }
}
