// Output size, identity and numbers: pages repeated by reference share one form; the document ID
// follows the job without a pass over the written bytes; numbers are written exactly.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_boxes.h"
#include "shared/pdf/pdflib_impl.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <cmath>
#include <map>
#include <random>
#include <set>

namespace {

// Five 100 x 100 pages. 1-3 and 5 draw content stream 8 on resources 9; 4 draws a copy of it
// (same bytes, another object); 5 is cut to another box. A red square on a white page.
QByteArray repeated_pages() {
  const std::string red = "1 0 0 rg 10 10 30 30 re f\n";
  return raw_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 8 0 R /Resources 9 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 8 0 R /Resources 9 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 8 0 R /Resources 9 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 10 0 R /Resources 9 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /CropBox [0 0 50 50] /Contents 8 0 R /Resources 9 0 R >>",
      stream(red),
      "<< /ProcSet [/PDF] >>",
      stream(red),
  });
}

}  // namespace

TEST(PdfLibSharing, PagesRepeatedByReferenceShareOneForm) {
  TestDir dir;
  const QString in = dir.file("in.pdf"), out = dir.file("out.pdf");
  ASSERT_TRUE(write_bytes(in, repeated_pages()));
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_TRUE(pdf.Append());
  ASSERT_TRUE(pdf.SetPageWidth(600));
  ASSERT_TRUE(pdf.SetPageHeight(100));
  for (int p = 1; p <= 5; ++p) {
    int t = pdf.ImportPage(p);
    if (p == 3) t = pdf.RotateTemplate(t, 180);
    ASSERT_TRUE(pdf.PlaceTemplateEx(t, (p - 1) * 100, 0, pdf.GetTemplWidth(t), pdf.GetTemplHeight(t)));
  }
  // A second sheet turns page 2: the turned form of page 3 serves it.
  ASSERT_TRUE(pdf.Append());
  ASSERT_TRUE(pdf.PlaceTemplateEx(pdf.RotateTemplate(pdf.ImportPage(2), 180), 0, 0, 100, 100));
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  EXPECT_TRUE(qpdf_check(out));

  QPDF q;
  q.processFile(QFile::encodeName(out).constData());
  std::vector<QPDFObjectHandle> pages = q.getAllPages();
  ASSERT_EQ(pages.size(), 2u);
  // Pages 1 and 2 share a form; 3 is that form turned; 4 (other content object) and 5 (other box)
  // have their own.
  std::map<std::string, QPDFObjectHandle> xo = pages[0].getKey("/Resources").getKey("/XObject").getDictAsMap();
  EXPECT_EQ(xo.size(), 4u);
  std::set<QPDFObjGen> forms, turned_inner;
  for (auto& [name, form] : xo) {
    forms.insert(form.getObjGen());
    QPDFObjectHandle res = form.getDict().getKey("/Resources");
    QPDFObjectHandle inner = res.isDictionary() && res.getKey("/XObject").isDictionary()
                                 ? res.getKey("/XObject").getKey("/P0")
                                 : QPDFObjectHandle();
    if (inner.isStream()) turned_inner.insert(inner.getObjGen());
  }
  ASSERT_EQ(turned_inner.size(), 1u);
  EXPECT_TRUE(forms.count(*turned_inner.begin()));
  std::map<std::string, QPDFObjectHandle> xo2 = pages[1].getKey("/Resources").getKey("/XObject").getDictAsMap();
  ASSERT_EQ(xo2.size(), 1u);
  EXPECT_TRUE(forms.count(xo2.begin()->second.getObjGen()));

  // Every placement still shows its square, page 3 turned to the top right of its cell.
  PageRender r = render_pdf_page(out, 1, 72);
  ASSERT_TRUE(r.ok());
  for (int cell : {0, 1, 3, 4}) EXPECT_TRUE(color_near(r.at(cell * 100 + 25, 25), QColor(255, 0, 0))) << cell;
  EXPECT_TRUE(color_near(r.at(275, 75), QColor(255, 0, 0)));
  EXPECT_TRUE(color_near(r.at(225, 25), QColor(255, 255, 255)));
}

TEST(PdfLibSharing, PagesEqualByValueShareOneForm) {
  TestDir dir;
  // Seven pages over one content stream that paints in colour space /CS0, each with resources of
  // its own: 1 red; 2 the same written otherwise (keys in another order, a name escaped); 3 blue;
  // 4 red with one more entry; 5 red, by reference; 6 red, another box; 7 like 1 with an annotation.
  const std::string red = "<< /ColorSpace << /CS0 [/Indexed /DeviceRGB 0 <FF0000>] >> /ProcSet [/PDF] >>";
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 10 0 R /Resources ";
  const QByteArray bytes = raw_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R] /Count 7 >>",
      page + red + " >>",
      page + "<< /ProcSet [/PDF]\n/ColorSpace<</C#530[/Indexed/DeviceRGB 0<FF0000>]>> >> >>",
      page + "<< /ColorSpace << /CS0 [/Indexed /DeviceRGB 0 <0000FF>] >> /ProcSet [/PDF] >> >>",
      page + "<< /ColorSpace << /CS0 [/Indexed /DeviceRGB 0 <FF0000>] >> /ProcSet [/PDF /Text] >> >>",
      page + "11 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 90] /Contents 10 0 R /Resources " + red + " >>",
      page + red + " /Annots [12 0 R] >>",
      stream("/CS0 cs 0 sc 10 10 30 30 re f"),
      red,
      "<< /Type /Annot /Subtype /Square /Rect [60 60 90 90] /C [0 1 0] /F 4 >>",
  });
  const QString in = dir.file("in.pdf"), out = dir.file("out.pdf");
  ASSERT_TRUE(write_bytes(in, bytes));
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_TRUE(pdf.Append());
  ASSERT_TRUE(pdf.SetPageWidth(700));
  ASSERT_TRUE(pdf.SetPageHeight(100));
  for (int p = 1; p <= 7; ++p) ASSERT_TRUE(pdf.PlaceTemplateEx(pdf.ImportPage(p), (p - 1) * 100, 0, 100, 100));
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  EXPECT_TRUE(qpdf_check(out));
  QPDF q;
  q.processFile(QFile::encodeName(out).constData());
  EXPECT_EQ(QPDFObjectHandle(q.getAllPages().at(0)).getKey("/Resources").getKey("/XObject").getKeys().size(), 6u)
      << "pages 1 and 2 share a form, the others have their own";
  PageRender r = render_pdf_page(out, 1);
  ASSERT_TRUE(r.ok());
  for (int p = 1; p <= 7; ++p) {
    EXPECT_TRUE(color_near(r.at((p - 1) * 100 + 25, p == 6 ? 30 : 25), p == 3 ? Qt::blue : Qt::red)) << p;
    EXPECT_TRUE(color_near(r.at((p - 1) * 100 + 50, 50), Qt::white)) << p;
  }

  // Read through QPDF (as pages the scan cannot read are), the same pages tell themselves apart.
  QPDF in_q;
  in_q.processFile(QFile::encodeName(in).constData());
  std::vector<QPDFObjectHandle> pages = in_q.getAllPages();
  std::vector<int> draws;
  pdfimpl::DrawnTexts texts;
  for (QPDFObjectHandle pg : pages) draws.push_back(pdfimpl::page_info_from(pg, texts).draws);
  EXPECT_GE(draws[0], 0);
  EXPECT_EQ(draws[0], draws[1]);
  EXPECT_EQ(draws[0], draws[5]);  // the box is told apart beside it
  for (int p : {2, 3, 4}) EXPECT_NE(draws[0], draws[static_cast<size_t>(p)]) << p + 1;
  EXPECT_EQ(draws[6], -1) << "an annotation draws over page 7";
}

TEST(PdfLibSharing, ACardRunCopiedPageByPageIsAsSmallAsOneByReference) {
  TestDir dir;
  FixturePage card;
  card.w = 240.94;
  card.h = 155.91;
  card.label = QStringLiteral("Card");
  const QString copied = dir.file("copied.pdf"), shared = dir.file("shared.pdf");
  ASSERT_TRUE(write_fixture_copied(copied, card, 42));
  ASSERT_TRUE(write_fixture_shared(shared, card, 42));
  // As a copying tool leaves it: every page its own resources, all equal, one content stream.
  const QString res1 = pdf_page_key(copied, 1, "/Resources"), res2 = pdf_page_key(copied, 42, "/Resources");
  EXPECT_TRUE(res1.startsWith("<<")) << res1.toStdString();
  EXPECT_EQ(res1, res2);
  std::map<QString, qint64> added;
  for (const QString& in : {copied, shared}) {
    const QString out = in.chopped(4) + "_sheets.pdf";
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(in), 0);
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    for (int sheet = 0; sheet < 2; ++sheet) {
      ASSERT_TRUE(pdf.Append());
      ASSERT_TRUE(pdf.SetPageWidth(907));
      ASSERT_TRUE(pdf.SetPageHeight(1276));
      for (int k = 0; k < 21; ++k)
        ASSERT_TRUE(pdf.PlaceTemplateEx(pdf.ImportPage(sheet * 21 + k + 1), (k % 3) * 250, (k / 3) * 160, card.w, card.h));
    }
    ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
    EXPECT_TRUE(qpdf_check(out));
    QPDF q;
    q.processFile(QFile::encodeName(out).constData());
    EXPECT_EQ(QPDFObjectHandle(q.getAllPages().at(0)).getKey("/Resources").getKey("/XObject").getKeys().size(), 1u);
    added[in] = QFileInfo(out).size();
    PageRender r = render_pdf_page(out, 2);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(color_near(r.at(2 * 250 + 5, 1276 - 6 * 160 - 5 + 150), fixture_colors::kTopLeft)) << in.toStdString();
  }
  EXPECT_LE(added[copied], added[shared] + 200);
}

TEST(PdfLibSharing, DocumentIdFollowsTheJob) {
  TestDir dir;
  FixturePage p, q;
  p.label = QStringLiteral("first");
  q.label = QStringLiteral("second");
  const QString in = dir.file("in.pdf");
  ASSERT_TRUE(write_fixture(in, {p, q}));
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  auto job = [&](const QString& out, int page, double x) {
    EXPECT_TRUE(pdf.CreateNewPDF(out));
    EXPECT_TRUE(pdf.Append());
    EXPECT_TRUE(pdf.PlaceTemplateEx(pdf.ImportPage(page), x, 0, 100, 100));
    EXPECT_TRUE(pdf.ImportPDFPage(2) > 0);
    EXPECT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  };
  auto id_of = [](const QString& path) {
    QPDF q;
    q.processFile(QFile::encodeName(path).constData());
    QPDFObjectHandle id = q.getTrailer().getKey("/ID");
    if (!id.isArray() || id.getArrayNItems() != 2) return std::make_pair(std::string(), std::string());
    return std::make_pair(id.getArrayItem(0).getStringValue(), id.getArrayItem(1).getStringValue());
  };
  job(dir.file("a.pdf"), 1, 0);
  job(dir.file("b.pdf"), 1, 0);    // the same job under another name
  job(dir.file("c.pdf"), 1, 10);   // placed elsewhere
  job(dir.file("d.pdf"), 2, 0);    // another page
  job(QString(), 1, 0);            // in memory
  const QByteArray in_memory = pdf.OutputBytes();
  // The same job on a copy of the input in another folder.
  QDir().mkpath(dir.file("copy"));
  ASSERT_TRUE(QFile::copy(in, dir.file("copy/in.pdf")));
  ASSERT_GE(pdf.OpenImportFile(dir.file("copy/in.pdf")), 0);
  job(dir.file("e.pdf"), 1, 0);
  const auto a = id_of(dir.file("a.pdf"));
  EXPECT_EQ(a.first.size(), 16u);
  EXPECT_EQ(a.first, a.second);
  EXPECT_EQ(read_bytes(dir.file("a.pdf")), read_bytes(dir.file("b.pdf")));
  EXPECT_EQ(read_bytes(dir.file("a.pdf")), in_memory);
  EXPECT_EQ(read_bytes(dir.file("a.pdf")), read_bytes(dir.file("e.pdf")));
  EXPECT_NE(id_of(dir.file("c.pdf")).first, a.first);
  EXPECT_NE(id_of(dir.file("d.pdf")).first, a.first);
  for (const char* f : {"a.pdf", "c.pdf", "d.pdf"}) EXPECT_TRUE(qpdf_check(dir.file(f))) << f;
}

// Numbers in content streams: the quick path gives exactly what exact decimal conversion gives, and a
// whole number beyond a 32-bit integer is written as a real (QPDF refuses such an integer token).
TEST(PdfLibNumbers, QuickPathMatchesExactConversion) {
  auto exact = [](double v, int decimals) {
    if (!std::isfinite(v) || std::fabs(v) < 0.5 * std::pow(10.0, -decimals)) return std::string("0");
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string s(buf, res.ptr);
    if (s.find('.') != std::string::npos) {
      while (!s.empty() && s.back() == '0') s.pop_back();
      if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") return std::string("0");
    // A whole number no 32-bit integer holds is written as a real, which every reader takes.
    if (std::fabs(v) >= 2147483648.0 && s.find('.') == std::string::npos) s += ".0";
    return s;
  };
  std::vector<double> values = {0, -0.0, 1, -1, 0.5, 0.125, 2.5, 1e-5, 5e-5, -5e-5, 4.99999e-5, 0.00015, 595.28,
                                841.89, -123.45678, 1e8, 123456789.123, 1e15, -1e20, 0.1 + 0.2, 1.0 / 3,
                                std::nan(""), INFINITY};
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> wide(-2000, 2000), narrow(-2, 2);
  for (int i = 0; i < 20000; ++i) values.push_back(i % 2 ? wide(rng) : narrow(rng));
  for (int i = -2000; i <= 2000; ++i) values.push_back(i / 8.0);  // exact halves and eighths
  for (int d : {0, 2, 4, 6, 9, 12})
    for (double v : values) {
      ASSERT_EQ(pdfimpl::num(v, d), exact(v, d)) << v << " " << d;
      std::string appended = "x";
      pdfimpl::append_num(appended, v, d);
      ASSERT_EQ(appended, "x" + exact(v, d)) << v << " " << d;
    }
}

TEST(PdfLibSharing, SheetsThatDrawTheSameShareOneContentStream) {
  TestDir dir;
  const QString out = dir.file("out.pdf");
  PdfLib pdf;
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  for (int sheet = 0; sheet < 3; ++sheet) {
    ASSERT_TRUE(pdf.Append());
    ASSERT_TRUE(pdf.SetPageWidth(200));
    ASSERT_TRUE(pdf.SetPageHeight(100));
    pdf.SetFillColor(1, 0, 0, 0);  // cyan square; the third sheet's is further right
    ASSERT_TRUE(pdf.Rectangle(sheet == 2 ? 110 : 10, 10, 50, 50, PdfLib::kFill));
  }
  ASSERT_TRUE(pdf.CloseFile());
  EXPECT_TRUE(qpdf_check(out));
  QPDF q;
  q.processFile(QFile::encodeName(out).constData());
  std::vector<QPDFObjectHandle> pages = q.getAllPages();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].getKey("/Contents").getObjGen(), pages[1].getKey("/Contents").getObjGen());
  EXPECT_NE(pages[0].getKey("/Contents").getObjGen(), pages[2].getKey("/Contents").getObjGen());
  for (int p = 1; p <= 3; ++p) {
    PageRender r = render_pdf_page(out, p);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(color_near(r.at(35, 35), QColor(0, 174, 239), 80), p != 3) << p;
    EXPECT_EQ(color_near(r.at(135, 35), Qt::white), p != 3) << p;
  }
}
