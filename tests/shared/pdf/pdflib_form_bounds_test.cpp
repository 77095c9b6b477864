// Forms with numbers and sizes at their limits: the layer reads them as viewers do and draws each
// value at a cost of about its length, whatever the box, the size and the number of options. The
// values here would take minutes drawn a character or an option at a time against all the others;
// the test's timeout is what catches that.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "support/pdf_bytes.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"
#include "support/temp_dir.h"

#include <qpdf/QPDF.hh>

#include <QFile>

#include <functional>
#include <set>
#include <vector>
#include <string>

namespace {

std::string text_stream(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Two pages of widgets, /NeedAppearances true:
// - on page 2, a multiline field of 200,000 characters drawn at size 0.01, in a /DR font whose /FirstChar and
//   /LastChar lie at the ends of a 32-bit integer;
// - on page 1, a list box of 60,000 options, every one of them chosen;
// - a field whose /Q, /Ff, /MaxLen and /MK /R are reals far beyond any integer;
// - fields whose /Rect reaches 1e19, written as a real and as a whole number no integer holds
//   (QPDF reads that object as null; viewers read the number as a real);
// - a multiline field at size 0 whose box runs up to 1e30 (its lines counted in a number of that
//   size).
QByteArray limits_form() {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R] "
           "/NeedAppearances true /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 5 0 R /Wide 6 0 R >> >> >> >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 2 >>");
  b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 600] /Contents 4 0 R /Resources << >> "
           "/Annots [11 0 R 12 0 R 13 0 R 14 0 R 15 0 R] >>");
  b.obj(7, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 600] /Contents 4 0 R /Resources << >> "
           "/Annots [10 0 R] >>");
  b.obj(4, text_stream("0 0 1 rg 20 560 20 20 re f"));
  b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  b.obj(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar -2147483648 /LastChar 2147483647 "
           "/Widths [500 500 500] /Encoding /WinAnsiEncoding >>");
  std::string words;
  while (words.size() < 200000) words += "Lorem ipsum dolor sit amet ";
  b.obj(10, "<< /Type /Annot /Subtype /Widget /FT /Tx /Ff 4096 /T (long) /F 4 /P 7 0 R "
            "/Rect [20 380 380 540] /DA (/Wide 0.01 Tf 0 g) /V (" + words + ") >>");
  std::string options = "[", chosen = "[";
  for (int i = 0; i < 60000; ++i) {
    options += "(Option " + std::to_string(i) + ") ";
    chosen += "(Option " + std::to_string(i) + ") ";
  }
  b.obj(11, "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 2097152 /T (list) /F 4 /P 3 0 R "
            "/Rect [20 200 380 360] /DA (/Helv 10 Tf 0 g) /Opt " + options + "] /V " + chosen + "] >>");
  b.obj(12, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (odd) /F 4 /P 3 0 R /Rect [20 120 380 160] "
            "/Q 1000000000000000000000000000000.0 /Ff 1000000000000000000000000000000.0 "
            "/MaxLen -99999999999999999999.0 /MK << /R 1000000000000000000000000000000.0 >> "
            "/DA (/Helv 12 Tf 0 g) /V (Limits) >>");
  b.obj(13, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (far) /F 4 /P 3 0 R "
            "/Rect [20 40 10000000000000000000.0 80] /DA (/Helv 12 Tf 0 g) /V (Far) >>");
  b.obj(14, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (wide) /F 4 /P 3 0 R "
            "/Rect [20 90 10000000000000000000 110] /DA (/Helv 12 Tf 0 g) /V (Wide) >>");
  b.obj(15, "<< /Type /Annot /Subtype /Widget /FT /Tx /Ff 4096 /T (tall) /F 4 /P 3 0 R "
            "/Rect [100 0 400 1000000000000000000000000000000.0] /DA (/Helv 0 Tf 0 g) /V (Towering words) >>");
  b.end_section(false);
  return b.bytes();
}

TEST(PdfLibFormBounds, ValuesAtTheLimitsAreDrawnOnSheetsAndCopiedWhole) {
  TestDir dir;
  const QString in = dir.file("limits.pdf");
  ASSERT_TRUE(write_bytes(in, limits_form()));
  for (const bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const std::string how = through_qpdf ? "through QPDF" : "from the bytes";
    // Placed on a sheet: the values drawn by the layer.
    const QString placed = dir.file(QStringLiteral("placed-%1.pdf").arg(through_qpdf));
    {
      PdfLib pdf;
      ASSERT_GE(pdf.OpenImportFile(in), 0) << pdf.last_error().toStdString();
      ASSERT_TRUE(pdf.CreateNewPDF(placed));
      for (int p = 1; p <= 2; ++p) {
        ASSERT_TRUE(pdf.Append());
        const int t = pdf.ImportPage(p);
        ASSERT_GE(t, 0) << how << ": " << pdf.last_error().toStdString();
        EXPECT_TRUE(pdf.PlaceTemplateEx(t, 0, 0, pdf.GetTemplWidth(t), pdf.GetTemplHeight(t)));
        EXPECT_TRUE(pdf.EndPage());
      }
      ASSERT_TRUE(pdf.CloseFile()) << how << ": " << pdf.last_error().toStdString();
    }
    QString check;
    EXPECT_TRUE(qpdf_check(placed, &check)) << how << ": " << check.toStdString();
    const QString text = pdf_text(placed, 1);
    for (const char* word : {"Option 0", "Option 1", "Limits", "Far", "Wide"})
      EXPECT_TRUE(text.contains(QLatin1String(word))) << how << ": \"" << word << "\" not on the sheet";
    EXPECT_TRUE(pdf_text(placed, 2).startsWith(QLatin1String("Lorem"))) << how;
    // The tall field's lines start at the top of its box, far above the page, where viewers draw them:
    // poppler shows none of them on the input's page either (it takes poppler some 45 s to lay that
    // box out, so its reading of the input is not asked for on every run).
    EXPECT_FALSE(text.contains(QLatin1String("Towering"))) << how;
    // Copied whole: every widget kept.
    const QString whole = dir.file(QStringLiteral("whole-%1.pdf").arg(through_qpdf));
    {
      PdfLib pdf;
      ASSERT_GE(pdf.OpenImportFile(in), 0);
      ASSERT_TRUE(pdf.CreateNewPDF(whole));
      EXPECT_EQ(pdf.ImportPDFPage(2), 1) << how << ": " << pdf.last_error().toStdString();
      EXPECT_EQ(pdf.ImportPDFPage(1), 2) << how << ": " << pdf.last_error().toStdString();
      ASSERT_TRUE(pdf.CloseFile()) << how << ": " << pdf.last_error().toStdString();
    }
    EXPECT_TRUE(qpdf_check(whole, &check)) << how << ": " << check.toStdString();
    QPDF q;
    q.processFile(QFile::encodeName(whole).constData());
    QPDFObjectHandle fields = q.getRoot().getKey("/AcroForm").getKey("/Fields");
    EXPECT_EQ(fields.isArray() ? fields.getArrayNItems() : 0, 6) << how << ": every field in /Fields";
  }
}

// One page of 3,000 filled text fields, each its own widget without an appearance (a generated
// order form): placed on a sheet, every value is drawn, each in an appearance of its own that shows
// it, in both readings.
TEST(PdfLibFormBounds, EveryWidgetOfACrowdedPageIsDrawnOnTheSheet) {
  constexpr int kWidgets = 3000, kColumns = 30;
  PdfBytes b;
  std::string annots = "[";
  for (int i = 0; i < kWidgets; ++i) annots += std::to_string(10 + i) + " 0 R ";
  annots += "]";
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields " + annots +
               " /NeedAppearances true /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 5 0 R >> >> >> >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R /Resources << >> /Annots " + annots +
               " >>");
  b.obj(4, text_stream("0 0 1 rg 20 780 10 10 re f"));
  b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  for (int i = 0; i < kWidgets; ++i) {
    const int x = 20 * (i % kColumns), y = 8 * (i / kColumns);
    b.obj(10 + i, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (f" + std::to_string(i) + ") /V (" + std::to_string(i) +
                      ") /F 4 /P 3 0 R /Rect [" + std::to_string(x) + " " + std::to_string(y) + " " +
                      std::to_string(x + 20) + " " + std::to_string(y + 8) + "] >>");
  }
  b.end_section(false);
  TestDir dir;
  const QString in = dir.file("crowded.pdf");
  ASSERT_TRUE(write_bytes(in, b.bytes()));
  for (const bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const std::string how = through_qpdf ? "through QPDF" : "from the bytes";
    const QString placed = dir.file(QStringLiteral("crowded-%1.pdf").arg(through_qpdf));
    {
      PdfLib pdf;
      ASSERT_GE(pdf.OpenImportFile(in), 0) << pdf.last_error().toStdString();
      ASSERT_TRUE(pdf.CreateNewPDF(placed));
      ASSERT_TRUE(pdf.Append());
      const int t = pdf.ImportPage(1);
      ASSERT_GE(t, 0) << how << ": " << pdf.last_error().toStdString();
      EXPECT_TRUE(pdf.PlaceTemplateEx(t, 0, 0, pdf.GetTemplWidth(t), pdf.GetTemplHeight(t)));
      EXPECT_TRUE(pdf.EndPage());
      ASSERT_TRUE(pdf.CloseFile()) << how << ": " << pdf.last_error().toStdString();
    }
    QString check;
    EXPECT_TRUE(qpdf_check(placed, &check)) << how << ": " << check.toStdString();
    // The sheet draws the page's form, whose forms are the page and one appearance per widget.
    QPDF q;
    q.processFile(QFile::encodeName(placed).constData());
    std::set<std::string> shown;
    int appearances = 0;
    QPDFObjectHandle sheet = q.getAllPages().at(0);
    for (auto& [name, sheet_form] : sheet.getKey("/Resources").getKey("/XObject").getDictAsMap()) {
      QPDFObjectHandle inner = sheet_form.getDict().getKey("/Resources").getKey("/XObject");
      if (!inner.isDictionary()) continue;
      for (auto& [key, ap] : inner.getDictAsMap()) {
        if (key == "/Vp" || !ap.isStream()) continue;
        ++appearances;
        const std::shared_ptr<Buffer> data = ap.getStreamData();
        const std::string text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        const size_t open = text.find('('), close = text.find(") Tj");
        if (open != std::string::npos && close != std::string::npos && close > open)
          shown.insert(text.substr(open + 1, close - open - 1));
      }
    }
    EXPECT_EQ(appearances, kWidgets) << how;
    EXPECT_EQ(int(shown.size()), kWidgets) << how << ": values shown";
    EXPECT_TRUE(shown.count("0") && shown.count(std::to_string(kWidgets - 1))) << how;
  }
}

// A field tree that leads back on itself, as broken form tools leave one: a field whose /Kids list
// itself, a kid listed twice and again under another field, and a widget whose parents lead back
// to each other (/Parent in a ring). Its page copied twice, in both readings: each field is carried
// once where the tree first reaches it, its names and order as viewers read them, the second
// copy's fields under names of their own, every widget reached from /Fields and no field tree
// leading back on itself in the output.
TEST(PdfLibFormBounds, FieldTreesThatLeadBackAreCarriedOnce) {
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R 20 0 R] /DA (/Helv 12 Tf 0 g) "
           "/DR << /Font << /Helv 5 0 R >> >> >> >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R /Resources << >> "
           "/Annots [13 0 R 14 0 R 22 0 R] >>");
  b.obj(4, text_stream("0 0 1 rg 20 360 20 20 re f"));
  b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  b.obj(10, "<< /FT /Tx /T (top) /Kids [10 0 R 11 0 R 12 0 R] >>");
  b.obj(11, "<< /T (a) /Parent 10 0 R /Kids [13 0 R 13 0 R] >>");
  b.obj(12, "<< /T (b) /Parent 10 0 R /Kids [13 0 R 14 0 R] >>");
  b.obj(13, "<< /Type /Annot /Subtype /Widget /T (w) /Parent 11 0 R /V (One) /F 4 /P 3 0 R /Rect [20 300 200 320] "
            "/AP << /N 30 0 R >> >>");
  b.obj(14, "<< /Type /Annot /Subtype /Widget /T (v) /Parent 12 0 R /V (Two) /F 4 /P 3 0 R /Rect [20 260 200 280] "
            "/AP << /N 30 0 R >> >>");
  b.obj(20, "<< /FT /Tx /T (loop) /Parent 21 0 R /Kids [21 0 R] >>");
  b.obj(21, "<< /T (mid) /Parent 20 0 R /Kids [22 0 R] >>");
  b.obj(22, "<< /Type /Annot /Subtype /Widget /T (x) /Parent 21 0 R /V (Three) /F 4 /P 3 0 R "
            "/Rect [20 220 200 240] /AP << /N 30 0 R >> >>");
  b.obj(30, "<< /Type /XObject /Subtype /Form /BBox [0 0 180 20] /Resources << >> /Length 0 >>\nstream\n\nendstream");
  b.end_section(false);
  TestDir dir;
  const QString in = dir.file("ring.pdf");
  ASSERT_TRUE(write_bytes(in, b.bytes()));
  for (const bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const std::string how = through_qpdf ? "through QPDF" : "from the bytes";
    const QString out = dir.file(QStringLiteral("ring-%1.pdf").arg(through_qpdf));
    {
      PdfLib pdf;
      ASSERT_GE(pdf.OpenImportFile(in), 0) << pdf.last_error().toStdString();
      ASSERT_TRUE(pdf.CreateNewPDF(out));
      EXPECT_EQ(pdf.ImportPDFPage(1), 1) << how << ": " << pdf.last_error().toStdString();
      EXPECT_EQ(pdf.ImportPDFPage(1), 2) << how << ": " << pdf.last_error().toStdString();
      ASSERT_TRUE(pdf.CloseFile()) << how << ": " << pdf.last_error().toStdString();
    }
    QString check;
    EXPECT_TRUE(qpdf_check(out, &check)) << how << ": " << check.toStdString();
    // The output's fields as viewers read them: down from /Fields through /Kids.
    QPDF q;
    q.processFile(QFile::encodeName(out).constData());
    std::vector<std::string> names;
    std::set<QPDFObjGen> reached;
    bool leads_back = false;
    std::function<void(QPDFObjectHandle, const std::string&, std::set<QPDFObjGen>)> read =
        [&](QPDFObjectHandle node, const std::string& above, std::set<QPDFObjGen> path) {
          if (!path.insert(node.getObjGen()).second) {
            leads_back = true;
            return;
          }
          reached.insert(node.getObjGen());
          const std::string name =
              node.getKey("/T").isString() ? (above.empty() ? "" : above + ".") + node.getKey("/T").getUTF8Value() : above;
          QPDFObjectHandle kids = node.getKey("/Kids");
          if (!kids.isArray()) {
            names.push_back(name);
            return;
          }
          for (QPDFObjectHandle kid : kids.getArrayAsVector()) read(kid, name, path);
        };
    for (QPDFObjectHandle top : q.getRoot().getKey("/AcroForm").getKey("/Fields").getArrayAsVector())
      read(top, "", {});
    EXPECT_FALSE(leads_back) << how;
    EXPECT_EQ(names, (std::vector<std::string>{"top.a.w", "top.b.v", "loop.mid.x", "top+1.a.w", "top+1.b.v",
                                               "loop+1.mid.x"}))
        << how;
    for (QPDFObjectHandle page : q.getAllPages())
      for (QPDFObjectHandle w : page.getKey("/Annots").getArrayAsVector())
        EXPECT_TRUE(reached.count(w.getObjGen())) << how << ": widget " << w.getKey("/T").unparse() << " not in /Fields";
  }
}

}  // namespace
