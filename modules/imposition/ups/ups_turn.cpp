// Work-and-turn and work-and-tumble writers: the fronts and backs of page pairs on one sheet,
// printed on both sides with one plate. Both run the same steps; where they differ the code
// asks `kind`.
#include "modules/imposition/ups/ups.h"
#include "modules/imposition/ups/ups_layout.h"
#include "modules/imposition/marks/sheet_marks.h"
#include "modules/imposition/ups/ups_turn_layout.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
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

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

using ups_turn::Kind;

// One run writes one output file. The settings and the results the mark painters need live in the
// window `u`, so the steps depend on order: read_pages fills the page lists, lay_out turns them
// into counts, cell sizes and margins, build_pool pads the lists and fills `ipage`, and the four
// sheet methods then draw each entry of `ipage`.
class TurnRun {
public:
  TurnRun(ups& window, Kind kind) : u(window), kind(kind), pdf(Module1::pdf_object()) {}
  bool run(const QString& input);

private:
  bool abort();
  bool read_pages(int n);
  bool lay_out();
  void build_pool();
  void sheet_start(int sheet);
  void sheet_marks(int sheet);
  void sheet_cells(int sheet);
  void plate_texts(int sheet);
  QString tokens(const QString& text, int sheet) const;
  double block_right() const;
  double block_top() const;

  ups& u;
  Kind kind;
  PdfLib& pdf;
  int n = 0;              // input pages
  double w = 0, h = 0;    // working page size
  int r = 0;              // page 1's rotation
  // Read by lay_out only for the automatic sheet size. It may differ from page 1 by up to
  // Module1::size_tol.
  double hand_w = 0, hand_h = 0;  // size of the last page measured
};

// Returns false so that a caller can leave with `return abort()`. It serves the failures between
// CreateNewPDF and the drawing loop; a failed CloseFile cleans up for itself in run.
bool TurnRun::abort() {
  // The output was never written: drop the document and whatever the path holds.
  pdf.FreePDF();
  remove_output(u.pdf_out);
  return false;
}

bool TurnRun::run(const QString& input) {
  u.pdf_in = input;
  u.pdf_out = output_path(input, QStringLiteral("_ups.pdf"));
  const QString in_name = QFileInfo(input).fileName();
  const QString out_name = QFileInfo(u.pdf_out).fileName();

  // Leaves without abort() because no document has been created yet.
  if (!delete_existing_output(u.pdf_out)) return false;

  pdf.CreateNewPDF(u.pdf_out);
  if (pdf.OpenImportFile(input, 0, QString()) < 0) {
    Module1::msgbox(QStringLiteral("Unable to open ") + in_name + QChar(13) + pdf.last_error());
    return abort();
  }
  n = pdf.GetInPageCount();
  if (n <= 0) {
    Module1::msgbox(QStringLiteral("Unable to open ") + in_name + QChar(13) +
                    QStringLiteral("The file has no pages."));
    return abort();
  }
  // A front and its back are consecutive input pages, 1 with 2, 3 with 4, so an odd count would
  // leave the last front without a back.
  if (n % 2 == 1) {
    Module1::msgbox(QStringLiteral("Page count is not even."));
    return abort();
  }

  u.show_phase(QStringLiteral("Reading page sizes."));
  u.show_progress(0, n);
  if (!read_pages(n)) return abort();
  if (!lay_out()) return abort();
  build_pool();

  u.show_phase(QStringLiteral("Laying out pages."));
  // The maximum is the last zero-based sheet index, since sheet_start reports `sheet` itself:
  // three sheets count 0, 1, 2.
  u.show_progress(0, int(u.ipage.size()) - 1);
  for (int s = 0; s < u.ipage.size(); ++s) {
    sheet_start(s);
    sheet_marks(s);
    sheet_cells(s);
    plate_texts(s);
  }

  u.show_phase(kind == Kind::Turn ? QStringLiteral("Writing PDF.") : QStringLiteral("Writing PDF"));
  u.hide_progress();
  const bool written = pdf.CloseFile();
  // Fetched before FreePDF so that the message describes the failed CloseFile.
  const QString why = pdf.last_error();
  pdf.FreePDF();
  if (!written) {
    remove_output(u.pdf_out);
    Module1::msgbox(QStringLiteral("Unable to write ") + out_name + QChar(13) + why);
    return false;
  }
  return true;
}

bool TurnRun::read_pages(int count) {
  // Index 0 of the four lists is a placeholder, so input page k sits at index k and the pool
  // indices in `ipage` can start at 1.
  u.p_p = {0};
  u.p_w = {0};
  u.p_h = {0};
  u.p_r = {0};
  for (int k = 1; k <= count; ++k) {
    PageSize size;
    const QString refusal = page_size_refusal(pdf, k, QFileInfo(u.pdf_in).fileName(), &size);
    if (!refusal.isEmpty()) {
      Module1::msgbox(refusal);
      return false;
    }
    const double pw = size.w, ph = size.h;
    const int rotation = size.rotation;
    u.p_p.append(k);
    u.p_w.append(pw);
    u.p_h.append(ph);
    u.p_r.append(rotation);
    hand_w = pw;
    hand_h = ph;
    // Page 1 sets the reference in u.cw and u.ch, and later pages are compared with it rather than
    // with their neighbour, so small differences cannot add up. lay_out later overwrites both with
    // the cell size.
    if (k == 1) {
      u.cw = pw;
      u.ch = ph;
    } else if (std::abs(pw - u.cw) > Module1::size_tol || std::abs(ph - u.ch) > Module1::size_tol) {
      Module1::msgbox(QStringLiteral("Pages 1 and ") + QString::number(k) +
                      QStringLiteral(" are of different sizes."));
      return false;
    }
  }
  return true;
}

// Gathers the window's settings, lets compute_layout decide, and copies the result back to the
// window in stages, because a refusal can come before the counts are known.
bool TurnRun::lay_out() {
  ups_turn::LayoutInput in;
  in.kind = kind;
  in.gutter_x = ups_length_of(u.xg);
  in.gutter_y = ups_length_of(u.yg);
  in.cut_marks = u.cut_marks->isChecked();
  in.bleed = ups_length_of(u.bleed);
  in.mark_length = ups_length_of(u.bleed_length);
  in.mark_offset = ups_signed_length_of(u.bleed_offset);
  in.auto_sheet = u.auto_->isChecked();
  in.sheet_w = ups_length_of(u.sh_wd);
  in.sheet_h = ups_length_of(u.sh_ht);
  in.print_w = ups_length_of(u.prt_wd);
  in.print_h = ups_length_of(u.prt_ht);
  in.size_tol = Module1::size_tol;
  // "Given" means that the field holds text, not that its value is positive. A typed 0 is
  // therefore a given count of 0 and ends in the SheetTooSmall refusal instead of being maximized.
  in.columns_given = !u.columns->text().isEmpty();
  in.columns = ups_number_of(u.columns);
  in.rows_given = !u.rows->text().isEmpty();
  in.rows = ups_number_of(u.rows);
  in.fit_page = u.fit_page->isChecked();
  in.percent = u.percent->isChecked();
  in.scale_x_given = !u.scale_x->text().isEmpty();
  in.scale_y_given = !u.scale_y->text().isEmpty();
  in.scale_x = in.percent ? ups_number_of(u.scale_x) : ups_length_of(u.scale_x);
  in.scale_y = in.percent ? ups_number_of(u.scale_y) : ups_length_of(u.scale_y);
  in.auto_rotate = u.auto_rotate->isChecked();
  in.left_margin_given = !u.left_margin->text().isEmpty();
  in.left_margin = ups_length_of(u.left_margin);
  in.bottom_margin_given = !u.bottom_margin->text().isEmpty();
  in.bottom_margin = ups_length_of(u.bottom_margin);
  // Row 0 of the plate list means no plate. Only work and turn lets the gripper raise the bottom
  // margin.
  in.plate = kind == Kind::Turn && u.plate_names->currentIndex() > 0;
  in.gripper = ups_plate_points(u.pl_g);
  in.hand_w = hand_w;
  in.hand_h = hand_h;
  in.page_w = u.p_w.value(1);
  in.page_h = u.p_h.value(1);
  in.page_rotation = u.p_r.value(1);

  const ups_turn::Layout l = ups_turn::compute_layout(in);
  u.ogx = l.ogx;
  u.ogy = l.ogy;
  u.bl = l.bl;
  u.bll = l.bll;
  u.blo = l.blo;
  u.osx = l.osx;
  u.osy = l.osy;
  u.opx = l.opx;
  u.opy = l.opy;
  // This refusal is returned before any count is computed, so only the gutters, mark sizes, sheet
  // and print area are copied back.
  if (l.refusal == ups_turn::Refusal::NeedCounts) {
    Module1::msgbox(ups_turn::refusal_text(l.refusal, kind));
    return false;
  }
  u.ocol = int(l.ocol);
  u.orow = int(l.orow);
  if (l.turned_tried) {
    // Nothing reads the turned counts later; they are kept within the property's range.
    u.rocol = int(std::clamp<qint64>(l.rocol, INT_MIN, INT_MAX));
    u.rorow = int(std::clamp<qint64>(l.rorow, INT_MIN, INT_MAX));
  }
  u.pmode = l.pmode;
  u.cw = l.cw;
  u.ch = l.ch;
  u.plm = l.plm;
  u.pbm = l.pbm;
  if (l.refusal != ups_turn::Refusal::None) {
    Module1::msgbox(ups_turn::refusal_text(l.refusal, kind));
    return false;
  }
  // Kept as the unturned page size. In a turned layout u.cw and u.ch hold the same two lengths
  // swapped, so the two pairs are not interchangeable.
  w = l.w;
  h = l.h;
  r = l.r;
  return true;
}

// Pads the page lists to whole sheets and lists the cells of each sheet. With 10 pages and 8
// cells, 10 % 8 leaves 2, so 6 fillers follow and 16 entries make two sheets.
void TurnRun::build_pool() {
  const qint64 cells = qint64(u.ocol) * u.orow;
  const QList<qint64> fillers = ups_turn::filler_entries(n, cells, u.fill_blanks->isChecked());
  for (qint64 v : fillers) {
    u.p_p.append(int(v));
    u.p_w.append(w);
    u.p_h.append(h);
    u.p_r.append(r);
  }
  // The pool size is n plus the fillers, not p_p.size(), which would also count the placeholder at
  // index 0.
  u.ipage = ups_turn::sheet_entries(n + fillers.size(), ups_turn::group_count(kind, u.ocol, u.orow),
                                    ups_turn::group_size(kind, u.ocol, u.orow));
}

QString TurnRun::tokens(const QString& text, int sheet) const {
  return sheet_marks::replace_sheet_tokens(text, QFileInfo(u.pdf_in).fileName(), Module1::current_date_string(),
                                         sheet + 1, u.ipage.size());
}

// Draws the pages of one sheet. Each cell goes through two lookups: its number picks a field of
// the sheet entry, that field is an index into p_p, and p_p holds the input page or 0 for a blank.
void TurnRun::sheet_cells(int sheet) {
  const QStringList fields = u.ipage.value(sheet).split(QChar(' '));
  const bool turned = u.pmode == QLatin1String("L");
  const bool head = kind == Kind::Turn && u.head->isChecked();
  const bool flip = u.flip_back->isChecked();
  const bool marks = u.cut_marks->isChecked();
  const auto cells = ups_turn::sheet_cells(kind, u.ocol, u.orow, u.plm, u.pbm, u.cw, u.ch, u.ogx, u.ogy);
  for (const ups_turn::Cell& cell : cells) {
    const double field = Module1::leading_number(fields.value(int(cell.number - 1)));
    // A field without a finite number becomes index 0, which the next line treats as blank, as it
    // does an index past the end of the list.
    const qint64 index = std::isfinite(field) ? qint64(std::trunc(field)) : 0;
    const int page = index > 0 && index < u.p_p.size() ? u.p_p[int(index)] : 0;
    // A blank cell gets neither a page nor cut marks.
    if (page <= 0) continue;
    const int t = pdf.ImportPageAsShown(page);
    // The shift and the turns change the coordinate system and would pile up from cell to cell
    // without this save and the restore below. The cut marks come after the restore because cell.x
    // and cell.y are sheet coordinates.
    pdf.SaveGraphicState();
    pdf.TranslateCoords(cell.x, cell.y);
    for (int angle : ups_turn::cell_turns(kind, turned, head, flip, cell.back)) Module1::page_rotate(angle, w, h);
    // Placed at the unturned size w x h, since the turning has already been done on the coordinate
    // system.
    pdf.PlaceTemplateEx(t, 0, 0, w, h);
    pdf.RestoreGraphicState();
    if (marks) {
      // Back cells are marked as "f" too, because both halves of a pair stand on this one sheet
      // side.
      u.fb = QStringLiteral("f");
      u.draw_cut_marks(cell.x, cell.y, int(cell.column), int(cell.row));
    }
  }
  // Runs once per sheet, after the cells, so whatever it draws lies over the pages.
  if (u.opa->isChecked() || u.lmark->isChecked()) u.draw_opa();
}

// ---- Sheet furniture, drawn with the painters the step-and-repeat writer uses

void TurnRun::sheet_start(int sheet) {
  u.show_progress(sheet);
  // The plate values are held in points; their sign never counts.
  sheet_marks::start_sheet(pdf, u.osx, u.osy, u.plate_names->currentIndex() > 0, ups_plate_points(u.pl_x),
                         ups_plate_points(u.pl_y), ups_plate_points(u.pl_o));
  // The colour bar depends on the picker's text, while its colour comes from the separate
  // job_color field that the picker's handler fills.
  if (u.job_color_picker->currentText().compare(QLatin1String("None"), Qt::CaseInsensitive) != 0)
    sheet_marks::draw_job_colour_bar(pdf, u.osx, u.osy, sheet_marks::parse_cmyk(u.job_color->text()));
  if (u.sheet_outline->isChecked())
    sheet_marks::draw_sheet_outline(pdf, u.osx, u.osy, sheet_marks::parse_cmyk(u.cut_mark_color->text()));
  if (u.sheet_centre->isChecked())
    sheet_marks::draw_centre_line(pdf, u.osx, u.osy, sheet_marks::parse_cmyk(u.cut_mark_color->text()));
}

// The right edge of the last column, with one gutter fewer than columns: a margin of 20 and 4
// columns of 100 with gutters of 10 give 20 + 400 + 30 = 450.
double TurnRun::block_right() const { return u.plm + u.ocol * u.cw + (u.ocol - 1) * u.ogx; }

double TurnRun::block_top() const { return u.pbm + u.orow * u.ch + (u.orow - 1) * u.ogy; }

void TurnRun::sheet_marks(int sheet) {
  // The name before `::` is looked up among namespaces and types only, so this reaches the
  // sheet_marks namespace although the method has the same name.
  if (u.r_mark->isChecked())
    sheet_marks::draw_register_marks(pdf, u.plm, block_right(), u.osy, ups_length_of(u.r_offset));
  if (u.top_strip->isChecked()) sheet_marks::draw_colour_strip(u.osx, block_top(), u.plm);
  if (u.side_lay->isChecked()) u.draw_side_lay();
  const QString desc = u.job_desc->text();
  if (!desc.isEmpty()) {
    // Work and tumble always sets its job description in 10 points.
    const double size = kind == Kind::Turn ? ups_number_of(u.job_desc_size) : 10.0;
    sheet_marks::draw_job_description(pdf, tokens(desc, sheet), Module1::default_font, size, block_right(),
                                    u.pbm);
  }
}

void TurnRun::plate_texts(int sheet) {
  const QString desc = u.plate_desc->text();
  if (desc.isEmpty()) return;
  sheet_marks::draw_plate_description(pdf, u.osx, tokens(desc, sheet), Module1::default_font,
                                    ups_number_of(u.plate_desc_size));
}

} // namespace

bool ups::write_turn(const QString& input) { return TurnRun(*this, Kind::Turn).run(input); }

bool ups::write_tumble(const QString& input) { return TurnRun(*this, Kind::Tumble).run(input); }
