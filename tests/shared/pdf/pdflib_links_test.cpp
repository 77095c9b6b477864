// Links of whole-page copies: resolved when the output is written, within the copy they belong to,
// named destinations included; a page copied again has annotations of its own.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <functional>
#include <tuple>

#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "support/encrypted_pdfs.h"
#include "support/link_chains.h"
#include "support/pdf_bytes.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"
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
    if (annots) {
      EXPECT_TRUE(annots->insert(a.getObjGen()).second);
    }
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

// Draws a word on every page of the output: each page is made whole, and left with its links.
void stamp_every_page(PdfLib& pdf) {
  for (int p = 1; p <= pdf.GetPageCount(); ++p) {
    ASSERT_TRUE(pdf.EditPage(p));
    ASSERT_TRUE(pdf.SetFont(QStringLiteral("Helvetica"), 0, 10));
    ASSERT_TRUE(pdf.WriteText(100, 100, QStringLiteral("Page %1").arg(p)));
  }
}

namespace {

// Pages of `in` (1-based, in order) copied into out, every page stamped when asked, read from the
// file's bytes or (through_qpdf) through QPDF alone; out is checked clean and given back.
QString copy_pages(const QString& in, const QString& out, const std::vector<int>& pages, bool stamped,
                   bool through_qpdf) {
  PdfLib pdf;
  {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    EXPECT_GE(pdf.OpenImportFile(in), 0);
  }
  EXPECT_TRUE(pdf.CreateNewPDF(out));
  for (int p : pages) EXPECT_GT(pdf.ImportPDFPage(p), 0);
  if (stamped) stamp_every_page(pdf);
  EXPECT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  EXPECT_TRUE(qpdf_check(out));
  return out;
}

}  // namespace

TEST(PdfLibLinks, NamedDestinationsAndCopiesOfTheSameFile) {
  TestDir dir;
  const QString in = dir.file("named.pdf");
  write_named(in);
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  // The file twice from one import file, then its page 2 alone: each copy links within itself,
  // whether its pages are copied as they are or drawn on (their links then read from the bytes as
  // the page is written, never held as objects).
  for (bool stamped : {false, true}) {
    SCOPED_TRACE(stamped ? "stamped" : "as they are");
    const QString out = dir.file(stamped ? "twice_stamped.pdf" : "twice.pdf");
    const auto before = pdfimpl::read_counts();
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    ASSERT_EQ(pdf.ImportPDFFile(1), 3);
    ASSERT_EQ(pdf.ImportPDFFile(4), 3);
    ASSERT_EQ(pdf.ImportPDFPage(2), 7);
    if (stamped) stamp_every_page(pdf);
    ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
    if (!reading_through_qpdf()) {
      EXPECT_EQ(pdfimpl::read_counts().annotations_made, before.annotations_made);
    }
    std::set<QPDFObjGen> annots;
    // Page 7 (a third copy of page 2) has no third copy of page 3: it leads to the first.
    EXPECT_EQ(targets(out, &annots), QList<int>({2, 3, 0, 5, 6, 0, 3}));
    EXPECT_TRUE(qpdf_check(out));
    if (stamped) {
      EXPECT_EQ(pdf_text(out, 7).trimmed(), QStringLiteral("Page 7"));
    }
  }

  // Pages in another order, one at a time: links found wherever their target lands.
  ASSERT_TRUE(pdf.CreateNewPDF(dir.file("order.pdf")));
  for (int p : {3, 1, 2}) ASSERT_GT(pdf.ImportPDFPage(p), 0);
  ASSERT_TRUE(pdf.CloseFile());
  EXPECT_EQ(targets(dir.file("order.pdf")), QList<int>({0, 3, 1}));
}

// Names as LaTeX writes them: a tree of /Kids with /Limits down to leaves of /Names, values given
// as arrays, as dictionaries with /D and by reference, names with escapes and in hex; one name in
// the catalog's /Dests. The links (on an /Annots array given by reference) are resolved from the
// file's bytes, never by QPDF reading the tree, and lead where they led in the input.
TEST(PdfLibLinks, NameTreesAreReadFromTheBytes) {
  TestDir dir;
  // Pages 3, 5, 7, 9 (contents 4, 6, 8, 10); page 3 holds the links (annotations 12 ...).
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R /Names << /Dests 20 0 R >> /Dests 26 0 R >>",
                                   "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R 9 0 R] /Count 4 /MediaBox [0 0 200 200] >>"};
  for (int i = 0; i < 4; ++i) {
    objs.push_back(i == 0 ? "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Annots 11 0 R >>"
                          : "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
    objs.push_back(stream("0 0 1 rg 0 0 50 50 re f"));
  }
  objs.push_back("[12 0 R 13 0 R 14 0 R 15 0 R 16 0 R]");  // 11
  auto link = [](int x, const std::string& rest) {
    return "<< /Type /Annot /Subtype /Link /Rect [" + std::to_string(x) + " 0 " + std::to_string(x + 10) + " 10] " + rest + " >>";
  };
  objs.push_back(link(0, "/A << /S /GoTo /D (chap.2) >>"));         // 12: an array in a leaf
  objs.push_back(link(20, "/Dest (sec\\(1\\))"));                 // 13: escapes, a dictionary with /D
  objs.push_back(link(40, "/A << /S /GoTo /D <706167652E34> >>"));  // 14: hex "page.4", by reference
  objs.push_back(link(60, "/Dest /old"));                           // 15: the catalog's /Dests
  objs.push_back(link(80, "/Dest (missing)"));                      // 16: no such name
  while (objs.size() < 18) objs.push_back("null");
  objs.push_back("[7 0 R /Fit]");                                    // 19: page 3's destination
  objs.push_back("<< /Kids [21 0 R 22 0 R] >>");                     // 20: the root
  objs.push_back("<< /Limits [(chap.1) (chap.2)] /Kids [23 0 R] >>");  // 21
  objs.push_back("<< /Limits [(page.4) (sec\\(1\\))] /Kids [24 0 R] >>");  // 22
  objs.push_back("<< /Limits [(chap.1) (chap.2)] /Names [(chap.1) [3 0 R /Fit] (chap.2) [5 0 R /XYZ 0 200 null]] >>");
  objs.push_back("<< /Limits [(page.4) (sec\\(1\\))] /Names [(page.4) 25 0 R (sec\\(1\\)) << /D [7 0 R /FitH 100] >>] >>");
  objs.push_back("[9 0 R /Fit]");                                    // 25
  objs.push_back("<< /old 19 0 R >>");                               // 26
  const QString in = dir.file("tree.pdf");
  ASSERT_TRUE(write_raw_pdf(in, objs));
  // Reversed, as the pages are and with every page drawn on: the links lead to the same pages.
  for (bool stamped : {false, true}) {
    SCOPED_TRACE(stamped ? "stamped" : "as they are");
    const auto before = pdfimpl::read_counts();
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(in), 0);
    const QString out = dir.file("reversed.pdf");
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    for (int p = 4; p >= 1; --p) ASSERT_GT(pdf.ImportPDFPage(p), 0);
    if (stamped) stamp_every_page(pdf);
    ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
    EXPECT_TRUE(qpdf_check(out));
    if (!reading_through_qpdf()) {
      EXPECT_GE(pdfimpl::read_counts().names_from_bytes - before.names_from_bytes, 5u);
      EXPECT_EQ(pdfimpl::read_counts().names_through_qpdf, before.names_through_qpdf);
      EXPECT_EQ(pdfimpl::read_counts().annotations_made, before.annotations_made);
    }

    QPDF q;
    q.processFile(QFile::encodeName(out).constData());
    std::vector<QPDFObjectHandle> pages = q.getAllPages();
    ASSERT_EQ(pages.size(), 4u);
    // Input page n is output page 5 - n; the links sit on output page 4.
    std::map<int, int> lands;  // link's left edge -> output page it leads to
    for (QPDFObjectHandle a : pages[3].getKey("/Annots").getArrayAsVector()) {
      QPDFObjectHandle d = a.getKey("/Dest");
      if (!d.isArray() && a.getKey("/A").isDictionary()) d = a.getKey("/A").getKey("/D");
      ASSERT_TRUE(d.isArray()) << a.unparseResolved();
      for (size_t k = 0; k < pages.size(); ++k)
        if (d.getArrayItem(0).getObjGen() == pages[k].getObjGen())
          lands[int(a.getKey("/Rect").getArrayItem(0).getNumericValue())] = int(k) + 1;
    }
    EXPECT_EQ(lands, (std::map<int, int>{{0, 3}, {20, 2}, {40, 1}, {60, 2}}));  // the missing name's link is gone
  }
}

namespace {

// A four-page file whose first page links to each of 150 names (sorted names sharing long
// prefixes, in leaves of seven under nodes of three leaves) and to four names it lacks. The values
// take every form a producer writes: an array, a dictionary with /D, a reference to either, a page
// number. kids_reversed lists the root's kids last first, and repeats the first name in the last
// leaf with another page.
std::vector<std::string> long_tree(bool kids_reversed, std::vector<std::string>* names_out) {
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R /Names << /Dests 11 0 R >> >>",
                                   "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R 9 0 R] /Count 4 /MediaBox [0 0 200 200] >>"};
  for (int i = 0; i < 4; ++i) {
    objs.push_back(i == 0 ? "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Annots 12 0 R >>"
                          : "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
    objs.push_back(stream("0 0 1 rg 0 0 50 50 re f"));
  }
  objs.push_back("");  // 11: the root, written last
  objs.push_back("");  // 12: the links
  auto add = [&](const std::string& o) {
    objs.push_back(o);
    return std::to_string(objs.size()) + " 0 R";
  };
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) names.push_back(QString::asprintf("chap.%02d", i).toStdString());
  for (int i = 0; i < 100; ++i) names.push_back(QString::asprintf("sec.%03d", i).toStdString());
  for (int i = 0; i < 30; ++i) names.push_back(QString::asprintf("subsection.12.%02d", i).toStdString());
  std::sort(names.begin(), names.end());
  auto page = [](size_t k) { return std::to_string(3 + 2 * (k % 4)) + " 0 R"; };
  std::vector<std::string> values;
  for (size_t k = 0; k < names.size(); ++k) {
    const std::string y = std::to_string(10 + k);
    switch (k % 5) {
      case 0: values.push_back("[" + page(k) + " /XYZ 12.5 " + y + " null]"); break;
      case 1: values.push_back("<< /D [" + page(k) + " /FitH " + y + "] >>"); break;
      case 2: values.push_back(add("<< /D [" + page(k) + " /Fit] >>")); break;
      case 3: values.push_back(add("[" + page(k) + " /FitR 1 2 3 " + y + "]")); break;
      default: values.push_back(k == 4 ? "[1 /Fit]" : "[" + page(k) + " /XYZ null null 0]"); break;
    }
  }
  std::vector<std::string> leaves, node_kids, nodes;
  auto limits = [&](size_t a, size_t b) { return "/Limits [(" + names[a] + ") (" + names[b] + ")]"; };
  for (size_t i = 0; i < names.size(); i += 7) {
    const size_t end = std::min(names.size(), i + 7);
    std::string leaf = "<< " + limits(i, end - 1) + " /Names [";
    for (size_t k = i; k < end; ++k) leaf += "(" + names[k] + ") " + values[k] + " ";
    if (kids_reversed && end == names.size()) leaf += "(" + names[0] + ") [9 0 R /Fit] ";
    leaves.push_back(add(leaf + "] >>"));
    node_kids.push_back(leaves.back());
    if (node_kids.size() == 3 || end == names.size()) {
      const size_t first = i + 7 - 7 * node_kids.size();
      std::string node = "<< " + limits(first, end - 1) + " /Kids [";
      for (const std::string& kid : node_kids) node += kid + " ";
      nodes.push_back(add(node + "] >>"));
      node_kids.clear();
    }
  }
  if (kids_reversed) std::reverse(nodes.begin(), nodes.end());
  std::string root = "<< /Kids [";
  for (const std::string& n : nodes) root += n + " ";
  objs[10] = root + "] >>";
  std::vector<std::string> wanted = names;
  for (const char* missing : {"aaa", "chap", "sec.0500", "zzz"}) wanted.push_back(missing);
  std::string annots = "[";
  for (size_t k = 0; k < wanted.size(); ++k) {
    const std::string rect = "/Rect [" + std::to_string(k) + " 0 " + std::to_string(k + 1) + " 1]";
    const std::string dest = k % 2 ? "/A << /S /GoTo /D (" + wanted[k] + ") >>" : "/Dest (" + wanted[k] + ")";
    annots += add("<< /Type /Annot /Subtype /Link " + rect + " " + dest + " >>") + " ";
  }
  objs[11] = annots + "]";
  if (names_out) *names_out = wanted;
  return objs;
}

// Where annotation a leads among pages: the output page (1-based; "0" a page number, "-" no page
// of the output) and the view after it; "?" when it has no explicit destination.
std::string link_end(QPDFObjectHandle a, const std::vector<QPDFObjectHandle>& pages) {
  QPDFObjectHandle d = a.getKey("/Dest");
  if (!d.isArray() && a.getKey("/A").isDictionary()) d = a.getKey("/A").getKey("/D");
  if (!d.isArray() || d.getArrayNItems() == 0) return "?";
  QPDFObjectHandle first = d.getArrayItem(0);
  std::string end = first.isInteger() ? "0" : "-";
  for (size_t k = 0; k < pages.size(); ++k)
    if (first.isIndirect() && first.getObjGen() == pages[k].getObjGen()) end = std::to_string(k + 1);
  for (int i = 1; i < d.getArrayNItems(); ++i) end += " " + d.getArrayItem(i).unparse();
  return end;
}

// Each link of the output's last page by its left edge: where it leads (link_end).
std::map<int, std::string> link_ends(const QString& path) {
  QPDF q;
  q.processFile(QFile::encodeName(path).constData());
  std::vector<QPDFObjectHandle> pages = q.getAllPages();
  std::map<int, std::string> ends;
  for (QPDFObjectHandle a : pages.back().getKey("/Annots").getArrayAsVector())
    ends[int(a.getKey("/Rect").getArrayItem(0).getNumericValue())] = link_end(a, pages);
  return ends;
}

}  // namespace

// A long name tree read from the bytes gives every name the destination QPDF's reading gives it:
// found across the blocks the names are kept in, values by reference followed, a page number read,
// names not in the tree (before the first, after the last, between two) leading nowhere. Kids out
// of order are read all the same, and of a name given twice the first in the tree's order counts.
TEST(PdfLibLinks, LongNameTreesResolveEveryNameAsQpdfReadsIt) {
  TestDir dir;
  std::vector<std::string> wanted;
  auto reverse = [&](const QString& in, const QString& out, bool through_qpdf) {
    return link_ends(copy_pages(in, out, {4, 3, 2, 1}, false, through_qpdf));
  };
  const QString sorted = dir.file("sorted.pdf"), shuffled = dir.file("shuffled.pdf");
  for (auto [path, reversed] : {std::pair{sorted, false}, std::pair{shuffled, true}})
    ASSERT_TRUE(write_raw_pdf(path, long_tree(reversed, &wanted)));
  const auto before = pdfimpl::read_counts();
  const std::map<int, std::string> bytes = reverse(sorted, dir.file("bytes.pdf"), false);
  EXPECT_EQ(pdfimpl::read_counts().names_through_qpdf, before.names_through_qpdf);
  const std::map<int, std::string> qpdf = reverse(sorted, dir.file("qpdf.pdf"), true);
  EXPECT_EQ(bytes, qpdf);
  ASSERT_EQ(bytes.size(), 150u);  // the four names not in the tree: their links left out
  // Input page n is output page 5 - n.
  EXPECT_EQ(bytes.at(0), "4 /XYZ 12.5 10 null");  // chap.00: page 1
  EXPECT_EQ(bytes.at(1), "3 /FitH 11");
  EXPECT_EQ(bytes.at(2), "2 /Fit");
  EXPECT_EQ(bytes.at(3), "1 /FitR 1 2 3 13");
  EXPECT_EQ(bytes.at(4), "3 /Fit");  // page 1 by its number (0-based): input page 2
  EXPECT_EQ(bytes.at(149), "3 /XYZ null null 0");
  for (int k = 150; k < 154; ++k) EXPECT_EQ(bytes.count(k), 0u) << wanted[size_t(k)];

  std::map<int, std::string> expected = bytes;
  expected[0] = "1 /Fit";  // the repeat in the last leaf, read first now
  EXPECT_EQ(reverse(shuffled, dir.file("shuffled_out.pdf"), false), expected);
}

namespace {

// Every annotation of every output page, by page and left edge: its subtype, where it leads (output
// page and view, "0" a page number, "-" no page of the output, "?" no destination), whether its /P
// is the page it sits on, its border, colour and flags, and its action and the action after it.
std::map<std::pair<int, int>, std::string> annotations_of(const QString& path) {
  QPDF q;
  q.processFile(QFile::encodeName(path).constData());
  std::vector<QPDFObjectHandle> pages = q.getAllPages();
  std::map<std::pair<int, int>, std::string> all;
  for (size_t k = 0; k < pages.size(); ++k) {
    QPDFObjectHandle list = pages[k].getKey("/Annots");
    if (!list.isArray()) continue;
    for (QPDFObjectHandle a : list.getArrayAsVector()) {
      const std::string end = link_end(a, pages);
      std::string p = "no /P";
      if (a.hasKey("/P")) p = a.getKey("/P").getObjGen() == pages[k].getObjGen() ? "/P here" : "/P elsewhere";
      QPDFObjectHandle action = a.getKey("/A");
      std::string act = "no action";
      if (action.isDictionary()) {
        QPDFObjectHandle next = action.getKey("/Next");
        act = action.getKey("/S").unparse() + " then " + (next.isDictionary() ? next.getKey("/S").unparse() : "nothing");
      }
      const std::string s = a.getKey("/Subtype").unparse() + " -> " + end + " " + p + " " + a.getKey("/Border").unparse() +
                            " " + a.getKey("/C").unparse() + " " + a.getKey("/F").unparse() + " " + act;
      all[{int(k) + 1, int(a.getKey("/Rect").getArrayItem(0).getNumericValue())}] = s;
    }
  }
  return all;
}

// The k-th of a row of links, its left edge at 10 k, with rest among its entries.
std::string nth_link(size_t k, const std::string& rest) {
  return "<< /Type /Annot /Subtype /Link /Rect [" + std::to_string(10 * k) + " 0 " + std::to_string(10 * k + 5) +
         " 5] " + rest + " >>";
}

}  // namespace

// Links as producers write them, written as text by the byte path: to a page by an explicit
// destination or a GoTo action, with /P, borders, colours, flags, an action with more entries and a
// /Next, to a page left out, to a page by its number (one the file lacks), by a name; with a destination or an action given by
// reference, a key spelled with an escape or given twice (read through QPDF as before); and other
// annotations beside them. Reversed, the file's first page copied again, every page also stamped:
// each output page carries what the reading through QPDF gives it.
TEST(PdfLibLinks, LinksWrittenAsTextLeadWhereQpdfsReadingLeads) {
  TestDir dir;
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R /Dests << /named [5 0 R /Fit] >> >>",
                                   "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 /MediaBox [0 0 200 200] >>"};
  for (int i = 0; i < 3; ++i) {
    objs.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(4 + 2 * i) + " 0 R" +
                   (i == 0 ? " /Annots [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R 18 0 R 19 0 R 20 0 R 21 0 R"
                             " 25 0 R 26 0 R 27 0 R 28 0 R 29 0 R 30 0 R 31 0 R]"
                           : "") +
                   " >>");
    objs.push_back(stream("0 0 1 rg 0 0 50 50 re f"));
  }
  objs.push_back("null");  // 9
  auto link = [](int x, const std::string& rest) {
    return "<< /Type /Annot /Subtype /Link /Rect [" + std::to_string(x) + " 0 " + std::to_string(x + 10) + " 10] " + rest + " >>";
  };
  objs.push_back(link(0, "/Dest [5 0 R /XYZ 10 20.5 null] /P 3 0 R /Border [0 0 1] /C [1 0 0] /F 4"));   // 10
  objs.push_back(link(10, "/A << /Type /Action /S /GoTo /D [7 0 R /FitH 30] /Next 23 0 R >> /P 3 0 R"));  // 11
  objs.push_back(link(20, "/Dest [9 0 R /Fit]"));                                                     // 12: no page
  objs.push_back(link(30, "/Dest [2 /Fit]"));                                                         // 13: a number
  objs.push_back(link(40, "/Dest /named /H /I"));                                                     // 14
  objs.push_back(link(50, "/Dest 22 0 R"));                                                           // 15: by reference
  objs.push_back(link(60, "/A 24 0 R"));                                                              // 16: by reference
  objs.push_back(link(70, "/Dest [3 0 R /Fit] /Bo#72der [0 0 2]"));                                   // 17: an escape
  objs.push_back(link(80, "/Dest [5 0 R /Fit] /Dest [7 0 R /Fit]"));                                  // 18: twice
  objs.push_back(link(90, "/A << /S /URI /URI (https://example.org/) >>"));                           // 19
  objs.push_back("<< /Type /Annot /Subtype /Text /Rect [100 0 110 10] /Contents (note) /P 3 0 R >>");  // 20
  objs.push_back(link(110, "/A << /S /GoTo /D (nowhere) >>"));                                        // 21: no such name
  objs.push_back("[7 0 R /FitB]");                                                                    // 22
  objs.push_back("<< /S /JavaScript /JS (1) >>");                                                     // 23
  objs.push_back("<< /S /GoTo /D [5 0 R /Fit] >>");                                                   // 24
  objs.push_back(link(120, "/A << /S /GoTo /D [1 /FitH 30] >>"));                                     // 25: a number
  objs.push_back(link(130, "/Dest [3 /Fit]"));                                                        // 26: no page 3
  // Views as producers write their numbers and names, and what a view cannot hold.
  objs.push_back(link(140, "/Dest [5 0 R /XYZ +5 007 -0]"));                                          // 27
  objs.push_back(link(150, "/Dest [5 0 R /XYZ .5 5. null]"));                                         // 28
  objs.push_back(link(160, "/Dest [5 0 R /XYZ 3 0 R (s) true]"));                                     // 29
  objs.push_back(link(170, "/Dest [2.0 /Fit]"));                                                      // 30: no page
  objs.push_back(link(180, "/Dest [5 0 R /Na#6De]"));                                                 // 31
  const QString in = dir.file("links.pdf");
  ASSERT_TRUE(write_raw_pdf(in, objs));
  for (bool stamped : {false, true}) {
    SCOPED_TRACE(stamped ? "stamped" : "as they are");
    auto run = [&](const QString& out, bool through_qpdf) {
      return annotations_of(copy_pages(in, out, {3, 2, 1, 1}, stamped, through_qpdf));
    };
    const auto before = pdfimpl::read_counts();
    const auto bytes = run(dir.file("bytes.pdf"), false);
    // Of each copy's nineteen: the fourteen links the bytes say all of (not by reference, escaped, twice).
    EXPECT_EQ(pdfimpl::read_counts().links_as_text - before.links_as_text, 28u);
    const auto qpdf = run(dir.file("qpdf.pdf"), true);
    EXPECT_EQ(bytes, qpdf);
    // Input page 1 is output pages 3 and 4; pages 1 and 2 are input pages 3 and 2.
    auto shown = [](const std::map<std::pair<int, int>, std::string>& all, int page, int left) {
      const auto it = all.find({page, left});
      return it == all.end() ? std::string("gone") : it->second;
    };
    for (int page : {3, 4}) {
      SCOPED_TRACE(page);
      // Given by reference, followed as viewers follow them: to input pages 3 and 2, in both readings.
      for (const auto* reading : {&bytes, &qpdf}) {
        SCOPED_TRACE(reading == &bytes ? "from the bytes" : "through QPDF");
        EXPECT_EQ(shown(*reading, page, 50), "/Link -> 1 /FitB no /P null null null no action");
        EXPECT_EQ(shown(*reading, page, 60), "/Link -> 2 /Fit no /P null null null /GoTo then nothing");
      }
      EXPECT_EQ(bytes.at({page, 0}), "/Link -> 2 /XYZ 10 20.5 null /P here [ 0 0 1 ] [ 1 0 0 ] 4 no action");
      EXPECT_EQ(bytes.at({page, 10}), "/Link -> 1 /FitH 30 /P here null null null /GoTo then /JavaScript");
      EXPECT_EQ(bytes.count({page, 20}), 0u);  // leads to no page of the output: left out
      EXPECT_EQ(bytes.count({page, 110}), 0u);
      EXPECT_EQ(bytes.count({page, 130}), 0u);
      // Pages by their 0-based numbers: input pages 3 and 2.
      EXPECT_EQ(bytes.at({page, 30}), "/Link -> 1 /Fit no /P null null null no action");
      EXPECT_EQ(bytes.at({page, 120}), "/Link -> 2 /FitH 30 no /P null null null /GoTo then nothing");
      EXPECT_EQ(bytes.at({page, 40}), "/Link -> 2 /Fit no /P null null null no action");
      EXPECT_EQ(bytes.at({page, 100}).substr(0, 18), "/Text -> ? /P here");
      EXPECT_EQ(bytes.at({page, 140}), "/Link -> 2 /XYZ 5 7 0 no /P null null null no action");
      EXPECT_EQ(bytes.at({page, 160}), "/Link -> 2 /XYZ null null true no /P null null null no action");
      EXPECT_EQ(bytes.count({page, 170}), 0u);
      EXPECT_EQ(bytes.at({page, 180}), "/Link -> 2 /Name no /P null null null no action");
    }
  }
}

// Keys and names as producers spell them, each told apart as the reading through QPDF tells them:
// keys one byte off those relinking reads, those keys spelled with an escape (alone, beside the
// key written plainly, in the action), a '#' in a value only; string names written plainly, with
// escapes, in hex, with a byte past ASCII or a line end (there and past a long name's first
// eight bytes); a view longer than the one before and then shorter.
// Reversed with the first page copied again, every output page carries what QPDF's reading gives it.
TEST(PdfLibLinks, KeysAndNamesSpelledEveryWayLeadWhereQpdfsReadingLeads) {
  TestDir dir;
  const std::vector<std::string> rests = {
      "/Desx [5 0 R /Fit] /Dest [7 0 R /Fit]",                     // 0: one byte off /Dest
      "/Subtypf /Widget /Dest [5 0 R /FitH 3]",                    // 10
      "/Dest [5 0 R /Fit] /Pg 3 0 R /Aa 1",                        // 20
      "/D#65st [5 0 R /Fit]",                                      // 30: escapes
      "/Dest [5 0 R /Fit] /D#65st [7 0 R /Fit]",                   // 40: given twice, once escaped
      "/A << /S /GoTo /#44 [7 0 R /Fit] >>",                       // 50
      "/A << /#53 /GoTo /D [7 0 R /Fit] >>",                       // 60
      "/A << /S /GoTo /D [7 0 R /Fit] /D#78 1 >>",                 // 70
      "/#41 << /S /GoTo /D [7 0 R /Fit] >> /Dest [5 0 R /Fit]",    // 80
      "/A << /S /URI /URI (https://example.org/#top) >>",          // 90: '#' in a value
      "/A << /S /GoTo /D [5 0 R /Fit] /Dx 1 /Nexu 2 >>",           // 100
      "/A << /S /GoTo /D (chap.1) >>",                             // 110: names
      "/A << /S /GoTo /D (sec\\(2\\)) >>",                         // 120
      "/A << /S /GoTo /D <636861702E31> >>",                       // 130
      "/Dest (caf\\351)",                                          // 140
      "/Dest (sec(2))",                                             // 150
      "/Dest /named",                                              // 160
      "/Dest [5 0 R /XYZ 100.25 200.5 3.75]",                      // 170: views
      "/Dest [7 0 R /Fit]",                                        // 180
      "/Dest [7 0 R /XYZ null null 0]",                            // 190
      "/Dest (chapter.one\\051two)",                              // 200: past the first eight bytes
      "/Dest (chapter.one\xe9two)",                                // 210
      "/Dest (chapter.one\rtwo)",                                  // 220
  };
  std::string annots = "[";
  for (size_t k = 0; k < rests.size(); ++k) annots += std::to_string(10 + k) + " 0 R ";
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R /Dests << /named [7 0 R /FitV 8] >> /Names << /Dests << /Names ["
      "(caf\\351) [5 0 R /FitH 9] (chap.1) [7 0 R /XYZ 1 2 3] (chapter.one\\051two) [5 0 R /FitH 11] "
      "(chapter.one\xe9two) [5 0 R /FitH 12] (chapter.one\ntwo) [5 0 R /FitH 13] (sec\\(2\\)) [5 0 R /FitH 4]] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 /MediaBox [0 0 200 200] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Annots " + annots + "] >>",
      stream("0 0 1 rg 0 0 50 50 re f"),
      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
      "null",
      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
      "null",
      "null"};
  for (size_t k = 0; k < rests.size(); ++k) objs.push_back(nth_link(k, rests[k]));
  const QString in = dir.file("keys.pdf");
  ASSERT_TRUE(write_raw_pdf(in, objs));
  auto run = [&](const QString& out, bool through_qpdf) {
    return annotations_of(copy_pages(in, out, {3, 2, 1, 1}, false, through_qpdf));
  };
  const auto bytes = run(dir.file("bytes.pdf"), false);
  EXPECT_EQ(bytes, run(dir.file("qpdf.pdf"), true));
  // Input page 1 is output pages 3 and 4; input pages 2 and 3 are output pages 2 and 1.
  for (int page : {3, 4}) {
    SCOPED_TRACE(page);
    // Each by its left edge: where it leads, and whether by a GoTo action.
    const std::tuple<int, const char*, bool> ends[] = {
        {0, "1 /Fit", false},          {30, "2 /Fit", false},          {40, "1 /Fit", false},  // the last
        {50, "1 /Fit", true},          {110, "1 /XYZ 1 2 3", true},    {120, "2 /FitH 4", true},
        {130, "1 /XYZ 1 2 3", true},   {140, "2 /FitH 9", false},      {150, "2 /FitH 4", false},
        {160, "1 /FitV 8", false},     {170, "2 /XYZ 100.25 200.5 3.75", false},
        {180, "1 /Fit", false},        {190, "1 /XYZ null null 0", false},
        {200, "2 /FitH 11", false},    {210, "2 /FitH 12", false},     {220, "2 /FitH 13", false},
    };
    for (const auto& [left, where, go_to] : ends)
      EXPECT_EQ(bytes.at({page, left}), std::string("/Link -> ") + where + " no /P null null null " +
                                            (go_to ? "/GoTo then nothing" : "no action"))
          << left;
  }
}

// GoTo actions written as text, one after another, that differ from the one before only in their
// /D, or also in what lies before or after it (an entry more, an entry first, white space, a second
// /D, a key that starts with /D, a /Next by reference): each keeps every entry but its /D as the
// reading through QPDF keeps it, its /D leading where that reading's leads.
TEST(PdfLibLinks, ActionsWrittenInTurnKeepTheirOwnEntries) {
  TestDir dir;
  const std::vector<std::string> actions = {
      "<< /S /GoTo /D [5 0 R /Fit] >>",
      "<< /S /GoTo /D [5 0 R /FitH 10] >>",
      "<< /S /GoTo /D [5 0 R /Fit] /Type /Action >>",
      "<< /Type /Action /S /GoTo /D [5 0 R /FitV 20] >>",
      "<< /S /GoTo /D [3 0 R /Fit] /D [5 0 R /FitB] >>",
      "<< /S /GoTo /Dx 1 /D [5 0 R /Fit] >>",
      "<< /S /GoTo /D [5 0 R /Fit] /Next 9 0 R >>",
      "<< /S /GoTo /D [5 0 R /XYZ 1 2 3] >>",
      "<<  /S  /GoTo  /D [3 0 R /Fit]  >>",
      "<< /S /GoTo /D [5 0 R /Fit] >>",
  };
  std::string annots = "[";
  for (size_t k = 0; k < actions.size(); ++k) annots += std::to_string(10 + k) + " 0 R ";
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>",
                                   "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 200 200] >>",
                                   "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Annots 6 0 R >>",
                                   stream("0 0 1 rg 0 0 50 50 re f"),
                                   "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
                                   annots + "]",
                                   "null",
                                   "null",
                                   "<< /S /JavaScript /JS (1) >>"};
  for (size_t k = 0; k < actions.size(); ++k) objs.push_back(nth_link(k, "/A " + actions[k]));
  const QString in = dir.file("actions.pdf");
  ASSERT_TRUE(write_raw_pdf(in, objs));
  // Each link of the output's second page (input page 1) by its left edge: its action's entries
  // but /D, and where /D leads.
  auto written = [&](const QString& out, bool through_qpdf) {
    QPDF q;
    q.processFile(QFile::encodeName(copy_pages(in, out, {2, 1}, false, through_qpdf)).constData());
    std::vector<QPDFObjectHandle> pages = q.getAllPages();
    std::map<int, std::string> all;
    for (QPDFObjectHandle a : pages[1].getKey("/Annots").getArrayAsVector()) {
      QPDFObjectHandle action = a.getKey("/A").shallowCopy();
      action.removeKey("/D");
      if (action.hasKey("/Next")) action.replaceKey("/Next", action.getKey("/Next").getKey("/S"));
      all[int(a.getKey("/Rect").getArrayItem(0).getNumericValue())] = action.unparse() + " -> " + link_end(a, pages);
    }
    return all;
  };
  const auto before = pdfimpl::read_counts();
  const auto bytes = written(dir.file("bytes.pdf"), false);
  if (!reading_through_qpdf()) {
    EXPECT_EQ(pdfimpl::read_counts().links_as_text - before.links_as_text, actions.size());
  }
  EXPECT_EQ(bytes, written(dir.file("qpdf.pdf"), true));
  ASSERT_EQ(bytes.size(), actions.size());
  EXPECT_EQ(bytes.at(20), "<< /S /GoTo /Type /Action >> -> 1 /Fit");
  EXPECT_EQ(bytes.at(30), "<< /S /GoTo /Type /Action >> -> 1 /FitV 20");
  EXPECT_EQ(bytes.at(40), "<< /S /GoTo >> -> 1 /FitB");
  EXPECT_EQ(bytes.at(50), "<< /Dx 1 /S /GoTo >> -> 1 /Fit");
  EXPECT_EQ(bytes.at(80), "<< /S /GoTo >> -> 2 /Fit");
  EXPECT_EQ(bytes.at(90), "<< /S /GoTo >> -> 1 /Fit");
}

// A link leads to the copy of its target made in the same pass over the file, else to any copy
// still in the output: with the file copied twice and the first copy of its page 2 deleted, the
// first copy's link to page 2 leads to the second copy's page 2, in both readings, whether the
// pages are copied as they are or drawn on.
TEST(PdfLibLinks, LinkToAPageWhoseFirstCopyWasDeletedLeadsToTheCopyLeft) {
  TestDir dir;
  // Page 1 links to page 2, page 2 to page 3, page 3 to page 1.
  std::vector<FixturePage> pages(3);
  const QStringList labels = {"one", "two", "three"};
  for (int i = 0; i < 3; ++i) {
    pages[size_t(i)].w = pages[size_t(i)].h = 200;
    pages[size_t(i)].label = labels[i];
    pages[size_t(i)].link_to_page = (i + 1) % 3 + 1;
  }
  const QString in = dir.file("ring.pdf");
  ASSERT_TRUE(write_fixture(in, pages));
  for (bool through_qpdf : {false, true})
    for (bool stamped : {false, true}) {
      SCOPED_TRACE(std::string(through_qpdf ? "through QPDF" : "from the bytes") + (stamped ? ", stamped" : ""));
      ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
      PdfLib pdf;
      ASSERT_GE(pdf.OpenImportFile(in), 0);
      const QString out = dir.file("twice_less_one.pdf");
      ASSERT_TRUE(pdf.CreateNewPDF(out));
      ASSERT_EQ(pdf.ImportPDFFile(1), 3);
      ASSERT_EQ(pdf.ImportPDFFile(4), 3);
      ASSERT_TRUE(pdf.DeletePage(2)) << pdf.last_error().toStdString();
      if (stamped) stamp_every_page(pdf);
      ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
      EXPECT_TRUE(qpdf_check(out));
      // Output pages: one, three (first pass), one, two, three (second pass).
      ASSERT_EQ(pdf_page_count(out), 5);
      const QStringList shown = {"one", "three", "one", "two", "three"};
      for (int k = 1; k <= 5; ++k) {
        EXPECT_TRUE(pdf_text(out, k).contains(shown[k - 1])) << "page " << k << ": " << pdf_text(out, k).toStdString();
      }
      EXPECT_EQ(targets(out), QList<int>({4, 1, 4, 5, 3}));
    }
}

// Destinations a long document's names lead to lie in more object streams than the reader keeps
// inflated, the objects of one stream interleaved with the others' by number (as a producer that
// fills several object streams at once numbers them): the names are followed stream by stream, so
// that each object stream is inflated once, not once a name.
TEST(PdfLibLinks, NamedDestinationsAreFollowedObjectStreamByObjectStream) {
  if (reading_through_qpdf()) GTEST_SKIP() << "counts what the byte reader inflates";
  TestDir dir;
  constexpr int kStreams = 40, kNames = 400, kPages = 4;
  PdfBytes b;
  std::string kids, names;
  for (int p = 0; p < kPages; ++p) kids += std::to_string(3 + 2 * p) + " 0 R ";
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 20 0 R >> >>");
  b.obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " /MediaBox [0 0 200 200] >>");
  for (int p = 0; p < kPages; ++p) {
    // Page 1 links to the last name, which leads to the last page.
    b.obj(3 + 2 * p, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(4 + 2 * p) + " 0 R" +
                         (p == 0 ? " /Annots [<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest (n399) >>]" : "") +
                         " >>");
    const std::string data = "0 0 1 rg 0 0 50 50 re f";
    b.obj(4 + 2 * p, "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
  }
  for (int i = 0; i < kNames; ++i) {
    char key[8];
    std::snprintf(key, sizeof key, "n%03d", i);
    names += "(" + std::string(key) + ") " + std::to_string(100 + i) + " 0 R ";
  }
  b.obj(20, "<< /Names [" + names + "] >>");
  // Stream s holds destinations s, s + 40, s + 80 ... and some 200 kB besides.
  const std::string padding = "(" + std::string(200000, 'x') + ")";
  for (int s = 0; s < kStreams; ++s) {
    for (int i = s; i < kNames; i += kStreams)
      b.packed(100 + i, "[" + std::to_string(3 + 2 * (i * kPages / kNames)) + " 0 R /Fit]");
    b.packed(600 + 10 * s, padding);  // spaced: each section numbers its streams after it
    b.end_section(true);
  }
  const QString in = dir.file("streams.pdf"), out = dir.file("out.pdf");
  ASSERT_TRUE(write_bytes(in, b.bytes()));
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0) << pdf.last_error().toStdString();
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_EQ(pdf.ImportPDFFile(1), kPages);
  const auto before = pdfimpl::read_counts();
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  EXPECT_EQ(pdfimpl::read_counts().names_from_bytes - before.names_from_bytes, unsigned(kNames));
  EXPECT_LE(pdfimpl::read_counts().streams_inflated - before.streams_inflated, unsigned(kStreams + 2));
  EXPECT_TRUE(qpdf_check(out));
  EXPECT_EQ(targets(out), QList<int>({kPages, 0, 0, 0}));
}

// Chains that lead back into themselves, a chain of 9,000 actions and a /Next listing one action
// 1,000 times, their actions by reference in object streams and reached from links on three pages:
// reversed, with page Two left out, and copied twice, in both readings and with the pages copied as
// they are or drawn on, the job succeeds, the output is clean, and every link runs what its input
// ran with each GoTo led to its page (of its own copy of the file) and those to a page left out
// taken out. Each action is one object of the output for each copy of the file however many links
// reach it (a chain with no GoTo stays the input's own, once), and the output nests no deeper than
// the input.
TEST(PdfLibLinks, ActionChainsAreCopiedOnceEachWhereverTheyLead) {
  TestDir dir;
  struct Case {
    const char* name;
    LinkChain shape;
    int count;
    bool packed;
  };
  const Case cases[] = {{"self_loop", LinkChain::kSelfLoop, 0, true},
                        {"back_and_forth", LinkChain::kBackAndForth, 0, true},
                        {"back_and_forth_plain", LinkChain::kBackAndForth, 0, false},
                        {"uri_loop", LinkChain::kUriLoop, 0, true},
                        {"long", LinkChain::kLong, 9000, true},
                        {"repeated_next", LinkChain::kRepeatedNext, 1000, true}};
  const std::vector<std::vector<int>> jobs = {{3, 2, 1}, {1, 3}, {1, 2, 3, 1, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString in = dir.file(QString::fromLatin1(c.name) + ".pdf");
    ASSERT_TRUE(write_bytes(in, link_chain_pdf(c.shape, c.count, c.packed)));
    const ChainObjects input = chain_objects(in);
    ASSERT_EQ(input.actions, c.shape == LinkChain::kLong ? c.count : 2);
    for (const std::vector<int>& job : jobs) {
      const ChainRuns expected = expected_chain_runs(in, job);
      const int passes = job.size() == 6 ? 2 : 1;
      for (bool through_qpdf : {false, true})
        for (bool stamped : {false, true}) {
          SCOPED_TRACE(testing::Message() << "job of " << job.size() << " pages, "
                                          << (through_qpdf ? "through QPDF" : "from the bytes")
                                          << (stamped ? ", stamped" : ""));
          const QString out = dir.file(QStringLiteral("out.pdf"));
          copy_pages(in, out, job, stamped, through_qpdf);
          EXPECT_EQ(chain_runs(out), expected);
          const ChainObjects output = chain_objects(out);
          EXPECT_LE(output.actions, passes * input.actions);
          if (c.shape == LinkChain::kUriLoop) {
            EXPECT_EQ(output.actions, input.actions);
          }
          EXPECT_LE(output.deepest, input.deepest);
        }
    }
  }
}

// A thousand links whose own GoTo leads to a page the job leaves out, each chaining on to one chain
// of 2,000 GoTos, and a thousand whose URI chains on to one array listing an action 100,000 times:
// a link that goes takes nothing of its chain, and what the others read of the shared array is
// bounded for the whole copy of the file (each link reading it again read some 10^8 items). The
// URI links stay, every output valid.
TEST(PdfLibLinks, ManyLinksSharingOneLongChainReadItWithinOneBudget) {
  TestDir dir;
  PdfBytes b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 400] >>");
  b.obj(3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Annots 6 0 R >>");
  b.obj(4, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>");
  b.obj(5, "<< /Length 20 >>\nstream\n0 g 10 10 50 50 re f\nendstream");
  std::string annots;
  for (int i = 0; i < 2000; ++i) {
    const std::string rect = "/Rect [" + std::to_string(i % 300) + " 100 " + std::to_string(i % 300 + 1) + " 101]";
    const std::string action = i % 2 == 0 ? "<< /S /GoTo /D [4 0 R /Fit] /Next 10000 0 R >>"
                                          : "<< /S /URI /URI (https://example.com/) /Next 11 0 R >>";
    b.obj(100 + i, "<< /Type /Annot /Subtype /Link " + rect + " /Border [0 0 0] /A " + action + " >>");
    annots += std::to_string(100 + i) + " 0 R ";
  }
  b.obj(6, "[" + annots + "]");
  for (int i = 0; i < 2000; ++i)
    b.obj(10000 + i, "<< /S /GoTo /D [4 0 R /Fit]" + (i + 1 < 2000 ? " /Next " + std::to_string(10001 + i) + " 0 R" : std::string()) + " >>");
  std::string listed;
  for (int i = 0; i < 100000; ++i) listed += "20 0 R ";
  b.obj(11, "[" + listed + "]");
  b.obj(20, "<< /S /URI /URI (https://example.com/next) >>");
  b.end_section(false);
  const QString in = dir.file("links.pdf");
  ASSERT_TRUE(write_bytes(in, b.bytes()));
  for (bool through_qpdf : {false, true}) {
    SCOPED_TRACE(through_qpdf ? "through QPDF" : "from the bytes");
    const QString out = dir.file(QStringLiteral("out.pdf"));
    const unsigned long long before = pdfimpl::read_counts().chain_items;
    copy_pages(in, out, {1}, false, through_qpdf);
    EXPECT_LE(pdfimpl::read_counts().chain_items - before, 4'000'000u);
    QString check;
    EXPECT_TRUE(qpdf_check(out, &check)) << check.toStdString();
    QPDF q;
    q.processFile(QFile::encodeName(out).constData());
    QPDFObjectHandle first = q.getAllPages().at(0);
    QPDFObjectHandle kept = first.getKey("/Annots");
    ASSERT_TRUE(kept.isArray());
    EXPECT_EQ(kept.getArrayNItems(), 1000);
    for (QPDFObjectHandle a : kept.aitems()) EXPECT_TRUE(a.getKey("/A").getKey("/S").isNameAndEquals("/URI"));
  }
}

// A book as pdfTeX with hyperref links it through the whole-page jobs as their writers run them:
// reversed, every page turned a quarter, combined with itself (opened twice). Every link leads where
// viewers take it to lead in the input (its name looked up in the name tree), on its target page's
// new place (for the combined file, within its own copy), with the same view, in both readings; the
// output is clean. Read from the bytes, every link is written as its text and the names are read
// once for each file.
TEST(PdfLibLinks, HyperrefBookLinksLeadWhereTheyLedAfterWholePageJobs) {
  TestDir dir;
  constexpr int kPages = 40;
  const QString in = dir.file("book.pdf");
  ASSERT_TRUE(write_bytes(in, hyperref_book_pdf(kPages)));
  const LinkEnds want = link_ends_read(in);
  ASSERT_EQ(want.size(), size_t(kPages * 4));
  for (const auto& [at, end] : want) ASSERT_GT(end.first, 0) << "page " << at.first << " at " << at.second;
  struct Job {
    const char* name;
    int copies;
    std::function<int(int page, int copy)> place;  // an input page's place in the output (1-based)
    std::function<void(PdfLib&)> run;              // the output made, its input opened
  };
  const Job jobs[] = {
      {"reverse", 1, [](int p, int) { return kPages + 1 - p; },
       [&](PdfLib& pdf) {
         ASSERT_GE(pdf.OpenImportFile(in), 0);
         for (int p = kPages; p >= 1; --p) ASSERT_GT(pdf.ImportPDFPage(p), 0);
       }},
      {"rotate", 1, [](int p, int) { return p; },
       [&](PdfLib& pdf) {
         ASSERT_GE(pdf.OpenImportFile(in), 0);
         ASSERT_EQ(pdf.ImportPDFFile(1), kPages);
         for (int p = 1; p <= kPages; ++p) {
           ASSERT_TRUE(pdf.EditPage(p));
           ASSERT_TRUE(pdf.SetOrientation(90));
           ASSERT_TRUE(pdf.EndPage());
         }
       }},
      {"combine", 2, [](int p, int copy) { return copy * kPages + p; },
       [&](PdfLib& pdf) {
         const int first = pdf.OpenImportFile(in), second = pdf.OpenImportFile(in);
         ASSERT_GE(first, 0);
         ASSERT_GE(second, 0);
         ASSERT_TRUE(pdf.ReOpenImportFile(first));
         ASSERT_EQ(pdf.ImportPDFFile(1), kPages);
         ASSERT_TRUE(pdf.ReOpenImportFile(second));
         ASSERT_EQ(pdf.ImportPDFFile(kPages + 1), kPages);
       }},
  };
  for (const Job& job : jobs) {
    LinkEnds expected;
    for (int c = 0; c < job.copies; ++c)
      for (const auto& [at, end] : want) expected[{job.place(at.first, c), at.second}] = {job.place(end.first, c), end.second};
    for (bool through_qpdf : {false, true}) {
      SCOPED_TRACE(std::string(job.name) + ", " + reading_name(through_qpdf));
      const QString out = dir.file(QStringLiteral("%1_%2.pdf").arg(QLatin1String(job.name)).arg(through_qpdf));
      PdfLib pdf;
      const auto before = pdfimpl::read_counts();
      {
        ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
        ASSERT_TRUE(pdf.CreateNewPDF(out));
        job.run(pdf);
      }
      ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
      if (!through_qpdf) {
        // Every link written as its text, every name read once for each file opened.
        EXPECT_EQ(pdfimpl::read_counts().links_as_text - before.links_as_text, size_t(kPages * 5 * job.copies));
        EXPECT_EQ(pdfimpl::read_counts().names_from_bytes - before.names_from_bytes, size_t(kPages * 4 * job.copies));
      }
      EXPECT_TRUE(qpdf_check(out));
      EXPECT_EQ(link_ends_read(out), expected);
    }
  }
}

namespace {

// Four pages whose links and /Dests name tree lie in an object stream as pdfTeX and qpdf pack them,
// written as producers and attackers write them: links to names (strings, hex, escapes, the
// catalog's /Dests), GoTo actions with /D as a string or an array, to a page a job leaves out, by
// page number, one without spaces, one with comments, one with a key given twice or spelled with
// an escape, a nested /BS, an action whose /Next is itself; the page's /Annots by reference; names
// as hex strings, with escapes, given twice, not strings at all, an odd last key, a kid written in
// place. tree_shape: "clean", "loop" (a node lists itself among its kids), or "mixed" (one leaf in
// the file's body).
QByteArray packed_links_pdf(const std::string& tree_shape) {
  PdfBytes pdf;
  pdf.obj(1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 30 0 R >> /Dests 40 0 R >>");
  pdf.obj(2, "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R 9 0 R] /Count 4 /MediaBox [0 0 200 200] >>");
  for (int i = 0; i < 4; ++i) {
    pdf.obj(3 + 2 * i, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(4 + 2 * i) + " 0 R" +
                           (i == 0 ? " /Annots 11 0 R" : "") + " >>");
    pdf.obj(4 + 2 * i, stream("0 0 1 rg 0 0 50 50 re f"));
  }
  auto link = [](int x, const std::string& rest) {
    return "<< /Type /Annot /Subtype /Link /Rect [" + std::to_string(x) + " 0 " + std::to_string(x + 10) + " 10] " +
           rest + " >>";
  };
  const std::vector<std::string> links = {
      link(0, "/A << /S /GoTo /D (chap.1) >> /Border [0 0 1] /C [1 0 0] /H /I"),
      link(10, "/Dest <7365632E32> /P 3 0 R"),                       // hex "sec.2"
      link(20, "/A << /D (sec\\(3\\)) /S /GoTo >>"),                  // escapes
      link(30, "/Dest /old"),                                         // the catalog's /Dests
      link(40, "/A << /S /GoTo /D [7 0 R /FitH 30] >>"),
      link(50, "/Dest [9 0 R /XYZ 0 200 null]"),                      // a page the job leaves out
      link(60, "/Dest [2 /Fit]"),                                     // a page by number
      "<</Type/Annot/Subtype/Link/Rect[70 0 80 10]/Dest(chap.1)/Border[0 0 1[3 2]]>>",
      link(80, "% a comment\n/Dest (page.4) % another\r/BS << /W 2 /S /D /D [3] >>"),
      link(90, "/Dest (chap.1) /Dest (sec.2)"),                       // twice: QPDF reads it
      link(100, "/Bo#72der [0 0 2] /Dest (chap.1)"),                   // an escape: QPDF reads it
      link(110, "/A 25 0 R"),                                         // an action whose /Next is itself
      link(120, "/A << /S /GoTo /D (nowhere) >>"),
      link(130, "/A << /S /URI /URI (https://example.invalid/a#b) >>"),
      link(140, "/Dest (dup)"),
      link(150, "/Dest (inplace)"),
  };
  std::string annots = "[";
  for (size_t k = 0; k < links.size(); ++k) {
    pdf.packed(50 + int(k), links[k]);
    annots += std::to_string(50 + k) + " 0 R ";
  }
  pdf.packed(11, annots + "]");
  pdf.packed(25, "<< /S /GoTo /D [5 0 R /Fit] /Next 25 0 R >>");
  pdf.packed(40, "<< /old [7 0 R /Fit] >>");
  pdf.packed(41, "[5 0 R /XYZ 10 20.5 null]");
  pdf.packed(42, "<< /D [9 0 R /FitB] >>");
  // The tree: the root's kids a leaf, a node (written in place among its kids: a leaf) and a leaf.
  std::string root_kids = "[31 0 R << /Names [(inplace) [3 0 R /Fit]] >> 32 0 R";
  if (tree_shape == "loop") root_kids += " 30 0 R";
  pdf.packed(30, "<< /Kids " + root_kids + "] >>");
  pdf.packed(31, "<< /Limits [(chap.1) (page.4)] /Names [(chap.1) [3 0 R /XYZ 0 200 0] (dup) [5 0 R /Fit] "
                 "/notastring [7 0 R /Fit] (page.4) 41 0 R] >>");
  const std::string leaf = "<< /Names [<7365632E32> 42 0 R (sec\\(3\\)) << /D [5 0 R /FitH 7] >> (dup) [9 0 R /Fit] (odd)] >>";
  if (tree_shape == "mixed") pdf.obj(32, leaf);
  else pdf.packed(32, leaf);
  pdf.end_section(true);
  return pdf.bytes();
}

}  // namespace

// Links and name trees packed in object streams are read in one pass each: every page copy's links
// lead where QPDF's reading of the same file takes them, for a clean tree (read from the bytes,
// never by QPDF), a tree with a loop and one with a leaf in the file's body (read as the bytes
// read any other object, QPDF reading what they cannot be sure of); a page copied twice.
TEST(PdfLibLinks, PackedLinksAndNameTreesLeadWhereQpdfsReadingLeads) {
  TestDir dir;
  for (const char* shape : {"clean", "loop", "mixed"}) {
    SCOPED_TRACE(shape);
    const QString in = dir.file(QStringLiteral("packed_%1.pdf").arg(QLatin1String(shape)));
    ASSERT_TRUE(write_bytes(in, packed_links_pdf(shape)));
    const auto before = pdfimpl::read_counts();
    const auto bytes = annotations_of(copy_pages(in, dir.file("bytes.pdf"), {3, 1, 2, 1}, false, false));
    const auto counts = pdfimpl::read_counts();
    const auto qpdf = annotations_of(copy_pages(in, dir.file("qpdf.pdf"), {3, 1, 2, 1}, false, true));
    EXPECT_EQ(bytes, qpdf);
    if (reading_through_qpdf()) continue;
    // Of each copy's sixteen, all but the two given twice or with an escape and the chained one.
    EXPECT_EQ(counts.links_as_text - before.links_as_text, 26u);
    if (std::string(shape) == "clean") {
      EXPECT_EQ(counts.names_through_qpdf, before.names_through_qpdf);
      EXPECT_EQ(counts.names_from_bytes - before.names_from_bytes, 8u);  // seven in the tree, one in /Dests
    }
    // Input page 1 is output pages 2 and 4 (each copy's links to it lead to that copy); page 2
    // output 3; page 3 output 1; page 4 not copied.
    for (int page : {2, 4}) {
      SCOPED_TRACE(page);
      const std::string here = std::to_string(page);
      EXPECT_EQ(bytes.at({page, 0}), "/Link -> " + here + " /XYZ 0 200 0 no /P [ 0 0 1 ] [ 1 0 0 ] null /GoTo then nothing");
      EXPECT_EQ(bytes.count({page, 10}), 0u);  // sec.2: page 4, not copied
      EXPECT_EQ(bytes.at({page, 20}), "/Link -> 3 /FitH 7 no /P null null null /GoTo then nothing");
      EXPECT_EQ(bytes.at({page, 30}), "/Link -> 1 /Fit no /P null null null no action");
      EXPECT_EQ(bytes.at({page, 60}), "/Link -> 1 /Fit no /P null null null no action");
      EXPECT_EQ(bytes.at({page, 80}), "/Link -> 3 /XYZ 10 20.5 null no /P null null null no action");
      EXPECT_EQ(bytes.count({page, 120}), 0u);
      EXPECT_EQ(bytes.at({page, 140}), "/Link -> 3 /Fit no /P null null null no action");  // the first (dup)
      EXPECT_EQ(bytes.at({page, 150}), "/Link -> " + here + " /Fit no /P null null null no action");
    }
  }
}

namespace {

// The pages of in copied last first into out.
bool reversed_into(const QString& in, const QString& out) {
  PdfLib pdf;
  if (pdf.OpenImportFile(in) < 0 || !pdf.CreateNewPDF(out)) return false;
  for (int p = pdf.GetInPageCount(); p >= 1; --p)
    if (pdf.ImportPDFPage(p) <= 0) return false;
  return pdf.CloseFile();
}

}  // namespace

// One process runs job after job over link-heavy files of several writers, plain and locked, in
// two orders: each output is byte for byte the one a fresh process writes of its file alone, what
// a reading keeps from the last link it read (to take the next one's entries from) reaching no
// other file's job. The fresh process is this test run again for one job.
TEST(PdfLibLinks, JobsInARowWriteWhatAFreshProcessWrites) {
  const QByteArray alone = qgetenv("VORANTE_TEST_ONE_JOB");
  if (!alone.isEmpty()) {
    const QStringList io = QString::fromUtf8(alone).split(QLatin1Char('\n'));
    ASSERT_EQ(io.size(), 2);
    ASSERT_TRUE(reversed_into(io[0], io[1]));
    return;
  }
  TestDir dir;
  const QByteArray book = hyperref_book_pdf(12);
  const std::pair<const char*, QByteArray> files[] = {
      {"book", book},                                                            // pdfTeX, object streams
      {"book_rc4", encrypted_by_writer(book, Lock::kRc4_128)},                   // locked by QPDF's writer
      {"book_rewritten", encrypted_by_writer(book, Lock::kNone)},                // QPDF's writer, in the clear
      {"gs_aes", many_strings_locked_by(LockWriter::kGhostscript, Lock::kAes128)},
      {"mutool_rc4", many_strings_locked_by(LockWriter::kMutool, Lock::kRc4_128)},
      {"strings", many_strings()},
  };
  std::vector<QByteArray> fresh;
  for (const auto& [name, bytes] : files) {
    const QString in = dir.file(QString::fromLatin1(name) + ".pdf");
    // Every job writes the same path, which an output may name.
    const QString out = dir.file(QString::fromLatin1(name) + "_reversed.pdf");
    ASSERT_TRUE(write_bytes(in, bytes)) << name;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VORANTE_TEST_ONE_JOB"), in + QLatin1Char('\n') + out);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=PdfLibLinks.JobsInARowWriteWhatAFreshProcessWrites")});
    ASSERT_TRUE(p.waitForFinished(300000)) << name;
    ASSERT_EQ(p.exitCode(), 0) << name << p.readAllStandardOutput().toStdString();
    fresh.push_back(read_bytes(out));
    ASSERT_FALSE(fresh.back().isEmpty()) << name;
    EXPECT_TRUE(qpdf_check(out)) << name;
    ASSERT_TRUE(QFile::remove(out));
  }
  const size_t n = std::size(files);
  for (int round = 0; round < 2; ++round) {
    for (size_t k = 0; k < n; ++k) {
      const size_t at = round == 0 ? k : n - 1 - k;
      const QString in = dir.file(QString::fromLatin1(files[at].first) + ".pdf");
      const QString out = dir.file(QString::fromLatin1(files[at].first) + "_reversed.pdf");
      ASSERT_TRUE(reversed_into(in, out)) << files[at].first;
      EXPECT_TRUE(read_bytes(out) == fresh[at]) << files[at].first << ", round " << round;
      ASSERT_TRUE(QFile::remove(out));
    }
  }
}
