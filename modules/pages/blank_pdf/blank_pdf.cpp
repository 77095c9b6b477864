/*
 * Writes a PDF of identical empty pages to a path picked in a dialog. The constructor places the
 * controls, the first opening fills in the sizes in the preferred unit, and a replayed step then
 * puts its recorded values over them. do_action checks the three fields before it asks for a path,
 * appends the pages through the shared PdfLib object, and passes the result on through
 * Module1::files while a run mode is set. write_script and load_script use the same three keys, so
 * a change to one needs the same change in the other.
 */
#include "modules/pages/blank_pdf/blank_pdf.h"

#include "shared/output_file.h"
#include "shared/controls/measure.h"
#include "shared/file_types.h"
#include "shared/frame/drop_button.h"
#include "shared/frame/window_widgets.h"
#include "shared/logo.h"
#include "shared/module1.h"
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
#include <QTimer>
#include <cmath>

using namespace window_widgets;

namespace {

// A QPointer turns null by itself when the window is deleted, so neither accessor can return a
// dangling pointer.
QPointer<blank_pdf> g_instance;

} // namespace

blank_pdf* blank_pdf::instance() {
  // A closed window may still exist as an object; it is not shown again but replaced here by a new
  // one.
  if (!g_instance || g_instance->is_closed()) g_instance = new blank_pdf();
  return g_instance;
}

blank_pdf* blank_pdf::existing() { return g_instance && !g_instance->is_closed() ? g_instance.data() : nullptr; }

blank_pdf::blank_pdf(QWidget* parent)
    : module_window(QStringLiteral("blank_pdf"), QStringLiteral("Create BLANK PDF"), parent) {
  setWindowTitle(QStringLiteral("BLANK PDF"));
  setFixedSize(900, 600);
  TabPanel1 = new QTabWidget(this);
  TabPanel1->setGeometry(46, 20, 800, 525);
  TabPanel1->addTab(new QWidget, QStringLiteral("BLANK PDF"));
  // The controls are siblings of the tab panel, not children of its page. The panel goes to the
  // bottom of the stack, or it would cover the frame controls made before it.
  TabPanel1->lower();
  help_button->setGeometry(785, 20, 50, 19);
  help_button->raise();
  copyright_label->setGeometry(655, 560, 191, 20);
  script_button->setText(QStringLiteral("OK"));
  script_button->setGeometry(50, 7, 80, 20);
  pdf_file->setGeometry(345, 331, 299, 22);
  Label1 = make_label(QStringLiteral("PDF Filename"), this, QRect(234, 332, 100, 20), kRight);
  Canvas1 = new QLabel(this);
  Canvas1->setGeometry(781, 51, 50, 50);
  Canvas1->setPixmap(VORANTESmall().scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  Label13 = make_label(QStringLiteral("Width"), this, QRect(303, 227, 45, 20), kRight);
  page_width = new measure(this);
  page_width->setGeometry(355, 227, 65, 22);
  page_width->setAlignment(Qt::AlignRight);
  page_width->setText(QStringLiteral("320"));
  Label14 = make_label(QStringLiteral("Height"), this, QRect(454, 227, 51, 20), kRight);
  page_height = new measure(this);
  page_height->setGeometry(513, 227, 65, 22);
  page_height->setAlignment(Qt::AlignRight);
  page_height->setText(QStringLiteral("475"));
  Label15 = make_label(QStringLiteral("Pages"), this, QRect(303, 262, 45, 20), kRight);
  page_nos = new QLineEdit(QStringLiteral("1"), this);
  page_nos->setGeometry(355, 262, 50, 22);
  page_nos->setAlignment(Qt::AlignRight);
  Label16 = make_label(QStringLiteral("mm"), this, QRect(424, 227, 32, 20), kLeft);
  Label17 = make_label(QStringLiteral("mm"), this, QRect(582, 227, 32, 20), kLeft);
  action_button->setGeometry(248, 363, 396, 78);
  // No input file: the button takes no drop and opens no dialog; a press runs the job.
  set_plain_action_button();
}

blank_pdf::~blank_pdf() {
  // instance() may already have put a newer window here while a closed one waits to be destroyed;
  // the comparison keeps that newer one registered.
  if (g_instance == this) g_instance = nullptr;
}

void blank_pdf::Event_Open() {
  // The sizes are filled in once per window; a second pass would overwrite what the user has
  // typed.
  if (opened_) return;
  opened_ = true;
  Label16->setText(Module1::pref_unit);
  Label17->setText(Module1::pref_unit);
  // These replace the constructor's plain numbers with the same sizes in the preferred unit. They
  // must come before load_script, which would otherwise lose its recorded sizes to them.
  page_width->setText(Module1::convert_units(QStringLiteral("320mm")));
  page_height->setText(Module1::convert_units(QStringLiteral("475mm")));
  if (script_mode::replaying()) load_script();
}

void blank_pdf::Event_Close() {}

void blank_pdf::do_action() {
  // Emptied before any check, so a refused or cancelled job leaves no earlier file behind as input
  // for a next step.
  Module1::files.clear();
  // A negative length counts by its size: -100 points becomes 100 and passes the check below.
  const double w = std::fabs(script_step::length_points(page_width));
  const double h = std::fabs(script_step::length_points(page_height));
  // The fraction is dropped: 2.7 makes 2 pages, while 0.9 becomes 0 and is refused.
  const double n = std::trunc(Module1::leading_number(page_nos->text()));
  // Refused before the dialog: a file without pages or with pages of no size is no blank PDF.
  if (!(n >= 1)) {
    Module1::msgbox(QStringLiteral("Please enter a number of pages of 1 or more."));
    return;
  }
  // The negated comparisons also refuse a NaN, which a test for w <= 0 would let through.
  if (!(w > 0) || !(h > 0)) {
    Module1::msgbox(QStringLiteral("Please enter a page width and height greater than 0."));
    return;
  }
  // Tested while n is still a double, because converting a value too large for an int is
  // undefined.
  if (n > double(max_output_pages)) {
    Module1::msgbox(QStringLiteral("Please enter a number of pages of %1 or fewer.").arg(max_output_pages));
    return;
  }
  const QString chosen = Module1::choose_save_file(
      QString(), FileTypes1::pdf_filter(), QDir(Module1::desktop_folder()).filePath(QStringLiteral("Untitled.pdf")));
  // Assigned even after a cancel, so the path of an earlier job does not remain as if it were this
  // one's.
  pdf_out = chosen.isEmpty() ? QString() : QFileInfo(chosen).absoluteFilePath();
  if (pdf_out.isEmpty()) return;

  PdfLib& pdf = *Module1::pdfo;
  pdf.CreateNewPDF(pdf_out);
  const int count = int(n);
  for (int k = 1; k <= count; ++k) {
    pdf.Append();
    pdf.SetColorSpace(1);
    pdf.SetPageWidth(w);
    pdf.SetPageHeight(h);
  }
  // A false result ends the job here, with no success message, no entry in files and no recorded
  // step.
  if (!close_output(pdf, pdf_out)) return;
  if (!script_mode::replaying())
    Module1::msgbox(QStringLiteral("PDF ") + QFileInfo(pdf_out).fileName() + QStringLiteral(" file created."));
  if (!Module1::run_mode.isEmpty()) {
    Module1::files.append(pdf_out);
  } else {
    action_button->setText(QStringLiteral("Create BLANK PDF"));
    action_button->repaint();
    pdf_file->clear();
  }
  // The flag is lowered before the close is requested, so whatever runs on closing already finds
  // the wait over.
  if (script_mode::replaying() && Module1::wait) {
    Module1::wait = false;
    request_close();
  }
  if (script_mode::recording()) write_script();
  if (Module1::view_imposed && QFileInfo::exists(pdf_out)) Module1::open_document(pdf_out);
}

void blank_pdf::write_script() {
  script_step::write_step(QStringLiteral("blank_pdf"),
                          {{QStringLiteral("page_width"), script_step::length_value(page_width->text())},
                           {QStringLiteral("page_height"), script_step::length_value(page_height->text())},
                           {QStringLiteral("page_nos"), page_nos->text()}},
                          false);
}

void blank_pdf::load_script() {
  // The order matters: the loop takes keys[0] as the width, keys[1] as the height and the
  // remaining key as the page count.
  const QStringList keys = {QStringLiteral("page_width"), QStringLiteral("page_height"), QStringLiteral("page_nos")};
  for (const script_step::item& it : script_step::read_parameters(keys)) {
    QLineEdit* f = it.key == keys[0] ? page_width : it.key == keys[1] ? static_cast<QLineEdit*>(page_height) : page_nos;
    if (f == page_nos)
      f->setText(it.value);
    else
      script_step::set_length(f, it.value);  // shown in the preferred unit, the recorded size kept
    f->update();
  }
}
