// Dictionaries written in place that pages repeat byte for byte (a group, resources) are read twice
// and then known again by their bytes: where such a dictionary ends is found from its bytes alone,
// and that must agree with the reading; a page whose dictionary differs by one byte, or stands
// deeper than the nesting bound allows, reads as its own.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_chars.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_memo.h"
#include "shared/pdf/pdflib_pagescan.h"
#include "shared/pdf/pdflib_syntax.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"
#include "support/temp_dir.h"

#include <qpdf/QPDF.hh>

#include <QFile>

#include <string>

namespace {

// Whether the page tree of these bytes is read from them (false: QPDF reads it).
bool scanned(const QByteArray& bytes) {
  QPDF q;
  q.processMemoryFile("in", bytes.constData(), static_cast<size_t>(bytes.size()));
  auto index = pdfimpl::index_objects(q, nullptr, bytes.constData(), static_cast<size_t>(bytes.size()));
  if (!index) return false;
  pdfimpl::ScannedTree scan;
  return pdfimpl::scan_page_tree(q.getTrailer().getKey("/Root").getObjGen(), *index, scan);
}

}  // namespace

TEST(PdfLibRepeatedDicts, WhereADictionaryEndsByItsBytesIsWhereTheReaderEndsIt) {
  struct Case {
    const char* text;
    size_t end;  // bytes up to the end found; 0: none found
  };
  const Case cases[] = {
      {"<< /A 1 >> trailing", 10},
      {"<</A<</B<</C 1>>>>>>/D 2", 20},
      {"<< /S (a >> b) /T 1 >>", 22},
      {"<< /S (a \\) >> (b)) >> x", 22},
      {"<< /S (a (b >>) c) >>", 21},
      {"<< /H <3E3E> /I 2 >>", 20},
      {"<< % a comment >> here\n/A 1 >>", 30},
      {"<< /N#3E#3E 1 >>", 16},
      {"<< /K [<< /a 1 >> << /b 2 >>] >>", 32},
      {"<< /A 1 ", 0},
      {"<< /S (a >> b >>", 0},
      {"<< /A > 1 >>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string t = c.text;
    const char* end = pdfimpl::dictionary_end(t.data(), t.data() + t.size());
    EXPECT_EQ(end ? static_cast<size_t>(end - t.data()) : 0, c.end);
    pdfimpl::Reader r(t.data(), t.data() + t.size());
    if (end) {
      ASSERT_TRUE(r.skip_value());
      EXPECT_EQ(r.pos(), end);
    }
  }
}

TEST(PdfLibRepeatedDicts, AKeptDictionaryIsKnownAgainOnlyByAllItsBytes) {
  // Kept once read twice; found again where the bytes up to its end are its bytes, at no deeper
  // nesting than it was read at.
  const std::string kept = "<< /ExtGState << /G1 << /LW 2 /Note (a>>b) >> >> >>";
  struct Case {
    std::string text;
    int depth;
    bool found;
  } cases[] = {
      {kept, 3, true},
      {kept + " /Next 1 >>", 2, true},
      {kept, 4, false},
      {"<< /ExtGState << /G1 << /LW 2 /Note (a>>c) >> >> >>", 3, false},
      {"<< /ExtGState << /G1 << /LW 2 /Note (a>>b) >> /G2 << >> >> >>", 3, false},
      {kept.substr(0, kept.size() - 2), 3, false},
  };
  pdfimpl::DictMemo once, twice, wrong_end;
  const char* k = kept.data();
  const char* k_end = k + kept.size();
  once.keep(k, k_end, k_end, 3, "value");
  for (int i = 0; i < 2; ++i) twice.keep(k, k_end, k_end, 3, "value");
  for (int i = 0; i < 2; ++i) wrong_end.keep(k, k_end - 3, k_end, 3, "value");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const char* b = c.text.data();
    const char* e = b + c.text.size();
    const char* end = nullptr;
    EXPECT_EQ(once.find(b, e, c.depth, end), nullptr) << "kept after one reading";
    EXPECT_EQ(wrong_end.find(b, e, c.depth, end), nullptr) << "kept where its bytes end elsewhere";
    const std::string* got = twice.find(b, e, c.depth, end);
    ASSERT_EQ(got != nullptr, c.found);
    if (got) {
      EXPECT_EQ(*got, "value");
      EXPECT_EQ(end, b + kept.size());
    }
  }
}

TEST(PdfLibRepeatedDicts, PagesRepeatingTheirDictionariesShareOnlyWhatIsWrittenAlike) {
  // Resources and group written in each page. Pages 1, 3, 4 and 7 alike (read twice, then known by
  // their bytes), 6 too with a comment between entries; page 2 strokes wider, page 5 differs only
  // inside a string after a ">>", past the first bytes of the others.
  auto page = [](const std::string& width, const std::string& note, const std::string& gap) {
    return "<< /Type /Page /Parent 2 0 R /Contents 10 0 R /Resources << /ExtGState << /G1 << /Type /ExtGState /LW " +
           width + " /Note (" + note + ") >> >>" + gap + "/ProcSet [/PDF] >> /Group << /Type /Group /S /Transparency " +
           "/CS /DeviceRGB /I true >> >>";
  };
  const QByteArray bytes =
      raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R] /Count 7 /MediaBox [0 0 100 100] >>",
               page("2", "a>>b", " "), page("9", "a>>b", " "), page("2", "a>>b", " "), page("2", "a>>b", " "),
               page("2", "a>>c", " "), page("2", "a>>b", " % >> a comment\n"), page("2", "a>>b", " "),
               stream("/G1 gs 0 0 1 RG 10 50 m 90 50 l S")});
  ASSERT_TRUE(scanned(bytes));
  TestDir dir;
  const QString in = dir.file("in.pdf");
  ASSERT_TRUE(write_bytes(in, bytes));
  for (const char* reading : {"", "qpdf"}) {
    SCOPED_TRACE(reading);
    const ReaderSwitch sw{QByteArray(reading)};
    const QString out = dir.file(QStringLiteral("sheet%1.pdf").arg(reading));
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(in), 0);
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    ASSERT_TRUE(pdf.Append());
    ASSERT_TRUE(pdf.SetPageWidth(700));
    ASSERT_TRUE(pdf.SetPageHeight(100));
    for (int p = 1; p <= 7; ++p) ASSERT_TRUE(pdf.PlaceTemplateEx(pdf.ImportPage(p), (p - 1) * 100, 0, 100, 100));
    ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
    EXPECT_TRUE(qpdf_check(out));
    if (!*reading) {
      QPDF q;
      q.processFile(QFile::encodeName(out).constData());
      QPDFObjectHandle sheet = q.getAllPages().at(0);
      EXPECT_EQ(sheet.getKey("/Resources").getKey("/XObject").getKeys().size(), 3u);
    }
    // Each copy strokes as its page says.
    PageRender r = render_pdf_page(out, 1);
    ASSERT_TRUE(r.ok());
    for (int p = 0; p < 7; ++p) {
      int inked = 0;
      for (int y = 40; y < 60; ++y) inked += color_near(r.at(p * 100 + 50, y), Qt::blue) ? 1 : 0;
      if (p == 1) EXPECT_GE(inked, 8) << p;
      else EXPECT_LE(inked, 3) << p;
      EXPECT_GE(inked, 1) << p;
    }
  }
}

TEST(PdfLibRepeatedDicts, ADictionaryMetAgainDeeperIsHeldToTheNestingBound) {
  // Nested as deep as the page reader goes where a page gives it; the same bytes one level down
  // pass the bound, and the page tree goes to QPDF, whether or not pages before read them (and
  // kept them).
  std::string deep;
  for (int i = 0; i < 63; ++i) deep += "<< /A ";
  deep += "1";
  for (int i = 0; i < 63; ++i) deep += " >>";
  auto file = [&](const std::vector<std::string>& infos) {
    std::string kids;
    for (size_t i = 0; i < infos.size(); ++i) kids += std::to_string(3 + i) + " 0 R ";
    std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(infos.size()) +
                                         " /MediaBox [0 0 100 100] >>"};
    for (const std::string& info : infos) objs.push_back("<< /Type /Page /Parent 2 0 R /PieceInfo " + info + " >>");
    return raw_pdf(objs);
  };
  const std::string deeper = "<< /X " + deep + " >>";
  EXPECT_TRUE(scanned(file({deep})));
  EXPECT_FALSE(scanned(file({deeper})));
  EXPECT_FALSE(scanned(file({deep, deeper})));
  EXPECT_FALSE(scanned(file({deep, deep, deeper})));
  EXPECT_TRUE(scanned(file({deep, deep, deep})));
}
