// Links of whole-page copies: resolved when the output is written, within the copy they belong to,
// named destinations included; a page copied again has annotations of its own.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>

#include "shared/pdf/pdflib.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"

namespace {

// Three pages; page 1 links to page 2 by a named destination (a name in /Dests), page 2 to page 3
// by a string in the /Dests name tree through a GoTo action, page 3 to a name that does not exist.
void write_named(const QString& path) {
  QPDF pdf;
  pdf.emptyPDF();
  std::vector<QPDFObjectHandle> pages;
  for (int i = 0; i < 3; ++i) {
    QPDFObjectHandle p = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 200 200] /Resources << >> >>"));
    p.replaceKey("/Contents", pdf.newStream(std::string("0 0 1 rg 0 0 50 50 re f\n")));
    pdf.addPage(p, false);
  }
  pages = pdf.getAllPages();
  QPDFObjectHandle root = pdf.getRoot();
  QPDFObjectHandle dests = QPDFObjectHandle::newDictionary();
  dests.replaceKey("/second", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                  pages[1], QPDFObjectHandle::newName("/Fit")}));
  root.replaceKey("/Dests", pdf.makeIndirectObject(dests));
  QPDFObjectHandle tree = QPDFObjectHandle::newDictionary();
  tree.replaceKey("/Names", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                QPDFObjectHandle::newString("third"),
                                QPDFObjectHandle::parse("<< /D [ null /XYZ 0 200 0 ] >>")}));
  tree.getKey("/Names").getArrayItem(1).getKey("/D").setArrayItem(0, pages[2]);
  QPDFObjectHandle names = QPDFObjectHandle::newDictionary();
  names.replaceKey("/Dests", pdf.makeIndirectObject(tree));
  root.replaceKey("/Names", names);
  auto link = [&](int page, const std::string& rest) {
    QPDFObjectHandle a = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] " + rest + " >>"));
    pages[size_t(page)].replaceKey("/Annots", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{a}));
  };
  link(0, "/Dest /second");
  link(1, "/A << /S /GoTo /D (third) >>");
  link(2, "/Dest /nowhere");
  const QByteArray w_name = QFile::encodeName(path);  // QPDFWriter keeps the pointer
  QPDFWriter w(pdf, w_name.constData());
  w.write();
}

// For each output page: the number of the output page its first annotation leads to (0: none; a
// link that leads nowhere is left out).
QList<int> targets(const QString& path, std::set<QPDFObjGen>* annots = nullptr) {
  QPDF pdf;
  pdf.processFile(QFile::encodeName(path).constData());
  std::vector<QPDFObjectHandle> all = pdf.getAllPages();
  QList<int> t;
  for (QPDFObjectHandle pg : all) {
    QPDFObjectHandle list = pg.getKey("/Annots");
    if (!list.isArray() || list.getArrayNItems() == 0) {
      t << 0;
      continue;
    }
    QPDFObjectHandle a = list.getArrayItem(0);
    if (annots) EXPECT_TRUE(annots->insert(a.getObjGen()).second);
    QPDFObjectHandle d = a.getKey("/Dest");
    if (!d.isArray() && a.getKey("/A").isDictionary()) d = a.getKey("/A").getKey("/D");
    int found = 0;
    for (size_t k = 0; k < all.size(); ++k)
      if (d.isArray() && d.getArrayItem(0).isIndirect() && d.getArrayItem(0).getObjGen() == all[k].getObjGen())
        found = int(k) + 1;
    t << found;
  }
  return t;
}

}  // namespace

TEST(PdfLibLinks, NamedDestinationsAndCopiesOfTheSameFile) {
  TestDir dir;
  const QString in = dir.file("named.pdf");
  write_named(in);
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  // The file twice from one import file, then its page 2 alone: each copy links within itself.
  ASSERT_TRUE(pdf.CreateNewPDF(dir.file("twice.pdf")));
  ASSERT_EQ(pdf.ImportPDFFile(1), 3);
  ASSERT_EQ(pdf.ImportPDFFile(4), 3);
  ASSERT_EQ(pdf.ImportPDFPage(2), 7);
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  std::set<QPDFObjGen> annots;
  // Page 7 (a third copy of page 2) has no third copy of page 3: it leads to the first.
  EXPECT_EQ(targets(dir.file("twice.pdf"), &annots), QList<int>({2, 3, 0, 5, 6, 0, 3}));
  EXPECT_TRUE(qpdf_check(dir.file("twice.pdf")));

  // Pages in another order, one at a time: links found wherever their target lands.
  ASSERT_TRUE(pdf.CreateNewPDF(dir.file("order.pdf")));
  for (int p : {3, 1, 2}) ASSERT_GT(pdf.ImportPDFPage(p), 0);
  ASSERT_TRUE(pdf.CloseFile());
  EXPECT_EQ(targets(dir.file("order.pdf")), QList<int>({0, 3, 1}));
}
