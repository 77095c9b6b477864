// Separating the black-and-white pages of a file from its colour pages: stem_Black.pdf and
// stem_Color.pdf beside the input, every page copied whole and unchanged.
#include "modules/pages/page/page.h"

#include "modules/pages/page/page_order.h"
#include "shared/module1.h"
#include "shared/output_file.h"
#include "shared/pdf/pdflib.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>

bool page::bw_color() {
  if (pdf_in.isEmpty()) return false;
  const QFileInfo in(pdf_in);
  const QString name = in.fileName();
  show_phase(QStringLiteral("Reading ") + name);
  for (const char* suffix : {"_Black.pdf", "_Color.pdf"})
    if (!output_name_fits(output_path(pdf_in, QString::fromLatin1(suffix)))) return false;
  if (!open_input()) return false;
  PdfLib& pdf = Module1::pdf_object();
  const int n = pdf.GetInPageCount();

  // Each page is judged once, on a copy in memory, for both files.
  show_phase(QStringLiteral("Separating Black pages in ") + name);
  show_progress(0, n);
  pdf.CreateNewPDF();
  QList<bool> colour;
  if (pdf.ImportPDFFile(1) != n) {
    const QString reason = pdf.last_error();
    pdf.FreePDF();
    Module1::msgbox(QStringLiteral("Unable to open ") + name + QStringLiteral("\r") + reason);
    return false;
  }
  const int step = qMax(1, n / 100);
  for (int p = 1; p <= n; ++p) {
    colour << !pdf.IsGreyPage(p);
    if (p % step == 0 || p == n) show_progress(p);
  }
  // A page only a render could judge would be filed as colour unseen: nothing is written.
  if (const QString why = PdfLib::PagesCannotBeDrawn(); !why.isEmpty()) {
    pdf.FreePDF();
    Module1::msgbox(QStringLiteral("Unable to separate the pages of ") + name + QStringLiteral("\r") + why);
    return false;
  }
  const SeparationPlan plan = separation_plan(colour, back->isChecked());

  auto write = [&](const QString& suffix, const QList<qint64>& pages) -> bool {
    const QString out = output_path(pdf_in, suffix);
    if (pages.isEmpty()) {
      // No file without pages; an earlier one of that name would tell the wrong story.
      remove_output(out);
      return true;
    }
    pdf.CreateNewPDF(out);
    bool ok = true;
    for (qint64 p : pages) ok = ok && pdf.ImportPDFPage(int(p)) > 0;
    ok = ok && pdf.CloseFile();
    if (!ok) {
      const QString reason = pdf.last_error();
      pdf.FreePDF();
      Module1::msgbox(QStringLiteral("Unable to write ") + QFileInfo(out).fileName() + QStringLiteral("\r") + reason);
    }
    return ok;
  };
  if (!write(QStringLiteral("_Black.pdf"), plan.black)) return false;
  show_phase(QStringLiteral("Separating Color pages in ") + name);
  if (!write(QStringLiteral("_Color.pdf"), plan.colour)) return false;
  pdf.FreePDF();
  hide_progress();
  return true;
}
