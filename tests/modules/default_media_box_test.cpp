// A page with no /MediaBox anywhere in its tree is shown by viewers on US Letter (612 x 792): so is it
// read, placed, copied and listed, in both readings, its content landing where poppler shows it. A
// page whose media box has no area stays refused; the other boxes stay absent where they are.
#include "modules/info/pdf_info/pdf_info_report.h"
#include "shared/page_geometry.h"
#include "shared/pdf/pdflib.h"
#include "support/module_runs.h"
#include "support/pdf_bytes.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"

#include <QDir>

namespace {

const QColor kBlue(0, 0, 255), kRed(255, 0, 0);

// Words at the top left, a blue square at the bottom left corner of Letter and a red one at its top
// right: where a render puts them tells the page's box.
const std::string kDrawing =
    "BT /F1 36 Tf 72 650 Td (Letter) Tj ET 0 0 1 rg 0 0 100 100 re f 1 0 0 rg 512 692 100 100 re f";

// One page; `page_extra` and `node_extra` go into the page and its node. packed: the page and node
// in an object stream, as a PDF 1.5 writer stores them.
QByteArray one_page(const std::string& page_extra, const std::string& node_extra = "", bool packed = false) {
  PdfBytes pdf;
  pdf.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  const std::string node = "<< /Type /Pages /Kids [3 0 R] /Count 1 " + node_extra + ">>";
  const std::string page = "<< /Type /Page /Parent 2 0 R " + page_extra +
                           "/Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>";
  if (packed) {
    pdf.packed(2, node);
    pdf.packed(3, page);
  } else {
    pdf.obj(2, node);
    pdf.obj(3, page);
  }
  pdf.obj(4, stream(kDrawing));
  pdf.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  pdf.end_section(packed);
  return pdf.bytes();
}

struct Unboxed {
  const char* what;
  QByteArray bytes;
  QByteArray as_given;  // the same page with the box viewers give it written out
  PdfRect media, crop;  // as read (crop all zero: absent)
};

std::vector<Unboxed> unboxed() {
  const PdfRect letter{0, 0, 612, 792}, crop{50, 50, 300, 400};
  return {
      {"no /MediaBox on the page or its node", one_page(""), one_page("/MediaBox [0 0 612 792] "), letter, {}},
      {"the same in an object stream, /MediaBox null on the node", one_page("", "/MediaBox null ", true),
       one_page("/MediaBox [0 0 612 792] ", "", true), letter, {}},
      {"a crop box and no media box", one_page("/CropBox [50 50 300 400] "),
       one_page("/MediaBox [0 0 612 792] /CropBox [50 50 300 400] "), letter, crop},
  };
}

class DefaultMediaBox : public HelperRunsTest {
 protected:
  // The job's one output (empty when it wrote none or more) and its messages.
  QString run(const char* job, const QByteArray& bytes, QString* said) {
    const QStringList left = run_job(job, bytes, said);
    return left.size() == 1 ? left.first() : QString();
  }
};

}  // namespace

// The boxes as the layer gives them and the page's size, by the geometry rule and in the information
// window: the media box Letter, the others as the file has them.
TEST_F(DefaultMediaBox, APageWithoutAMediaBoxReadsAsLetter) {
  int n = 0;
  for (const Unboxed& u : unboxed()) {
    SCOPED_TRACE(u.what);
    const QString in = dir.file(QStringLiteral("in%1.pdf").arg(n++));
    ASSERT_TRUE(write_bytes(in, u.bytes));
    // As poppler renders it: on a Letter page; shown as its crop box within one (pdfinfo's size).
    const PageRender shown = render_pdf_page_poppler(in, 1, 18);
    EXPECT_EQ(shown.width_pt, 612);
    EXPECT_EQ(shown.height_pt, 792);
    const double w = u.crop.IsEmpty() ? 612 : u.crop.Width(), h = u.crop.IsEmpty() ? 792 : u.crop.Height();
    for (const char* reading : {"bytes", "qpdf"}) {
      SCOPED_TRACE(reading);
      ReaderSwitch sw(reading == std::string("qpdf") ? QByteArray("qpdf") : QByteArray());
      PdfLib pdf;
      ASSERT_GE(pdf.OpenImportFile(in), 0) << pdf.last_error().toStdString();
      const PdfRect m = pdf.GetInBBox(1, PdfLib::kMediaBox), c = pdf.GetInBBox(1, PdfLib::kCropBox);
      EXPECT_TRUE(pdf.HasInBBox(1, PdfLib::kMediaBox));
      EXPECT_EQ(std::vector<double>({m.Left, m.Bottom, m.Right, m.Top}),
                std::vector<double>({u.media.Left, u.media.Bottom, u.media.Right, u.media.Top}));
      EXPECT_EQ(pdf.HasInBBox(1, PdfLib::kCropBox), !u.crop.IsEmpty());
      EXPECT_EQ(std::vector<double>({c.Left, c.Bottom, c.Right, c.Top}),
                std::vector<double>({u.crop.Left, u.crop.Bottom, u.crop.Right, u.crop.Top}));
      for (int box : {PdfLib::kTrimBox, PdfLib::kBleedBox, PdfLib::kArtBox}) {
        EXPECT_FALSE(pdf.HasInBBox(1, box));
        EXPECT_TRUE(pdf.GetInBBox(1, box).IsEmpty());
      }
      PageSize size;
      EXPECT_TRUE(page_size_refusal(pdf, 1, QStringLiteral("in.pdf"), &size).isEmpty());
      EXPECT_EQ(size.w, w);
      EXPECT_EQ(size.h, h);

      // The information window lists the same.
      PdfAnalysis a;
      QString why;
      ASSERT_TRUE(analyze_pdf(pdf, in, a, &why)) << why.toStdString();
      ASSERT_TRUE(a.mediabox.value(0).has_value());
      EXPECT_EQ(a.mediabox[0]->Right, 612);
      EXPECT_EQ(a.mediabox[0]->Top, 792);
      EXPECT_EQ(a.cropbox.value(0).has_value(), !u.crop.IsEmpty());
      EXPECT_FALSE(a.trimbox.value(0).has_value());
      EXPECT_EQ(a.pg_w.value(1), w);
      EXPECT_EQ(a.pg_h.value(1), h);
    }
  }
}

// N-up places it and reverse copies it as the same page with its box written out: pixel for pixel
// the same sheets, its squares at Letter's corners where poppler shows them.
TEST_F(DefaultMediaBox, APageWithoutAMediaBoxIsPlacedAndCopiedAsViewersShowIt) {
  for (const Unboxed& u : unboxed()) {
    const QString in = dir.file(QStringLiteral("shown.pdf"));
    ASSERT_TRUE(write_bytes(in, u.bytes));
    const PageRender shown = render_pdf_page_poppler(in, 1, 18);
    if (u.crop.IsEmpty()) {
      EXPECT_TRUE(color_near(shown.at(50, 50), kBlue)) << u.what;
      EXPECT_TRUE(color_near(shown.at(562, 742), kRed)) << u.what;
    }
    for (const char* job : {"ups", "page reverse"})
      for (int way = 0; way < 2; ++way) {
        ReaderSwitch reader(way ? QByteArray("qpdf") : QByteArray());
        const std::string where = std::string(u.what) + " through " + job + (way ? ", through QPDF" : ", from the bytes");
        QString said, said_given;
        const QString out = run(job, u.bytes, &said);
        const QString given = run(job, u.as_given, &said_given);
        ASSERT_FALSE(out.isEmpty()) << where << ": " << said.toStdString();
        ASSERT_FALSE(given.isEmpty()) << where << ": " << said_given.toStdString();
        EXPECT_TRUE(qpdf_check(out)) << where;
        ASSERT_EQ(pdf_page_count(out), 1) << where;
        EXPECT_EQ(pixels_apart(render_pdf_page_poppler(out, 1, 18), render_pdf_page_poppler(given, 1, 18)), 0) << where;
        if (QString(job) == "page reverse") {
          // The copy says what it was read by.
          const std::optional<InspectRect> media = pdf_box(out, 1, QStringLiteral("/MediaBox"));
          EXPECT_TRUE(media && media->llx == 0 && media->lly == 0 && media->urx == 612 && media->ury == 792) << where;
          EXPECT_EQ(pixels_apart(render_pdf_page_poppler(out, 1, 18), shown), 0) << where;
        }
      }
  }
}

// A media box written with no area is no page size: N-up refuses it, both readings, and writes nothing.
TEST_F(DefaultMediaBox, AMediaBoxWithoutAreaStaysRefused) {
  for (const std::string& box : {std::string("[0 0 0 0]"), std::string("[100 100 100 500]")})
    for (int way = 0; way < 2; ++way) {
      ReaderSwitch reader(way ? QByteArray("qpdf") : QByteArray());
      QString said;
      const QString out = run("ups", one_page("/MediaBox " + box + " "), &said);
      EXPECT_TRUE(out.isEmpty()) << box;
      EXPECT_TRUE(said.contains(QLatin1String("Page 1 has no usable size."))) << box << ": " << said.toStdString();
      EXPECT_EQ(QDir(dir.file(QStringLiteral("run%1").arg(runs - 1))).entryList(QDir::Files), QStringList({"input.pdf"}));
    }
}

// Every module takes such pages as it takes the same pages with Letter's box written out, in both
// readings: the same messages, the same outputs.
TEST_F(DefaultMediaBox, EveryModuleThatPlacesPagesTakesThem) {
  auto two_pages = [](const std::string& media) {
    return raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                    "<< /Type /Page /Parent 2 0 R " + media + "/Contents 5 0 R >>",
                    "<< /Type /Page /Parent 2 0 R " + media + "/Contents 5 0 R >>", stream("0 0 1 rg 10 10 50 50 re f")});
  };
  const QByteArray without = two_pages(""), with = two_pages("/MediaBox [0 0 612 792] ");
  for (const QString& name : module_run_names()) {
    for (int way = 0; way < 2; ++way) {
      ReaderSwitch reader(way ? QByteArray("qpdf") : QByteArray());
      const std::string where = name.toStdString() + (way ? ", through QPDF" : ", from the bytes");
      std::unique_ptr<ModuleRun> r = module_run(name, helper);
      ASSERT_TRUE(r) << where;
      const QStringList left = run_in_folder(*r, prompts, dir.file(QStringLiteral("every%1").arg(runs++)), "input.pdf", without);
      const QString said = prompts.messages().join(" | ");
      const QStringList left_given = run_in_folder(*r, prompts, dir.file(QStringLiteral("every%1").arg(runs++)), "input.pdf", with);
      const QString said_given = prompts.messages().join(" | ");
      EXPECT_FALSE(said.contains(QLatin1String("usable size"))) << where << ": " << said.toStdString();
      EXPECT_EQ(left.size(), left_given.size()) << where << ": " << said.toStdString() << " / " << said_given.toStdString();
      EXPECT_EQ(said, said_given) << where;
      for (qsizetype i = 0; i < left.size() && i < left_given.size(); ++i) {
        if (!left[i].endsWith(QLatin1String(".pdf"))) continue;
        EXPECT_TRUE(qpdf_check(left[i])) << where << ": " << left[i].toStdString();
        EXPECT_EQ(pdf_page_count(left[i]), pdf_page_count(left_given[i])) << where;
      }
    }
  }
}
