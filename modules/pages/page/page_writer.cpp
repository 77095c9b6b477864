// The page-order writer: one new PDF beside the input holding its pages in the order the
// operation gives, each page copied whole and unchanged.
#include "modules/pages/page/page.h"

#include "modules/pages/page/page_order.h"
#include "shared/module1.h"
#include "shared/output_file.h"
#include "shared/pdf/pdflib.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

// On success the input stays open and the caller must end with FreePDF; on failure it is already
// freed and the message shown, so callers just return false. The handle is optional, for callers
// that read the input once.
bool page::open_input(int* handle) {
  PdfLib& pdf = Module1::pdf_object();
  const QString name = QFileInfo(pdf_in).fileName();
  const int h = pdf.OpenImportFile(pdf_in, 0, QString());
  if (h < 0 || pdf.GetInPageCount() < 1) {
    const QString reason = h < 0 ? pdf.last_error() : QStringLiteral("The file has no pages.");
    pdf.FreePDF();
    Module1::msgbox(QStringLiteral("Unable to open ") + name + QStringLiteral("\r") + reason);
    return false;
  }
  if (handle) *handle = h;
  pdf_file->setText(name);
  // Drawn at once, since the work that follows keeps the event loop from doing it.
  pdf_file->repaint();
  return true;
}

// Settles the output name, opens the input and plans the pages before anything is written; each
// way out after opening frees the PDF object.
bool page::get_select_pages(const QString& mode) {
  show_phase(QStringLiteral("Reading PDF"));
  if (pdf_in.isEmpty()) return false;
  pdf_out = output_path(pdf_in, page_order_suffix(mode));
  if (!output_name_fits(pdf_out)) return false;
  if (!open_input()) return false;
  PdfLib& pdf = Module1::pdf_object();
  show_phase(page_order_caption(mode));

  PageOrderInput order_in;
  order_in.mode = mode;
  order_in.ex_pages = ex_pages->text();
  order_in.back = back->isChecked();
  order_in.last_page = last_page->isChecked();
  order_in.inter_pages = inter_pages->text();
  order_in.n = pdf.GetInPageCount();
  const PageOrder order = page_order(order_in);
  // Every refusal comes before the output starts: an earlier output stays as it was.
  if (order.refusal != PageRefusal::None) {
    pdf.FreePDF();
    Module1::msgbox(page_refusal_message(order.refusal, order_in.ex_pages));
    return false;
  }

  const QString out_name = QFileInfo(pdf_out).fileName();
  auto fail = [&] {
    // The error text is taken before FreePDF releases what it describes.
    const QString reason = pdf.last_error();
    pdf.FreePDF();
    Module1::msgbox(QStringLiteral("Unable to write ") + out_name + QStringLiteral("\r") + reason);
    return false;
  };

  pdf.CreateNewPDF(pdf_out);
  const int last = int(order.pages.size()) - 1;
  show_progress(0, qMax(last, 0));
  // Keeps progress updates rare in long files: 250 pages report every second page, fewer than 200
  // report each one.
  const int step = qMax(1, int(order.pages.size()) / 100);
  const bool deleting = mode.compare(QLatin1String("d"), Qt::CaseInsensitive) == 0;
  // Delete mode copies the whole file and then removes pages; the other modes import the listed
  // pages one by one.
  if (deleting && pdf.ImportPDFFile(1) < 0) return fail();
  for (int i = 0; i <= last; ++i) {
    if (i % step == 0 || i == last) show_progress(i);
    const int p = int(order.pages[i]);
    if (deleting) {
      pdf.DeletePage(p);  // highest first, so every number still names its input page
    } else if (pdf.ImportPDFPage(p) < 0) {
      return fail();
    }
  }
  if (!pdf.CloseFile()) return fail();
  pdf.FreePDF();
  show_phase(action_caption());
  hide_progress();
  // The input's entry in the list now names the new file; a cfn outside the list changes nothing.
  if (cfn >= 0 && cfn < Module1::files.size()) Module1::files[cfn] = pdf_out;
  return true;
}
