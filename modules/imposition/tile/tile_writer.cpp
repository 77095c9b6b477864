// The tile sheet writer: every page that does not fit the tile area becomes overlapping tiles,
// one sheet each, the page imported once and placed on all its sheets through a clip.
#include "modules/imposition/tile/tile.h"

#include "modules/imposition/tile/tile_layout.h"
#include "modules/imposition/marks/sheet_marks.h"
#include "shared/controls/measure.h"
#include "shared/module1.h"
#include "shared/output_file.h"
#include "shared/page_geometry.h"
#include "shared/pdf/pdflib.h"
#include "shared/script_step.h"

#include <QCheckBox>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// A length field in points: its number taken in the preferred unit, two decimals, sign dropped (a
// replayed length: its recorded size).
double length_of(const measure* field) { return std::fabs(script_step::length_points(field)); }

// The label runs upward from x on the sheet, 5 mm above the print area.
void draw_label(PdfLib& pdf, const QString& text, double x, double pbm) {
  sheet_marks::draw_job_description(pdf, text, Module1::default_font, 10, x, pbm, 0);
}

// A label "PAGE : <page>     ROW : <row>     COLUMN : <column>" and its side, built in one buffer
// kept from sheet to sheet: its fixed parts are the same on every sheet, only the numbers change.
const QString& tile_label(QString& s, int page, int row, int column, const QString& side) {
  char16_t buf[128];
  size_t n = 0;
  auto text = [&](const char* t) {
    while (*t) buf[n++] = static_cast<char16_t>(*t++);
  };
  auto number = [&](int v) {
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    for (const char* d = digits; d < end; ++d) buf[n++] = static_cast<char16_t>(*d);
  };
  text("PAGE : ");
  number(page);
  text("     ROW : ");
  number(row);
  text("     COLUMN : ");
  number(column);
  s.resize(static_cast<qsizetype>(n));
  std::copy(buf, buf + n, reinterpret_cast<char16_t*>(s.data()));
  s += side;
  return s;
}

}  // namespace

bool tile::write_pdf() {
  pdf_out = output_path(pdf_in, QStringLiteral("_tile.pdf"));
  const QString in_name = QFileInfo(pdf_in).fileName();
  const bool two_sided = duplex->isChecked();

  TileSettings s;
  s.sheet_w = length_of(sh_wd);
  s.sheet_h = length_of(sh_ht);
  s.print_w = length_of(prt_wd);
  s.print_h = length_of(prt_ht);
  s.overlap = length_of(overlap);
  s.info = length_of(info_space);
  s.auto_rotate = auto_rotate->isChecked();
  // Settings that would stall the tile loop are refused before anything is deleted or created.
  const TileStop stop = tile_check(s);
  if (stop != TileStop::None) {
    Module1::msgbox(tile_stop_message(stop));
    return false;
  }
  if (!delete_existing_output(pdf_out)) return false;

  PdfLib& pdf = Module1::pdf_object();
  auto refuse = [&](const QString& message) {
    pdf.FreePDF();
    remove_output(pdf_out);
    Module1::msgbox(message);
    return false;
  };
  pdf.CreateNewPDF(pdf_out);
  if (pdf.OpenImportFile(pdf_in, 0, QString()) < 0)
    return refuse(QStringLiteral("Unable to open ") + in_name + QStringLiteral("\r") + pdf.last_error());
  const int n = pdf.GetInPageCount();
  if (n < 1)
    return refuse(QStringLiteral("Unable to open ") + in_name + QStringLiteral("\rThe file has no pages."));
  if (two_sided && n % 2 != 0) return refuse(QStringLiteral("Page count is not even."));

  p_p = {0};
  p_w = {0};
  p_h = {0};
  p_r = {0};
  for (int k = 1; k <= n; ++k) {
    // A page without a usable size is refused before any layout (it would seem to need no tiles,
    // or endless ones).
    PageSize size;
    const QString refusal = page_size_refusal(pdf, k, in_name, &size);
    if (!refusal.isEmpty()) return refuse(refusal);
    if (two_sided && k % 2 == 0 && (size.w != p_w[k - 1] || size.h != p_h[k - 1] || size.rotation != p_r[k - 1]))
      return refuse(QStringLiteral("Cannot impose pages with different page sizes. Please use Scale of Resize "
                                   "module to set it right."));
    p_p << k;
    p_w << size.w;
    p_h << size.h;
    p_r << size.rotation;
  }

  // A job that would write more pages to one file than a file should hold is refused before any
  // sheet is laid out; its count comes from the layout alone.
  QList<double> fronts_w, fronts_h;
  for (int k = 1; k <= n; k += two_sided ? 2 : 1) {
    fronts_w << p_w[k];
    fronts_h << p_h[k];
  }
  if (tile_sheet_total(fronts_w, fronts_h, s, two_sided) > kTileMaxSheets)
    return refuse(QStringLiteral("Please choose sizes that tile ") + in_name + QStringLiteral(" onto ") +
                  QString::number(kTileMaxSheets) + QStringLiteral(" sheets or fewer."));

  TileOrientation orientation = tile_start_orientation(s);
  int sheets = 0;
  QString label;
  const QString front_side = QStringLiteral("     FRONT"), back_side = QStringLiteral("     BACK");
  for (int k = 1; k <= n; k += two_sided ? 2 : 1) {
    const double w = p_w[k], h = p_h[k];
    const TilePageLayout L = tile_page_layout(w, h, s, orientation);
    osx = L.o.osx;
    osy = L.o.osy;
    opx = L.o.opx;
    opy = L.o.opy;
    plm = L.plm;
    pbm = L.pbm;
    if (!L.needs_tiling) {
      Module1::msgbox(QStringLiteral("Page ") + QString::number(k) + QStringLiteral(" does not need tiling."));
      continue;
    }
    // One template per page, turned as a viewer shows it, placed on all of its sheets.
    const int front = pdf.ImportPageAsShown(k);
    const int back = two_sided ? pdf.ImportPageAsShown(k + 1) : -1;
    if (front < 0 || (two_sided && back < 0))
      return refuse(QStringLiteral("Unable to open ") + in_name + QStringLiteral("\r") + pdf.last_error());

    // The page at (x, y) from the print area's corner, cut to the tile area that begins at left.
    auto sheet = [&](int templ, double left, double x, double y) {
      sheet_marks::start_sheet(pdf, osx, osy, false, 0, 0, 0);
      pdf.SaveGraphicState();
      pdf.TranslateCoords(plm, pbm);
      pdf.Rectangle(left, 0, L.tile_w, opy, PdfLib::kNoFill);
      pdf.ClipPath(1, PdfLib::kNoFill);
      pdf.PlaceTemplateEx(templ, x, y, w, h);
    };
    for (qint64 i = 0; i < L.sheet_count(); ++i) {
      const TileSheet t = tile_sheet(L, int(i / L.cols) + 1, int(i % L.cols) + 1);
      orow = t.row;
      ocol = t.col;
      sheet(front, 0, t.x, t.y);
      // Outline and left edge in the sheet's initial stroke; dashed lines where the next tiles begin.
      pdf.Rectangle(0, 0, L.tile_w, opy, PdfLib::kStroke);
      pdf.MoveTo(0, 0);
      pdf.LineTo(0, h);
      pdf.StrokePath();
      pdf.SetStrokeColor(0, 0, 0, 0.3);
      pdf.SetLineDashPattern(QStringLiteral("5,5"), 0);
      if (t.dash_col) {
        pdf.MoveTo(L.tile_w - s.overlap, 0);
        pdf.LineTo(L.tile_w - s.overlap, h);
      }
      if (t.dash_row) {
        pdf.MoveTo(0, opy - s.overlap);
        pdf.LineTo(L.tile_w, opy - s.overlap);
      }
      pdf.SetLineWidth(0.25);
      if (t.dash_col || t.dash_row) pdf.StrokePath();
      pdf.SetStrokeColor(0, 0, 0, 1);
      pdf.RestoreGraphicState();
      draw_label(pdf, tile_label(label, k, orow, ocol, two_sided ? front_side : QString()), L.label_x, pbm);
      ++sheets;
      if (two_sided) {
        sheet(back, L.back_left, t.bx, t.y);
        pdf.RestoreGraphicState();
        draw_label(pdf, tile_label(label, k + 1, orow, ocol, back_side), L.back_label_x, pbm);
        ++sheets;
      }
    }
  }
  // No page needed tiling: the notices said so, and no file without sheets is written.
  if (sheets == 0) {
    pdf.FreePDF();
    return false;
  }
  if (!pdf.CloseFile()) return refuse(QStringLiteral("Unable to write ") + QFileInfo(pdf_out).fileName() +
                                      QStringLiteral("\r") + pdf.last_error());
  pdf.FreePDF();
  return true;
}
