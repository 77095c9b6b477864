// The step-and-repeat sheet writer of the `ups` window and the mark painters it shares with the
// turning writers. Every input page gets one sheet of its own, filled with copies of that page.
#include "modules/imposition/ups/ups.h"

#include "modules/imposition/ups/ups_layout.h"
#include "modules/imposition/marks/sheet_marks.h"
#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/frame/drop_button.h"
#include "shared/module1.h"
#include "shared/output_file.h"
#include "shared/page_geometry.h"
#include "modules/imposition/ups/ups_fields.h"
#include "shared/pdf/pdflib.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <cmath>
#include <optional>

namespace {

bool is_upright(const QString& pmode) { return pmode.compare(QLatin1String("p"), Qt::CaseInsensitive) == 0; }

// What the cut-mark painters read of the window, as it stands for the current sheet.
sheet_marks::CellMarks cell_marks_of(const ups& u) {
  sheet_marks::CellMarks s;
  s.cw = u.cw;
  s.ch = u.ch;
  s.bl = u.bl;
  s.bll = u.bll;
  s.blo = u.blo;
  s.ocol = u.ocol;
  s.orow = u.orow;
  s.aocol = u.aocol;
  s.aorow = u.aorow;
  s.back = u.fb.compare(QLatin1String("b"), Qt::CaseInsensitive) == 0;
  s.upright = is_upright(u.pmode);
  s.inner = u.inner->isChecked();
  s.fold_h = sheet_marks::fold_count(u.fold_h->text());
  s.fold_v = sheet_marks::fold_count(u.fold_v->text());
  s.colour = sheet_marks::parse_cmyk(u.cut_mark_color->text());
  return s;
}

}  // namespace

bool ups::write_pdf(const QString& input) {
  pdf_in = input;
  pdf_out = output_path(pdf_in, QStringLiteral("_ups.pdf"));
  const QString in_name = QFileInfo(pdf_in).fileName();
  const QString out_name = QFileInfo(pdf_out).fileName();

  // An earlier output of the same name goes first; when it cannot, nothing else is done.
  if (!delete_existing_output(pdf_out)) return false;

  PdfLib& pdf = Module1::pdf_object();
  // Every stop after the document started: end it, and leave no file of the output's name.
  auto stop = [&](const QString& message) {
    Module1::msgbox(message);
    pdf.FreePDF();
    remove_output(pdf_out);
    return false;
  };

  // Document set-up.
  pdf.CreateNewPDF(pdf_out);
  pdf.SetImportFlags(0x8FFFFFFE);
  pdf.SetUseGlobalImpFiles(true);
  if (pdf.OpenImportFile(pdf_in, 0, QString()) < 0)
    return stop(QStringLiteral("Unable to open ") + in_name + QStringLiteral("\r") + pdf.last_error());
  const int n = pdf.GetInPageCount();
  if (n < 1)
    return stop(QStringLiteral("Unable to open ") + in_name + QStringLiteral("\r") +
                QStringLiteral("The file has no pages."));

  // Page sizes, with the duplex pairs checked as they are read.
  show_phase(QStringLiteral("Reading page sizes."));
  p_w.clear();
  p_h.clear();
  p_r.clear();
  p_w.append(0);
  p_h.append(0);
  p_r.append(0);
  double w = 0, h = 0;
  for (int i = 1; i <= n; ++i) {
    PageSize s;
    const QString refusal = page_size_refusal(pdf, i, in_name, &s);
    if (!refusal.isEmpty()) return stop(refusal);
    w = s.w;
    h = s.h;
    p_w.append(w);
    p_h.append(h);
    p_r.append(s.rotation);
    if (duplex->isChecked()) {
      if (i % 2 == 1) {
        cw = w;
        ch = h;
      } else if (std::abs(w - cw) > Module1::size_tol || std::abs(h - ch) > Module1::size_tol) {
        return stop(QStringLiteral("Pages ") + QString::number(i - 1) + QStringLiteral(" and ") +
                    QString::number(i) + QStringLiteral(" are of different sizes."));
      }
    }
  }

  // The run's lengths, fixed for every sheet.
  UpsRunInput run;
  run.cut_marks = cut_marks->isChecked();
  if (run.cut_marks) {
    run.bleed = ups_length_of(bleed);
    run.bleed_length = ups_length_of(bleed_length);
    run.bleed_offset = ups_signed_length_of(bleed_offset);
  }
  run.xg = ups_length_of(xg);
  run.yg = ups_length_of(yg);
  run.auto_size = auto_->isChecked();
  if (run.auto_size) {
    run.columns = ups_number_of(columns);
    run.rows = ups_number_of(rows);
    run.last_w = w;
    run.last_h = h;
  } else {
    run.sh_wd = ups_length_of(sh_wd);
    run.sh_ht = ups_length_of(sh_ht);
    run.prt_wd = ups_length_of(prt_wd);
    run.prt_ht = ups_length_of(prt_ht);
  }
  run.size_tol = Module1::size_tol;
  const UpsRunLengths lengths = ups_run_lengths(run);
  bl = lengths.bl;
  bll = lengths.bll;
  blo = lengths.blo;
  ogx = lengths.ogx;
  ogy = lengths.ogy;
  osx = lengths.osx;
  osy = lengths.osy;
  opx = lengths.opx;
  opy = lengths.opy;

  show_phase(QStringLiteral("Laying out pages."));
  show_progress(0, n);

  const bool plate = plate_names->currentIndex() > 0;

  // One sheet per input page, in order.
  for (int i = 1; i <= n; ++i) {
    show_progress(i);
    // A turned page is turned once for the whole sheet; every cell places that template.
    const int templ = pdf.ImportPageAsShown(i);
    const QString date = Module1::current_date_string();

    UpsLayoutInput li;
    li.page_w = p_w[i];
    li.page_h = p_h[i];
    li.osx = osx;
    li.osy = osy;
    li.opx = opx;
    li.opy = opy;
    li.bll = bll;
    li.blo = blo;
    li.xg = ups_length_of(xg);
    li.yg = ups_length_of(yg);
    li.columns = blank_or_number(columns);
    li.rows = blank_or_number(rows);
    li.fit_page = fit_page->isChecked();
    li.percent = percent->isChecked();
    li.scale_x = li.percent ? blank_or_number(scale_x) : blank_or_length(scale_x);
    li.scale_y = li.percent ? blank_or_number(scale_y) : blank_or_length(scale_y);
    li.auto_rotate = auto_rotate->isChecked();
    li.mixed = mixed->isChecked();
    li.left_margin = blank_or_length(left_margin);
    li.bottom_margin = blank_or_length(bottom_margin);
    li.plate = plate;
    li.gripper = ups_plate_points(pl_g);
    li.centre_page = centre_page->isChecked();
    li.equal_margins = equal_margins->isChecked();
    const UpsLayout L = ups_layout(li);
    if (L.stop != UpsLayoutStop::None) return stop(ups_layout_message(L.stop));
    pmode = L.pmode;
    ocol = L.ocol;
    orow = L.orow;
    rocol = L.rocol;
    rorow = L.rorow;
    cw = L.cw;
    ch = L.ch;
    ogx = L.ogx;
    ogy = L.ogy;
    plm = L.plm;
    pbm = L.pbm;
    if (L.extra_columns || L.extra_rows) {
      aocol = L.aocol;
      aorow = L.aorow;
    }
    total = static_cast<int>(L.total);

    // Sheet set-up and sheet marks, in their order.
    sheet_marks::start_sheet(pdf, osx, osy, plate, ups_plate_points(pl_x), ups_plate_points(pl_y),
                           ups_plate_points(pl_o));
    if (job_color_picker->currentText().compare(QLatin1String("None"), Qt::CaseInsensitive) != 0)
      sheet_marks::draw_job_colour_bar(pdf, osx, osy, sheet_marks::parse_cmyk(job_color->text()));
    if (sheet_outline->isChecked())
      sheet_marks::draw_sheet_outline(pdf, osx, osy, sheet_marks::parse_cmyk(cut_mark_color->text()));
    if (sheet_centre->isChecked())
      sheet_marks::draw_division_lines(pdf, osx, osy, ocol, orow, sheet_marks::parse_cmyk(cut_mark_color->text()));
    const double block_right = plm + ocol * cw + (ocol - 1) * ogx;
    const double block_top = pbm + orow * ch + (orow - 1) * ogy;
    if (r_mark->isChecked()) sheet_marks::draw_register_marks(pdf, plm, block_right, osy, ups_length_of(r_offset));
    if (top_strip->isChecked()) sheet_marks::draw_colour_strip(osx, block_top, plm);
    if (side_lay->isChecked()) draw_side_lay();
    if (!job_desc->text().isEmpty()) {
      const QString text = sheet_marks::replace_sheet_tokens(job_desc->text(), in_name, date, i, n);
      sheet_marks::draw_job_description(pdf, text, Module1::default_font, ups_number_of(job_desc_size), block_right, pbm);
    }

    // The copies.
    const double pw = L.w, ph = L.h;
    const bool back = (i % 2 == 0) && duplex->isChecked();
    fb = back ? QStringLiteral("b") : QStringLiteral("f");
    const bool even = (i % 2 == 0);
    const bool flip = flip_back->isChecked();
    const bool head_to_head = head->isChecked();
    const bool marks = cut_marks->isChecked();
    const bool upright = is_upright(pmode);

    double y = pbm;
    for (int r = 1; r <= orow; ++r) {
      double x = back ? osx - plm - cw : plm;
      for (int c = 1; c <= ocol; ++c) {
        pdf.SaveGraphicState();
        pdf.TranslateCoords(x, y);
        if (upright) {
          if (even && flip) Module1::page_rotate(180, pw, ph);
          if (head_to_head && r % 2 == 0) Module1::page_rotate(180, pw, ph);
        } else {
          Module1::page_rotate((even && flip) ? 270 : 90, pw, ph);
          if (head_to_head && c % 2 == 0) Module1::page_rotate(180, pw, ph);
        }
        pdf.PlaceTemplateEx(templ, 0, 0, pw, ph);
        pdf.RestoreGraphicState();
        if (marks) draw_cut_marks(x, y, c, r);
        x = back ? x - ogx - cw : x + cw + ogx;
      }
      y += ch + ogy;
    }

    // Extra cells of the mixed layout stand turned by a quarter against the main block. Beside an
    // upright block they are turned; beside a turned block (a script step may tick both Auto Rotate
    // and Mixed Layout) they are upright cells, w wide and h high, and a quarter turn would push the
    // copy out of its cell, so they take the upright block's turns instead.
    const int extra_turn = upright ? (back ? (flip ? 90 : 270) : 90) : ((even && flip) ? 180 : 0);
    auto place_extra = [&](double x, double y) {
      pdf.SaveGraphicState();
      pdf.TranslateCoords(x, y);
      Module1::page_rotate(extra_turn, pw, ph);
      pdf.PlaceTemplateEx(templ, 0, 0, pw, ph);
      pdf.RestoreGraphicState();
    };
    if (L.extra_columns) {
      double x = back ? plm : plm + ocol * cw + (ocol - 1) * ogx + ogy;
      for (int k = 1; k <= aocol; ++k) {
        double ey = (osy - aorow * cw - (aorow - 1) * ogx) / 2;
        for (int j = 1; j <= aorow; ++j) {
          place_extra(x, ey);
          if (marks) draw_ac_cut_marks(x, ey, k, j);
          ey += cw + ogx;
        }
        x += ch + ogy;
      }
    } else if (L.extra_rows) {
      double ey = pbm + orow * ch + (orow - 1) * ogy + ogx;
      const double left = (osx - aocol * ch - (aocol - 1) * ogy) / 2;
      for (int j = 1; j <= aorow; ++j) {
        double x = back ? osx - left - ch : left;
        for (int k = 1; k <= aocol; ++k) {
          place_extra(x, ey);
          if (marks) draw_ar_cut_marks(x, ey, k, j);
          x = back ? x - ch - ogy : x + ch + ogy;
        }
        ey += cw + ogx;
      }
    }

    // Corner marks, then the patches and the plate description.
    if (opa->isChecked() || lmark->isChecked()) draw_opa();
    if (!plate_desc->text().isEmpty()) {
      const QString text = sheet_marks::replace_sheet_tokens(plate_desc->text(), in_name, date, i, n);
      sheet_marks::draw_plate_description(pdf, osx, text, Module1::default_font, ups_number_of(plate_desc_size));
    }
  }

  // Write the file.
  show_phase(QStringLiteral("Writing PDF."));
  hide_progress();
  if (!pdf.CloseFile()) {
    const QString reason = pdf.last_error();
    return stop(QStringLiteral("Unable to write ") + out_name + QStringLiteral("\r") + reason);
  }
  pdf.FreePDF();
  return true;
}

void ups::draw_cut_marks(double x, double y, int column, int row) {
  sheet_marks::draw_cut_marks(*Module1::pdfo, cell_marks_of(*this), x, y, column, row);
}

void ups::draw_ac_cut_marks(double x, double y, int column, int row) {
  sheet_marks::draw_ac_cut_marks(*Module1::pdfo, cell_marks_of(*this), x, y, column, row);
}

void ups::draw_ar_cut_marks(double x, double y, int column, int row) {
  sheet_marks::draw_ar_cut_marks(*Module1::pdfo, cell_marks_of(*this), x, y, column, row);
}

void ups::draw_side_lay() {
  sheet_marks::draw_side_lay(*Module1::pdfo, osx, pbm, sheet_marks::parse_cmyk(cut_mark_color->text()),
                           Module1::default_font);
}

void ups::draw_opa() {
  // The corner marks follow the sheet the writer works on, which is also right under Auto Sheet
  // Size, where the size fields read "Auto".
  sheet_marks::Opa o;
  o.w = osx;
  o.h = osy;
  o.side = ups_length_of(s_margin);
  o.top = ups_length_of(t_margin);
  o.r = Module1::leading_number(Module1::points(ups_number_of(opa_dia) / 2));
  o.opa = opa->isChecked();
  o.lmark = lmark->isChecked();
  if (o.opa) o.white = ups_length_of(w_margin);
  sheet_marks::draw_opa(*Module1::pdfo, o);
}
