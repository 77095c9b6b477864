// write_text: every input page is copied whole into "<name>_text.pdf" (its content, boxes,
// annotations and links untouched), and the chosen pages get the stamp drawn over them in the page
// space a viewer shows.
#include "modules/text/add_text/add_text.h"
#include "modules/text/add_text/add_text_layout.h"

#include "shared/controls/page_list.h"
#include "shared/module1.h"
#include "shared/output_file.h"
#include "shared/page_geometry.h"
#include "shared/pdf/pdflib.h"
#include "shared/random_cmyk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

using namespace add_text_layout;

namespace {

bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// The colour a solid fill or outline is drawn in. "Gradient" without a ticked gradient draws black
// (the window offers it, but only a replayed step ticks a gradient).
std::array<double, 4> solid_color(const QString& text) {
  if (same(text, "Gradient")) return {0, 0, 0, 1};
  return read_cmyk(text);
}

// What one job keeps from page to page.
struct stamp_job {
  stamp_job(PdfLib& p, add_text* window, quint32 seed) : pdf(p), w(window), source(seed) {}
  PdfLib& pdf;
  add_text* w;
  QRandomGenerator source;  // one per job, seeded once
  std::array<double, 4> random_color() { return random_cmyk::draw(source); }
  int64_t style = 0;
  int record_index = 0;
  double total = 0;

  // The current font at `size`; false (nothing may be drawn) when the layer refuses it.
  bool font_ok = false;
  QString family;
  bool set_size(double size) {
    font_ok = size > 0 && pdf.SetFont(family, style, size, true, 0x27);
    return font_ok;
  }

  void set_color(bool fill, const std::array<double, 4>& c) {
    if (fill)
      pdf.SetFillColor(c[0], c[1], c[2], c[3]);
    else
      pdf.SetStrokeColor(c[0], c[1], c[2], c[3]);
  }

  // A line's pieces as the layer draws them from the left, and which of them is typed at each place.
  struct line_pieces {
    QList<PdfLib::TextPiece> pieces;
    QList<int> by_typed;
  };
  line_pieces pieces_of(const QString& line) const {
    line_pieces lp;
    lp.pieces = pdf.GetTextPieces(line);
    for (int i = 0; i < lp.pieces.size(); ++i) lp.by_typed << i;
    std::sort(lp.by_typed.begin(), lp.by_typed.end(),
              [&](int a, int b) { return lp.pieces[a].start < lp.pieces[b].start; });
    return lp;
  }
  // The size of each piece drawn from the left: growing in the order typed.
  QList<double> drawn_sizes(const line_pieces& lp, double size0, double g) const {
    const QList<double> typed = piece_sizes(int(lp.pieces.size()), size0, g);
    QList<double> drawn(typed.size());
    for (int i = 0; i < typed.size(); ++i) drawn[lp.by_typed[i]] = typed[i];
    return drawn;
  }

  void stamp(int page_index, int input_page, double W, double H);
  void draw_line(const QString& line, double x, double y, const QString& align, double W, double size0, double g);
  void write_line(const QString& line, double size0, double g);
  void write_random(const QString& line, const QString& fill, const QString& stroke, double size0, double g);
};

void stamp_job::stamp(int page_index, int input_page, double W, double H) {
  compose_input ci;
  ci.prefix = w->prefix_text->text();
  ci.suffix = w->suffix_text->text();
  ci.num_start = w->num_start->text();
  ci.digits = w->digits->text();
  ci.field = w->field->text();
  ci.d_page = w->d_page->text();
  ci.of_pages = w->of_pages->isChecked();
  ci.filedata = &w->filedata;
  ci.filepage = &w->filepage;
  const QString text = compose_stamp(ci, w->page_no, total, input_page, record_index);

  auto length = [this](const QLineEdit* f) {
    length_text l;
    l.empty = f->text().isEmpty();
    l.pts = w->length_points(f, false);
    l.minus = f->text().startsWith(QLatin1Char('-'));
    return l;
  };
  const stamp_place place = place_stamp(length(w->p_x), length(w->p_y), w->pg_no->text(),
                                        w->text_align->currentText(), page_index, W, H);
  style = style_code(w->font_type->currentText(), style);
  family = w->font_name->currentText();
  const double size0 = Module1::leading_number(w->text_size->text());
  const double g = Module1::leading_number(w->increase_by->text());
  const bool kern = !w->p_kern->text().isEmpty();
  const double k = kern ? w->length_points(w->p_kern, true) : 0;

  double y = place.y;
  for (const QString& line : text.split(QLatin1Char('$'))) {
    set_size(size0);
    // A line drawn whole is measured whole: its pieces only where they are set apart or grow.
    const line_pieces lp = kern || g != 0 ? pieces_of(line) : line_pieces();
    const double width = line_width(int(lp.pieces.size()), kern, k, size0, g, [&](int piece, double s) {
      if (!set_size(s)) return 0.0;
      return piece < 0 ? pdf.GetTextWidth(line) : pdf.GetTextPieceWidth(line, lp.by_typed[piece]);
    });
    set_size(size0);
    pdf.SaveGraphicState();
    draw_line(line, place.x, y, place.align, width, size0, g);
    pdf.RestoreGraphicState();
    if (!w->p_lead->text().isEmpty()) y -= w->length_points(w->p_lead, true);
  }
}

void stamp_job::draw_line(const QString& line, double x, double y, const QString& align, double W, double size0,
                          double g) {
  const QString fill = w->text_col->text(), stroke = w->stroke_col->text();
  const bool gradient = w->linear->isChecked() || w->Radial->isChecked();
  const double theta = Module1::leading_number(w->rot->text());

  // Shadings are made in page space from the line's geometry before the placement moves the origin.
  QList<segment> segments;
  if (gradient) {
    QList<stop_row> rows;
    for (int i = 0; i < w->gradient_box->topLevelItemCount(); ++i)
      rows.append({w->gradient_box->topLevelItem(i)->text(0), w->gradient_box->topLevelItem(i)->text(1)});
    if (w->linear->isChecked()) {
      const double depth = font_ok ? -pdf.GetDescent() : 0;
      segments = linear_segments(rows, w->ang_rad->text(),
                                 linear_axis(w->ang_rad->text(), align, x, y, W, theta, size0, depth));
    } else {
      double cx = 0, cy = 0;
      radial_centre(align, x, y, W, theta, cx, cy);
      segments = radial_segments(rows, cx, cy, W);
    }
  }

  pdf.TranslateCoords(x, y);
  if (theta != 0) pdf.RotateCoords(theta, 0, 0);
  if (same(align, "Centre"))
    pdf.TranslateCoords(-W / 2, 0);
  else if (same(align, "Right"))
    pdf.TranslateCoords(-W, 0);

  const bool fill_none = same(fill, "None"), stroke_none = same(stroke, "None");
  // Only the opacity of what is painted counts: an outline that is not drawn (its opacity is 0
  // then) must not make the page a transparency group, which could change how its content prints.
  auto opacity = [this, fill_none, stroke_none, gradient] {
    PdfExtGState gs;
    const bool fills = gradient || !fill_none;
    gs.FillAlpha = fills ? Module1::leading_number(w->fill_opacity->text()) / 100 : 1;
    gs.StrokeAlpha = stroke_none ? 1 : Module1::leading_number(w->stroke_opacity->text()) / 100;
    if (gs.FillAlpha >= 1 && gs.StrokeAlpha >= 1) return;  // opaque: nothing to set
    pdf.SetExtGState(pdf.CreateExtGState(gs));
  };
  auto solid_mode = [&] {
    if (!fill_none && stroke_none)
      pdf.SetTextDrawMode(0);
    else if (fill_none && !stroke_none)
      pdf.SetTextDrawMode(1);
    else if (!fill_none && !stroke_none)
      pdf.SetTextDrawMode(2);
  };

  if (gradient) {
    if (stroke_none) {
      pdf.SetTextDrawMode(7);
    } else {
      // A colour word as the outline of a gradient stamp gives a random outline for the line.
      set_color(false, same(stroke, "Random") || same(stroke, "Gradient") ? random_color() : read_cmyk(stroke));
      pdf.SetTextDrawMode(5);
    }
    opacity();
    write_line(line, size0, g);
    for (const segment& s : segments) {
      const uint32_t c1 = PdfLib::CMYK(s.c1[0], s.c1[1], s.c1[2], s.c1[3]);
      const uint32_t c2 = PdfLib::CMYK(s.c2[0], s.c2[1], s.c2[2], s.c2[3]);
      const int h = s.radial
                        ? pdf.CreateRadialShading(s.sx, s.sy, s.r1, s.ex, s.ey, s.r2, 1.0, c1, c2, s.extend1, s.extend2)
                        : pdf.CreateAxialShading(s.sx, s.sy, s.ex, s.ey, 1.0, c1, c2, s.extend1, s.extend2);
      if (h >= 0) pdf.ApplyShading(h);
    }
    return;
  }

  const double line_w = Module1::leading_number(w->stroke_width->text());
  if (same(fill, "Random") || same(stroke, "Random")) {
    solid_mode();
    opacity();
    pdf.SetLineWidth(line_w);
    write_random(line, fill, stroke, size0, g);
    return;
  }
  if (!fill_none) set_color(true, solid_color(fill));
  if (!stroke_none) set_color(false, solid_color(stroke));
  solid_mode();
  opacity();
  pdf.SetLineWidth(line_w);
  write_line(line, size0, g);
}

void stamp_job::write_line(const QString& line, double size0, double g) {
  const bool kern = !w->p_kern->text().isEmpty();
  if (!kern && g == 0) {
    if (font_ok) pdf.WriteText(0, 0, line);
    return;
  }
  // Piece by piece from the left (a shaped line's clusters keep their joined forms), each where the
  // previous one's advance ends, or a kern step on, each a size larger in the order typed.
  const line_pieces lp = pieces_of(line);
  const QList<double> sizes = drawn_sizes(lp, size0, g);
  double xp = 0;
  for (int i = 0; i < lp.pieces.size(); ++i) {
    if (g != 0) set_size(sizes[i]);
    if (!kern) {
      if (font_ok) {
        pdf.WriteTextPiece(xp, 0, line, i);
        xp += pdf.GetTextPieceWidth(line, i);
      }
      continue;
    }
    if (font_ok) {
      const int where = w->kern_align->currentIndex();
      const double cw = pdf.GetTextPieceWidth(line, i);
      if (where == 0)
        pdf.WriteTextPiece(xp, 0, line, i);
      else if (where == 1)
        pdf.WriteTextPiece(xp - cw / 2, 0, line, i);
      else if (where == 2)
        pdf.WriteTextPiece(xp - cw, 0, line, i);
    }
    xp += w->length_points(w->p_kern, true);
  }
}

void stamp_job::write_random(const QString& line, const QString& fill, const QString& stroke, double size0, double g) {
  const bool kern = !w->p_kern->text().isEmpty();
  const line_pieces lp = pieces_of(line);
  const QList<double> sizes = drawn_sizes(lp, size0, g);
  double xp = 0;
  for (int i = 0; i < lp.pieces.size(); ++i) {
    if (!kern && g != 0) set_size(sizes[i]);
    set_color(true, same(fill, "Random") ? random_color() : solid_color(fill));
    set_color(false, same(stroke, "Random") ? random_color() : solid_color(stroke));
    if (font_ok) pdf.WriteTextPiece(xp, 0, line, i);
    if (kern)
      xp += w->length_points(w->p_kern, true);
    else if (font_ok)
      xp += pdf.GetTextPieceWidth(line, i);
  }
}

} // namespace

QString add_text::text_output_path(const QString& input) {
  return output_path(input, QStringLiteral("_text.pdf"));
}

bool add_text::write_text() {
  PdfLib& pdf = Module1::pdf_object();
  const QString name = QFileInfo(pdf_in).fileName();
  pdf_out = text_output_path(pdf_in);
  if (!output_name_fits(pdf_out)) return false;
  auto fail = [&pdf](const QString& message) {
    Module1::msgbox(message);
    pdf.FreePDF();
    return false;
  };

  pdf.CreateNewPDF(pdf_out);
  if (pdf.OpenImportFile(pdf_in, 0, QString()) < 0)
    return fail(QStringLiteral("Unable to open ") + name + QLatin1Char('\n') + pdf.last_error());
  const int count = pdf.GetInPageCount();
  if (count < 1) return fail(QStringLiteral("Unable to open ") + name + QStringLiteral("\nThe file has no pages."));

  plan_input in;
  in.selected = odd_even(3)->isChecked();
  in.pg_no = pg_no->text();
  in.pg_qty = pg_qty->text();
  in.num_start = num_start->text();
  in.digits = digits->text();
  in.only_selected = only_selected->isChecked();
  in.page_count = count;
  const page_plan plan = plan_pages(in);
  if (!plan.error.isEmpty())
    return fail(QStringLiteral("Unable to add text to ") + name + QLatin1Char('\n') + plan.error);

  // Without a font nothing could be drawn, and the file would be reported as stamped.
  bool stamps = false;
  for (const plan_page& p : plan.pages) stamps = stamps || p.stamped;
  if (stamps && font_name->currentText().trimmed().isEmpty())
    return fail(QStringLiteral("Unable to add text to ") + name + QStringLiteral("\nNo font is chosen."));

  stamp_job job(pdf, this, random_seed ? *random_seed : QRandomGenerator::system()->generate());
  job.total = plan.total;
  page_no = plan.pages.isEmpty() ? 0 : plan.pages.first().page_no - 1;
  // Whole-page copies first: the content, boxes, annotations and links stay as they are, and the
  // copies of one page (the quantity mode) share its content. Each is stamped only once all exist,
  // so that no copy is made of a page that already carries a stamp.
  QList<int> copies;
  copies.reserve(plan.pages.size());
  for (const plan_page& p : plan.pages) {
    const int out = pdf.ImportPDFPage(p.input_page);
    if (out < 0) return fail(QStringLiteral("Unable to open ") + name + QLatin1Char('\n') + pdf.last_error());
    copies << out;
  }
  for (int i = 0; i < plan.pages.size(); ++i) {
    const plan_page& p = plan.pages[i];
    if (!pdf.EditPage(copies[i]))
      return fail(QStringLiteral("Unable to open ") + name + QLatin1Char('\n') + pdf.last_error());
    // Stamps are placed by the page's size: it must have one.
    PageSize size;
    const QString refusal = page_size_refusal(pdf, p.input_page, name, &size);
    if (p.stamped && !refusal.isEmpty()) return fail(refusal);
    const PdfRect crop = pdf.GetInBBox(p.input_page, PdfLib::kCropBox);
    const PdfRect m = pdf.GetInBBox(p.input_page, PdfLib::kMediaBox);
    const double seen_w = std::min(crop.Right, m.Right) - std::max(crop.Left, m.Left);
    const double seen_h = std::min(crop.Top, m.Top) - std::max(crop.Bottom, m.Bottom);
    if (!crop.IsEmpty() && !m.IsEmpty() && (seen_w < 1 || !(seen_h > 0))) {
      // A crop box that leaves less than a point of the page hides it; the copy shows its media
      // box, by which it was measured.
      pdf.SetBBox(PdfLib::kCropBox, m.Left, m.Bottom, m.Right, m.Top);
    }
    pdf.UseShownPageSpace();
    page_no = p.page_no;
    if (p.stamped) job.stamp(i + 1, p.input_page, size.w, size.h);
    pdf.EndPage();
  }
  if (!pdf.CloseFile())
    return fail(QStringLiteral("Unable to write ") + QFileInfo(pdf_out).fileName() + QLatin1Char('\n') +
                pdf.last_error());
  pdf.FreePDF();
  return true;
}
