// PDFs as they come from the wild: pages that cannot be read stop the file instead of going
// missing, the visible box is the crop box cut to the media box, reasons a user can act on, and
// the colour intent of the inputs kept in the output. Checked at the layer and through the N-up,
// turn and tumble writers.
#include "modules/imposition/ups/ups.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/module1.h"
#include "shared/page_geometry.h"
#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>

namespace {

// Five 200 x 200 pages (objects 3, 5, 7, 9, 11; contents 4, 6, ...). `lost` names a page whose
// object no reader can find; `shift` misplaces every object from page 3 on, which QPDF repairs.
QByteArray five_pages(int lost, bool shift) {
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>",
                                   "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R 9 0 R 11 0 R] /Count 5 >>"};
  for (int i = 0; i < 5; ++i) {
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + std::to_string(4 + 2 * i) +
                   " 0 R >>");
    objs.push_back(stream("0 0 1 rg 10 10 50 50 re f"));
  }
  QByteArray b = raw_pdf(objs);
  if (lost > 0) {
    const QByteArray tag = "\n" + QByteArray::number(1 + 2 * lost) + " 0 obj";
    b.replace(b.indexOf(tag), tag.size(), "\n" + QByteArray::number(1 + 2 * lost) + " 0 xbj");
  }
  if (shift) b.insert(b.indexOf("\n7 0 obj"), "\n% padding that moves every later object");
  return b;
}

// The root /Pages listed among its own kids.
QByteArray page_tree_loop() {
  return raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"});
}

// A trailer that names no catalog.
QByteArray without_root() { return five_pages(0, false).replace("/Root 1 0 R", ""); }

// A copy of `in` whose catalog declares an output intent with the given profile bytes.
bool add_output_intent(const QString& in, const QString& out, const std::string& profile) {
  QPDF q;
  q.processFile(QFile::encodeName(in).constData());
  QPDFObjectHandle icc = q.newStream(profile);
  icc.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(4));
  QPDFObjectHandle intent = QPDFObjectHandle::parse(
      "<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (FOGRA39) /Info (Coated FOGRA39) >>");
  intent.replaceKey("/DestOutputProfile", icc);
  q.getRoot().replaceKey("/OutputIntents", QPDFObjectHandle::newArray({q.makeIndirectObject(intent)}));
  const QByteArray w_name = QFile::encodeName(out);  // QPDFWriter keeps the pointer
  QPDFWriter w(q, w_name.constData());
  w.write();
  return true;
}

// `in` with one output intent that leads back to the file's catalog (as an attacker may link it)
// and whose profile inflates to `inflated` bytes of zeros.
bool add_looping_intent(const QString& in, const QString& out, size_t inflated) {
  QPDF q;
  q.processFile(QFile::encodeName(in).constData());
  Pl_Buffer packed("packed");
  Pl_Flate deflate("deflate", &packed, Pl_Flate::a_deflate);
  const std::string zeros(1 << 20, '\0');
  for (size_t done = 0; done < inflated; done += zeros.size())
    deflate.write(reinterpret_cast<const unsigned char*>(zeros.data()), std::min(zeros.size(), inflated - done));
  deflate.finish();
  std::unique_ptr<Buffer> bytes(packed.getBuffer());
  QPDFObjectHandle icc = q.newStream(
      std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize()));
  icc.replaceDict(QPDFObjectHandle::parse("<< /N 4 /Filter /FlateDecode >>"));
  QPDFObjectHandle intent = QPDFObjectHandle::parse(
      "<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (FOGRA39) /Info (Coated FOGRA39) >>");
  intent.replaceKey("/DestOutputProfile", icc);
  intent.replaceKey("/Catalog", q.getRoot());
  q.getRoot().replaceKey("/OutputIntents", QPDFObjectHandle::newArray({q.makeIndirectObject(intent)}));
  const QByteArray w_name = QFile::encodeName(out);
  QPDFWriter w(q, w_name.constData());
  w.setStreamDataMode(qpdf_s_preserve);
  w.write();
  return true;
}

TEST(PdfLibWild, ReasonsAUserCanActOn) {
  TestDir dir;
  PdfLib pdf;
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"empty.pdf", QByteArray(), "The file is empty."},
      {"picture.pdf", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "The file is not a PDF."},
      {"notes.pdf", "Meeting notes, not a PDF at all.\n", "The file is not a PDF."},
      {"damaged.pdf", "%PDF-1.4\n1 0 obj garbage\n", "The file is damaged and cannot be repaired."},
      {"mid_lost.pdf", five_pages(3, false), "Page 3 cannot be read."},
      {"end_lost.pdf", five_pages(5, false), "Page 5 cannot be read."},
      // What the library reports while the page list is read is no reason a user can act on.
      {"no_root.pdf", without_root(), "The file is damaged and cannot be repaired."},
      {"root_is_a_number.pdf", QByteArray(five_pages(0, false)).replace("/Root 1 0 R", "/Root 42"),
       "The file is damaged and cannot be repaired."},
  };
  for (const Case& c : cases) {
    const QString path = dir.file(c.name);
    ASSERT_TRUE(write_bytes(path, c.bytes) || c.bytes.isEmpty());
    if (c.bytes.isEmpty()) QFile(path).open(QIODevice::WriteOnly);
    EXPECT_LT(pdf.OpenImportFile(path), 0) << c.name;
    EXPECT_EQ(pdf.last_error(), c.reason) << c.name;
    EXPECT_FALSE(pdf.last_error().contains(dir.path())) << c.name;
    EXPECT_EQ(pdf.GetInPageCount(), 0) << c.name;
  }
  ASSERT_TRUE(write_encrypted_pdf(dir.file("locked.pdf"), "user", "owner"));
  EXPECT_LT(pdf.OpenImportFile(dir.file("locked.pdf")), 0);
  EXPECT_EQ(pdf.last_error(), "The file needs a password to open.");

  // Misplaced objects are found again, as QPDF repairs them: every page is there.
  ASSERT_TRUE(write_bytes(dir.file("shifted.pdf"), five_pages(0, true)));
  EXPECT_GE(pdf.OpenImportFile(dir.file("shifted.pdf")), 0) << pdf.last_error().toStdString();
  EXPECT_EQ(pdf.GetInPageCount(), 5);

  // A page tree that leads back into itself is cut where it does, as viewers read it.
  const std::pair<const char*, QByteArray> loops[] = {
      {"loop.pdf", page_tree_loop()},
      {"deep_loop.pdf", raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 2 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 200 200] >>"})}};
  for (const auto& [name, bytes] : loops) {
    ASSERT_TRUE(write_bytes(dir.file(name), bytes));
    EXPECT_GE(pdf.OpenImportFile(dir.file(name)), 0) << name << ": " << pdf.last_error().toStdString();
    EXPECT_EQ(pdf.GetInPageCount(), 1) << name;
  }
}

// An output that cannot be written says why in words a user can act on, never with the folder's
// path, and leaves nothing behind.
TEST(PdfLibWild, ReasonsAnOutputCannotBeWritten) {
  TestDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("taken.pdf"));
  ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
  struct Case {
    QString path;
    const char* reason;
  };
  std::vector<Case> cases = {
      {dir.file("gone/x.pdf"), "The folder to write it in does not exist."},
      {dir.file("taken.pdf"), "A folder has the file's name."},
      {dir.file(QString(300, QChar('n')) + ".pdf"),
       "The name is longer than the 255 bytes a file name can have."},
  };
  // Permissions do not hold for the superuser.
  if (geteuid() != 0) {
    QFile::setPermissions(dir.file("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    cases.push_back({dir.file("locked/x.pdf"), "The folder cannot be written to."});
  }
  for (const Case& c : cases) {
    PdfLib pdf;
    pdf.CreateNewPDF(c.path);
    ASSERT_TRUE(pdf.Append());
    pdf.EndPage();
    EXPECT_FALSE(pdf.CloseFile()) << c.reason;
    EXPECT_EQ(pdf.last_error(), c.reason);
    EXPECT_FALSE(pdf.last_error().contains(dir.path()));
  }
  QFile::setPermissions(dir.file("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner);
  const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  EXPECT_EQ(left, (QStringList{"locked", "taken.pdf"}));
  EXPECT_TRUE(QDir(dir.file("locked")).isEmpty());
}

TEST(PdfLibWild, VisibleBoxIsTheCropBoxCutToTheMediaBox) {
  struct Case {
    PageBox crop;
    double w, h;
  };
  const PageBox media{0, 0, 612, 792};
  const Case cases[] = {
      {{-59, -69, 671, 861}, 612, 792},   // larger than the media box on every side
      {{306, 396, 900, 1000}, 306, 396},  // half outside
      {{700, 0, 900, 792}, 612, 792},     // wholly outside: the media box
      {{0, 900, 612, 1000}, 612, 792},    // wholly above: the media box
      {{}, 612, 792},                     // absent
      {{10, 10, 500, 700}, 490, 690},     // inside: unchanged
  };
  for (const Case& c : cases) {
    const PageSize s = page_size(media, c.crop, 0);
    EXPECT_DOUBLE_EQ(s.w, c.w) << c.crop.left << " " << c.crop.right;
    EXPECT_DOUBLE_EQ(s.h, c.h) << c.crop.left << " " << c.crop.right;
  }
  // Off the origin and given in reverse corner order, through the layer.
  TestDir dir;
  FixturePage p;
  p.media = FixtureRect{612, 792, 0, 0};
  p.crop = FixtureRect{-59, -69, 671, 861};
  p.markers = false;
  ASSERT_TRUE(write_fixture(dir.file("big_crop.pdf"), {p}));
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(dir.file("big_crop.pdf")), 0);
  const PageSize s = shown_page_size(pdf, 1);
  EXPECT_DOUBLE_EQ(s.w, 612);
  EXPECT_DOUBLE_EQ(s.h, 792);
  pdf.CreateNewPDF();
  const int t = pdf.ImportPage(1);
  EXPECT_DOUBLE_EQ(pdf.GetTemplWidth(t), 612);
  EXPECT_DOUBLE_EQ(pdf.GetTemplHeight(t), 792);
  pdf.FreePDF();
}

class WildWriters : public ::testing::Test {
protected:
  void SetUp() override {
    Module1::pdfo = &lib;
    Module1::pref_unit = "pt";
    Module1::size_tol = 1.0;
    Module1::default_font = "Helvetica";
    u = ups::instance();
    u->Event_Open();
    u->duplex->setChecked(false);
    u->auto_rotate->setChecked(false);
    for (QLineEdit* f : {static_cast<QLineEdit*>(u->xg), static_cast<QLineEdit*>(u->yg)}) f->setText("0");
    u->sh_wd->setText("700");
    u->sh_ht->setText("900");
    u->prt_wd->setText("700");
    u->prt_ht->setText("900");
    u->cut_marks->setChecked(false);
  }
  void TearDown() override {
    delete u;
    Module1::pdfo = nullptr;
  }
  bool run(int writer, const QString& in) {
    u->turn->setChecked(writer == 1);
    u->tumble->setChecked(writer == 2);
    return writer == 0 ? u->write_pdf(in) : writer == 1 ? u->write_turn(in) : u->write_tumble(in);
  }
  PdfLib lib;
  ups* u = nullptr;
  TestDir dir;
  ScriptedPrompter prompts;
};

TEST_F(WildWriters, UnreadablePageStopsTheFileRepairedFileKeepsEveryPage) {
  for (int writer = 0; writer < 3; ++writer) {
    SCOPED_TRACE(writer);
    for (int lost : {3, 5}) {
      const QString in = dir.file(QString("lost%1.pdf").arg(lost));
      ASSERT_TRUE(write_bytes(in, five_pages(lost, false)));
      prompts.log.clear();
      EXPECT_FALSE(run(writer, in));
      EXPECT_EQ(prompts.messages(),
                QStringList{QString("Unable to open lost%1.pdf\rPage %1 cannot be read.").arg(lost)});
      EXPECT_FALSE(QFile::exists(dir.file(QString("lost%1_ups.pdf").arg(lost))));
    }
    // A file the library cannot list the pages of: the plain reason, not the library's words.
    for (const auto& [name, bytes] : {std::pair{"no_root.pdf", without_root()}}) {
      const QString in = dir.file(name);
      ASSERT_TRUE(write_bytes(in, bytes));
      prompts.log.clear();
      EXPECT_FALSE(run(writer, in));
      EXPECT_EQ(prompts.messages(),
                QStringList{QString("Unable to open %1\rThe file is damaged and cannot be repaired.").arg(name)});
    }
  }
  // The repaired file: one sheet per page for N-up, every page placed.
  const QString in = dir.file("shifted.pdf");
  ASSERT_TRUE(write_bytes(in, five_pages(0, true)));
  prompts.log.clear();
  ASSERT_TRUE(run(0, in)) << prompts.messages().join("|").toStdString();
  EXPECT_EQ(pdf_page_count(dir.file("shifted_ups.pdf")), 5);
  EXPECT_TRUE(qpdf_check(dir.file("shifted_ups.pdf")));
}

TEST_F(WildWriters, CropBoxLargerThanTheMediaBoxIsPlacedAsAViewerShowsIt) {
  // The page is blue over its whole media box; viewers show the media box, not the larger crop box.
  FixturePage p;
  p.w = 612;
  p.h = 792;
  p.crop = FixtureRect{-59, -69, 671, 861};
  p.markers = false;
  p.content = "0 0 1 rg 0 0 612 792 re f";
  const QString in = dir.file("wide.pdf");
  ASSERT_TRUE(write_fixture(in, {p}));
  u->columns->setText("1");
  u->rows->setText("1");
  u->fit_page->setChecked(true);
  u->cut_marks->setChecked(true);
  u->bleed->setText("0");
  u->bleed_length->setText("10");
  u->bleed_offset->setText("3");
  ASSERT_TRUE(run(0, in)) << prompts.messages().join("|").toStdString();
  const QString out = dir.file("wide_ups.pdf");
  EXPECT_TRUE(qpdf_check(out));
  // The cell has the page's proportions, so Fit to Page leaves no blank bands.
  EXPECT_NEAR(u->cw / u->ch, 612.0 / 792.0, 1e-3);
  const PageRender r = render_pdf_page(out, 1, 72);
  const double left = u->plm, bottom = u->pbm;
  auto px = [&](double x, double y) { return r.image.pixelColor(int(x), int(900 - y)); };
  // Just inside each corner of the cell: the page; just outside: paper.
  EXPECT_TRUE(color_near(px(left + 3, bottom + 3), QColor(0, 0, 255)));
  EXPECT_TRUE(color_near(px(left + u->cw - 3, bottom + u->ch - 3), QColor(0, 0, 255)));
  EXPECT_TRUE(color_near(px(left + u->cw + 2, bottom + u->ch / 2), QColor(255, 255, 255)));
}

TEST_F(WildWriters, OutputIntentIsKeptWhenEveryInputCarriesTheSame) {
  FixturePage p;
  p.w = 200;
  p.h = 300;
  const QString plain = dir.file("plain.pdf");
  ASSERT_TRUE(write_fixture(plain, {p, p}));
  const QString fogra = dir.file("fogra.pdf");
  ASSERT_TRUE(add_output_intent(plain, fogra, std::string(600, '\x42')));
  for (int writer = 0; writer < 3; ++writer) {
    SCOPED_TRACE(writer);
    ASSERT_TRUE(run(writer, fogra)) << prompts.messages().join("|").toStdString();
    const QString out = dir.file("fogra_ups.pdf");
    EXPECT_TRUE(qpdf_check(out));
    QPDF q;
    q.processFile(QFile::encodeName(out).constData());
    QPDFObjectHandle intents = q.getRoot().getKey("/OutputIntents");
    ASSERT_TRUE(intents.isArray());
    ASSERT_EQ(intents.getArrayNItems(), 1);
    QPDFObjectHandle profile = intents.getArrayItem(0).getKey("/DestOutputProfile");
    ASSERT_TRUE(profile.isStream());
    EXPECT_EQ(profile.getStreamData(qpdf_dl_generalized)->getSize(), 600u);
    EXPECT_EQ(intents.getArrayItem(0).getKey("/OutputConditionIdentifier").getUTF8Value(), "FOGRA39");
  }

  // Two inputs with different intents in one output: none (they cannot be merged).
  const QString other = dir.file("other.pdf");
  ASSERT_TRUE(add_output_intent(plain, other, std::string(600, '\x43')));
  PdfLib pdf;
  pdf.CreateNewPDF(dir.file("mixed.pdf"));
  for (const QString& f : {fogra, other}) {
    ASSERT_GE(pdf.OpenImportFile(f), 0);
    pdf.ImportPDFPage(1);
  }
  ASSERT_TRUE(pdf.CloseFile());
  QPDF q;
  q.processFile(QFile::encodeName(dir.file("mixed.pdf")).constData());
  EXPECT_FALSE(q.getRoot().hasKey("/OutputIntents"));
  // An input without an intent beside one with it: none either.
  pdf.CreateNewPDF(dir.file("half.pdf"));
  for (const QString& f : {fogra, plain}) {
    ASSERT_GE(pdf.OpenImportFile(f), 0);
    pdf.ImportPDFPage(1);
  }
  ASSERT_TRUE(pdf.CloseFile());
  QPDF h;
  h.processFile(QFile::encodeName(dir.file("half.pdf")).constData());
  EXPECT_FALSE(h.getRoot().hasKey("/OutputIntents"));
}

// Intents compared as a file's pages are combined: one that leads back to the catalog (and so to
// every page's content) with a profile of a few kilobytes is the same in both files and kept; one
// whose profile inflates to 300 MB cannot be compared within what intents may decode, and the
// output claims none (compared whole, two such files held twice that in memory).
TEST_F(WildWriters, OutputIntentsAreComparedWithinABound) {
  FixturePage p;
  p.w = 200;
  p.h = 300;
  const QString plain = dir.file("plain.pdf");
  ASSERT_TRUE(write_fixture(plain, {p, p}));
  for (const size_t inflated : {size_t(4096), size_t(300) << 20}) {
    SCOPED_TRACE(inflated);
    const QString looping = dir.file("looping.pdf");
    ASSERT_TRUE(add_looping_intent(plain, looping, inflated));
    PdfLib pdf;
    pdf.CreateNewPDF(dir.file("combined.pdf"));
    for (int copy = 0; copy < 2; ++copy) {
      ASSERT_GE(pdf.OpenImportFile(looping), 0);
      pdf.ImportPDFPage(1);
    }
    ASSERT_TRUE(pdf.CloseFile());
    EXPECT_TRUE(qpdf_check(dir.file("combined.pdf")));
    QPDF q;
    q.processFile(QFile::encodeName(dir.file("combined.pdf")).constData());
    EXPECT_EQ(q.getRoot().hasKey("/OutputIntents"), inflated < 1000000);
  }
}

}  // namespace
