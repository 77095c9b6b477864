// Inputs the benchmarks share, written as their producers write them: a book as pdfTeX writes it,
// pages as an office suite exports them, pages from cairo; each with or without a transparency
// group on every page.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace bench {

// Builds whole PDFs in memory with QPDF and writes them to disk. Each make_ function passes
// write_pages a callback; write_pages owns the document, asks the callback for one dictionary a
// page in order, completes it and links it into the page tree. Fonts can be created only once that
// document exists, so the callbacks make them on their first call and reuse the handles
// afterwards. The groups flag decides only whether a page gets a /Group key; content and resources
// stay alike.
inline const char* const kRgbGroup = "<< /Type /Group /S /Transparency /I true /CS /DeviceRGB >>";

inline QPDFObjectHandle dict(const std::string& text) { return QPDFObjectHandle::parse(text); }

// Gives n repeatable widths from 250 to 949, varied by seed: with seed 0, entry 1 is 287 and entry
// 19 wraps to 253 (703 % 700 = 3). Callers must pass n = LastChar - FirstChar + 1, as in 127 - 11
// + 1 = 117.
inline std::string widths(int n, int seed) {
  std::string w = "[";
  for (int i = 0; i < n; ++i) w += std::to_string(250 + (i * 37 + seed * 11) % 700) + (i + 1 < n ? " " : "");
  return w + "]";
}

// A file of pages, the pages listed flat under one node; page(i) gives each page's dictionary
// (without /Type, /Parent, /MediaBox).
inline void write_pages(const QString& path, int pages, bool object_streams,
                 const std::function<QPDFObjectHandle(QPDF&, int)>& page) {
  // The document lives only for this call, so handles a callback keeps are of no use after it
  // returns.
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
  QPDFObjectHandle kids = QPDFObjectHandle::newArray();
  for (int i = 0; i < pages; ++i) {
    QPDFObjectHandle p = page(pdf, i);
    p.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    // root is an indirect object, so this writes a reference back to the node, not a nested copy
    // of the tree.
    p.replaceKey("/Parent", root);
    p.replaceKey("/MediaBox", dict("[0 0 595.28 841.89]"));
    kids.appendItem(pdf.makeIndirectObject(p));
  }
  // The empty document starts with no kids. Since the tree is flat, /Count equals the length of
  // /Kids.
  root.replaceKey("/Kids", kids);
  root.replaceKey("/Count", QPDFObjectHandle::newInteger(pages));
  // Kept in a variable so that the pointer from constData() stays valid while the writer uses it.
  const QByteArray name = QFile::encodeName(path);
  QPDFWriter w(pdf, name.constData());
  w.setStreamDataMode(qpdf_s_compress);
  // Generating packs the non-stream objects into compressed object streams; disabling writes each
  // one separately.
  w.setObjectStreamMode(object_streams ? qpdf_o_generate : qpdf_o_disable);
  w.write();
}

// Lines of text in the fonts named, as a typesetter shows them.
inline std::string text_content(const std::vector<std::string>& fonts, int page, int lines) {
  std::string c = "BT\n";
  for (int l = 0; l < lines; ++l) {
    c += fonts[static_cast<size_t>(l % static_cast<int>(fonts.size()))] + " 9.96 Tf 72 " + std::to_string(760 - l * 14) +
         " Td [(Page " + std::to_string(page) + " line " + std::to_string(l) +
         " of the book, set as it is)-333(set)]TJ\n";
    // Td moves relative to the last line start, so this returns to the origin and lets the next Td
    // give page coordinates. The minus sign is written literally, so the height must stay
    // positive: at most 55 lines.
    c += "-72 -" + std::to_string(760 - l * 14) + " Td\n";
  }
  return c + "ET\n";
}

inline void make_book(const QString& path, bool groups) {
  constexpr int kPages = 2407;
  QPDF* owner = nullptr;
  std::vector<QPDFObjectHandle> fonts;
  QPDFObjectHandle figure;
  write_pages(path, kPages, true, [&](QPDF& pdf, int i) {
    // True only for page 0, because every call gets the same document. The shared objects are made
    // here once.
    if (owner != &pdf) {
      owner = &pdf;
      const char* names[] = {"CMR10", "CMBX12", "CMTI10", "CMTT10"};
      for (int f = 0; f < 4; ++f) {
        QPDFObjectHandle fd = pdf.makeIndirectObject(dict(
            std::string("<< /Type /FontDescriptor /FontName /ABCDEF+") + names[f] +
            " /Flags 4 /FontBBox [-40 -250 1009 750] /ItalicAngle 0 /Ascent 694 /Descent -194 /CapHeight 683"
            " /StemV 69 /CharSet (/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p) >>"));
        QPDFObjectHandle font = dict(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+") + names[f] +
                                     " /FirstChar 11 /LastChar 127 /Widths " + widths(117, f) + " >>");
        font.replaceKey("/FontDescriptor", fd);
        fonts.push_back(pdf.makeIndirectObject(font));
      }
      figure = pdf.newStream("q 0.4 w 0 0 m 200 100 l 400 0 l S Q\n");
      figure.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
      figure.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
      figure.getDict().replaceKey("/BBox", dict("[0 0 400 100]"));
      figure.getDict().replaceKey("/Resources", dict("<< /ProcSet [/PDF] >>"));
    }
    QPDFObjectHandle font_dict = QPDFObjectHandle::newDictionary();
    // Matched by index with the base fonts above, so /F8 is CMR10. The content stream must select
    // the same four names.
    const char* keys[] = {"/F8", "/F11", "/F14", "/F7"};
    for (int f = 0; f < 4; ++f) font_dict.replaceKey(keys[f], fonts[static_cast<size_t>(f)]);
    QPDFObjectHandle res = dict("<< /ProcSet [/PDF /Text] >>");
    res.replaceKey("/Font", font_dict);
    std::string content = text_content({"/F8", "/F11", "/F14", "/F7"}, i + 1, 40);
    // Pages 0, 5, 10 and so on to 2405 draw the one shared figure, 482 pages in all.
    if (i % 5 == 0) {
      QPDFObjectHandle xo = QPDFObjectHandle::newDictionary();
      xo.replaceKey("/Fm1", figure);
      res.replaceKey("/XObject", xo);
      content += "q 1 0 0 1 97 100 cm /Fm1 Do Q\n";
    }
    QPDFObjectHandle p = QPDFObjectHandle::newDictionary();
    p.replaceKey("/Resources", pdf.makeIndirectObject(res));  // one a page, as pdfTeX writes it
    p.replaceKey("/Contents", pdf.newStream(content));
    if (groups) p.replaceKey("/Group", dict(kRgbGroup));
    return p;
  });
}

inline void make_office(const QString& path, bool groups) {
  constexpr int kPages = 2000;
  QPDF* owner = nullptr;
  std::vector<QPDFObjectHandle> fonts;
  write_pages(path, kPages, false, [&](QPDF& pdf, int i) {
    if (owner != &pdf) {
      owner = &pdf;
      for (int f = 0; f < 6; ++f) {
        // Builds a six-letter subset tag that differs by font: /AAAAAA+LiberationSerif0, then
        // /BAAAAA+LiberationSerif1.
        const std::string name = "/" + std::string(1, char('A' + f)) + "AAAAA+LiberationSerif" + std::to_string(f);
        QPDFObjectHandle fd = pdf.makeIndirectObject(dict(
            "<< /Type /FontDescriptor /FontName " + name +
            " /Flags 6 /FontBBox [-543 -303 1277 981] /ItalicAngle 0 /Ascent 891 /Descent -216 /CapHeight 981"
            " /StemV 80 >>"));
        QPDFObjectHandle tounicode = pdf.newStream("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                                   "1 begincodespacerange <00> <FF> endcodespacerange\nendcmap\n");
        QPDFObjectHandle font =
            dict("<< /Type /Font /Subtype /TrueType /BaseFont " + name + " /FirstChar 0 /LastChar 223 /Widths " +
                 widths(224, f) + " >>");
        font.replaceKey("/FontDescriptor", fd);
        font.replaceKey("/ToUnicode", tounicode);
        fonts.push_back(pdf.makeIndirectObject(font));
      }
    }
    QPDFObjectHandle font_dict = QPDFObjectHandle::newDictionary();
    std::vector<std::string> names;
    for (int f = 0; f < 6; ++f) {
      // The same names serve as resource keys and as the fonts text_content selects, so the two
      // cannot drift apart.
      names.push_back("/F" + std::to_string(f + 1));
      font_dict.replaceKey(names.back(), fonts[static_cast<size_t>(f)]);
    }
    QPDFObjectHandle res = dict("<< /ProcSet [/PDF /Text] >>");
    res.replaceKey("/Font", font_dict);
    QPDFObjectHandle p = QPDFObjectHandle::newDictionary();
    // Only the dictionary is repeated in each page; the fonts inside it are still references to
    // shared objects.
    p.replaceKey("/Resources", res);  // written in the page
    p.replaceKey("/Contents", pdf.newStream(text_content(names, i + 1, 45)));
    if (groups) p.replaceKey("/Group", dict(kRgbGroup));
    return p;
  });
}

inline void make_cairo(const QString& path, bool groups) {
  constexpr int kPages = 500;
  QPDF* owner = nullptr;
  QPDFObjectHandle font;
  write_pages(path, kPages, true, [&](QPDF& pdf, int i) {
    if (owner != &pdf) {
      owner = &pdf;
      font = pdf.makeIndirectObject(dict("<< /Type /Font /Subtype /TrueType /BaseFont /CAIROF+DejaVuSans"
                                         " /FirstChar 32 /LastChar 126 /Widths " + widths(95, 3) + " >>"));
    }
    QPDFObjectHandle res = dict("<< /ExtGState << /a0 << /CA 1 /ca 1 >> /a1 << /CA 0.5 /ca 0.5 >> >> >>");
    res.replaceKey("/Font", QPDFObjectHandle::newDictionary());
    // getKey returns a handle to the dictionary just stored, so this adds the font to res itself.
    res.getKey("/Font").replaceKey("/f-0-0", font);
    // The first matrix puts the origin at the top left with y downwards, and the text matrix flips
    // back so that glyphs stand upright. The second square, at half opacity, overlaps the first
    // from 150 to 300 both ways, so the page blends even without a group. Q restores full opacity
    // before the text.
    const std::string c = "1 0 0 -1 0 841.89 cm q 0.9 0.4 0.1 rg 50 50 250 250 re f Q q /a1 gs 0 0 0 rg 150 150 250 250 re f Q"
                          " BT 0 0 1 rg /f-0-0 12 Tf 1 0 0 -1 72 500 Tm (page " + std::to_string(i + 1) + ") Tj ET\n";
    QPDFObjectHandle p = QPDFObjectHandle::newDictionary();
    p.replaceKey("/Resources", pdf.makeIndirectObject(res));
    p.replaceKey("/Contents", pdf.newStream(c));
    if (groups) p.replaceKey("/Group", dict(kRgbGroup));
    return p;
  });
}

}  // namespace bench
