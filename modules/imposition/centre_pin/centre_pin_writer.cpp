// The booklet's two sheet writers. Both read the pages, run the page plan and draw one output page
// per sheet side; they differ only in where the two halves of a side lie (next to each other
// across a vertical fold, or one above the other across a horizontal fold) and in the stacked
// layout's option to turn the first side's upper page.
#include "modules/imposition/centre_pin/centre_pin.h"
#include "modules/imposition/centre_pin/centre_pin_plan.h"

#include "modules/imposition/marks/sheet_marks.h"
#include "shared/controls/measure.h"
#include "shared/module1.h"
#include "shared/script_step.h"
#include "shared/output_file.h"
#include "shared/page_geometry.h"
#include "shared/pdf/pdflib.h"

#include <QCheckBox>
#include <cmath>
#include <QFileInfo>
#include <QLineEdit>

namespace marks = sheet_marks;

namespace {

double length_of(const QLineEdit* field) { return std::fabs(script_step::length_points(field)); }

}  // namespace

bool centre_pin::write_pdf_hor() { return write_booklet(true); }

bool centre_pin::write_pdf_ver() { return write_booklet(false); }

bool centre_pin::write_booklet(bool side_by_side) {
  // A saddle-stitched book has no summary: an earlier job's must not show for it.
  sec_details.clear();
  pdf_out = output_path(pdf_in, QStringLiteral("_imposed.pdf"));
  const QString in_name = QFileInfo(pdf_in).fileName();
  const QString out_name = QFileInfo(pdf_out).fileName();
  if (!delete_existing_output(pdf_out)) return false;

  PdfLib& pdf = Module1::pdf_object();
  // Every stop after the document started: free it unwritten and leave no file of the output's name.
  auto stop = [&](const QString& message) {
    if (!message.isEmpty()) Module1::msgbox(message);
    pdf.FreePDF();
    remove_output(pdf_out);
    hide_progress();
    return false;
  };

  pdf.CreateNewPDF(pdf_out);
  if (pdf.OpenImportFile(pdf_in, 0, QString()) < 0)
    return stop(QStringLiteral("Unable to open ") + in_name + QStringLiteral("\r") + pdf.last_error());
  const int n = pdf.GetInPageCount();
  if (n < 1)
    return stop(QStringLiteral("Unable to open ") + in_name + QStringLiteral("\rThe file has no pages."));

  show_phase(QStringLiteral("Checking page sizes."));
  BookletPlanInput in;
  for (int i = 1; i <= n; ++i) {
    PageSize s;
    const QString refusal = page_size_refusal(pdf, i, in_name, &s);
    if (!refusal.isEmpty()) return stop(refusal);
    in.pages << BookletPage{s.w, s.h, s.rotation};
  }
  in.size_tol = Module1::size_tol;
  in.custom_sec = custom_sec->text();
  in.sec_pages = sec_pages->text();
  in.min_pages = min_pages->text();
  in.odd_sec_no = odd_sec_no->text();
  in.before_last = before_last->isChecked();
  in.add_blanks = add_blanks->isChecked();
  in.hor = side_by_side;
  in.cut_marks = cut_marks->isChecked();
  in.centre_bleed = centre_bleed->isChecked();
  in.sec_mark = sec_mark->isChecked();
  in.bleed_pt = length_of(bleed);
  in.extra_pt = length_of(extra);
  in.thick_pt = length_of(thick);
  const BookletPlan plan = centre_pin_plan(in);
  if (!plan.stop.isEmpty()) return stop(plan.stop);
  if (!plan.question.isEmpty() && !Module1::confirm(plan.question)) return stop(QString());

  p_p = plan.p_p;
  p_w = plan.p_w;
  p_h = plan.p_h;
  p_r = plan.p_r;
  if (side_by_side) ipage = plan.pairs;
  sec_details = plan.sec_details;

  show_phase(QStringLiteral("Laying out pages."));
  draw_sheets(plan, side_by_side);

  show_phase(QStringLiteral("Writing imposed PDF"));
  if (!pdf.CloseFile()) {
    const QString reason = pdf.last_error();
    return stop(QStringLiteral("Unable to write ") + out_name + QStringLiteral("\r") + reason);
  }
  pdf.FreePDF();
  hide_progress();
  return true;
}

void centre_pin::draw_sheets(const BookletPlan& plan, bool side_by_side) {
  PdfLib& pdf = Module1::pdf_object();
  const double t = plan.thick_pt;
  const bool scale = creep_scale->isChecked();
  const bool centre = centre_bleed->isChecked();
  const double c = centre ? plan.bleed_pt : 0.0;
  const double page_w = plan.page_w, page_h = plan.page_h;
  const double place_w = plan.place_w, place_h = plan.place_h;
  const double spread_w = plan.spread_w, spread_h = plan.spread_h;
  const double L = plan.one_mm, E = plan.extra_pt;
  const bool turn_last = !side_by_side && last_rotate->isChecked();
  const bool with_marker = sec_mark->isChecked();
  const bool with_marks = cut_marks->isChecked();
  const bool with_external = with_marks && ecut_marks->isChecked();
  const QString date = Module1::current_date_string();
  // "[page]" is not a booklet token: it stays as typed.
  const QString desc_text = marks::replace_name_and_date(desc->text(), QFileInfo(pdf_in).fileName(), date);

  double creep_shift = 0, creep_shrink = 0, sec_mark_at = 0;
  qint64 section_no = 0, side_no = 0;

  // A page turned as a viewer shows it, clipped to its half and placed there.
  auto place = [&](qint64 page, double clip_x, double clip_y, double x, double y, double w, double h) {
    const int templ = pdf.ImportPageAsShown(int(page));
    pdf.SaveGraphicState();
    pdf.Rectangle(clip_x, clip_y, place_w, place_h, PdfLib::kNoFill);
    pdf.ClipPath(1, PdfLib::kNoFill);
    pdf.PlaceTemplateEx(templ, x, y, w, h);
    pdf.RestoreGraphicState();
  };

  for (int i = 0; i < plan.pairs.size(); ++i) {
    const QStringList ab = plan.pairs[i].split(QLatin1Char(','));
    const qint64 a = ab.value(0).toLongLong();
    const qint64 b = ab.value(1).toLongLong();
    const bool opens = centre_pin_opens_section(plan, i);

    // Creep: none on a section's outer sheet, one step more on every sheet inwards (its back
    // keeps its front's).
    if (opens && t > 0) (scale ? creep_shrink : creep_shift) = -t;
    marks::start_sheet(pdf, plan.sheet_w, plan.sheet_h, false, 0, 0, 0);
    pdf.TranslateCoords(plan.mark_space, plan.mark_space);
    if (i % 2 == 0) (scale ? creep_shrink : creep_shift) += t;

    if (side_by_side) {
      // Left half, fold at x = place_w; both pages move or narrow towards the fold.
      if (a != 0) place(a, 0, 0, creep_shift + creep_shrink, 0, page_w - creep_shrink, page_h);
      if (b != 0) place(b, place_w, 0, place_w - creep_shift - c, 0, page_w - creep_shrink, page_h);
    } else {
      // Lower half head to the fold at y = place_h; upper half foot to the fold.
      if (a != 0) place(a, 0, 0, 0, creep_shift + creep_shrink, page_w, page_h - creep_shrink);
      if (b != 0) {
        const int templ = pdf.ImportPageAsShown(int(b));
        pdf.SaveGraphicState();
        pdf.TranslateCoords(0, spread_h / 2);
        const bool turned = i == 0 && turn_last;
        if (turned) pdf.RotateCoords(180, place_w, place_h);
        pdf.Rectangle(0, 0, place_w, place_h, PdfLib::kNoFill);
        pdf.ClipPath(1, PdfLib::kNoFill);
        if (turned)
          pdf.PlaceTemplateEx(templ, 0, 0, page_w, page_h - creep_shrink);
        else
          pdf.PlaceTemplateEx(templ, 0, -c - creep_shift, page_w, page_h - creep_shrink);
        pdf.RestoreGraphicState();
      }
    }

    // Section marker on the fold: one segment per section, in binding order along the fold.
    if (with_marker && opens) {
      pdf.SetLineWidth(length_of(sm_width));
      const bool none = scut_color->text().compare(QLatin1String("None"), Qt::CaseInsensitive) == 0;
      const marks::Cmyk k = none ? marks::Cmyk{0, 0, 0, 1} : marks::parse_cmyk(scut_color->text());
      pdf.SetStrokeColor(k.c, k.m, k.y, k.k);
      if (side_by_side) {
        pdf.MoveTo(place_w, sec_mark_at);
        pdf.LineTo(place_w, sec_mark_at + plan.sec_mark_step);
      } else {
        pdf.MoveTo(sec_mark_at, spread_h / 2);
        pdf.LineTo(sec_mark_at + plan.sec_mark_step, spread_h / 2);
      }
      pdf.StrokePath();
      sec_mark_at += plan.sec_mark_step;
    }

    if (!with_marks) continue;
    if (opens) {
      ++section_no;
      side_no = 0;
    }
    ++side_no;
    const marks::Cmyk cut = marks::parse_cmyk(cut_color->text());
    pdf.SetFont(Module1::default_font, PdfLib::kStyleNormal, 7, true, 0x27);
    pdf.SetFillColor(cut.c, cut.m, cut.y, cut.k);
    pdf.WriteText(plan.bleed_pt + marks::mm(2), -8,
                  desc_text + QStringLiteral("     Section : ") + QString::number(section_no) +
                      QStringLiteral("   Sheet : ") + QString::number(side_no));

    // Trim lines and the fold, one millimetre out, one millimetre long: the spread as one cell.
    pdf.SetLineWidth(0.5);
    marks::CellMarks cm;
    cm.cw = spread_w;
    cm.ch = spread_h;
    cm.bl = plan.bleed_pt;
    cm.bll = L;
    cm.blo = L;
    cm.ocol = cm.orow = 1;
    cm.upright = true;
    cm.fold_h = side_by_side ? 1 : 0;
    cm.fold_v = side_by_side ? 0 : 1;
    cm.colour = cut;
    marks::draw_cut_marks(pdf, cm, 0, 0, 1, 1);

    if (!with_external) continue;
    // Corner angles of the spread grown by the extra space, and a tick at each end of the fold.
    const marks::Cmyk ext = marks::parse_cmyk(ecut_color->text());
    pdf.SetLineWidth(0.5);
    pdf.SaveGraphicState();
    pdf.TranslateCoords(-E, -E);
    marks::Opa o;
    o.w = spread_w + 2 * E;
    o.h = spread_h + 2 * E;
    o.r = L / 2;
    o.lmark = true;
    o.lmark_colour = ext;
    marks::draw_opa(pdf, o);
    pdf.RestoreGraphicState();
    pdf.SetStrokeColor(ext.c, ext.m, ext.y, ext.k);
    if (side_by_side) {
      pdf.MoveTo(place_w, -E);
      pdf.LineTo(place_w, -E + L);
      pdf.MoveTo(place_w, spread_h + E);
      pdf.LineTo(place_w, spread_h + E - L);
    } else {
      pdf.MoveTo(-E, place_h);
      pdf.LineTo(-E + L, place_h);
      pdf.MoveTo(spread_w + E, place_h);
      pdf.LineTo(spread_w + E - L, place_h);
    }
    pdf.StrokePath();
  }
}
