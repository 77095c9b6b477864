// The splitting writer: every selected page is imported once, as a viewer shows it, and placed on
// one output page per part, each page cut to its part by its size; unselected pages are copied
// whole or left out; a cover spread gives its right half first and its left half last. Every
// output page gets the bottom margin and, when a text is set, the stamp centred in it.
#include "modules/pages/split/split.h"

#include "modules/pages/split/split_layout.h"
#include "shared/controls/measure.h"
#include "shared/controls/page_list.h"
#include "shared/module1.h"
#include "shared/output_file.h"
#include "shared/script_step.h"
#include "shared/page_geometry.h"
#include "shared/pdf/pdflib.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <cmath>

bool split::write_pdf() {
  PdfLib& pdf = Module1::pdf_object();
  const QString in_name = QFileInfo(pdf_in).fileName();
  pdf_out = output_path(pdf_in, QStringLiteral("_split.pdf"));
  if (!output_name_fits(pdf_out)) return false;
  const QString out_name = QFileInfo(pdf_out).fileName();
  auto fail = [&](const QString& first, const QString& reason) {
    pdf.FreePDF();
    Module1::msgbox(first + QChar(13) + reason);
    return false;
  };

  if (pdf.OpenImportFile(pdf_in) < 0) return fail(QStringLiteral("Unable to open ") + in_name, pdf.last_error());
  const int n = pdf.GetInPageCount();
  if (n < 1) return fail(QStringLiteral("Unable to open ") + in_name, QStringLiteral("The file has no pages."));
  // A selection without a page of the file would split nothing and report it as done.
  if (!sides(2)->isChecked() && !page_list::selects_any(pg_no->text(), n)) {
    pdf.FreePDF();
    Module1::msgbox(page_list::nothing_selected(pg_no->text()));
    return false;
  }

  const QStringList rows = part_rows();
  if (val_type == 1) {
    const QString warning = split_percent_warning(rows);
    if (!warning.isEmpty()) Module1::msgbox(warning);
  }
  const double o = std::fabs(script_step::length_points(olap));
  const double m = std::fabs(script_step::length_points(margin));
  const QList<std::optional<double>> row_points = part_points();
  const QString selection = pg_no->pages(n);
  const bool all = sides(2)->isChecked();
  const bool drop_others = ignore_other_pages->isChecked();
  const bool horizontal = hor_ver(0)->isChecked();
  const bool first_side = direction(0)->isChecked();
  const QString text = desc->text();
  const double size = Module1::leading_number(font_size->text());
  const QString date = Module1::current_date_string();

  pdf.CreateNewPDF(pdf_out);
  show_progress(0, n);
  show_phase(QStringLiteral("Splitting PDF"));

  int written = 0;  // output pages so far
  // One output page of w x h showing the template at (x, y), with the stamp centred on `centre`.
  auto add_page = [&](int form, double w, double h, double x, double y, double pw, double ph, double centre,
                      const QString& label) {
    ++written;
    pdf.Append();
    pdf.SetColorSpace(1);
    pdf.SetPageWidth(w);
    pdf.SetPageHeight(h);
    pdf.PlaceTemplateEx(form, x, y, pw, ph);
    if (text.isEmpty() || size <= 0) return;
    QString stamp = text;
    stamp.replace(QLatin1String("[filename]"), in_name);
    stamp.replace(QLatin1String("[date]"), date);
    stamp.replace(QLatin1String("[page]"), QString::number(written) + label);
    pdf.SetFont(Module1::default_font, PdfLib::kStyleNormal, size, true, 0x27);
    pdf.WriteText((centre - pdf.GetTextWidth(stamp)) / 2, m - pdf.GetAscent() - Module1::mm(1).toDouble(), stamp);
  };
  // A page is placed only once it has a usable size; the refusal leaves no output.
  QString refusal;
  auto import = [&](int page, PageSize* s) {
    refusal = page_size_refusal(pdf, page, in_name, s);
    return refusal.isEmpty() ? pdf.ImportPageAsShown(page) : -1;
  };
  auto refuse = [&] {
    if (refusal.isEmpty()) refusal = QStringLiteral("Unable to open ") + in_name + QChar(13) + pdf.last_error();
    pdf.FreePDF();
    Module1::msgbox(refusal);
    return false;
  };

  int cover_form = -1;
  PageSize cover_size;
  int first = 1;
  if (cover->isChecked()) {
    cover_form = import(1, &cover_size);
    if (cover_form < 0) return refuse();
    const SplitPart front = split_cover(cover_size.w, cover_size.h, m, true);
    add_page(cover_form, front.page_w, front.page_h, front.x, front.y, cover_size.w, cover_size.h, front.size,
             QStringLiteral("(1-2)"));
    first = 2;
  }

  for (int j = first; j <= n; ++j) {
    show_progress(j);
    const bool selected = all || selection.contains(QLatin1Char(',') + QString::number(j) + QLatin1Char(','));
    if (!selected && drop_others) continue;
    PageSize s;
    const int form = import(j, &s);
    if (form < 0) return refuse();
    if (!selected) {
      const SplitPart whole = split_whole(s.w, s.h, m);
      add_page(form, whole.page_w, whole.page_h, whole.x, whole.y, s.w, s.h, whole.size, QString());
      continue;
    }
    SplitInput in;
    in.W = s.w;
    in.H = s.h;
    in.rows = rows;
    in.row_points = row_points;
    in.val_type = val_type;
    in.horizontal = horizontal;
    in.first_side = first_side;
    in.overlap = o;
    in.margin = m;
    const SplitPlan plan = split_plan(in);
    // The remainder row shows what it stands for while its page is split.
    if (plan.remainder_row >= 0) set_part_text(plan.remainder_row, plan.remainder_text);
    for (const SplitPart& p : plan.parts) {
      if (!p.written) continue;
      add_page(form, p.page_w, p.page_h, p.x, p.y, s.w, s.h, horizontal ? p.size : s.w,
               QStringLiteral(" (") + QString::number(j) + QLatin1Char('-') + QString::number(p.index) +
                   QLatin1Char(')'));
    }
    if (plan.remainder_row >= 0) set_part_text(plan.remainder_row, rows[plan.remainder_row]);
  }

  if (cover_form >= 0) {
    const SplitPart back = split_cover(cover_size.w, cover_size.h, m, false);
    add_page(cover_form, back.page_w, back.page_h, back.x, back.y, cover_size.w, cover_size.h, back.size,
             QStringLiteral(" (1-1)"));
  }

  show_phase(QStringLiteral("Writing split PDF"));
  if (written == 0) {
    pdf.FreePDF();
    Module1::msgbox(QStringLiteral("Unable to write ") + out_name + QChar(13) + QStringLiteral("No pages to write."));
    return false;
  }
  if (!pdf.CloseFile()) {
    const QString reason = pdf.last_error();
    return fail(QStringLiteral("Unable to write ") + out_name, reason);
  }
  pdf.FreePDF();
  return true;
}
