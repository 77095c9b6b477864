// Inputs the benchmarks share, generated as their producers write them.
#include "bench/bench_inputs.h"

#include "bench/bench_run.h"
#include "bench/tex_pdfs.h"
#include "shared/pdf/pdflib.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace bench {

namespace {

// Both the order and the number of these words decide what a seeded generator picks, so editing
// the list changes the text of the generated manual.
const char* const kWords[] = {
    "the", "page", "sheet", "bleed", "trim", "of", "and", "a", "to", "printer", "plate", "colour", "separation",
    "imposition", "signature", "fold", "gutter", "creep", "register", "mark", "in", "is", "for", "with", "each",
    "section", "binding", "overprint", "knockout", "trapping", "screen", "halftone", "profile", "proof", "ink",
    "coverage", "paper", "grain", "stock", "press", "sheetwise", "work-and-turn", "tumble", "gripper", "margin"};

// The sizeof division gives the word count because kWords is an array here; it would not work on a
// pointer.
std::string sentence(std::mt19937& rng, int words) {
  return words_from(rng, words, kWords, sizeof kWords / sizeof kWords[0]);
}

}  // namespace

// Takes exactly n numbers from rng, so one more or one fewer word shifts everything drawn later
// from the same generator. count must not be zero, as it is the divisor; n of zero gives an empty
// string.
std::string words_from(std::mt19937& rng, int n, const char* const* list, size_t count) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += list[rng() % count];
  }
  return s;
}

// The remainder keeps widths between 250 and 949. For n = 2 and seed = 3 the terms are 33 and 70,
// which gives "[283 320]". No random generator is involved, so a font gets the same widths on each
// run.
std::string widths(int n, int seed) {
  std::string w = "[";
  for (int i = 0; i < n; ++i) w += std::to_string(250 + (i * 37 + seed * 11) % 700) + (i + 1 < n ? " " : "");
  return w + "]";
}

// Calls page() once for each index in rising order, with the same QPDF throughout; the callbacks
// rely on this to make shared fonts on their first call and reuse them afterwards. Nothing is
// returned: qpdf reports a file it cannot write by throwing.
void write_pages(const QString& path, int pages, bool object_streams,
                 const std::function<QPDFObjectHandle(QPDF&, int)>& page) {
  QPDF pdf;
  pdf.emptyPDF();
  // This handle refers to the page tree node already in the document, so the /Kids and /Count set
  // on it below take effect without putting it back into the catalog.
  QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
  QPDFObjectHandle kids = QPDFObjectHandle::newArray();
  for (int i = 0; i < pages; ++i) {
    QPDFObjectHandle p = page(pdf, i);
    p.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    p.replaceKey("/Parent", root);
    if (!p.hasKey("/MediaBox")) p.replaceKey("/MediaBox", dict("[0 0 595.28 841.89]"));
    // Kids of a page tree have to be indirect references, so the direct dictionary the callback
    // built becomes an object of its own here.
    kids.appendItem(pdf.makeIndirectObject(p));
  }
  root.replaceKey("/Kids", kids);
  root.replaceKey("/Count", QPDFObjectHandle::newInteger(pages));
  const QByteArray name = QFile::encodeName(path);
  QPDFWriter w(pdf, name.constData());
  // The callbacks hand over plain content text; it is compressed at this point, while writing.
  w.setStreamDataMode(qpdf_s_compress);
  // Generating object streams packs the objects that are not streams together, in compressed form;
  // with the mode disabled they stand singly in the file.
  w.setObjectStreamMode(object_streams ? qpdf_o_generate : qpdf_o_disable);
  w.write();
}

std::string text_content(const std::vector<std::string>& fonts, int page, int lines) {
  std::string c = "BT\n";
  for (int l = 0; l < lines; ++l) {
    c += fonts[static_cast<size_t>(l % static_cast<int>(fonts.size()))] + " 9.96 Tf 72 " + std::to_string(760 - l * 14) +
         " Td [(Page " + std::to_string(page) + " line " + std::to_string(l) +
         " of the book, set as it is)-333(set)]TJ\n";
    c += "-72 -" + std::to_string(760 - l * 14) + " Td\n";
  }
  return c + "ET\n";
}

namespace {

// A link's rectangle on line `line` of a page of text.
std::string link_rect(int line, int k) {
  const int y = 758 - line * 14, x = 72 + (k % 4) * 110;
  return "[" + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 48) + " " + std::to_string(y + 11) + "]";
}

// pdfTeX's book (see make_book).
void write_book(const QString& path, bool groups, int pages) {
  QPDF* owner = nullptr;
  std::vector<QPDFObjectHandle> fonts;
  QPDFObjectHandle figure;
  write_pages(path, pages, true, [&](QPDF& pdf, int i) {
    // Objects belong to one QPDF, and that document exists only inside write_pages, so the fonts
    // and the figure are made on the first call. Later pages find owner already set and reuse the
    // handles.
    if (owner != &pdf) {
      owner = &pdf;
      const char* names[] = {"CMR10", "CMBX12", "CMTI10", "CMTT10"};
      for (int f = 0; f < 4; ++f) {
        QPDFObjectHandle fd = pdf.makeIndirectObject(dict(
            std::string("<< /Type /FontDescriptor /FontName /ABCDEF+") + names[f] +
            " /Flags 4 /FontBBox [-40 -250 1009 750] /ItalicAngle 0 /Ascent 694 /Descent -194 /CapHeight 683"
            " /StemV 69 /CharSet (/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p) >>"));
        // Codes 11 to 127 are 117 glyphs, so the count given to widths() has to change along with
        // /FirstChar or /LastChar.
        QPDFObjectHandle font = dict(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+") + names[f] +
                                     " /FirstChar 11 /LastChar 127 /Widths " + widths(117, f) + " >>");
        font.replaceKey("/FontDescriptor", fd);
        // Made indirect so that the pages refer to one font object instead of each carrying a
        // copy.
        fonts.push_back(pdf.makeIndirectObject(font));
      }
      figure = pdf.newStream("q 0.4 w 0 0 m 200 100 l 400 0 l S Q\n");
      figure.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
      figure.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
      figure.getDict().replaceKey("/BBox", dict("[0 0 400 100]"));
      figure.getDict().replaceKey("/Resources", dict("<< /ProcSet [/PDF] >>"));
    }
    QPDFObjectHandle font_dict = QPDFObjectHandle::newDictionary();
    // Paired by position with the names above: /F8 is CMR10 and /F7 is CMTT10. The list passed to
    // text_content below must use these same keys, or the content would name fonts its resources
    // lack.
    const char* keys[] = {"/F8", "/F11", "/F14", "/F7"};
    for (int f = 0; f < 4; ++f) font_dict.replaceKey(keys[f], fonts[static_cast<size_t>(f)]);
    QPDFObjectHandle res = dict("<< /ProcSet [/PDF /Text] >>");
    res.replaceKey("/Font", font_dict);
    std::string content = text_content({"/F8", "/F11", "/F14", "/F7"}, i + 1, 40);
    // Pages 1, 6, 11 and so on get the figure. Shifted by 97 and 100 it covers heights 100 to 200,
    // just clear of the last text line at 214, and being 400 wide it sits about centred on the
    // page.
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

}  // namespace

void make_book(const QString& path, bool groups) { write_book(path, groups, kBookPages); }

namespace {

// The manual's pages, drawn through the layer: text in four embedded subset fonts and a figure of
// a few hundred path points on each page.
bool draw_manual(const QString& path) {
  PdfLib pdf;
  if (!pdf.CreateNewPDF(path)) return false;
  // A fixed seed makes the words and curves the same on each run, so timings are taken on equal
  // input.
  std::mt19937 rng(40);
  for (int p = 1; p <= kManualPages; ++p) {
    pdf.Append();
    pdf.SetColorSpace(1);
    pdf.SetPageWidth(595.28);
    pdf.SetPageHeight(841.89);
    pdf.SetFillColor(0.0, 0.0, 0.0, 1.0);
    pdf.SetFont(QStringLiteral("DejaVu Sans"), PdfLib::kStyleBold, 15, true);
    // Numbers follow the outline that finish_manual adds, 24 pages to a chapter and 4 to a
    // section. Page 30 gives 29 / 24 + 1 = 2 and 5 / 4 + 1 = 2, so its heading starts "2.2".
    // Change both places together.
    pdf.WriteText(56, 790, QStringLiteral("%1.%2 ").arg((p - 1) / 24 + 1).arg(((p - 1) % 24) / 4 + 1) +
                               QString::fromStdString(sentence(rng, 4)));
    double y = 760;
    for (int line = 0; line < 38; ++line, y -= 13) {
      // Of the 38 lines, 8, 17, 26 and 35 are set in the monospaced font and 5, 18 and 31 in
      // italics; the other 31 are plain serif. This makes the page switch fonts in mid-text.
      if (line % 9 == 8) {
        pdf.SetFont(QStringLiteral("DejaVu Sans Mono"), PdfLib::kStyleNormal, 8.5, true);
        pdf.WriteText(70, y, QStringLiteral("$ vorante --job %1 --page %2 --out sheet_%3.pdf").arg(line).arg(p).arg(rng() % 1000));
      } else if (line % 13 == 5) {
        pdf.SetFont(QStringLiteral("Liberation Serif"), PdfLib::kStyleItalic, 10, true);
        pdf.WriteText(56, y, QString::fromStdString(sentence(rng, 11)));
      } else {
        pdf.SetFont(QStringLiteral("DejaVu Serif"), PdfLib::kStyleNormal, 10, true);
        pdf.WriteText(56, y, QString::fromStdString(sentence(rng, 12)));
      }
    }
    // A figure: a measured curve in a frame.
    pdf.SetLineWidth(0.4);
    pdf.SetStrokeColor(0.8, 0.2, 0.0, 0.1);
    pdf.Rectangle(56, 80, 480, 150, PdfLib::kStroke);
    // Three curves of 240 segments run from the frame's left edge at 56 to its right edge at 536.
    // Amplitudes of 60, 45 and 30 around 155, plus up to 10 of jitter, stay between 95 and 225,
    // inside the frame's 80 to 230.
    for (int curve = 0; curve < 3; ++curve) {
      pdf.MoveTo(56, 155);
      for (int k = 1; k <= 240; ++k)
        pdf.LineTo(56 + k * 2.0, 155 + (60 - curve * 15) * std::sin(k * 0.07 + p + curve) + (rng() % 1000) / 100.0);
      pdf.StrokePath();
    }
    pdf.SetFont(QStringLiteral("DejaVu Sans"), PdfLib::kStyleNormal, 8, true);
    pdf.WriteText(297 - 12, 40, QString::number(p));
  }
  return pdf.CloseFile();
}

// Links, outlines and object streams, added as a document preparation program would.
void finish_manual(const QString& drawn, const QString& path) {
  // Reads the drawn file back through qpdf and writes the result elsewhere, so the two paths must
  // differ.
  QPDF pdf;
  pdf.processFile(local(drawn).c_str());
  // Handles are gathered up front because links and outlines point at pages by index, forwards as
  // well as backwards.
  std::vector<QPDFObjectHandle> pages;
  for (auto& ph : QPDFPageDocumentHelper(pdf).getAllPages()) pages.push_back(ph.getObjectHandle());
  const int n = static_cast<int>(pages.size());
  for (int i = 0; i < n; ++i) {
    QPDFObjectHandle annots = QPDFObjectHandle::newArray();
    for (int a = 0; a < 10; ++a) {
      const int y = 760 - a * 52;
      QPDFObjectHandle link = QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [56 " +
                                                      std::to_string(y - 2) + " 300 " + std::to_string(y + 10) + "] >>");
      link.replaceKey("/P", pages[i]);
      // Links 2, 5 and 8 lead to web addresses, the remaining seven to pages.
      if (a % 3 == 2) {
        link.replaceKey("/A", QPDFObjectHandle::parse("<< /S /URI /URI (https://example.invalid/manual/" +
                                                      std::to_string(i + 1) + "#" + std::to_string(a) + ") >>"));
      } else {
        QPDFObjectHandle dest = QPDFObjectHandle::parse("[null /XYZ 56 800 0]");
        // The null in the parsed array holds the place for a page reference, which text alone
        // could not give. Targets are scattered and wrapped by the page count: page index 400 with
        // a = 1 gives 2932 % 2400 = 532.
        dest.setArrayItem(0, pages[(i * 7 + a * 131 + 1) % n]);
        link.replaceKey("/Dest", dest);
      }
      annots.appendItem(pdf.makeIndirectObject(link));
    }
    pages[i].replaceKey("/Annots", annots);
  }
  // Outlines: a chapter every 24 pages, a section every 4.
  QPDFObjectHandle outlines = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
  std::vector<QPDFObjectHandle> chapters;
  for (int c = 0; c * 24 < n; ++c) {
    QPDFObjectHandle ch = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Title (Chapter " + std::to_string(c + 1) + ") /Dest [null /Fit] >>"));
    ch.getKey("/Dest").setArrayItem(0, pages[c * 24]);
    ch.replaceKey("/Parent", outlines);
    std::vector<QPDFObjectHandle> secs;
    // The second condition ends a last chapter that has fewer than 24 pages. Section 0 starts on
    // the chapter's own page, which the outer loop has already checked, so secs has at least one
    // entry when front() and back() are used.
    for (int s = 0; s < 6 && c * 24 + s * 4 < n; ++s) {
      QPDFObjectHandle sec = pdf.makeIndirectObject(QPDFObjectHandle::parse(
          "<< /Title (Section " + std::to_string(c + 1) + "." + std::to_string(s + 1) + ") /Dest [null /XYZ 56 800 0] >>"));
      sec.getKey("/Dest").setArrayItem(0, pages[c * 24 + s * 4]);
      sec.replaceKey("/Parent", ch);
      secs.push_back(sec);
    }
    chain_siblings(secs);
    ch.replaceKey("/First", secs.front());
    ch.replaceKey("/Last", secs.back());
    // A negative /Count marks the chapter as closed: a full one has -6, and a viewer shows its
    // sections once it is unfolded.
    ch.replaceKey("/Count", QPDFObjectHandle::newInteger(-static_cast<int>(secs.size())));
    chapters.push_back(ch);
  }
  chain_siblings(chapters);
  outlines.replaceKey("/First", chapters.front());
  outlines.replaceKey("/Last", chapters.back());
  // Counts the entries visible at first, which are the chapters alone because they are closed.
  outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<int>(chapters.size())));
  pdf.getRoot().replaceKey("/Outlines", outlines);
  pdf.getRoot().replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
  write_compressed(pdf, path);
}

}  // namespace

// Works in two steps, since the links and outlines need finished pages to point at. The drawn file
// lies beside the result and is removed last, after finish_manual has read it. False comes from
// the drawing step; trouble in the qpdf step shows up as an exception.
bool make_manual(const QString& path) {
  const QString drawn = path + QStringLiteral(".drawn");
  if (!draw_manual(drawn)) return false;
  finish_manual(drawn, path);
  QFile::remove(drawn);
  return true;
}

namespace {

// The office suite's pages (see make_office), with `links` links a page.
void write_office(const QString& path, bool groups, int links) {
  constexpr int kPages = 2000;
  QPDF* owner = nullptr;
  std::vector<QPDFObjectHandle> fonts;
  write_pages(path, kPages, false, [&](QPDF& pdf, int i) {
    // First call for this document: the six fonts are made once and kept for the remaining pages.
    if (owner != &pdf) {
      owner = &pdf;
      for (int f = 0; f < 6; ++f) {
        // Builds a six-letter subset tag that differs by font: f = 1 gives
        // "/BAAAAA+LiberationSerif1".
        const std::string name = "/" + std::string(1, char('A' + f)) + "AAAAA+LiberationSerif" + std::to_string(f);
        QPDFObjectHandle fd = pdf.makeIndirectObject(dict(
            "<< /Type /FontDescriptor /FontName " + name +
            " /Flags 6 /FontBBox [-543 -303 1277 981] /ItalicAngle 0 /Ascent 891 /Descent -216 /CapHeight 981"
            " /StemV 80 >>"));
        QPDFObjectHandle tounicode = pdf.newStream("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                                   "1 begincodespacerange <00> <FF> endcodespacerange\nendcmap\n");
        // Codes 0 to 223 make the 224 widths asked for.
        QPDFObjectHandle font =
            dict("<< /Type /Font /Subtype /TrueType /BaseFont " + name + " /FirstChar 0 /LastChar 223 /Widths " +
                 widths(224, f) + " >>");
        font.replaceKey("/FontDescriptor", fd);
        font.replaceKey("/ToUnicode", tounicode);
        fonts.push_back(pdf.makeIndirectObject(font));
      }
    }
    QPDFObjectHandle font_dict = QPDFObjectHandle::newDictionary();
    // The same names go into the font dictionary and into the page's text, which keeps the two in
    // step.
    std::vector<std::string> names;
    for (int f = 0; f < 6; ++f) {
      names.push_back("/F" + std::to_string(f + 1));
      font_dict.replaceKey(names.back(), fonts[static_cast<size_t>(f)]);
    }
    QPDFObjectHandle res = dict("<< /ProcSet [/PDF /Text] >>");
    res.replaceKey("/Font", font_dict);
    QPDFObjectHandle p = QPDFObjectHandle::newDictionary();
    p.replaceKey("/Resources", res);  // written in the page
    p.replaceKey("/Contents", pdf.newStream(text_content(names, i + 1, 45)));
    if (groups) p.replaceKey("/Group", dict(kRgbGroup));
    if (links > 0) {
      QPDFObjectHandle annots = QPDFObjectHandle::newArray();
      for (int k = 0; k < links; ++k)
        annots.appendItem(pdf.makeIndirectObject(
            dict("<< /Type /Annot /Subtype /Link /Border [0 0 0] /F 4 /Rect " + link_rect(k * 4, k) +
                 " /A << /Type /Action /S /URI /URI (https://example.invalid/doc/" + std::to_string(i) + "/" +
                 std::to_string(k) + ") >> >>")));
      p.replaceKey("/Annots", annots);
    }
    return p;
  });
}

}  // namespace

void make_office(const QString& path, bool groups) { write_office(path, groups, 0); }

namespace {

// The resources of a page as cairo writes them: its ExtGStates (their dictionary's text) and the
// file's one font, made for its first page.
struct CairoFont {
  const char* name;
  int seed;
  QPDF* owner = nullptr;
  QPDFObjectHandle font;
  // Returns a new direct dictionary on each call, which the callers make indirect, while the font
  // inside is shared. gstates must be a complete dictionary in PDF syntax, its angle brackets
  // included. One CairoFont serves one file: a different pdf makes it build the font again.
  QPDFObjectHandle resources(QPDF& pdf, const std::string& gstates) {
    if (owner != &pdf) {
      owner = &pdf;
      font = pdf.makeIndirectObject(dict(std::string("<< /Type /Font /Subtype /TrueType /BaseFont /CAIROF+") + name +
                                         " /FirstChar 32 /LastChar 126 /Widths " + widths(95, seed) + " >>"));
    }
    QPDFObjectHandle res = dict("<< /ExtGState " + gstates + " >>");
    res.replaceKey("/Font", QPDFObjectHandle::newDictionary());
    // getKey returns a handle to the dictionary just inserted, so the font is added to res itself.
    res.getKey("/Font").replaceKey("/f-0-0", font);
    return res;
  }
};

}  // namespace

namespace {

void cairo_pages(const QString& path, bool groups, bool annotations) {
  constexpr int kPages = 500;
  CairoFont font{"DejaVuSans", 3, nullptr, {}};
  write_pages(path, kPages, true, [&](QPDF& pdf, int i) {
    QPDFObjectHandle res = font.resources(pdf, "<< /a0 << /CA 1 /ca 1 >> /a1 << /CA 0.5 /ca 0.5 >> >>");
    // The first matrix turns the page so that y runs downwards from the top. The second box, at
    // half opacity, overlaps the first from 150 to 300 both ways. The text comes after Q and is
    // therefore opaque again, and its own -1 in Tm turns the letters upright.
    const std::string c = "1 0 0 -1 0 841.89 cm q 0.9 0.4 0.1 rg 50 50 250 250 re f Q q /a1 gs 0 0 0 rg 150 150 250 250 re f Q"
                          " BT 0 0 1 rg /f-0-0 12 Tf 1 0 0 -1 72 500 Tm (page " + std::to_string(i + 1) + ") Tj ET\n";
    QPDFObjectHandle p = QPDFObjectHandle::newDictionary();
    p.replaceKey("/Resources", pdf.makeIndirectObject(res));
    p.replaceKey("/Contents", pdf.newStream(c));
    if (groups) p.replaceKey("/Group", dict(kRgbGroup));
    if (annotations) {
      // As PyMuPDF writes Squares given blend modes: each appearance a stream with its own resources.
      QPDFObjectHandle annots = QPDFObjectHandle::newArray();
      for (const char* mode : {"Screen", "Difference"}) {
        // Annotation rectangles ignore the content's flipped matrix and count from the bottom. At
        // 600 the Screen square lies over the boxes; at 280 the Difference square lies on bare
        // page, below the line of text.
        const double y = mode[0] == 'S' ? 600 : 280;
        QPDFObjectHandle ap = pdf.newStream("q /H gs 0.9 0.8 0.1 rg 0 0 120 60 re f Q 0 0 1 RG 2 w 1 1 118 58 re S\n");
        ap.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        ap.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        ap.getDict().replaceKey("/BBox", dict("[0 0 120 60]"));
        // The name /H is looked up in the appearance's own resources, so both squares can use it
        // with a different blend mode.
        ap.getDict().replaceKey("/Resources", dict(std::string("<< /ExtGState << /H << /BM /") + mode + " >> >> >>"));
        QPDFObjectHandle a = dict("<< /Type /Annot /Subtype /Square /F 4 /Rect [200 " + std::to_string(y) + " 320 " +
                                  std::to_string(y + 60) + "] /C [0 0 1] /IC [0.9 0.8 0.1] /AP << >> >>");
        a.getKey("/AP").replaceKey("/N", pdf.makeIndirectObject(ap));
        annots.appendItem(pdf.makeIndirectObject(a));
      }
      p.replaceKey("/Annots", annots);
    }
    return p;
  });
}

}  // namespace

void make_cairo(const QString& path, bool groups) { cairo_pages(path, groups, false); }
void make_annotated_cairo(const QString& path) { cairo_pages(path, true, true); }

void make_cad(const QString& path) {
  QPDF* owner = nullptr;
  QPDFObjectHandle states, font;
  // One generator runs on through all the pages, so they differ from each other while the file as
  // a whole repeats from run to run.
  std::mt19937 rng(91);
  // Appends a number with two decimals and a trailing space, so operands can follow one another
  // directly. The 16 bytes are ample for the page coordinates and colour values passed here.
  auto coord = [&](std::string& c, double v) {
    char b[16];
    std::snprintf(b, sizeof b, "%.2f ", v);
    c += b;
  };
  write_pages(path, kCadPages, true, [&](QPDF& pdf, int i) {
    if (owner != &pdf) {
      owner = &pdf;
      states = pdf.makeIndirectObject(dict("<< /GS0 << /Type /ExtGState /CA 1 /ca 1 >>"
                                           " /GS1 << /Type /ExtGState /CA 1 /ca 0.4 >> >>"));
      font = pdf.makeIndirectObject(dict("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    }
    constexpr double kW = 841.89, kH = 1190.55;
    std::string c = "0.1 w 1 J 1 j\n";
    // Sets room aside for the many small appends; it is a hint for speed, not a limit.
    c.reserve(1u << 20);
    for (int k = 0; k < kCadObjects; ++k) {
      // A third of the objects are fills. Strokes change pen only now and then, and as no q and Q
      // surround them, a width and colour stay in force for the strokes that follow.
      const bool fill = k % 3 == 0;
      double x = 20 + (rng() % 80000) / 100.0, y = 20 + (rng() % 115000) / 100.0;
      if (fill) {
        c += "/GS1 gs ";
        for (int ch = 0; ch < 3; ++ch) coord(c, (rng() % 100) / 100.0);
        c += "rg\n";
      } else if (k % 50 == 1) {
        coord(c, 0.1 + (rng() % 60) / 100.0);
        c += "w ";
        for (int ch = 0; ch < 3; ++ch) coord(c, (rng() % 4) / 4.0);
        c += "RG\n";
      }
      // Gives 4 to 12 points a path.
      const int points = 4 + static_cast<int>(rng() % 9);
      for (int p = 0; p < points; ++p) {
        coord(c, x);
        coord(c, y);
        c += p ? "l\n" : "m\n";
        // The subtraction wraps in unsigned arithmetic, and the cast to int brings the sign back
        // before dividing: a remainder of 500 becomes -1500, a step of -15 points. Steps reach 20
        // points either way, and clamping holds the path on the page.
        x = std::clamp(x + static_cast<int>(rng() % 4001 - 2000) / 100.0, 0.0, kW);
        y = std::clamp(y + static_cast<int>(rng() % 4001 - 2000) / 100.0, 0.0, kH);
      }
      // Returning to /GS0 after a fill is what keeps the 40 % opacity from carrying over to later
      // objects.
      c += fill ? "h f /GS0 gs\n" : "S\n";
      // Fires at k = 399, 799 and so on, which makes 15 labels a page, numbered 0 to 14. Each is
      // placed one step beyond the last path's final point.
      if (k % 400 == 399) {
        c += "BT /F1 6 Tf 0 0 0 rg ";
        coord(c, x);
        coord(c, y);
        c += "Td (Block " + std::to_string(k / 400) + " sheet " + std::to_string(i + 1) + ") Tj ET\n";
      }
    }
    QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
    res.replaceKey("/ExtGState", states);
    res.replaceKey("/Font", dict("<< >>"));
    res.getKey("/Font").replaceKey("/F1", font);
    QPDFObjectHandle p = QPDFObjectHandle::newDictionary();
    p.replaceKey("/MediaBox", dict("[0 0 841.89 1190.55]"));
    p.replaceKey("/Resources", pdf.makeIndirectObject(res));
    p.replaceKey("/Contents", pdf.newStream(c));
    return p;
  });
}

namespace {

// A document of text as cairo writes it, with `links` links a page to named destinations.
void write_cairo_book(const QString& path, bool groups, int pages, int links) {
  CairoFont font{"DejaVuSerif", 5, nullptr, {}};
  write_pages(path, pages, true, [&](QPDF& pdf, int i) {
    QPDFObjectHandle res = font.resources(pdf, "<< /a0 << /CA 1 /ca 1 >> >>");
    std::string c = "1 0 0 -1 0 841.89 cm q /a0 gs 0 0 0 rg BT /f-0-0 10 Tf\n";
    for (int l = 0; l < 40; ++l)
      c += "1 0 0 -1 72 " + std::to_string(80 + l * 14) + " Tm (Line " + std::to_string(l) + " of page " +
           std::to_string(i + 1) + ", as cairo sets it) Tj\n";
    c += "ET Q\n";
    QPDFObjectHandle p = QPDFObjectHandle::newDictionary();
    p.replaceKey("/Resources", pdf.makeIndirectObject(res));
    p.replaceKey("/Contents", pdf.newStream(c));
    if (groups) p.replaceKey("/Group", dict(kRgbGroup));
    QPDFObjectHandle annots = QPDFObjectHandle::newArray();
    for (int k = 0; k < links; ++k)
      annots.appendItem(pdf.makeIndirectObject(dict("<< /Type /Annot /Subtype /Link /StructParent " +
                                                    std::to_string(i * links + k) + " /Border [0 0 0] /Rect " +
                                                    link_rect(k * 3, k) + " /Dest (dest-" + std::to_string((i + k) % 500) +
                                                    ") >>")));
    if (links > 0) p.replaceKey("/Annots", annots);
    return p;
  });
}

}  // namespace

bool make_numbers(const QString& path, int pages) {
  PdfLib pdf;
  if (!pdf.CreateNewPDF(path)) return false;
  for (int p = 1; p <= pages; ++p) {
    pdf.Append();
    pdf.SetPageWidth(595.28);
    pdf.SetPageHeight(841.89);
    // Set before the text is measured, because the centring below needs the width in this font and
    // size.
    pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, 9, true);
    const QString text = QStringLiteral("Page %1 of %2").arg(p).arg(pages);
    // Halving what the text leaves free centres it: a width of 60 would start at 267.64.
    pdf.WriteText((595.28 - pdf.GetTextWidth(text)) / 2, 20, text);
  }
  return pdf.CloseFile();
}

// The links a page are fixed for each writer here, so results compare between runs but not link
// for link between writers.
void make_linked_book(const QString& path, bool groups, Writer writer, int pages) {
  switch (writer) {
    case Writer::kPdfTeX: make_tex_book(path, groups, pages, 20); break;
    case Writer::kOffice: write_office(path, groups, 10); break;
    case Writer::kCairo: write_cairo_book(path, groups, pages, 12); break;
  }
}

}  // namespace bench
