// Markup without an appearance of its own (highlights, underlines, squiggly underlines,
// strike-outs, lines, squares, circles, polygons, polylines, ink), as annotating tools save it,
// prints where its page is placed on a sheet as a viewer prints the page: judged by pixels against
// poppler's render of the input page. Hidden and non-printing markup stays off the paper; broken
// markup draws what it can and never costs the page. Pages copied whole keep such markup as it came.
#include "support/module_runs.h"
#include "support/pdf_bytes.h"
#include "support/pdf_probe.h"
#include "support/placed_pages.h"
#include "support/reader_switch.h"

#include "shared/pdf/pdflib.h"

#include <qpdf/QPDF.hh>

#include <QDir>
#include <QFileInfo>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kW = 300, kH = 420;  // the annotated page
const char* const kMarker = "MARKUPPAGE";

// What a sample point of the page must show on a sheet.
struct Probe {
  const char* what;
  double x, y;  // on the input page, points from its lower left
  enum Kind {
    AsPoppler,  // what poppler shows there in the input (and that is not blank)
    Blank,      // nothing, as in the input
    Off,        // nothing, whatever poppler shows (its screen render shows what does not print)
    Colour,     // this colour
  } kind;
  QColor colour = {};
};

// One page of markup as annotating tools save it without appearances: in an object stream with a
// cross-reference stream, each with its author, dates, name and a popup; a black bar under the
// highlight (a highlight multiplies), the page's own drawing leaving its state open.
QByteArray markup_pdf() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  const std::vector<std::string> annots = {
      // Highlight, top edge first as most producers write it.
      "/Subtype /Highlight /F 4 /C [1 1 0] /CA 1 /Rect [16 378 144 402] /QuadPoints [20 400 140 400 20 380 140 380]",
      "/Subtype /Underline /F 4 /C [0 0 1] /Rect [19 354 141 371] /QuadPoints [20 370 140 370 20 355 140 355]",
      "/Subtype /StrikeOut /F 4 /C [1 0 0] /Rect [19 329 141 346] /QuadPoints [20 345 140 345 20 330 140 330]",
      "/Subtype /Squiggly /F 4 /C [0 0.6 0] /Rect [19 301 141 321] /QuadPoints [20 320 140 320 20 302 140 302]",
      "/Subtype /Line /F 4 /C [1 0 0] /Rect [156 389 284 401] /L [160 395 280 395] /BS << /Type /Border /W 4 /S /S >>",
      "/Subtype /Square /F 4 /C [0 0 1] /IC [1 1 0] /Rect [160 300 280 370] "
      "/BS << /W 6 /S /D /D [6 3] >>",
      "/Subtype /Circle /F 4 /C [0 0 0 1] /IC [0 1 1 0] /CA 0.5 /Rect [160 200 280 280] /BS << /W 4 >>",
      "/Subtype /Polygon /F 4 /C [0.5] /IC [0 1 0] /Rect [15 195 145 295] /Vertices [20 200 140 200 80 290] "
      "/Border [0 0 3]",
      "/Subtype /PolyLine /F 4 /C [1 0 1] /IC [0 0 1] /Rect [15 145 145 195] /Vertices [20 150 80 190 140 150] "
      "/BS << /W 3 >>",
      "/Subtype /Ink /F 4 /C [0 0 1] /Rect [155 145 285 195] /InkList [[160 150 220 190 280 150] [160 170 280 170]] "
      "/BS << /W 5 >>",
      // Text running up the page: its top edge is the left one.
      "/Subtype /Highlight /F 4 /C [1 0.5 0] /Rect [283 199 297 381] /QuadPoints [284 200 284 380 296 200 296 380]",
      "/Subtype /Underline /F 4 /C [1 0 0] /Rect [1 199 15 281] /QuadPoints [2 200 2 280 14 200 14 280]",
      // Hidden, and one without the print flag (shown on screen, never printed).
      "/Subtype /Highlight /F 6 /C [1 0 0] /Rect [20 100 140 120] /QuadPoints [20 120 140 120 20 100 140 100]",
      "/Subtype /Square /C [0 1 1] /IC [0 1 1] /Rect [160 100 280 120]",
      // The corners counterclockwise from the bottom left: underlined at the bottom all the same.
      "/Subtype /Underline /F 4 /C [0 0.6 0] /Rect [19 59 141 81] /QuadPoints [20 60 140 60 140 80 20 80]",
  };
  std::string refs;
  int n = 10;
  for (const std::string& a : annots) {
    const int num = n++;
    const int popup = n++;
    b.packed(num, "<< /Type /Annot " + a + " /P 3 0 R /T (Reviewer) /NM (" + std::to_string(num) +
                      ") /M (D:20260112093000+01'00') /CreationDate (D:20260112093000+01'00') /Popup " +
                      std::to_string(popup) + " 0 R >>");
    b.packed(popup, "<< /Type /Annot /Subtype /Popup /F 28 /Open false /Parent " + std::to_string(num) +
                        " 0 R /Rect [300 300 400 400] >>");
    refs += std::to_string(num) + " 0 R " + std::to_string(popup) + " 0 R ";
  }
  const std::string content = "q 0 g 60 385 10 10 re f BT /F1 9 Tf 20 20 Td (" + std::string(kMarker) + ") Tj ET\n";
  b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Resources << /Font << /F1 4 0 R >> >> "
           "/Contents 5 0 R /Annots [" + refs + "] >>");
  b.obj(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  b.obj(5, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  b.end_section(true);
  return b.bytes();
}

const std::vector<Probe>& probes() {
  static const std::vector<Probe> p = {
      {"highlight", 100, 390, Probe::AsPoppler},
      {"highlight's rounded end", 18, 390, Probe::AsPoppler},
      {"highlight over the black bar", 65, 390, Probe::AsPoppler},
      {"beside the highlight", 12, 390, Probe::Blank},
      {"underline", 80, 355, Probe::AsPoppler},
      {"above the underline", 80, 362, Probe::Blank},
      {"strike-out", 80, 337.5, Probe::AsPoppler},
      {"squiggly", 81, 303.5, Probe::AsPoppler},
      {"above the squiggly", 80, 312, Probe::Blank},
      {"line", 220, 395, Probe::AsPoppler},
      {"beside the line", 220, 400, Probe::Blank},
      {"square's fill", 220, 335, Probe::AsPoppler},
      {"square's dash", 165, 303, Probe::AsPoppler},
      {"square's gap", 170.5, 301.5, Probe::Blank},
      {"circle's fill", 220, 240, Probe::AsPoppler},
      {"circle's border", 162, 240, Probe::AsPoppler},
      {"outside the circle", 165, 205, Probe::Blank},
      {"polygon's fill", 80, 230, Probe::AsPoppler},
      {"polygon's border", 80, 200, Probe::AsPoppler},
      {"polyline", 50, 170, Probe::AsPoppler},
      {"inside the polyline", 80, 160, Probe::Blank},
      {"ink", 250, 170, Probe::AsPoppler},
      {"ink's other stroke", 190, 170, Probe::AsPoppler},
      {"under the ink", 220, 155, Probe::Blank},
      {"highlight up the page", 290, 290, Probe::AsPoppler},
      {"underline up the page", 14, 240, Probe::AsPoppler},
      {"beside the underline up the page", 8, 240, Probe::Blank},
      {"hidden highlight", 80, 110, Probe::Blank},
      {"square without the print flag", 220, 110, Probe::Off},
      {"counterclockwise underline", 80, 60, Probe::Colour, QColor(0, 153, 0)},
      // Poppler takes the second pair of points for the bottom edge, whatever their order.
      {"above the counterclockwise underline", 80, 80, Probe::Off},
  };
  return p;
}

// The darkest pixel within a point of (x, y) (points from the render's lower left).
QColor darkest(const PageRender& r, double x, double y) {
  QColor best(Qt::white);
  for (double dx = -1; dx <= 1.001; dx += 0.5)
    for (double dy = -1; dy <= 1.001; dy += 0.5) {
      const QColor c = r.at(x + dx, y + dy);
      if (c.red() + c.green() + c.blue() < best.red() + best.green() + best.blue()) best = c;
    }
  return best;
}

bool blank(const QColor& c) { return color_near(c, Qt::white, 12); }

QString name_of(const QColor& c) { return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

// Every place the annotated page shows in `out` (found by its marker word; placed as it is, neither
// scaled nor turned) shows each probe as it should; the page shows somewhere.
void expect_markup_printed(const QString& in, const QString& out, const std::string& where) {
  const PageRender input = render_pdf_page_poppler(in, 1);
  ASSERT_TRUE(input.ok());
  TextWord at;
  for (const TextWord& w : pdf_words(in, 1))
    if (w.text == kMarker) at = w;
  ASSERT_GT(at.xmax, 0) << "no marker on the input page";
  const int count = pdf_page_count(out);
  ASSERT_GT(count, 0) << where << ": the output cannot be read";
  int placed = 0;
  for (int o = 1; o <= count; ++o) {
    PageRender sheet;
    for (const TextWord& m : pdf_words(out, o)) {
      if (m.text != kMarker) continue;
      ASSERT_NEAR(m.xmax - m.xmin, at.xmax - at.xmin, 1) << where << ": the page is placed scaled or turned";
      if (!sheet.ok()) sheet = render_pdf_page_poppler(out, o);
      ASSERT_TRUE(sheet.ok()) << where << ": output page " << o << " does not render";
      ++placed;
      const double tx = m.xmin - at.xmin, ty = m.ymin - at.ymin;  // pdftotext's coordinates, y down
      QStringList faults;
      for (const Probe& p : probes()) {
        const QColor want = darkest(input, p.x, p.y);
        const QColor got = darkest(sheet, p.x + tx, sheet.height_pt - (kH - p.y + ty));
        const QString said = QStringLiteral("%1 at %2,%3 shows %4").arg(p.what).arg(p.x).arg(p.y).arg(name_of(got));
        switch (p.kind) {
          case Probe::AsPoppler:
            if (blank(want)) faults << QStringLiteral("%1: poppler shows nothing there").arg(p.what);
            else if (!color_near(got, want)) faults << said + QStringLiteral(" where poppler shows ") + name_of(want);
            break;
          case Probe::Blank:
            if (!blank(want)) faults << QStringLiteral("%1: poppler shows %2 there").arg(p.what, name_of(want));
            else if (!blank(got)) faults << said + QStringLiteral(" where poppler shows nothing");
            break;
          case Probe::Off:
            if (!blank(got)) faults << said + QStringLiteral(", which does not print");
            break;
          case Probe::Colour:
            if (!color_near(got, p.colour)) faults << said + QStringLiteral(" for ") + name_of(p.colour);
            break;
        }
      }
      EXPECT_TRUE(faults.isEmpty()) << where << ", output page " << o << ": " << faults.join("; ").toStdString();
    }
  }
  EXPECT_GT(placed, 0) << where << ": the annotated page is on no output page";
}

// A page placed by the layer as imposition places it: on a sheet of its own, off the origin.
QString placed_by_layer(const QString& in, const QString& out) { return placed_on_sheets(in, out, 250, 40); }

const char* reading_name(bool through_qpdf) { return through_qpdf ? "through QPDF" : "from the bytes"; }

class MarkupSheets : public ModuleRunsTest {};

// Through N-up, booklet and single copy, and placed by the layer, in both readings.
TEST_F(MarkupSheets, MarkupPrintsWhereItsPageIsPlaced) {
  const QByteArray bytes = markup_pdf();
  const QString in = dir.file("markup.pdf");
  ASSERT_TRUE(write_bytes(in, bytes));
  QString check;
  ASSERT_TRUE(qpdf_check(in, &check)) << check.toStdString();
  const QString helper = dir.file("helper.pdf");
  FixturePage plain;
  plain.w = kW;
  plain.h = kH;
  ASSERT_TRUE(write_fixture(helper, {plain}));
  for (const bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    for (const char* job : {"ups", "centre_pin", "single_copy", "layer"}) {
      const std::string where = std::string(job) + ", " + reading_name(through_qpdf);
      const QString folder = dir.file(QStringLiteral("%1-%2").arg(job).arg(through_qpdf));
      QString out;
      if (QByteArray(job) == "layer") {
        QDir().mkpath(folder);
        out = placed_by_layer(in, folder + "/placed.pdf");
      } else {
        std::unique_ptr<ModuleRun> r = module_run(job, helper);
        ASSERT_TRUE(r);
        const QStringList left = run_in_folder(*r, prompts, folder, "markup.pdf", bytes);
        if (left.size() != 1 || !QFileInfo(left.first()).isFile()) {
          ADD_FAILURE() << where << ": no output; it said: " << prompts.messages().join(" | ").toStdString();
          continue;
        }
        out = left.first();
      }
      EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
      expect_markup_printed(in, out, where);
    }
  }
}

// Markup gone wrong as files in the wild have it (odd coordinates, strings for numbers, numbers
// beyond any page or any integer, a quadrilateral millions of points long, a reversed rectangle),
// beside sound markup, behind /Annots given by reference: the page is placed, what can be drawn is
// drawn, the rest is not, and what is drawn stays in bounds.
TEST_F(MarkupSheets, BrokenMarkupDrawsWhatItCan) {
  const std::string far = "1" + std::string(30, '0') + ".0", huge = "1" + std::string(308, '0') + ".0";
  const std::vector<std::string> annots = {
      "/Subtype /Polygon /F 4 /C [1 0 0] /Rect [10 10 110 30] /Vertices [20 20 100 20 60]",
      "/Subtype /Ink /F 4 /C [0 0 1] /Rect [10 40 290 90] /InkList [[20 50 (x) 60] 5 [20 80 [3] 40] [150 60 290 60]] "
      "/BS << /W 6 >>",
      "/Subtype /Squiggly /F 4 /C [0 0.6 0] /Rect [0 280 300 310] "
      "/QuadPoints [-9999999 300 9999999 300 -9999999 290 9999999 290]",
      "/Subtype /Line /F 4 /C [1 0 0] /Rect [0 0 300 420] /L [0 200 " + far + " 200]",
      "/Subtype /Line /F 4 /C [1 0 0] /Rect [0 0 10 10] /L [-5000000 -5000000 -4000000 -5000000] /BS << /W " +
          huge + " >>",
      "/Subtype /Highlight /F 4 /C [1 0 0] /Rect [20 100 140 120] /QuadPoints [1 2 3]",
      "/Subtype /Highlight /F 4 /C [1 0 0 0 0 0] /Rect [20 130 140 150] /QuadPoints [20 150 140 150 20 130 140 130]",
      "/Subtype /Highlight /F 99999999999999999999 /C [1 0 0] /Rect [20 160 140 180] "
      "/QuadPoints [20 180 140 180 20 160 140 160]",
      "/Subtype /Square /F 4 /C [1 0 0] /IC [1 0 0] /Rect [150 100 (x) 180]",
      "/Subtype /Square /F 4 /C [0 0 1] /IC [0 0 1] /CA (half) /Rect [200 330 280 400]",
      "/Subtype /Circle /F 4 /C [1 0 0] /IC [1 0 0] /Rect [280 240 200 160] /BS << /W 2 /S /D /D [-1 2] >>",
  };
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents 4 0 R /Annots 5 0 R >>");
  b.obj(4, "<< /Length 9 >>\nstream\n0 0 m S\nendstream");
  std::string refs;
  for (size_t i = 0; i < annots.size(); ++i) {
    b.obj(int(10 + i), "<< /Type /Annot " + annots[i] + " >>");
    refs += std::to_string(10 + i) + " 0 R ";
  }
  b.obj(5, "[" + refs + "]");
  b.end_section(false);
  const QString in = dir.file("broken.pdf");
  ASSERT_TRUE(write_bytes(in, b.bytes()));
  struct Expect {
    const char* what;
    double x, y;
    QColor colour;  // white: nothing there
  };
  const Expect expected[] = {
      {"the polygon's whole points", 60, 20, Qt::red},
      {"the sound ink stroke", 220, 60, Qt::blue},
      {"the broken ink strokes", 20, 55, Qt::white},
      {"the squiggly", 150, 291, QColor(0, 153, 0)},
      {"a line beyond the page", 150, 200, Qt::white},
      {"a highlight of three numbers", 80, 110, Qt::white},
      {"a highlight of six components", 80, 140, Qt::white},
      {"a highlight whose flags no integer holds", 80, 170, Qt::white},
      {"a square with a string in its rectangle", 165, 140, Qt::white},
      {"a square whose opacity is a string", 240, 365, Qt::blue},
      {"a circle in a reversed rectangle", 240, 200, Qt::red},
  };
  for (const bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const std::string where = reading_name(through_qpdf);
    const QString folder = dir.file(QStringLiteral("broken-%1").arg(through_qpdf));
    QDir().mkpath(folder);
    const QString out = placed_by_layer(in, folder + "/placed.pdf");
    QString check;
    EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
    // The squiggly's steps are bounded however long it runs.
    EXPECT_LT(QFileInfo(out).size(), 1 << 20) << where;
    const PageRender sheet = render_pdf_page_poppler(out, 1);
    ASSERT_TRUE(sheet.ok()) << where;
    for (const Expect& e : expected) {
      const QColor got = darkest(sheet, 250 + e.x, 40 + e.y);
      EXPECT_TRUE(e.colour == Qt::white ? blank(got) : color_near(got, e.colour))
          << where << ": " << e.what << " shows " << name_of(got).toStdString() << " for " << name_of(e.colour).toStdString();
    }
  }
}

// Pages copied whole (reversed by the layer and by the page window) keep their markup as it came,
// left to viewers to draw: no appearance added, nothing drawn into the page.
TEST_F(MarkupSheets, WholePageCopiesKeepMarkupAsItCame) {
  const QByteArray bytes = markup_pdf();
  const QString in = dir.file("markup.pdf");
  ASSERT_TRUE(write_bytes(in, bytes));
  // Each annotation's entries that say what it is and where, and whether it has an appearance.
  auto annotations = [](const QString& path) {
    QPDF q;
    q.processFile(QFile::encodeName(path).constData());
    std::vector<std::string> v;
    QPDFObjectHandle page = q.getAllPages().at(0);
    QPDFObjectHandle annots = page.getKey("/Annots");
    for (QPDFObjectHandle a : annots.isArray() ? annots.getArrayAsVector() : std::vector<QPDFObjectHandle>{}) {
      std::string s;
      for (const char* key : {"/Subtype", "/F", "/C", "/IC", "/CA", "/BS", "/Border", "/Rect", "/QuadPoints", "/L",
                              "/Vertices", "/InkList", "/AP"})
        if (a.hasKey(key)) s += std::string(key) + " " + a.getKey(key).unparse() + " ";
      v.push_back(s);
    }
    return v;
  };
  const std::vector<std::string> want = annotations(in);
  ASSERT_EQ(want.size(), 30u);
  const QByteArray content = pdf_page_content(in, 1);
  for (const bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    for (const bool by_window : {false, true}) {
      const std::string where = std::string(by_window ? "page reverse" : "the layer") + ", " + reading_name(through_qpdf);
      const QString folder = dir.file(QStringLiteral("copy-%1-%2").arg(by_window).arg(through_qpdf));
      QString out;
      if (by_window) {
        std::unique_ptr<ModuleRun> r = module_run("page reverse", in);
        ASSERT_TRUE(r);
        const QStringList left = run_in_folder(*r, prompts, folder, "markup.pdf", bytes);
        ASSERT_EQ(left.size(), 1) << where << ": " << prompts.messages().join(" | ").toStdString();
        out = left.first();
      } else {
        QDir().mkpath(folder);
        out = folder + "/copied.pdf";
        PdfLib pdf;
        ASSERT_GE(pdf.OpenImportFile(in), 0) << pdf.last_error().toStdString();
        ASSERT_TRUE(pdf.CreateNewPDF(out));
        ASSERT_GT(pdf.ImportPDFPage(1), 0) << pdf.last_error().toStdString();
        ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
      }
      QString check;
      EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
      EXPECT_EQ(annotations(out), want) << where;
      EXPECT_EQ(pdf_page_content(out, 1), content) << where;
    }
  }
}

}  // namespace
