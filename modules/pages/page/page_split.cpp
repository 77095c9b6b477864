// Splitting a file into several files in the folder "Pages from " + its stem, beside it: pages
// per file, page ranges, sections of every n-th page, or portrait and landscape pages.
#include "modules/pages/page/page.h"

#include "modules/pages/page/page_order.h"
#include "shared/module1.h"
#include "shared/output_file.h"
#include "shared/page_geometry.h"
#include "shared/pdf/pdflib.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

bool page::get_split_pages() {
  show_phase(QStringLiteral("Reading PDF"));
  if (pdf_in.isEmpty()) return false;
  int handle = -1;
  if (!open_input(&handle)) return false;
  PdfLib& pdf = Module1::pdf_object();
  const int n = pdf.GetInPageCount();
  const QFileInfo in(pdf_in);
  const QString stem = output_stem(pdf_in);

  // The split rule is checked against the page count before anything on disk changes.
  SplitPlan plan = split_plan(ex_pages->text(), n);
  if (plan.refusal != PageRefusal::None) {
    pdf.FreePDF();
    Module1::msgbox(page_refusal_message(plan.refusal, ex_pages->text()));
    return false;
  }
  if (plan.orientation) {
    QList<double> widths, heights;
    for (int p = 1; p <= n; ++p) {
      PageSize s;
      const QString refusal = page_size_refusal(pdf, p, in.fileName(), &s);
      if (!refusal.isEmpty()) {
        pdf.FreePDF();
        Module1::msgbox(refusal);
        return false;
      }
      widths << s.w;
      heights << s.h;
    }
    plan = orientation_plan(widths, heights);
  }

  // The folder is named from the input's own stem, so it stays beside the input.
  const QString folder = in.absoluteDir().filePath(QStringLiteral("Pages from ") + stem);
  auto file_path = [&](const SplitFile& f) {
    return QDir(folder).filePath(stem + QStringLiteral("_") + f.name_part + QStringLiteral(".pdf"));
  };
  // Every name is checked before anything on disk changes.
  bool names_fit = output_name_fits(folder);
  for (qsizetype k = 0; names_fit && k < plan.files.size(); ++k) names_fit = output_name_fits(file_path(plan.files[k]));
  if (!names_fit) {
    pdf.FreePDF();
    return false;
  }
  const QString native = QDir::toNativeSeparators(folder);
  const QFileInfo fo(folder);
  if (fo.exists() || fo.isSymLink()) {
    if (!Module1::confirm(QStringLiteral("Over write ") + native + QStringLiteral(" ?"))) {
      pdf.FreePDF();
      return false;
    }
    if (!Module1::del_folder(folder)) {
      pdf.FreePDF();
      Module1::msgbox(QStringLiteral("Unable to delete ") + native);
      return false;
    }
  }
  if (!QDir().mkdir(folder)) {
    pdf.FreePDF();
    Module1::msgbox(QStringLiteral("Unable to write ") + QFileInfo(folder).fileName());
    return false;
  }

  for (const SplitFile& f : plan.files) {
    show_phase(f.caption);
    const QString out = file_path(f);
    auto fail = [&] {
      const QString reason = pdf.last_error();
      pdf.FreePDF();
      // The folder was made by this run: a refused file leaves none of it (links are not followed).
      QDir(folder).removeRecursively();
      Module1::msgbox(QStringLiteral("Unable to write ") + QFileInfo(out).fileName() + QStringLiteral("\r") + reason);
      return false;
    };
    pdf.CreateNewPDF(out);
    if (!plan.orientation) show_progress(0, int(f.pages.size()));
    for (int i = 0; i < f.pages.size(); ++i) {
      const int p = int(f.pages[i]);
      if (plan.orientation) {
        // Each page as a viewer shows it, on a page of its displayed size.
        const PageSize s = shown_page_size(pdf, p);
        int t = pdf.ImportPage(p);
        if (t < 0) return fail();
        if (s.rotation != 0) t = pdf.RotateTemplate(t, s.rotation, false);
        pdf.Append();
        pdf.SetPageWidth(s.w);
        pdf.SetPageHeight(s.h);
        pdf.PlaceTemplateEx(t, 0, 0, s.w, s.h);
      } else {
        if (f.pages.size() > 20 && i % qMax(1, int(f.pages.size()) / 50) == 0) show_progress(i);
        if (pdf.ImportPDFPage(p) < 0) return fail();
      }
    }
    if (!pdf.CloseFile()) return fail();
    // The same input serves the next file; it is not read again.
    pdf.ReOpenImportFile(handle);
  }
  pdf.FreePDF();
  show_phase(action_caption());
  hide_progress();
  return true;
}
