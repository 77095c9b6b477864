// Templates: pages placed as a viewer shows them, clipped to their visible box, shared content.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>
#include <QFileInfo>

#include <map>

namespace {

// The fixture pages of the rotation and box cases.
std::vector<FixturePage> shown_cases() {
  std::vector<FixturePage> v;
  FixturePage crop;  // crop smaller than media, cyan outside it
  crop.w = 300;
  crop.h = 200;
  crop.crop = FixtureRect{50, 40, 250, 160};
  v.push_back(crop);
  // A 200 x 100 page turned by 90 is shown 100 x 200, so a placement that forgot to swap the sides
  // would squeeze it and miss the sampled colours.
  FixturePage r90;
  r90.w = 200;
  r90.h = 100;
  r90.rotate = 90;
  v.push_back(r90);
  FixturePage r180;  // media box not at the origin
  r180.media = FixtureRect{100, 50, 300, 150};
  r180.rotate = 180;
  v.push_back(r180);
  // The turn sits on the parent here instead of on the page, so reading the page's own dictionary
  // alone would leave this one upright.
  FixturePage r270;  // inherited rotation
  r270.w = 200;
  r270.h = 120;
  r270.rotate = 270;
  r270.inherit_rotate = true;
  v.push_back(r270);
  // A negative turn means the same as 270: the 160 x 100 page is shown 100 x 160.
  FixturePage rm90;
  rm90.w = 160;
  rm90.h = 100;
  rm90.rotate = -90;
  v.push_back(rm90);
  FixturePage off;  // media box below and left of the origin
  off.media = FixtureRect{-50, -30, 150, 70};
  v.push_back(off);
  FixturePage crop_rot;  // crop box and rotation together
  crop_rot.w = 300;
  crop_rot.h = 200;
  crop_rot.crop = FixtureRect{20, 30, 220, 130};
  crop_rot.rotate = 90;
  v.push_back(crop_rot);
  return v;
}

// Compares a placed page with the input page as a viewer renders it, on a grid of points.
void expect_same_picture(const PageRender& in, const PageRender& out, double ox, double oy) {
  // An ASSERT in this helper leaves the helper, not the test that called it; the caller then goes
  // on with its next page.
  ASSERT_TRUE(in.ok());
  // Nine points: near each corner, at the middle of each side and in the centre. On a side of 200
  // pt, 0.03 is 6 pt in from the edge. The corner markers differ in colour, so a page that is
  // turned or mirrored the wrong way fails at the corners even if its size is right.
  for (double fx : {0.03, 0.5, 0.97})
    for (double fy : {0.03, 0.5, 0.97}) {
      double x = in.width_pt * fx, y = in.height_pt * fy;
      // The two pictures differ by a shift only, with no scale between them. The placed page must
      // therefore have been drawn at exactly its shown size with its lower left corner at (ox,
      // oy).
      QColor a = in.at(x, y), b = out.at(ox + x, oy + y);
      EXPECT_TRUE(color_near(a, b)) << "at " << fx << "," << fy << ": input " << a.name().toStdString()
                                    << " output " << b.name().toStdString();
    }
}

}  // namespace

TEST(PdfLibTemplate, PagesPlacedAsShownLandAsAViewerShowsThem) {
  TestDir dir;
  QString in = dir.file("in.pdf"), out = dir.file("out.pdf");
  auto cases = shown_cases();
  ASSERT_TRUE(write_fixture(in, cases));
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_TRUE(pdf.Append());
  // The sheet must hold the whole row and its gaps, because a page running off the edge would have
  // no pixels to compare.
  ASSERT_TRUE(pdf.SetPageWidth(1400));
  ASSERT_TRUE(pdf.SetPageHeight(400));
  // One row, 20 pt apart.
  std::vector<double> xs;
  double x = 10;
  for (int p = 1; p <= static_cast<int>(cases.size()); ++p) {
    // Page numbers start at 1 while handles may be 0; a failed import gives -1, hence the check
    // for >= 0.
    int t = pdf.ImportPageAsShown(p);
    ASSERT_GE(t, 0);
    xs.push_back(x);
    EXPECT_TRUE(pdf.PlaceTemplateEx(t, x, 10, pdf.GetTemplWidth(t), pdf.GetTemplHeight(t)));
    // The step uses the shown width. Taking the boxes as corner coordinates, the shown widths are
    // 200, 100, 200, 120, 100, 200 and 100, so the pages start at x = 10, 230, 350, 570, 710, 830
    // and 1050 and the row ends at 1150.
    x += pdf.GetTemplWidth(t) + 20;
  }
  // The output can be read back only once it is closed, so every check on the file comes after
  // this call.
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  EXPECT_TRUE(qpdf_check(out));
  PageRender sheet = render_pdf_page(out, 1, 72);
  ASSERT_TRUE(sheet.ok());
  for (int p = 1; p <= static_cast<int>(cases.size()); ++p) {
    SCOPED_TRACE(p);
    PageRender page = render_pdf_page(in, p, 72);
    // xs was filled from page 1 on, so page p has its left edge at index p - 1.
    expect_same_picture(page, sheet, xs[p - 1], 10);
  }
  // The cyan outside the crop boxes never shows.
  EXPECT_FALSE(render_contains(sheet, fixture_colors::kOutside, 30));
}

TEST(PdfLibTemplate, RawTemplateTurnsClockwiseAndStretches) {
  TestDir dir;
  QString in = dir.file("in.pdf"), out = dir.file("out.pdf");
  FixturePage p;
  p.w = 200;
  p.h = 100;
  p.rotate = 90;  // ignored by the raw template
  p.marker_size = 20;
  ASSERT_TRUE(write_fixture(in, {p}));
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_TRUE(pdf.Append());
  ASSERT_TRUE(pdf.SetPageWidth(600));
  ASSERT_TRUE(pdf.SetPageHeight(600));
  int raw = pdf.ImportPage(1);
  // The size is that of the unturned page, 200 x 100, although the page says /Rotate 90;
  // ImportPageAsShown is the call that applies the turn.
  EXPECT_DOUBLE_EQ(pdf.GetTemplWidth(raw), 200);
  EXPECT_DOUBLE_EQ(pdf.GetTemplHeight(raw), 100);
  // Stretched to 400 x 100 at (0, 0).
  EXPECT_TRUE(pdf.PlaceTemplateEx(raw, 0, 0, 400, 100));
  // Turned 90: head to the right, 100 x 200, at (0, 150).
  int t90 = pdf.RotateTemplate(raw, 90);
  // A quarter turn swaps the reported sides, so a caller can place the turned template at its
  // natural size without working it out. The turn gives a handle of its own and leaves raw as it
  // was, which the half turn below relies on.
  EXPECT_DOUBLE_EQ(pdf.GetTemplWidth(t90), 100);
  EXPECT_DOUBLE_EQ(pdf.GetTemplHeight(t90), 200);
  EXPECT_TRUE(pdf.PlaceTemplateEx(t90, 0, 150, 100, 200));
  int t180 = pdf.RotateTemplate(raw, 180);
  EXPECT_TRUE(pdf.PlaceTemplateEx(t180, 200, 150, 200, 100));
  // 90 and 180 make 270. The result has the swapped sides of t90, since the half turn changes
  // neither of them.
  int t270 = pdf.RotateTemplate(t90, 180);  // turns add up
  EXPECT_DOUBLE_EQ(pdf.GetTemplWidth(t270), 100);
  EXPECT_TRUE(pdf.PlaceTemplateEx(t270, 450, 150, 100, 200));
  // Angles such as 45 are refused with -1, the same value a failed import gives.
  EXPECT_EQ(pdf.RotateTemplate(raw, 45), -1);
  // An unknown handle is reported by the return value and the document stays usable: the pages
  // checked below are still written after these calls.
  EXPECT_FALSE(pdf.PlaceTemplateEx(-1, 0, 0, 10, 10));
  EXPECT_FALSE(pdf.PlaceTemplateEx(999, 0, 0, 10, 10));
  // The input has one page and numbers start at 1, so both neighbours of the valid range are
  // tried.
  EXPECT_EQ(pdf.ImportPage(2), -1);
  EXPECT_EQ(pdf.ImportPage(0), -1);
  ASSERT_TRUE(pdf.CloseFile());

  PageRender r = render_pdf_page(out, 1, 72);
  using namespace fixture_colors;
  // Stretch: markers 40 x 20 at the four corners of the 400 x 100 box.
  EXPECT_TRUE(color_near(r.at(35, 5), kBottomLeft));
  // The right-hand markers cover x = 360 to 400 after the stretch. The sample at 365 further down
  // holds only because they grew with the page: at 20 wide they would start at 380.
  EXPECT_TRUE(color_near(r.at(395, 5), kBottomRight));
  EXPECT_TRUE(color_near(r.at(5, 95), kTopLeft));
  EXPECT_TRUE(color_near(r.at(365, 95), kTopRight));
  EXPECT_FALSE(color_near(r.at(45, 5), kBottomLeft));  // the marker is 40 wide, not 20
  // 90 clockwise: the top-left corner goes to the top right, the bottom left to the top left.
  EXPECT_TRUE(color_near(r.at(5, 345), kBottomLeft));
  // The box spans x 0 to 100 and y 150 to 350, and page point (u, v) lands at (v, 350 - u). The
  // top left corner (0, 100) thus goes to (100, 350), and the sample lies 5 pt inside it.
  EXPECT_TRUE(color_near(r.at(95, 345), kTopLeft));
  EXPECT_TRUE(color_near(r.at(95, 155), kTopRight));
  EXPECT_TRUE(color_near(r.at(5, 155), kBottomRight));
  // 180: upside down.
  EXPECT_TRUE(color_near(r.at(395, 245), kBottomLeft));
  // The box spans x 200 to 400 and y 150 to 250, and (u, v) lands at (400 - u, 250 - v): the top
  // right corner (200, 100) goes to (200, 150).
  EXPECT_TRUE(color_near(r.at(205, 155), kTopRight));
  // 270: the bottom left goes to the bottom right.
  EXPECT_TRUE(color_near(r.at(545, 155), kBottomLeft));
  // Here (u, v) lands at (550 - v, 150 + u), so the top right corner (200, 100) goes to (450,
  // 350).
  EXPECT_TRUE(color_near(r.at(455, 345), kTopRight));
}

TEST(PdfLibTemplate, ContentIsSharedAcrossPlacementsAndHandles) {
  TestDir dir;
  QString in = dir.file("in.pdf"), one = dir.file("one.pdf"), many = dir.file("many.pdf");
  FixturePage p;
  p.label = QStringLiteral("shared content");
  // Spaces between operators draw nothing, so the padding adds weight to the stream without
  // changing the picture.
  p.content = std::string(4000, ' ') + "\n";  // a page worth copying once only
  ASSERT_TRUE(write_fixture(in, {p}));
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  // Both outputs come from one PdfLib with the input open throughout, so the second job also shows
  // that what was remembered for the first file does not leak into the next.
  auto job = [&](const QString& out, int placements) {
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    for (int i = 0; i < placements; ++i) {
      // Ten cells a sheet: 1000 placements make the 100 pages counted at the end. The braces keep
      // the if inside the macro apart from this one.
      if (i % 10 == 0) { ASSERT_TRUE(pdf.Append()); }
      // A new handle for every cell and a turn for every other one, as the writers do.
      int t = pdf.ImportPage(1);
      if (i % 2) t = pdf.RotateTemplate(t, 180);
      // The column is i % 10, times 50 pt: i = 13 is placed at x = 150.
      ASSERT_TRUE(pdf.PlaceTemplateEx(t, i % 10 * 50, 0, 50, 70));
    }
    ASSERT_TRUE(pdf.CloseFile());
  };
  job(one, 1);
  job(many, 1000);
  // Subtracting the file with one placement removes the shared content and the fixed parts. What
  // is left is the cost of 999 more placements and 99 more pages, which must stay under 200,000
  // bytes; one more copy of the page for each handle or turn would go far beyond that.
  qint64 growth = QFileInfo(many).size() - QFileInfo(one).size();
  EXPECT_LT(growth / 1000.0, 200) << growth;
  EXPECT_TRUE(qpdf_check(many));
  EXPECT_EQ(pdf_page_count(many), 100);
}

TEST(PdfLibTemplate, TemplateOutlivesItsDocumentAndImportHandle) {
  TestDir dir;
  QString in = dir.file("in.pdf");
  FixturePage p;
  p.w = 100;
  p.h = 100;
  ASSERT_TRUE(write_fixture(in, {p}));
  PdfLib pdf;
  int h = pdf.OpenImportFile(in);
  ASSERT_TRUE(pdf.CreateNewPDF(dir.file("a.pdf")));
  // Imported before the first Append: a template needs no open page, only placing it does.
  int t = pdf.ImportPage(1);
  ASSERT_TRUE(pdf.Append());
  ASSERT_TRUE(pdf.PlaceTemplateEx(t, 0, 0, 100, 100));
  ASSERT_TRUE(pdf.CloseFile());
  // Placed again in the next document, after its import file was closed.
  ASSERT_TRUE(pdf.CreateNewPDF(dir.file("b.pdf")));
  // The order is the point of the test: the new document is begun, the import file is closed, and
  // only then is the old handle placed. The template must therefore keep whatever it needs of the
  // page by itself, up to CloseFile, where the output is written.
  ASSERT_TRUE(pdf.CloseImportFileEx(h));
  ASSERT_TRUE(pdf.Append());
  ASSERT_TRUE(pdf.PlaceTemplateEx(t, 0, 0, 100, 100));
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  PageRender r = render_pdf_page(dir.file("b.pdf"), 1, 72);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(color_near(r.at(2, 2), fixture_colors::kBottomLeft));
  EXPECT_TRUE(qpdf_check(dir.file("b.pdf")));
}

TEST(PdfLibTemplate, PageContentIsCopiedAsItIs) {
  TestDir dir;
  QString in = dir.file("in.pdf"), out = dir.file("out.pdf");
  FixturePage p;
  p.label = QStringLiteral("compressed");
  ASSERT_TRUE(write_fixture(in, {p}, true));
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_TRUE(pdf.Append());
  ASSERT_TRUE(pdf.PlaceTemplateEx(pdf.ImportPage(1), 0, 0, 100, 100));
  ASSERT_TRUE(pdf.CloseFile());
  QPDF a, b;
  a.processFile(QFile::encodeName(in).constData());
  b.processFile(QFile::encodeName(out).constData());
  std::vector<QPDFObjectHandle> pa = a.getAllPages(), pb = b.getAllPages();
  QPDFObjectHandle src = pa[0].getKey("/Contents");
  // A guard on the fixture: without a compressed input the comparison below would not show whether
  // the filter was left alone.
  ASSERT_TRUE(src.getDict().getKey("/Filter").isNameAndEquals("/FlateDecode"));
  // The template is the single form on the sheet, so the one entry must be the copied page; its
  // name is not fixed and is not looked at.
  std::map<std::string, QPDFObjectHandle> xobjects = pb[0].getKey("/Resources").getKey("/XObject").getDictAsMap();
  ASSERT_EQ(xobjects.size(), 1u);
  QPDFObjectHandle form = xobjects.begin()->second;
  // Raw data is the stream before its filter is undone. A copy that inflated and deflated the page
  // again could decode to the same text and still fail here.
  auto raw_a = src.getRawStreamData(), raw_b = form.getRawStreamData();
  // Built with explicit lengths because compressed bytes can contain zeros, at which a plain C
  // string would end.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw_a->getBuffer()), raw_a->getSize()),
            std::string(reinterpret_cast<const char*>(raw_b->getBuffer()), raw_b->getSize()));
}

TEST(PdfLibTemplate, ClippedHalfAndMirroredCopy) {
  TestDir dir;
  QString in = dir.file("in.pdf"), out = dir.file("out.pdf");
  FixturePage p;
  p.w = 200;
  p.h = 100;
  p.marker_size = 20;
  ASSERT_TRUE(write_fixture(in, {p}));
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_TRUE(pdf.Append());
  pdf.SetPageWidth(500);
  pdf.SetPageHeight(300);
  int t = pdf.ImportPage(1);
  // The left half of the page only, as a spread half.
  pdf.SaveGraphicState();
  // The rectangle is drawn without fill or stroke so that it stays pending as a path; ClipPath
  // then takes it as the clip. The surrounding save and restore limit the clip to this copy,
  // otherwise the mirrored one would be cut at x = 100 too.
  EXPECT_TRUE(pdf.Rectangle(0, 0, 100, 100, PdfLib::kNoFill));
  EXPECT_TRUE(pdf.ClipPath(1, PdfLib::kNoFill));
  pdf.PlaceTemplateEx(t, 0, 0, 200, 100);
  pdf.RestoreGraphicState();
  // A mirrored copy to the right of x = 200 (about the line x = 300).
  pdf.SaveGraphicState();
  PdfMatrix m;
  // The matrix sends (x, y) to (600 - x, y + 150). The copy placed at x 100 to 300 therefore shows
  // from 500 down to 300, and its y range 0 to 100 becomes 150 to 250.
  m.SetValues(-1, 0, 0, 1, 2 * 300, 150);
  EXPECT_TRUE(pdf.SetMatrix(m));
  pdf.PlaceTemplateEx(t, 100, 0, 200, 100);
  pdf.RestoreGraphicState();
  EXPECT_FALSE(pdf.ClipPath(1, PdfLib::kNoFill));  // nothing pending
  ASSERT_TRUE(pdf.CloseFile());
  EXPECT_TRUE(qpdf_check(out));
  PageRender r = render_pdf_page(out, 1);
  using namespace fixture_colors;
  EXPECT_TRUE(color_near(r.at(5, 5), kBottomLeft));
  EXPECT_TRUE(color_near(r.at(5, 95), kTopLeft));
  // The bottom right marker would cover x 180 to 200 without the clip, so white here proves the
  // cut.
  EXPECT_TRUE(color_near(r.at(195, 5), Qt::white));  // clipped away
  // Mirror: the page's left edge lands at x = 500, its right edge at x = 300.
  EXPECT_TRUE(color_near(r.at(495, 155), kBottomLeft));
  // x = 305 comes from 600 - 305 = 295 before the mirror, which is 195 on the page and inside its
  // right-hand marker.
  EXPECT_TRUE(color_near(r.at(305, 155), kBottomRight));
  EXPECT_TRUE(color_near(r.at(305, 245), kTopRight));
}

TEST(PdfLibTemplate, LayersHiddenInTheInputStayHidden) {
  // A page with a red square on a layer that the file hides, and a blue one on a visible layer.
  TestDir dir;
  QString in = dir.file("layers.pdf"), out = dir.file("out.pdf"), whole = dir.file("whole.pdf");
  {
    QPDF src;
    src.emptyPDF();
    // The layers are indirect objects because the page's /Properties and the catalog must point to
    // the same one; a layer is recognised by its object, not by its /Name.
    QPDFObjectHandle hidden = src.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /OCG /Name (Die line) >>"));
    QPDFObjectHandle shown = src.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /OCG /Name (Art) >>"));
    QPDFObjectHandle page = src.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 200 100] /Resources << /Properties << >> >> >>"));
    // The handles returned by getKey refer to the dictionaries inside the page, so replacing a key
    // here changes the page itself.
    page.getKey("/Resources").getKey("/Properties").replaceKey("/H", hidden);
    page.getKey("/Resources").getKey("/Properties").replaceKey("/S", shown);
    page.replaceKey("/Contents", src.newStream(std::string(
        "/OC /H BDC 1 0 0 rg 0 0 100 100 re f EMC /OC /S BDC 0 0 1 rg 100 0 100 100 re f EMC\n")));
    QPDFPageDocumentHelper(src).addPage(QPDFPageObjectHelper(page), false);
    QPDFObjectHandle oc = QPDFObjectHandle::newDictionary();
    oc.replaceKey("/OCGs", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{hidden, shown}));
    QPDFObjectHandle d = QPDFObjectHandle::newDictionary();
    // Layers are on unless listed here, so the hidden one is named and the other needs no entry.
    d.replaceKey("/OFF", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{hidden}));
    oc.replaceKey("/D", d);
    // The visibility is kept in the catalog and not in the page. Copying the page with its
    // resources alone would lose it, and the red square would appear.
    src.getRoot().replaceKey("/OCProperties", oc);
    const QByteArray w_name = QFile::encodeName(in);  // QPDFWriter keeps the pointer
    QPDFWriter w(src, w_name.constData());
    w.write();
  }
  PageRender input = render_pdf_page(in, 1);
  ASSERT_TRUE(input.ok());
  // These check the input first: if the renderer ignored layers, the same checks on the outputs
  // would say nothing.
  ASSERT_TRUE(color_near(input.at(50, 50), Qt::white));  // the viewer hides the layer
  ASSERT_TRUE(color_near(input.at(150, 50), Qt::blue));

  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_TRUE(pdf.Append());
  pdf.SetPageWidth(400);
  pdf.SetPageHeight(100);
  int t = pdf.ImportPage(1);
  ASSERT_TRUE(pdf.PlaceTemplateEx(t, 0, 0, 200, 100));
  // The same handle a second time, so the layer state must hold for each placement and not just
  // the first.
  ASSERT_TRUE(pdf.PlaceTemplateEx(t, 200, 0, 200, 100));
  ASSERT_TRUE(pdf.CloseFile());
  // The other way to bring a page in: ImportPDFFile and ImportPDFPage copy it without Append or a
  // template. It must carry the layer state too, so the loop below asks the same of both files.
  ASSERT_TRUE(pdf.CreateNewPDF(whole));
  ASSERT_EQ(pdf.ImportPDFFile(1), 1);
  ASSERT_EQ(pdf.ImportPDFPage(1), 2);
  ASSERT_TRUE(pdf.CloseFile());
  for (const QString& f : {out, whole}) {
    SCOPED_TRACE(f.toStdString());
    EXPECT_TRUE(qpdf_check(f));
    PageRender r = render_pdf_page(f, 1);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(color_near(r.at(50, 50), Qt::white)) << r.at(50, 50).name().toStdString();
    EXPECT_TRUE(color_near(r.at(150, 50), Qt::blue));
  }
  PageRender sheet = render_pdf_page(out, 1);
  // The second copy starts at x = 200, so these are the page points (50, 50) and (150, 50) again.
  EXPECT_TRUE(color_near(sheet.at(250, 50), Qt::white));
  EXPECT_TRUE(color_near(sheet.at(350, 50), Qt::blue));
}

TEST(PdfLibTemplate, AnnotationsThatPrintArePlacedWithThePage) {
  // A turned page with a green stamp that prints and a red note that does not.
  TestDir dir;
  QString in = dir.file("stamps.pdf"), out = dir.file("out.pdf");
  {
    QPDF src;
    src.emptyPDF();
    // Gives an annotation its normal appearance: a 10 x 10 form filled with one colour. A viewer
    // fits the form's box to the annotation's /Rect, so on these 40 x 40 rectangles it is enlarged
    // four times.
    auto appearance = [&](const char* colour) {
      QPDFObjectHandle ap = src.newStream(std::string(colour) + " rg 0 0 10 10 re f");
      ap.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
      ap.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
      ap.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 10 10]"));
      QPDFObjectHandle aps = QPDFObjectHandle::newDictionary();
      aps.replaceKey("/N", ap);
      return aps;
    };
    // /F 4 is the Print flag, and the note below has no flag set. That flag is what decides
    // between the two, as both have an appearance that could be drawn.
    QPDFObjectHandle stamp = src.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Stamp /Rect [20 20 60 60] /F 4 >>"));
    stamp.replaceKey("/AP", appearance("0 1 0"));
    QPDFObjectHandle note = src.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Square /Rect [140 20 180 60] /F 0 >>"));
    note.replaceKey("/AP", appearance("1 0 0"));
    QPDFObjectHandle page = src.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 100] /Rotate 90 /Resources << >> >>"));
    // The right half is blue under the note, so a note that was left out shows as blue and one
    // that was drawn shows as red.
    page.replaceKey("/Contents", src.newStream(std::string("0 0 1 rg 100 0 100 100 re f\n")));
    page.replaceKey("/Annots", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{stamp, note}));
    QPDFPageDocumentHelper(src).addPage(QPDFPageObjectHelper(page), false);
    const QByteArray w_name = QFile::encodeName(in);  // QPDFWriter keeps the pointer
    QPDFWriter w(src, w_name.constData());
    w.write();
  }
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_TRUE(pdf.Append());
  pdf.SetPageWidth(300);
  pdf.SetPageHeight(300);
  // The raw template keeps the page's own 200 x 100 and the shown one is 100 x 200, so the stamp
  // has to follow the page in both. A failed import would pass -1 on, which PlaceTemplateEx
  // refuses.
  ASSERT_TRUE(pdf.PlaceTemplateEx(pdf.ImportPage(1), 0, 0, 200, 100));
  ASSERT_TRUE(pdf.PlaceTemplateEx(pdf.ImportPageAsShown(1), 200, 0, 100, 200));
  ASSERT_TRUE(pdf.CloseFile());
  EXPECT_TRUE(qpdf_check(out));
  PageRender r = render_pdf_page(out, 1);
  ASSERT_TRUE(r.ok());
  // The centre of the stamp's rectangle, 20 to 60 both ways; the next sample is the centre of the
  // note's.
  EXPECT_TRUE(color_near(r.at(40, 40), Qt::green)) << r.at(40, 40).name().toStdString();
  EXPECT_TRUE(color_near(r.at(160, 40), Qt::blue)) << r.at(160, 40).name().toStdString();  // no red note
  // Turned 90 clockwise: page point (u, v) shows at (200 + v, 200 - u).
  EXPECT_TRUE(color_near(r.at(240, 160), Qt::green)) << r.at(240, 160).name().toStdString();
  // The note's centre (160, 40) turned: 200 + 40 = 240 and 200 - 160 = 40.
  EXPECT_TRUE(color_near(r.at(240, 40), Qt::blue)) << r.at(240, 40).name().toStdString();
}
