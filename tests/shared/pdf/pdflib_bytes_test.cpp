// Input objects copied from the file's bytes: the input document is never added to, and what is
// written reads back as QPDF reads the input (references by number, escaped strings and names,
// lengths given by reference, a stream whose length is wrong).
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_pagescan.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"
#include "support/temp_dir.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QByteArray digest(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5);
}

std::vector<QPDFObjectHandle> pages_of(QPDF& pdf) {
  std::vector<QPDFObjectHandle> v;
  for (auto& ph : QPDFPageDocumentHelper(pdf).getAllPages()) v.push_back(ph.getObjectHandle());
  return v;
}

}  // namespace

TEST(PdfLibBytes, FormsAndCopiesLeaveTheInputDocumentAsItWas) {
  TestDir dir;
  // Three labelled pages with links, written again with object streams as most producers do.
  std::vector<FixturePage> pages(3);
  for (int i = 0; i < 3; ++i) {
    pages[static_cast<size_t>(i)].label = QStringLiteral("P%1").arg(i + 1);
    pages[static_cast<size_t>(i)].link_to_page = (i + 1) % 3 + 1;
  }
  pages[1].rotate = 90;
  const QString plain = dir.file("plain.pdf"), in = dir.file("in.pdf"), out = dir.file("out.pdf");
  ASSERT_TRUE(write_fixture(plain, pages, true));
  {
    QPDF q;
    q.processFile(QFile::encodeName(plain).constData());
    const QByteArray name = QFile::encodeName(in);
    QPDFWriter w(q, name.constData());
    w.setObjectStreamMode(qpdf_o_generate);
    w.write();
  }
  const QByteArray before = digest(in);

  PdfLib pdf;
  const int h = pdf.OpenImportFile(in);
  ASSERT_GE(h, 0);
  QPDF* doc = pdfimpl::import_document(pdf, h);
  ASSERT_NE(doc, nullptr);
  const size_t objects = doc->getObjectCount();

  ASSERT_TRUE(pdf.CreateNewPDF(out));
  // A sheet drawing page 2 as shown through a form, then whole copies of pages 1 and 3, one drawn on.
  ASSERT_TRUE(pdf.Append());
  pdf.SetPageWidth(841.89);
  pdf.SetPageHeight(595.28);
  const int t = pdf.ImportPageAsShown(2);
  ASSERT_GE(t, 0);
  ASSERT_TRUE(pdf.PlaceTemplateEx(t, 0, 0, pdf.GetTemplWidth(t), pdf.GetTemplHeight(t)));
  ASSERT_EQ(pdf.ImportPDFPage(1), 2);
  ASSERT_EQ(pdf.ImportPDFPage(3), 3);
  ASSERT_TRUE(pdf.EditPage(3));
  pdf.SetFillColor(0.0, 1.0, 1.0, 0.0);
  pdf.Rectangle(10, 10, 20, 20, PdfLib::kFill);
  ASSERT_TRUE(pdf.EndPage());
  ASSERT_TRUE(pdf.CloseFile());

  // Nothing was added to the input document, and its file is as it was.
  EXPECT_EQ(doc->getObjectCount(), objects);
  EXPECT_EQ(digest(in), before);

  QString report;
  EXPECT_TRUE(qpdf_check(out, &report)) << report.toStdString();
  EXPECT_TRUE(pdf_text(out, 1).contains("P2"));
  EXPECT_TRUE(pdf_text(out, 2).contains("P1"));
  EXPECT_TRUE(pdf_text(out, 3).contains("P3"));
  // The form shows page 2 as a viewer shows it; the copies look as their pages.
  const PageRender shown = render_pdf_page(in, 2), sheet = render_pdf_page(out, 1);
  ASSERT_EQ(shown.width_pt, sheet.width_pt);
  for (double fx : {0.05, 0.5, 0.95})
    for (double fy : {0.05, 0.5, 0.95}) {
      const double x = fx * shown.width_pt, y = fy * shown.height_pt;
      EXPECT_TRUE(color_near(sheet.at(x, y), shown.at(x, y))) << x << "," << y;
    }
  const PageRender p1 = render_pdf_page(in, 1), c1 = render_pdf_page(out, 2);
  for (double fx : {0.05, 0.5, 0.95}) {
    const double x = fx * p1.width_pt, y = 0.05 * p1.height_pt;
    EXPECT_TRUE(color_near(c1.at(x, y), p1.at(x, y))) << x;
  }
  const QColor drawn = render_pdf_page(out, 3).at(20, 20);  // the red square drawn on the copy
  EXPECT_TRUE(drawn.red() > 180 && drawn.green() < 100) << drawn.name().toStdString();
  // Page 1's link leads to page 2, not copied: it is gone; page 3's leads to page 1's copy.
  QPDF o;
  o.processFile(QFile::encodeName(out).constData());
  auto outs = pages_of(o);
  ASSERT_EQ(outs.size(), 3u);
  QPDFObjectHandle a1 = outs[1].getKey("/Annots"), a3 = outs[2].getKey("/Annots");
  ASSERT_TRUE(a1.isArray() && a3.isArray());
  ASSERT_EQ(a3.getArrayNItems(), 1);
  QPDFObjectHandle link = a3.getArrayItem(0);
  QPDFObjectHandle dest = link.hasKey("/Dest") ? link.getKey("/Dest") : link.getKey("/A").getKey("/D");
  ASSERT_TRUE(dest.isArray());
  EXPECT_EQ(dest.getArrayItem(0).getObjGen(), outs[1].getObjGen());
  for (QPDFObjectHandle a : a1.aitems()) EXPECT_FALSE(a.hasKey("/Dest") || a.hasKey("/A"));
}

TEST(PdfLibBytes, OddSyntaxReadsBackAsTheInputReads) {
  TestDir dir;
  const std::string content = "BT /F#31 24 Tf 20 50 Td (Odd) Tj ET 0 0 1 0 k 0 0 10 10 re f";
  const std::string thumb = "0123456789abcdef";
  // Object 4's length is given by object 5 (which the font names too); object 8's says 3 where the
  // data is longer (QPDF finds its end); the annotation holds escaped, octal and hex strings and a
  // name with an escape.
  const std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Thumb 8 0 R\n"
      "   /Resources << /Font << /F#31 6 0 R >> >> /Annots [7 0 R] >>",
      "<< /Length 5 0 R >>\nstream\n" + content + "\nendstream",
      std::to_string(content.size()),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Length 5 0 R >>",  // a /Length, yet no stream
      "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /P 3 0 R % a comment\n"
      "   /Contents (a\\)b\\\\c \\(d\\) \\101\\102\r\nend) /NM <48 65 6C 6c 6F> /Name /A#20B /F 4 >>",
      "<< /Length 3 >>\nstream\n" + thumb + "\nendstream",
  };
  const QString in = dir.file("odd.pdf"), out = dir.file("out.pdf");
  {
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(raw_pdf(objs));
  }
  {
    // The page list is read from the bytes: resources given directly, with references inside.
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    auto bytes = std::make_shared<QByteArray>(f.readAll());
    QPDF q;
    q.processMemoryFile("odd", bytes->constData(), static_cast<size_t>(bytes->size()));
    auto index = pdfimpl::index_objects(q, bytes, bytes->constData(), static_cast<size_t>(bytes->size()));
    pdfimpl::ScannedTree tree;
    ASSERT_TRUE(index);
    EXPECT_TRUE(pdfimpl::scan_page_tree(q.getTrailer().getKey("/Root").getObjGen(), *index, tree));
  }
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_EQ(pdf.ImportPDFPage(1), 1);
  ASSERT_EQ(pdf.ImportPDFPage(1), 2);
  ASSERT_TRUE(pdf.CloseFile());
  QString report;
  EXPECT_TRUE(qpdf_check(out, &report)) << report.toStdString();

  QPDF src, dst;
  src.processFile(QFile::encodeName(in).constData());
  dst.processFile(QFile::encodeName(out).constData());
  QPDFObjectHandle sp = pages_of(src)[0];
  auto outs = pages_of(dst);
  ASSERT_EQ(outs.size(), 2u);
  for (QPDFObjectHandle op : outs) {
    EXPECT_EQ(op.getKey("/Contents").getStreamData()->getSize(), content.size());
    QPDFObjectHandle font = op.getKey("/Resources").getKey("/Font").getKey("/F1");
    ASSERT_TRUE(font.isDictionary());
    EXPECT_EQ(font.getKey("/Length").getIntValue(), static_cast<long long>(content.size()));
    const auto t = op.getKey("/Thumb").getStreamData();
    const auto ts = sp.getKey("/Thumb").getStreamData();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t->getBuffer()), t->getSize()),
              std::string(reinterpret_cast<const char*>(ts->getBuffer()), ts->getSize()));
    QPDFObjectHandle a = op.getKey("/Annots").getArrayItem(0), sa = sp.getKey("/Annots").getArrayItem(0);
    EXPECT_EQ(a.getKey("/Contents").getStringValue(), sa.getKey("/Contents").getStringValue());
    EXPECT_EQ(a.getKey("/NM").getStringValue(), "Hello");
    EXPECT_EQ(a.getKey("/Name").getName(), "/A B");
    // Each copy of the page has its own annotation, belonging to it.
    EXPECT_EQ(a.getKey("/P").getObjGen(), op.getObjGen());
  }
  EXPECT_NE(outs[0].getKey("/Annots").getArrayItem(0).getObjGen(), outs[1].getKey("/Annots").getArrayItem(0).getObjGen());
  EXPECT_TRUE(pdf_text(out, 1).contains("Odd"));
}

namespace {

QStringList unfinished_files(const TestDir& dir) {
  return QDir(dir.path()).entryList({QStringLiteral(".vorante-*")}, QDir::Files | QDir::Hidden);
}

// A sheet 300 x 150 with input page 1 (200 x 100) at the left and a square of colour (c, m, y, k) at x.
void draw_sheet(PdfLib& pdf, double x, double c, double m, double y, double k) {
  ASSERT_TRUE(pdf.Append());
  pdf.SetPageWidth(300);
  pdf.SetPageHeight(150);
  const int t = pdf.ImportPage(1);
  ASSERT_GE(t, 0);
  ASSERT_TRUE(pdf.PlaceTemplateEx(t, 0, 0, 200, 100));
  pdf.SetFillColor(c, m, y, k);
  ASSERT_TRUE(pdf.Rectangle(x, 10, 20, 20, PdfLib::kFill));
}

}  // namespace

// Forms and finished sheets go to the output's file as the job goes; a finished sheet can still be
// rendered, reopened and drawn on, or deleted, and an output given up leaves no file behind.
TEST(PdfLibBytes, SheetsWrittenAsTheJobGoesCanStillBeRenderedReopenedAndDeleted) {
  TestDir dir;
  FixturePage p;
  p.w = 200;
  p.h = 100;
  p.label = QStringLiteral("P1");
  const QString in = dir.file("in.pdf"), out = dir.file("out.pdf");
  ASSERT_TRUE(write_fixture(in, {p}, true));

  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  draw_sheet(pdf, 250, 0, 1, 1, 0);  // red square
  draw_sheet(pdf, 220, 0, 0, 1, 0);  // yellow
  draw_sheet(pdf, 250, 0, 1, 1, 0);  // the same as the first: one content stream for both
  ASSERT_TRUE(pdf.EndPage());
  // Written so far into a file without a name in the target's folder: nothing shows there, and
  // the target only when the job ends.
  EXPECT_TRUE(unfinished_files(dir).isEmpty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"in.pdf"});
  EXPECT_FALSE(QFileInfo::exists(out));

  const QImage mid = pdf.RenderPagePicture(1);
  ASSERT_FALSE(mid.isNull());
  const QColor square = mid.pixel(260, 130);
  EXPECT_TRUE(square.red() > 180 && square.green() < 100) << square.name().toStdString();

  ASSERT_TRUE(pdf.EditPage(1));
  pdf.SetFillColor(1, 0, 1, 0);  // green, beside the red square
  ASSERT_TRUE(pdf.Rectangle(275, 10, 20, 20, PdfLib::kFill));
  ASSERT_TRUE(pdf.EndPage());
  ASSERT_TRUE(pdf.DeletePage(2));
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  EXPECT_TRUE(unfinished_files(dir).isEmpty());

  QString report;
  EXPECT_TRUE(qpdf_check(out, &report)) << report.toStdString();
  ASSERT_EQ(pdf_page_count(out), 2);
  const PageRender first = render_pdf_page(out, 1), third = render_pdf_page(out, 2), page = render_pdf_page(in, 1);
  for (const PageRender* r : {&first, &third}) {
    EXPECT_TRUE(color_near(r->at(3, 3), page.at(3, 3)));  // the placed page's corner square
    const QColor red = r->at(260, 20);
    EXPECT_TRUE(red.red() > 180 && red.green() < 100) << red.name().toStdString();
    EXPECT_TRUE(color_near(r->at(230, 20), Qt::white));  // the deleted sheet's yellow is nowhere
  }
  EXPECT_TRUE(pdf_text(out, 1).contains(QStringLiteral("P1")));
  const QColor green = first.at(285, 20);
  EXPECT_TRUE(green.green() > 120 && green.red() < 100) << green.name().toStdString();
  EXPECT_TRUE(color_near(third.at(285, 20), Qt::white));  // drawn on the reopened sheet only

  // An output started, partly written, then given up for another: nothing of it stays.
  const QString dropped = dir.file("dropped.pdf"), next = dir.file("next.pdf");
  ASSERT_TRUE(pdf.CreateNewPDF(dropped));
  draw_sheet(pdf, 250, 0, 1, 1, 0);
  draw_sheet(pdf, 250, 0, 0, 1, 0);
  EXPECT_TRUE(unfinished_files(dir).isEmpty());
  ASSERT_TRUE(pdf.CreateNewPDF(next));
  EXPECT_TRUE(unfinished_files(dir).isEmpty());
  draw_sheet(pdf, 250, 0, 1, 1, 0);
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  EXPECT_FALSE(QFileInfo::exists(dropped));
  EXPECT_TRUE(qpdf_check(next));
  EXPECT_EQ(pdf_page_count(next), 1);
  EXPECT_TRUE(unfinished_files(dir).isEmpty());
}

// Another program cuts an input short while a job reads it (the input is mapped): what is read past
// the new end is zeros, not a crash, and the output is refused rather than written from them.
TEST(PdfLibBytes, AnInputCutShortUnderTheJobStopsItsOutputNotTheProgram) {
  TestDir dir;
  std::vector<FixturePage> pages(40);
  for (int i = 0; i < 40; ++i) {
    pages[i].label = QStringLiteral("Page %1 of a file long enough to span many memory pages").arg(i + 1);
    pages[i].content = std::string(600, ' ') + "0 0 1 rg 10 10 50 50 re f";
  }
  const QString in = dir.file("in.pdf");
  for (const char* job : {"copies", "forms"}) {
    ASSERT_TRUE(write_fixture(in, pages));
    ASSERT_GT(QFileInfo(in).size(), 8 * 4096);  // well past the part left
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(in), 0) << job;
    ASSERT_TRUE(QFile::resize(in, 1000));
    const QString out = dir.file(QStringLiteral("%1.pdf").arg(job));
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    if (std::string(job) == "copies") {
      pdf.ImportPDFFile(1);
    } else {
      for (int i = 1; i <= 40; ++i) {
        pdf.Append();
        const int t = pdf.ImportPage(i);
        if (t >= 0) pdf.PlaceTemplateEx(t, 0, 0, 100, 100);
        pdf.EndPage();
      }
    }
    EXPECT_FALSE(pdf.CloseFile()) << job;
    EXPECT_EQ(pdf.last_error(), "in.pdf was changed by another program while it was read.") << job;
    EXPECT_FALSE(QFileInfo::exists(out)) << job;
    EXPECT_TRUE(unfinished_files(dir).isEmpty()) << job;
    pdf.FreePDF();
  }
  // Cut short before it is opened, it is only a damaged file: rebuilt from what is left, as viewers
  // rebuild it, it is stopped by the first page it lost.
  ASSERT_TRUE(write_fixture(in, pages));
  ASSERT_TRUE(QFile::resize(in, 1000));
  PdfLib pdf;
  EXPECT_LT(pdf.OpenImportFile(in), 0);
  EXPECT_EQ(pdf.last_error(), "Page 6 cannot be read.");
}

// A long job drawing on every page keeps one object a page of the output in memory beside the page
// itself: what the page's content was copied into is in the file once the page is finished, and
// what stood in for the page's resources and contents while it was read serves the next page, a
// resource dictionary of the page's own by reference too (nothing drawn beside it names it). The
// pages still draw as they should: copies of a page whose content leaves a state open (its content
// already written when the second copy is drawn on) get the stamp where it belongs, and a page
// opened again keeps both stamps.
TEST(PdfLibBytes, PagesDrawnOnHoldNoInputObjectsOnceFinished) {
  TestDir dir;
  std::vector<FixturePage> pages(8);
  for (int i = 0; i < 8; ++i) {
    FixturePage& p = pages[static_cast<size_t>(i)];
    p.w = 200;
    p.h = 100;
    p.label = QStringLiteral("Page%1").arg(i + 1);
    p.content = "q 1 0 0 1 60 0 cm";  // left open, as some producers do
    p.direct_resources = i % 3 != 0;   // resources shared, in the page, or (below) an object of its own
  }
  const QString in = dir.file("in.pdf"), out = dir.file("out.pdf");
  {
    // As pdfTeX writes a book: each page names a resource dictionary of its own by reference.
    const QString flat = dir.file("flat.pdf");
    ASSERT_TRUE(write_fixture(flat, pages, true));
    QPDF q;
    q.processFile(QFile::encodeName(flat).constData());
    std::vector<QPDFPageObjectHelper> all = QPDFPageDocumentHelper(q).getAllPages();
    for (size_t i = 2; i < all.size(); i += 3) {
      QPDFObjectHandle page = all[i].getObjectHandle();
      page.replaceKey("/Resources", q.makeIndirectObject(page.getKey("/Resources")));
    }
    const QByteArray name = QFile::encodeName(in);
    QPDFWriter w(q, name.constData());
    w.write();
  }

  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  QPDF* doc = pdfimpl::output_document(pdf);
  ASSERT_NE(doc, nullptr);
  auto stamp = [&](int n, double x, double m) {
    ASSERT_TRUE(pdf.EditPage(n));
    ASSERT_TRUE(pdf.SetFillColor(0, m, 1, 0));
    ASSERT_TRUE(pdf.Rectangle(x, 10, 20, 20, PdfLib::kFill));
    ASSERT_TRUE(pdf.EndPage());
  };
  size_t half = 0;
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(pdf.ImportPDFPage(i + 1), i + 1);
    stamp(i + 1, 10, 1);  // red
    if (i == 3) half = doc->getObjectCount();
  }
  // Nothing: the page's content is written at once from the input's bytes, and the page's object
  // serves the next page once the page is finished.
  if (!reading_through_qpdf()) {
    EXPECT_EQ(doc->getObjectCount(), half);
  }
  // Copies of a page, one after the other, share its content, already in the file for the second.
  for (int n : {9, 10}) {
    ASSERT_EQ(pdf.ImportPDFPage(1), n);
    stamp(n, 10, 1);
  }
  stamp(1, 40, 0);  // yellow, beside the red on the first page
  // A finished page drawn on shown mid-job, and one deleted.
  const QImage shown = pdf.RenderPagePicture(3, 72);
  ASSERT_FALSE(shown.isNull());
  const QColor mid = shown.pixelColor(20, shown.height() - 20);
  EXPECT_TRUE(mid.red() > 180 && mid.green() < 100) << mid.name().toStdString();
  ASSERT_TRUE(pdf.DeletePage(2));
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();

  QString report;
  EXPECT_TRUE(qpdf_check(out, &report)) << report.toStdString();
  ASSERT_EQ(pdf_page_count(out), 9);
  for (int n = 1; n <= 9; ++n) {
    SCOPED_TRACE(n);
    const PageRender r = render_pdf_page(out, n);
    const QColor red = r.at(20, 20), moved = r.at(80, 20), yellow = r.at(50, 20);
    EXPECT_TRUE(red.red() > 180 && red.green() < 100 && red.blue() < 100) << red.name().toStdString();
    EXPECT_FALSE(moved.red() > 180 && moved.green() < 100) << "drawn in the state the page left open";
    EXPECT_EQ(yellow.red() > 180 && yellow.green() > 180 && yellow.blue() < 100, n == 1) << yellow.name().toStdString();
    EXPECT_TRUE(pdf_text(out, n).contains(QStringLiteral("Page%1").arg(n == 1 || n > 7 ? 1 : n + 1)));
    // Every state saved is restored, none more (the page drawn over twice too).
    int depth = 0, lowest = 0;
    for (const QByteArray& token : pdf_page_content(out, n).simplified().split(' ')) {
      if (token == "q") ++depth;
      if (token == "Q") lowest = std::min(lowest, --depth);
    }
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(lowest, 0);
  }
}

// A copy that is only turned has no object of the output (a long document turned page by page
// would hold one for every page): it is written from its input's bytes, given an object only when
// something needs one (a render mid-job, drawing, a page the bytes cannot say all of).
TEST(PdfLibBytes, CopiesOnlyTurnedHoldNoObjectUntilOneIsNeeded) {
  TestDir dir;
  // Six pages inheriting box and resources; page 3's box spelled with an escape (the bytes leave
  // it to QPDF), page 4 with a link to page 5 and a note, page 6 turned by its producer.
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] /Count 6 /MediaBox [0 0 200 100] "
      "/Resources << >> >>"};
  for (int i = 0; i < 6; ++i) {
    std::string page = "<< /Type /Page /Parent 2 0 R /Contents 9 0 R";
    if (i == 2) page += " /Medi#61Box [0 0 300 150]";
    if (i == 3) page += " /Annots [10 0 R 11 0 R]";
    if (i == 5) page += " /Rotate -90";
    objs.push_back(page + " >>");
  }
  objs.push_back(stream("1 0 0 rg 0 0 50 50 re f"));  // 9
  objs.push_back("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [7 0 R /Fit] >>");      // 10
  objs.push_back("<< /Type /Annot /Subtype /Text /Rect [20 0 30 10] /Contents (n) /P 6 0 R >>");  // 11
  const QString in = dir.file("in.pdf");
  ASSERT_TRUE(write_raw_pdf(in, objs));

  // The same job read through QPDF (every copy an object from the start) gives the same file.
  for (int run = 0; run < 4; ++run) {
    const bool render_mid_job = run % 2 == 1, through_qpdf = run >= 2;
    SCOPED_TRACE(render_mid_job ? "rendered mid-job" : "never rendered");
    SCOPED_TRACE(through_qpdf ? "read through QPDF" : "read from the bytes");
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const QString out = dir.file(QStringLiteral("out%1.pdf").arg(run));
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(in), 0);
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    QPDF* doc = pdfimpl::output_document(pdf);
    ASSERT_NE(doc, nullptr);
    const size_t before = doc->getObjectCount();
    ASSERT_EQ(pdf.ImportPDFFile(1), 6);
    for (int n = 1; n <= 6; ++n) {
      ASSERT_TRUE(pdf.EditPage(n));
      EXPECT_DOUBLE_EQ(pdf.GetPageWidth(), n == 3 ? 300 : 200);  // as the page is drawn, not as shown
      ASSERT_TRUE(pdf.SetOrientation(pdf.GetOrientation() + 90));
      EXPECT_EQ(pdf.GetOrientation(), n == 6 ? 0 : 90);
      ASSERT_TRUE(pdf.EndPage());
    }
    if (!through_qpdf) {
      EXPECT_LE(doc->getObjectCount() - before, 1u);  // one object a page before
    }
    if (render_mid_job) {
      const QImage turned = pdf.RenderPagePicture(2, 36);
      ASSERT_FALSE(turned.isNull());
      EXPECT_LT(turned.width(), turned.height());
    }
    // The page a link leads to deleted: the link goes with it, the note stays with its page.
    ASSERT_TRUE(pdf.DeletePage(5));
    ASSERT_TRUE(pdf.EditPage(1));
    ASSERT_TRUE(pdf.SetFillColor(0, 0, 0, 1));
    ASSERT_TRUE(pdf.Rectangle(150, 50, 20, 20, PdfLib::kFill));
    ASSERT_TRUE(pdf.EndPage());
    ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();

    QString report;
    EXPECT_TRUE(qpdf_check(out, &report)) << report.toStdString();
    ASSERT_EQ(pdf_page_count(out), 5);
    for (int n = 1; n <= 5; ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(pdf_rotate(out, n, false).value_or(0), n == 5 ? 0 : 90);
      const std::optional<InspectRect> box = pdf_box(out, n, QStringLiteral("/MediaBox"), false);
      ASSERT_TRUE(box.has_value());
      EXPECT_EQ(box->urx, n == 3 ? 300 : 200);
    }
    QPDF q;
    q.processFile(QFile::encodeName(out).constData());
    std::vector<QPDFObjectHandle> pages = q.getAllPages();
    QPDFObjectHandle annots = pages[3].getKey("/Annots");
    ASSERT_TRUE(annots.isArray());
    ASSERT_EQ(annots.getArrayNItems(), 1);
    EXPECT_TRUE(annots.getArrayItem(0).getKey("/Subtype").isNameAndEquals("/Text"));
    EXPECT_EQ(annots.getArrayItem(0).getKey("/P").getObjGen(), pages[3].getObjGen());
    // Turned a quarter, the pages show their content's lower left at the upper left.
    const PageRender first = render_pdf_page(out, 1), second = render_pdf_page(out, 2);
    EXPECT_TRUE(first.at(20, 180).red() > 180 && first.at(20, 180).green() < 100);
    EXPECT_TRUE(second.at(20, 180).red() > 180 && second.at(20, 180).green() < 100);
    EXPECT_LT(first.at(60, 40).lightness(), 100);  // the black drawn on page 1 after the turn
  }
}

// What pages inherit is read once for the nodes met last, not kept for every node of a document:
// a tree of more nodes than are kept, read backwards (each node met again after all the others),
// gives every page its own node's values, pages drawn on and pages copied as they are alike.
TEST(PdfLibBytes, InheritedValuesOfMoreNodesThanAreKept) {
  TestDir dir;
  constexpr int kNodes = 700;
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int i = 0; i < kNodes; ++i) {
    const int node = 4 + 2 * i, page = node + 1;
    kids += std::to_string(node) + " 0 R ";
    objs.push_back("<< /Type /Pages /Parent 2 0 R /Kids [" + std::to_string(page) + " 0 R] /Count 1 /MediaBox [0 0 " +
                   std::to_string(100 + i) + " 100] /Resources << /ProcSet [/PDF] >> >>");
    objs.push_back("<< /Type /Page /Parent " + std::to_string(node) + " 0 R /Contents 3 0 R >>");
  }
  objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kNodes) + " >>";
  objs.insert(objs.begin() + 2, stream("0 0 1 rg 0 0 50 50 re f"));  // 3
  const QString in = dir.file("in.pdf"), out = dir.file("out.pdf");
  ASSERT_TRUE(write_raw_pdf(in, objs));

  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  for (int n = kNodes; n >= 1; --n) {
    ASSERT_GT(pdf.ImportPDFPage(n), 0);
    if (n % 2) continue;
    ASSERT_TRUE(pdf.EditPage(kNodes - n + 1));
    ASSERT_TRUE(pdf.Rectangle(60, 10, 20, 20, PdfLib::kFill));
    ASSERT_TRUE(pdf.EndPage());
  }
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  QString report;
  EXPECT_TRUE(qpdf_check(out, &report)) << report.toStdString();
  // Every page's box from one reading of the file (700 pages).
  QPDF q;
  q.processFile(QFile::encodeName(out).constData());
  std::vector<QPDFObjectHandle> pages = q.getAllPages();
  ASSERT_EQ(pages.size(), static_cast<size_t>(kNodes));
  int wrong = 0;
  for (int i = 0; i < kNodes; ++i) {
    QPDFObjectHandle box = QPDFPageObjectHelper(pages[static_cast<size_t>(i)]).getAttribute("/MediaBox", false);
    if (!box.isArray() || box.getArrayItem(2).getNumericValue() != 100 + (kNodes - 1 - i)) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

// A page's content streams are written to the output as soon as the page is drawn on, read once for
// what they leave open: in any encoding QPDF decodes; with a filter given by reference they are
// copied as QPDF reads them. Either way the drawing lands where the page's own state would not move it.
TEST(PdfLibBytes, ContentWrittenAtOnceInAnyEncodingIsClosedBeforeTheDrawing) {
  TestDir dir;
  auto hex = [](const std::string& s) {
    return QByteArray::fromStdString(s).toHex().toStdString() + ">";
  };
  QByteArray packed = qCompress(QByteArray("0 0 1 rg 0 0 20 20 re f"));
  const std::string flate = packed.mid(4).toStdString();  // the zlib stream, without Qt's length
  const std::string shift = hex("q 1 0 0 1 60 0 cm");     // leaves a state open
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 100] >>",
      "<< /Type /Page /Parent 2 0 R /Contents [5 0 R 7 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /Contents [5 0 R 6 0 R] >>",
      stream(shift, " /Filter /ASCIIHexDecode"),
      stream(flate, " /Filter 8 0 R"),
      stream(flate, " /Filter /FlateDecode"),
      "/FlateDecode"};
  const QString in = dir.file("in.pdf");
  ASSERT_TRUE(write_raw_pdf(in, objs));
  for (bool through_qpdf : {false, true}) {
    SCOPED_TRACE(through_qpdf ? "read through QPDF" : "read from the bytes");
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const QString out = dir.file(through_qpdf ? "qpdf.pdf" : "bytes.pdf");
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(in), 0);
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    for (int n = 1; n <= 2; ++n) {
      ASSERT_EQ(pdf.ImportPDFPage(n), n);
      ASSERT_TRUE(pdf.EditPage(n));
      ASSERT_TRUE(pdf.SetFillColor(0, 1, 1, 0));  // red
      ASSERT_TRUE(pdf.Rectangle(10, 50, 20, 20, PdfLib::kFill));
      ASSERT_TRUE(pdf.EndPage());
    }
    ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
    QString report;
    EXPECT_TRUE(qpdf_check(out, &report)) << report.toStdString();
    for (int n = 1; n <= 2; ++n) {
      SCOPED_TRACE(n);
      const PageRender r = render_pdf_page(out, n);
      const QColor blue = r.at(70, 10), red = r.at(20, 60), unmoved = r.at(80, 60);
      EXPECT_TRUE(blue.blue() > 180 && blue.red() < 100) << blue.name().toStdString();
      EXPECT_TRUE(red.red() > 180 && red.green() < 100) << red.name().toStdString();
      EXPECT_FALSE(unmoved.red() > 180 && unmoved.green() < 100) << "drawn in the state the page left open";
    }
  }
}
