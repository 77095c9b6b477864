// The single-copy sheet writer: page sizes, sheet layout, page plan, then one output page per
// sheet side with its sheet marks, job text, cells, corner marks and plate text.
#include "modules/imposition/single_copy/single_copy.h"

#include "modules/imposition/marks/sheet_marks.h"
#include "modules/imposition/marks/sheet_texts.h"
#include "modules/imposition/single_copy/single_copy_layout.h"
#include "modules/imposition/ups/ups_fields.h"
#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/module1.h"
#include "shared/output_file.h"
#include "shared/page_geometry.h"
#include "shared/pdf/pdflib.h"
#include "shared/script_step.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <cmath>
#include <optional>

namespace marks = sheet_marks;

namespace {

// Turns one input PDF and the window's current options into one imposed PDF. write_pdf removes an
// old output, checks that the pages agree in size, gets the cell geometry from single_copy_layout
// and the page order from single_copy_plan, then draws one output page for each sheet side. The
// layout results are copied into the window's members before drawing, because the cut mark, side
// lay and corner mark helpers read them there. A failure after the document has started goes
// through refuse, which releases the document and deletes the partial file.
double points_of(double preferred) { return Module1::leading_number(Module1::points(preferred)); }

// Every item of a gutter list in points (a replayed list: its recorded sizes); empty unless the
// field holds ",".
std::vector<double> gutter_list(const QLineEdit* field) {
  std::vector<double> out;
  const QString text = field->text();
  // A single gutter gives an empty list, and the spacing then comes from the plain gutter value.
  if (!text.contains(u',')) return out;
  // Recorded sizes are already in points and skip the conversion below; only their sign is
  // dropped.
  if (const auto replayed = script_step::replayed_points(field)) {
    for (double pts : *replayed) out.push_back(std::fabs(pts));
    return out;
  }
  // With millimetres as the preferred unit, "5,3" becomes about 14.17 and 8.50 points.
  for (const QString& item : text.split(u',')) out.push_back(points_of(Module1::leading_number(item)));
  return out;
}

bool is_named(const QString& text, const char* name) {
  return text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Declared ahead because write_pdf calls it before its definition.
marks::CellMarks cut_mark_settings(const single_copy& w);

}  // namespace

bool single_copy::write_pdf() {
  pdf_out = output_path(pdf_in, QStringLiteral("_single.pdf"));
  // Stays 0 on every failing path and becomes 1 only after the file has been closed successfully.
  file_count = 0;
  const QString in_name = QFileInfo(pdf_in).fileName();
  const QString out_name = QFileInfo(pdf_out).fileName();

  // An earlier output of the same name goes first; when it cannot, nothing else is done.
  if (!delete_existing_output(pdf_out)) return false;

  PdfLib& pdf = Module1::pdf_object();
  // Every stop after the document started ends it and leaves no file of the output's name.
  auto refuse = [&](const QString& message) {
    // An empty message stops the job silently, as when the user declines the padding question.
    if (!message.isEmpty()) Module1::msgbox(message);
    // The document is released before its file is deleted, since an open file cannot be removed on
    // every platform.
    pdf.FreePDF();
    remove_output(pdf_out);
    return false;
  };

  // ---- Output file and page sizes.
  pdf.CreateNewPDF(pdf_out);
  if (pdf.OpenImportFile(pdf_in, 0, QString()) < 0)
    return refuse(QStringLiteral("Unable to open ") + in_name + QStringLiteral("\r") + pdf.last_error());
  const int n = pdf.GetInPageCount();
  if (n < 1)
    return refuse(QStringLiteral("Unable to open ") + in_name + QStringLiteral("\r") +
                  QStringLiteral("The file has no pages."));
  // The entry at index 0 is a filler that makes these lists count from 1, so p_w[1] is the width
  // of page 1.
  p_p = {0};
  p_w = {0};
  p_h = {0};
  p_r = {0};
  show_phase(QStringLiteral("Reading page sizes."));
  double w = 0, h = 0;
  for (int p = 1; p <= n; ++p) {
    PageSize s;
    const QString refusal = page_size_refusal(pdf, p, in_name, &s);
    if (!refusal.isEmpty()) return refuse(refusal);
    w = s.w;
    h = s.h;
    // Each page is compared with page 1 and not with its neighbour, so small differences cannot
    // add up unnoticed. A difference equal to the tolerance still passes.
    if (p > 1 && (std::abs(w - p_w[1]) > Module1::size_tol || std::abs(h - p_h[1]) > Module1::size_tol))
      return refuse(QStringLiteral(
          "Cannot impose pages with different page sizes. Please use Scale of Resize module to set it right."));
    p_p.append(p);
    p_w.append(w);
    p_h.append(h);
    p_r.append(s.rotation);
  }

  // ---- Sheet layout.
  ScLayoutInput in;
  in.page_w = p_w[1];
  in.page_h = p_h[1];
  in.last_w = w;
  in.last_h = h;
  in.page_count = n;
  in.cut_marks = cut_marks->isChecked();
  // Without cut marks the three bleed values keep the defaults of the input structure, whatever
  // the fields hold.
  if (in.cut_marks) {
    in.bleed = ups_length_of(bleed);
    in.bleed_length = ups_length_of(bleed_length);
    in.bleed_offset = ups_signed_length_of(bleed_offset);
  }
  gsx = xg->text().isEmpty() ? QStringList{QStringLiteral("0")} : xg->text().split(u',');
  gsy = yg->text().isEmpty() ? QStringList{QStringLiteral("0")} : yg->text().split(u',');
  in.xg = ups_length_of(xg);
  in.yg = ups_length_of(yg);
  in.gsx = gutter_list(xg);
  in.gsy = gutter_list(yg);
  in.auto_size = auto_->isChecked();
  // Blank is kept apart from a number, because an empty count asks for as many as fit.
  in.columns = blank_or_number(columns);
  in.rows = blank_or_number(rows);
  in.sh_wd = ups_length_of(sh_wd);
  in.sh_ht = ups_length_of(sh_ht);
  in.prt_wd = ups_length_of(prt_wd);
  in.prt_ht = ups_length_of(prt_ht);
  in.size_tol = Module1::size_tol;
  in.fit_to_page = fit_to_page->isChecked();
  in.duplex = duplex->isChecked();
  in.fit_page = fit_page->isChecked();
  in.no_pg = ups_number_of(no_pg);
  // Each scale field is passed both as a bare number and as a length; the percent flag goes along
  // to tell the two readings apart.
  in.scale_x = blank_or_number(scale_x);
  in.scale_y = blank_or_number(scale_y);
  in.scale_x_pt = ups_length_of(scale_x);
  in.scale_y_pt = ups_length_of(scale_y);
  in.percent = percent->isChecked();
  // The caption set by columns_TextChange decides the meaning of a ticked box: "Rotate" forces the
  // turn and "Auto Rotate" leaves it to the layout.
  const bool forced_turn = auto_rotate->isChecked() && is_named(auto_rotate->text(), "Rotate");
  in.rotate = !auto_rotate->isChecked()                   ? ScRotate::None
              : is_named(auto_rotate->text(), "Auto Rotate") ? ScRotate::Auto
              : forced_turn                                  ? ScRotate::Forced
                                                             : ScRotate::None;
  in.left_margin = blank_or_length(left_margin);
  in.bottom_margin = blank_or_length(bottom_margin);
  const bool plate = plate_names->currentIndex() > 0;
  in.plate = plate;
  in.gripper = points_of(pl_g);
  in.centre_page = centre_page->isChecked();
  in.equal_margins = equal_margins->isChecked();

  const ScLayout L = single_copy_layout(in);
  // The fitted scale is shown in the window before the stop is tested, so it appears even if the
  // layout is refused. Percent is ticked so that the number is read correctly.
  if (L.fit_scale) {
    scale_x->setText(QString::number(*L.fit_scale));
    percent->setChecked(true);
  }
  if (L.stop != ScLayoutStop::None) return refuse(single_copy_layout_message(L.stop));
  bl = L.bl;
  bll = L.bll;
  blo = L.blo;
  ogx = L.ogx;
  ogy = L.ogy;
  osx = L.osx;
  osy = L.osy;
  opx = L.opx;
  opy = L.opy;
  ocol = L.ocol;
  orow = L.orow;
  rocol = L.rocol;
  rorow = L.rorow;
  pmode = L.pmode;
  cw = L.cw;
  ch = L.ch;
  plm = L.plm;
  plmb = L.plmb;
  pbm = L.pbm;
  gax = L.gax;
  gay = L.gay;
  gutter_x = L.gutter_x;
  gutter_y = L.gutter_y;

  // ---- Page plan.
  ScPlanInput pi;
  pi.pages = n;
  pi.ocol = ocol;
  pi.orow = orow;
  pi.duplex = duplex->isChecked();
  pi.cut_stack = cut_stack->isChecked();
  pi.repeat = single_copy_repeat(repeat->currentText());
  ScPlan plan = single_copy_plan(pi);
  // Planning can take two passes. The first may ask for padding pages; after consent the plan is
  // made again with the pad accepted, and that second result also goes through the repeat check
  // below.
  if (plan.stop == ScPlanStop::AskPad) {
    if (!Module1::confirm(single_copy_pad_question(plan.pad))) return refuse(QString());
    pi.pad_accepted = true;
    plan = single_copy_plan(pi);
  }
  if (plan.stop == ScPlanStop::InvalidRepeat) return refuse(QStringLiteral("Invalid Repeat option"));
  // From here the list holds the planned page sequence instead of the input pages, still counted
  // from 1.
  p_p = {0};
  p_p.append(plan.sequence);

  // ---- Sheets.
  show_phase(QStringLiteral("Laying out pages."));
  const qint64 sides = plan.sides.size();
  const QString date = Module1::current_date_string();
  const marks::Cmyk cut_colour = marks::parse_cmyk(cut_mark_color->text());
  const bool is_duplex = duplex->isChecked();
  const bool flip = flip_back->isChecked();
  const bool upright = is_named(pmode, "p");
  // There is one gutter fewer than there are columns: with a margin of 20, three columns of 100
  // and gutters of 10, the right edge lies at 340.
  const double block_right = plm + ocol * cw + (ocol - 1) * ogx;
  const double block_top = pbm + orow * ch + (orow - 1) * ogy;
  const double pw = L.w, ph = L.h;
  QHash<qint64, int> templates;  // one template per input page: its content is stored once
  const bool with_cut_marks = cut_marks->isChecked();
  const marks::CellMarks cut_settings = cut_mark_settings(*this);
  // One output file per input: "[stack]" reads 1 and "[stackpage]" nothing.
  auto tokens = [&](const QString& text, qint64 page) {
    return sheet_marks::replace_tokens_any_case(
        text, sheet_marks::SheetTokens{in_name, date, page, sides, QStringLiteral("1"), QString()});
  };

  for (qint64 i = 1; i <= sides; ++i) {
    const QList<qint64>& cells = plan.sides[i - 1];
    marks::start_sheet(pdf, osx, osy, plate, points_of(pl_x), points_of(pl_y), points_of(pl_o));
    // The marks from here to the job text are drawn before the cells, so page content covers them
    // where they overlap. Corner marks and plate text follow after the cells.
    if (!is_named(job_color_picker->currentText(), "None"))
      marks::draw_job_colour_bar(pdf, osx, osy, marks::parse_cmyk(job_color->text()));
    if (sheet_outline->isChecked()) marks::draw_sheet_outline(pdf, osx, osy, cut_colour);
    if (sheet_centre->isChecked()) marks::draw_division_lines(pdf, osx, osy, ocol, orow, cut_colour);
    if (r_mark->isChecked()) marks::draw_register_marks(pdf, plm, block_right, osy, ups_length_of(r_offset));
    if (top_strip->isChecked()) marks::draw_colour_strip(osx, block_top, plm);
    if (side_lay->isChecked()) draw_side_lay();

    if (!job_desc->text().isEmpty())
      sheet_marks::draw_job_text(pdf, tokens(job_desc->text(), i), Module1::default_font, ups_number_of(job_desc_size),
                                 block_right, pbm, blo, bll,
                                 job_location->currentIndex() == 0 ? sheet_marks::JobTextPlace::RightSide
                                                                   : sheet_marks::JobTextPlace::Below);

    const bool back = is_duplex && i % 2 == 0;
    const bool odd = i % 2 == 1;
    // Counts every cell, including empty ones. It starts at -1 because it is raised before use:
    // with three columns, the first cell of row 2 gets index 3.
    qint64 k = -1;
    double y = pbm;
    for (int r = 1; r <= orow; ++r) {
      // Back sides start from their own left margin, while rows build upwards from the same bottom
      // margin on both sides.
      double x = back ? plmb : plm;
      for (int c = 1; c <= ocol; ++c) {
        ++k;
        // A cell beyond the plan, or one whose number is not an input page, stays empty but still
        // gets its cut marks.
        const qint64 p = k < cells.size() ? cells[k] : 0;
        if (p > 0 && p <= n) {
          auto t = templates.find(p);
          if (t == templates.end()) t = templates.insert(p, pdf.ImportPageAsShown(int(p)));
          // Saving and restoring confines the shift and the turns to this cell; otherwise they
          // would add up from cell to cell.
          pdf.SaveGraphicState();
          pdf.TranslateCoords(x, y);
          if (forced_turn) Module1::page_rotate(90, pw, ph);
          // Upright cells turn by 180 only on even sides with Flip Back. Otherwise duplex fronts
          // and single-sided sheets turn by 270 and duplex backs by 90, which Flip Back raises to
          // 270.
          if (upright) {
            if (!odd && flip) Module1::page_rotate(180, pw, ph);
          } else if (odd && is_duplex) {
            Module1::page_rotate(270, pw, ph);
          } else {
            Module1::page_rotate(is_duplex ? 90 : 270, pw, ph);
            if (flip) Module1::page_rotate(180, pw, ph);
          }
          pdf.PlaceTemplateEx(t.value(), 0, 0, pw, ph);
          pdf.RestoreGraphicState();
        }
        if (with_cut_marks) marks::draw_cut_marks(pdf, cut_settings, x, y, c, r);
        if (c < ocol) {
          // Backs read the gutter list from its far end so that the gaps mirror the front. With
          // four columns and gaps 5, 3, 8, the first gap is 5 on the front and, at index 4 - 1 - 1
          // = 2, 8 on the back.
          const double g = gax.isEmpty() ? ogx : (back ? gax[ocol - c - 1] : gax[c - 1]);
          x += cw + g;
        }
      }
      if (r < orow) y += ch + (gay.isEmpty() ? ogy : gay[r - 1]);
    }
    if (opa->isChecked() || lmark->isChecked()) draw_opa();
    if (!plate_desc->text().isEmpty())
      marks::draw_plate_description(pdf, osx, tokens(plate_desc->text(), i), Module1::default_font,
                                    ups_number_of(plate_desc_size), true);
  }

  // ---- Closing.
  show_phase(QStringLiteral("Wrting Imposed PDF"));
  if (!pdf.CloseFile()) {
    // The reason is fetched while the document still exists, before refuse releases it.
    const QString reason = pdf.last_error();
    return refuse(QStringLiteral("Unable to write ") + out_name + QStringLiteral("\r") + reason);
  }
  pdf.FreePDF();
  hide_progress();
  file_count = 1;
  return true;
}

namespace {

// The cut mark settings of the window, read once a job rather than once a cell.
marks::CellMarks cut_mark_settings(const single_copy& w) {
  // These members are filled from the layout result, so the function may be called only after
  // write_pdf has copied them.
  marks::CellMarks s;
  s.cw = w.cw;
  s.ch = w.ch;
  s.bl = w.bl;
  s.bll = w.bll;
  s.blo = w.blo;
  s.ocol = w.ocol;
  s.orow = w.orow;
  s.upright = is_named(w.pmode, "p");
  s.inner = w.inner->isChecked();
  s.fold_h = marks::fold_count(w.fold_h->text());
  s.fold_v = marks::fold_count(w.fold_v->text());
  s.colour = marks::parse_cmyk(w.cut_mark_color->text());
  return s;
}

}  // namespace

// Draws the marks of one cell and reads the settings anew on each call, whereas write_pdf reads
// them once and reuses them.
void single_copy::draw_cut_marks(double x, double y, int column, int row) {
  marks::draw_cut_marks(*Module1::pdfo, cut_mark_settings(*this), x, y, column, row);
}

void single_copy::draw_side_lay() {
  // Registration colour: the gauge must print on every plate.
  marks::draw_side_lay(*Module1::pdfo, osx, pbm, marks::parse_cmyk(QStringLiteral("1 1 1 1")), Module1::default_font);
}

void single_copy::draw_opa() {
  // The corner marks follow the sheet the writer works on (the size fields read "Auto" under
  // Auto Sheet Size).
  marks::Opa o;
  o.w = osx;
  o.h = osy;
  o.side = ups_length_of(s_margin);
  o.top = ups_length_of(t_margin);
  // The field holds a diameter and the mark takes a radius: 4 mm is halved to 2 and becomes about
  // 5.67 points. Under L Marks the same field holds the mark length and is halved too.
  o.r = points_of(ups_number_of(opa_dia) / 2);
  o.opa = opa->isChecked();
  o.lmark = lmark->isChecked();
  if (o.opa) o.white = ups_length_of(w_margin);
  marks::draw_opa(*Module1::pdfo, o);
}
