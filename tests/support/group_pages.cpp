/*
 * Builds small PDF files in memory for tests of page transparency groups, blend modes and
 * annotations, laid out the way several producers write them. Dictionaries and content streams are
 * put together as strings and handed to a PdfBytes by object number, while stamped_page passes a
 * plain list to raw_pdf. Where a builder takes a list of pages, page k owns the block of numbers
 * from first(k), and references are that base plus an offset, so an offset must stay below the
 * block size. These builders end with a blank page. After the last object comes end_section, given
 * true where packed() is used and false where obj() alone is, and then bytes().
 */
#include "support/group_pages.h"

#include "support/pdf_bytes.h"
#include "support/pdf_fixtures.h"

#include <QDir>
#include <QFile>

namespace {

// The content of one page; y measured from the top where the producer flips the page (cairo).
std::string colour_content(bool flipped, bool translucent) {
  // Cuts to a whole number, so coordinates passed to rect must be integers already.
  auto num = [](double v) { return std::to_string(int(v)); };
  auto rect = [&](double x, double y, double w, double h) {
    // The flipped form gives the lower edge in a y-down space: y 110 and height 70 become 200 -
    // 110 - 70 = 20, and the flipping matrix puts that back at 110 to 180 on the page.
    return num(x) + " " + num(flipped ? 200 - y - h : y) + " " + num(w) + " " + num(h) + " re f\n";
  };
  // The flipped form opens no q, which is why the closing Q is added only for the other one. The
  // two must change together or the stream is left unbalanced.
  std::string c = flipped ? "1 0 0 -1 0 200 cm\n" : "q\n";
  c += "1 0 0 0 k " + rect(10, 110, 70, 70);
  // This square overlaps the first one between x 45 and 80, so the blend mode has something to act
  // on. The q and Q keep /GM from reaching what is drawn next.
  c += std::string(translucent ? "q /GM gs " : "q ") + "0 1 0 0 k " + rect(45, 75, 70, 70) + "Q\n";
  // Both matrices put the image at 130 to 190 in x and y. The negative height undoes the page
  // flip, so the picture stays upright.
  c += flipped ? "q 60 0 0 -60 130 70 cm /Im0 Do Q\n" : "q 60 0 0 60 130 130 cm /Im0 Do Q\n";
  c += std::string(translucent ? "q /GH gs " : "q ") + "0 0 1 0 k " + rect(130, 10, 60, 50) + "Q\n";
  c += "0 0 0 1 k " + rect(10, 10, 50, 50);
  // Text needs its own flip in Tm. Baseline 180 measured from the top is the same place as 20 from
  // the bottom.
  c += flipped ? "BT 1 0 0 -1 70 180 Tm /F1 30 Tf (Ag) Tj ET\n" : "BT /F1 30 Tf 70 20 Td (Ag) Tj ET\n";
  if (!flipped) c += "Q\n";
  return c;
}

std::string stream_object(const std::string& dict, const std::string& data) {
  // /Length counts the data alone; the newline before endstream is not part of it.
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Red, green, blue and white, two by two.
const std::string kImage = stream_object("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB"
                                         " /BitsPerComponent 8",
                                         std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff", 12));

// The catalog (1) and a page tree (2) of `count` pages, page k at object first(k).
void catalog_and_pages(PdfBytes& pdf, size_t count, int (*first)(size_t)) {
  // Fixes objects 1 and 2, so callers must start their own numbers at 3 or above. `first` is a
  // plain function pointer, which means a lambda passed here cannot capture anything.
  pdf.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (size_t k = 0; k < count; ++k) kids += std::to_string(first(k)) + " 0 R ";
  pdf.obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
}

// A blank 200 x 200 page without a group, at object n.
void blank_page(PdfBytes& pdf, int n) {
  // Takes two numbers, n for the page and n + 1 for its empty content, so both must be free.
  pdf.obj(n, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + std::to_string(n + 1) + " 0 R >>");
  pdf.obj(n + 1, stream_object("", ""));
}

}  // namespace

// `group` is the raw value of /Group and may be a dictionary or a reference. An empty string
// leaves the key out. The strings in `more` become objects 20, 21 and so on, so a group of "20 0
// R" points at the first of them.
QByteArray colour_pages(Producer producer, const std::string& group, bool translucent,
                        const std::vector<std::string>& more) {
  // The content names /GM and /GH only when `translucent` is set, so states and content must
  // follow the same flag.
  const std::string gstates = translucent ? "/ExtGState << /GM << /BM /Multiply >> /GH << /CA 0.5 /ca 0.5 >> >> " : "";
  const std::string grouped = group.empty() ? "" : " /Group " + group;
  PdfBytes pdf;
  pdf.packed(1, "<< /Type /Catalog /Pages 2 0 R >>");
  const bool two = producer != Producer::kCairo;
  // The kids are fixed numbers: page 3 for all producers, and page 6 as well unless it is cairo.
  // /Count has to agree with them.
  pdf.packed(2, std::string("<< /Type /Pages /Kids [3 0 R") + (two ? " 6 0 R" : "") + "] /Count " + (two ? "2" : "1") + " >>");
  const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  const std::string content = colour_content(producer == Producer::kCairo, translucent);
  // Captures `grouped`, so both pages of a two-page file carry the same group. Only the pdfLaTeX
  // layout packs its page dictionaries; the others write them with obj().
  auto page = [&](int n, int contents, const std::string& resources) {
    const std::string body = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + std::to_string(contents) +
                             " 0 R /Resources " + resources + grouped + " >>";
    if (producer == Producer::kPdfLatex) pdf.packed(n, body);
    else pdf.obj(n, body);
  };
  switch (producer) {
    case Producer::kCairo:
      page(3, 4, "5 0 R");
      pdf.obj(4, stream_object("", content));
      // cairo's resources stand in an object of their own, which the page names as 5 0 R, while
      // the other two layouts write them inside the page.
      pdf.packed(5, "<< " + gstates + "/XObject << /Im0 7 0 R >> /Font << /F1 8 0 R >> >>");
      pdf.obj(7, kImage);
      pdf.packed(8, font);
      break;
    case Producer::kPyMuPdf:
    case Producer::kPdfLatex:
      // Each page its own resources, in the page; the font and image shared.
      for (const auto& [n, contents] : {std::pair{3, 4}, std::pair{6, 5}}) {
        // Runs for page 3 with content 4, then for page 6 with content 5. Both draw the same
        // thing, and their resources name the shared image 7 and font 8.
        page(n, contents, "<< " + gstates + "/XObject << /Im0 7 0 R >> /Font << /F1 8 0 R >> /ProcSet [/PDF /Text /ImageC] >>");
        pdf.obj(contents, stream_object("", content));
      }
      pdf.obj(7, kImage);
      if (producer == Producer::kPdfLatex) pdf.packed(8, font);
      else pdf.obj(8, font);
      break;
  }
  // Numbers start at 20 to stay clear of the fixed objects, the highest of which is 8.
  for (size_t i = 0; i < more.size(); ++i) pdf.obj(20 + int(i), more[i]);
  pdf.end_section(true);
  return pdf.bytes();
}

// The stamp at 50 to 150 lies over the black square (10 to 90) and the cyan one (110 to 190), so
// it meets both inks and the bare page between them. `own` is spliced into the annotation's
// dictionary and must be whole key and value pairs, or empty.
QByteArray stamped_page(const std::string& own, const std::vector<std::string>& more) {
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [5 0 R]"
                  " /Group << /S /Transparency /I true /CS /DeviceRGB >> >>",
                  stream("0 0 0 1 k 10 10 80 80 re f 1 0 0 0 k 110 10 80 80 re f\n"),
                  "<< /Type /Annot /Subtype /Stamp /Rect [50 50 150 150] /F 4 " + own + " /AP << /N 6 0 R >> >>",
                  stream("0 1 0 0 k 0 0 100 100 re f\n", "/Type /XObject /Subtype /Form /BBox [0 0 100 100]")};
  // The list's order gives the object numbers, as the references above count on: six objects come
  // first, so the first of `more` is object 7.
  objs.insert(objs.end(), more.begin(), more.end());
  return raw_pdf(objs);
}

// Within a page's block of ten, n is the page, n + 1 its content, n + 2 and n + 3 whatever its own
// transparency needs, and n + 4 the ICC profile.
QByteArray stamp_ink_pages(const std::vector<InkPage>& pages) {
  PdfBytes pdf;
  auto first = [](size_t k) { return 10 + 10 * int(k); };
  catalog_and_pages(pdf, pages.size() + 1, first);
  for (size_t k = 0; k < pages.size(); ++k) {
    const InkPage& p = pages[k];
    const int n = first(k);
    auto ref = [&](int i) { return std::to_string(n + i) + " 0 R"; };
    // Cyan and pure black are drawn opaque on all these pages. The area 120 to 190 by 10 to 50 is
    // left for the ink that may be translucent.
    std::string content = "1 0 0 0 k 10 70 100 60 re f\n0 0 0 1 k 130 150 60 40 re f\n";
    std::string resources, extra;
    switch (p.own) {
      case OwnTransparency::kNone:
        content += "0 0 1 0 k 120 10 70 40 re f\n";
        break;
      case OwnTransparency::kExtGState:
        content += "q /Ha gs 0 0 1 0 k 120 10 70 40 re f Q\n";
        resources = "/ExtGState << /Ha << /Type /ExtGState /ca 0.5 /CA 0.5 >> >>";
        break;
      case OwnTransparency::kSoftMaskInForm:
        // The page's own resources hold no graphics state here. The soft mask is found only by
        // following /Fm into the form's resources.
        content += "/Fm Do\n";
        resources = "/XObject << /Fm " + ref(2) + " >>";
        pdf.obj(n + 2, stream_object("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /ExtGState << /Sm"
                                     " << /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G " + ref(3) + " >> >> >> >>",
                                     "/Sm gs 0 1 0 0 k 120 10 70 40 re f\n"));
        // The mask is read by luminosity, so grey 0.5 lets half of the magenta through. Its
        // rectangle matches the one painted under /Sm.
        pdf.obj(n + 3, stream_object("/Type /XObject /Subtype /Form /BBox [0 0 200 200]"
                                     " /Group << /S /Transparency /CS /DeviceGray >>",
                                     "0.5 g 120 10 70 40 re f\n"));
        break;
      case OwnTransparency::kAnnotationOpacity:
        // The content stays opaque, and the half opacity is in the annotation's /CA alone. The
        // appearance is 70 by 40 like the /Rect, so it is moved but not scaled.
        content += "0 0 1 0 k 120 10 70 40 re f\n";
        extra = " /Annots [" + ref(2) + "]";
        pdf.obj(n + 2, "<< /Type /Annot /Subtype /Stamp /Rect [120 10 190 50] /F 4 /CA 0.5 /AP << /N " + ref(3) + " >> >>");
        pdf.obj(n + 3, stream_object("/Type /XObject /Subtype /Form /BBox [0 0 70 40]", "0 1 0 0 k 0 0 70 40 re f\n"));
        break;
    }
    // Leaves a q open with a clip of one point square. Anything appended to this stream would be
    // clipped to that corner unless the q is closed first.
    if (p.open_clip) content += "q 0 0 1 1 re W n\n";
    // p.group is the end of a device space name, such as "RGB" or "CMYK". "ICC" replaces the whole
    // value below, and an empty string means no group, so neither this value nor p.knockout is
    // used then.
    std::string space = "/Device" + std::string(p.group);
    if (std::string(p.group) == "ICC") {
      const QByteArray icc = ghostscript_profile(QStringLiteral("default_rgb.icc"));
      space = "[/ICCBased " + ref(4) + "]";
      pdf.obj(n + 4, stream_object("/N 3", icc.toStdString()));
    }
    const std::string group = std::string(p.group).empty()
                                  ? std::string()
                                  : " /Group << /Type /Group /S /Transparency /I true /CS " + space +
                                        (p.knockout ? " /K true" : "") + " >>";
    pdf.obj(n, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + ref(1) + " /Resources << " +
                   resources + " >>" + group + extra + " >>");
    pdf.obj(n + 1, stream_object("", content));
  }
  blank_page(pdf, first(pages.size()));
  pdf.end_section(false);
  return pdf.bytes();
}

// The index ties a bar's position to its mode: bar 1 is Multiply. The loops that use the table run
// to a literal 16, so its size cannot change alone.
const char* const kBlendModes[16] = {"Normal",   "Multiply",   "Screen",    "Overlay",   "Darken",     "Lighten",
                                     "ColorDodge", "ColorBurn", "HardLight", "SoftLight", "Difference", "Exclusion",
                                     "Hue",      "Saturation", "Color",     "Luminosity"};

// Blocks are 30 numbers wide because a Ghostscript page needs up to n + 19: page, content,
// resources, profile at n + 3, then sixteen states from n + 4. p.group must not be empty here,
// since the group is written for each page in the list.
QByteArray blend_pages(const std::vector<BlendPage>& pages) {
  PdfBytes pdf;
  auto first = [](size_t k) { return 10 + 30 * int(k); };
  catalog_and_pages(pdf, pages.size() + 1, first);
  for (size_t k = 0; k < pages.size(); ++k) {
    const BlendPage& p = pages[k];
    const int n = first(k);
    auto ref = [&](int i) { return std::to_string(n + i) + " 0 R"; };
    const bool gray = std::string(p.group) == "Gray";
    const bool flipped = p.writer == BlendWriter::kCairo;
    // Ghostscript coordinates are in tenths and the opening cm of 0.1 scales them back. The first
    // lower bar, 4 20 10 75, is written as 40 200 100 750.
    const int scale = p.writer == BlendWriter::kGhostscript ? 10 : 1;
    auto rect = [&](int x, int y, int w, int h) {
      // Flips before scaling, with 200 as the page height in points. A bar at y 20 and 75 high
      // gets 200 - 20 - 75 = 105.
      const int bottom = flipped ? 200 - y - h : y;
      return std::to_string(x * scale) + " " + std::to_string(bottom * scale) + " " + std::to_string(w * scale) + " " +
             std::to_string(h * scale) + " re f\n";
    };
    // cairo writes a Gray page's colours in grey; pdfTeX and Ghostscript as the document gave them.
    const bool grey_ops = gray && p.writer == BlendWriter::kCairo;
    const std::string art = grey_ops ? "0.45 g" : "0.2 0.5 0.9 rg";
    const std::string bar = grey_ops ? "0.7 g" : "0.9 0.2 0.6 rg";
    auto gs_name = [&](int i) {
      switch (p.writer) {
        case BlendWriter::kTikz: return "/pgf@BM" + std::string(kBlendModes[i]);
        case BlendWriter::kCairo: return "/a" + std::to_string(i);
        // The name carries the object number of the state: on the first page n is 10, so Multiply
        // is /R15 and lives in object 15.
        case BlendWriter::kGhostscript: return "/R" + std::to_string(n + 4 + i);
      }
      return std::string();
    };
    std::string content = flipped ? "1 0 0 -1 0 200 cm\n" : scale > 1 ? "q 0.1 0 0 0.1 0 0 cm\n" : "q\n";
    content += art + " " + rect(0, 100, 200, 100);
    std::string gstates;
    for (int i = 0; i < 16; ++i) {
      // Each mode gets two bars, the lower at 20 to 95 on the bare page and the upper at 105 to
      // 180 over the art, which starts at 100. The last begins at x 184 and ends at 194, inside
      // the page.
      content += "q " + gs_name(i) + " gs " + bar + " " + rect(4 + 12 * i, 20, 10, 75) + rect(4 + 12 * i, 105, 10, 75) + "Q\n";
      const std::string bm = "<< /Type /ExtGState /BM /" + std::string(kBlendModes[i]) + " >>";
      // Ghostscript names its states by reference, one object each. The other two write the
      // dictionary straight into the resources.
      if (p.writer == BlendWriter::kGhostscript) {
        pdf.obj(n + 4 + i, bm);
        gstates += gs_name(i) + " " + ref(4 + i) + " ";
      } else {
        gstates += gs_name(i) + " " + bm + " ";
      }
    }
    // Closes the q that the Ghostscript and TikZ openings contain; cairo's opening has none.
    if (!flipped) content += "Q\n";
    std::string space = "/Device" + std::string(p.group);
    if (std::string(p.group) == "ICC") {
      space = "[/ICCBased " + ref(3) + "]";
      pdf.obj(n + 3, stream_object("/N 3", ghostscript_profile(QStringLiteral("default_rgb.icc")).toStdString()));
    }
    const std::string group = "<< /Type /Group /S /Transparency" + std::string(p.isolated ? " /I true" : "") +
                              (p.knockout ? " /K true" : "") + " /CS " + space + " >>";
    const std::string resources = "<< /ExtGState << " + gstates + ">> >>";
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + ref(1) +
                             " /Resources " + (p.writer == BlendWriter::kTikz ? resources : ref(2)) + " /Group " + group + " >>";
    // A TikZ page holds its resources itself, so n + 2 stays unused. The other writers need that
    // object for the reference in the page.
    if (p.writer == BlendWriter::kTikz) {
      pdf.packed(n, page);
    } else {
      pdf.obj(n, page);
      pdf.obj(n + 2, resources);
    }
    pdf.obj(n + 1, stream_object("", content));
  }
  blank_page(pdf, first(pages.size()));
  pdf.end_section(true);
  return pdf.bytes();
}

// In a page's block, n + 2 is the stamp's appearance, n + 3 to n + 6 the four links, n + 7 the
// stamp or highlight, and n + 9 the resources when they stand apart.
QByteArray linked_pages(const std::vector<LinkedPage>& pages) {
  PdfBytes pdf;
  auto first = [](size_t k) { return 10 + 10 * int(k); };
  catalog_and_pages(pdf, pages.size() + 1, first);
  // Annotations meant for packing are held back per page, so that their order can be chosen after
  // all pages are written.
  std::vector<std::vector<std::pair<int, std::string>>> packed(pages.size());
  for (size_t k = 0; k < pages.size(); ++k) {
    const LinkedPage kind = pages[k];
    const int n = first(k);
    auto ref = [&](int i) { return std::to_string(n + i) + " 0 R"; };
    const bool body = kind == LinkedPage::kStampInBody || kind == LinkedPage::kLinksInBody;
    // The two InBody kinds write annotations at once with obj(). Their list in `packed` then stays
    // empty.
    auto annot = [&](int i, const std::string& dict) {
      if (body)
        pdf.obj(n + i, dict);
      else
        packed[k].emplace_back(n + i, dict);
    };
    std::string annots;
    for (int l = 0; l < 4; ++l) {
      const std::string rect = "/Rect [" + std::to_string(10 + 40 * l) + " 140 " + std::to_string(40 + 40 * l) + " 150]";
      // Links 0 to 2 jump to their own page at heights 200, 160 and 120; link 3 opens an address.
      // The quotes around ref(0) make the target the page object itself.
      std::string action = l == 3 ? "<< /S /URI /URI (https://example.org/) >>" : "<< /S /GoTo /D [" + ref(0) + " /XYZ 0 " + std::to_string(200 - 40 * l) + " null] >>";
      // Puts the names of an appearance, a stamp and a widget inside a URI string. They are text
      // there, not keys, so a plain text search finds them though the page has only links.
      if (kind == LinkedPage::kLinksNamingPrint)
        action = "<< /S /URI /URI (https://example.org/AP/Subtype /Stamp/" + std::to_string(l) + "#Widget) >>";
      annot(3 + l, "<< /Type /Annot /Subtype /Link /Border [0 0 1] /H /I /C [1 0 0] " + rect + " /A " + action + " >>");
      annots += ref(3 + l) + " ";
    }
    // These three kinds have a stamp with an appearance and /CA 0.5. A highlight gets no /AP, and
    // the remaining kinds have nothing beyond the links.
    const bool stamp = kind == LinkedPage::kStamp || kind == LinkedPage::kEscapedKey || kind == LinkedPage::kStampInBody;
    if (stamp) {
      // In a PDF name #41 is the letter A, so /#41P is the same key as /AP. Only code that decodes
      // names will see it.
      annot(7, "<< /Type /Annot /Subtype /Stamp /Rect [120 10 190 50] /F 4 /CA 0.5 " +
                   std::string(kind == LinkedPage::kEscapedKey ? "/#41P" : "/AP") + " << /N " + ref(2) + " >> >>");
      pdf.obj(n + 2, stream_object("/Type /XObject /Subtype /Form /BBox [0 0 70 40]", "0 1 0 0 k 0 0 70 40 re f\n"));
    } else if (kind == LinkedPage::kHighlight) {
      annot(7, "<< /Type /Annot /Subtype /Highlight /Rect [120 10 190 50] /QuadPoints [120 50 190 50 120 10 190 10]"
               " /C [1 1 0] /F 4 >>");
    }
    if (stamp || kind == LinkedPage::kHighlight) annots += ref(7);
    // Every other page names its resources by reference, as pdfTeX writes them.
    const bool resources_apart = k % 2 == 1;
    if (resources_apart) pdf.obj(n + 9, "<< /ProcSet [/PDF] >>");
    pdf.obj(n, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + ref(1) + " /Resources " +
                   (resources_apart ? ref(9) : std::string("<< >>")) +
                   " /Group << /S /Transparency /CS /DeviceRGB >> /Annots [" + annots + "] >>");
    pdf.obj(n + 1, stream_object("", "1 0 0 0 k 10 70 100 60 re f\n0 0 0 1 k 130 150 60 40 re f\n"
                                     "0 0 1 0 k 120 10 70 40 re f\n"));
  }
  // Goes from the last page back to the first, so the packed annotations do not follow page order.
  // The condition lowers k before the body runs, which keeps the unsigned index from passing zero.
  for (size_t k = pages.size(); k-- > 0;)
    for (const auto& [num, dict] : packed[k]) pdf.packed(num, dict);
  blank_page(pdf, first(pages.size()));
  pdf.end_section(true);
  return pdf.bytes();
}

// Indexed by page. The true entries, 1, 9 and 11, are the pages whose resources contain the
// half-opaque state /G. The length also sets how many pages wild_grouped_pages writes, so a new
// case in its switch needs an entry here.
const std::vector<bool> kWildGroupTransparent = {false, true, false, false, false, false,
                                                  false, false, false, true, false, true};

// Writes one page for each odd but readable way to spell a group, its resources or its links. The
// defaults set at the top of the loop hold unless a case changes them.
QByteArray wild_grouped_pages() {
  PdfBytes pdf;
  const size_t count = kWildGroupTransparent.size();
  auto first = [](size_t k) { return 10 + 10 * int(k); };
  catalog_and_pages(pdf, count + 1, first);
  const std::string rgb = "<< /S /Transparency /CS /DeviceRGB >>";
  const std::string translucent = "<< /ExtGState << /G << /ca 0.5 >> >> >>";
  std::vector<std::pair<int, std::string>> packed;
  for (size_t k = 0; k < count; ++k) {
    const int n = first(k);
    auto ref = [&](int i) { return std::to_string(n + i) + " 0 R"; };
    std::string group = rgb, resources = "<< >>", annots, more;
    std::string content = "1 0 0 0 k 10 70 100 60 re f\n0 0 0 1 k 130 150 60 40 re f\n";
    switch (k) {
      case 0:  // a group by reference, shared by page 4; links whose /F is indirect
        pdf.obj(n + 2, rgb);
        group = ref(2);
        // The links' flags are a bare number object, so /F must be resolved before its value 4,
        // the Print flag, can be tested.
        pdf.obj(n + 5, "4");
        packed.emplace_back(n + 3, "<< /Type /Annot /Subtype /Link /F " + ref(5) + " /Rect [10 10 40 20] /A << /S /URI /URI (https://example.org/) >> >>");
        pdf.obj(n + 4, "<< /Type /Annot /Subtype /Link /Border [0 0 0] /F " + ref(5) + " /Rect [50 10 80 20] /Dest [" + ref(0) + " /Fit] >>");
        annots = " /Annots [" + ref(3) + " " + ref(4) + "]";
        break;
      case 1:  // the group every other page writes, resources in the page that use transparency; /Annots indirect
        resources = translucent;
        content += "/G gs 0 1 0 0 k 20 20 50 50 re f\n";
        pdf.obj(n + 3, "<< /Type /Annot /Subtype /Link /Rect [10 10 40 20] /A << /S /URI /URI (https://example.org/1) >> >>");
        pdf.obj(n + 4, "[" + ref(3) + "]");
        annots = " /Annots " + ref(4);
        break;
      case 2: resources = "<< /ProcSet [/PDF] >>"; break;
      // A null value counts as an absent key in PDF, so this page has no group in effect.
      case 3: group = "null"; break;
      // Refers to object 12, the group written by case 0. Replacing that object changes both
      // pages.
      case 4: group = std::to_string(first(0) + 2) + " 0 R"; break;
      // Holds ">>" inside a string, inside a comment and at the end of a nested dictionary. The
      // end of the group can be found only by parsing these; the newline matters, as it ends the
      // comment.
      case 5: group = "<< /Foo (a >> b) /S /Transparency % a comment >> here\n /CS /DeviceGray /I true /X [<< /Y 1 >>] >>"; break;
      case 6: more = " /Group << /S /Transparency /CS /DeviceCMYK >>"; break;  // given twice: the later wins
      case 7:  // a group naming its space by reference
        pdf.obj(n + 2, "/DeviceGray");
        group = "<< /S /Transparency /CS " + ref(2) + " >>";
        break;
      // The reference leads back to the dictionary that contains it, so following it must not go
      // round without end.
      case 8: group = ref(0); break;  // the page itself
      case 9:  // the group others write, resources spelled with an escape that use transparency
        // Cleared so that the plain /Resources key is left out below. #6F is the letter o, which
        // makes the escaped key the page's only resources.
        resources.clear();
        more = " /Res#6Furces " + translucent;
        content += "/G gs 0 1 0 0 k 20 20 50 50 re f\n";
        break;
      // The 300 letters of padding push the group's end far from its start, beyond what a short
      // look ahead would cover.
      case 10: group = "<< /S /Transparency /CS /DeviceRGB /Pad (" + std::string(300, 'x') + ") >>"; break;
      case 11:  // as page 1, in the file's body
        resources = translucent;
        content += "/G gs 0 1 0 0 k 20 20 50 50 re f\n";
        break;
    }
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + ref(1) +
                             (resources.empty() ? std::string() : " /Resources " + resources) + " /Group " + group +
                             more + annots + " >>";
    // Packs pages 2, 4, 6 and 10 and writes the rest with obj(). Both ways of storing a page are
    // thus covered.
    if (k % 2 == 0 && k != 8 && k != 0) packed.emplace_back(n, page);
    else pdf.obj(n, page);
    pdf.obj(n + 1, stream_object("", content));
  }
  for (const auto& [num, dict] : packed) pdf.packed(num, dict);
  blank_page(pdf, first(count));
  pdf.end_section(true);
  return pdf.bytes();
}

// Tries each version directory and returns the first copy of the profile that opens. With none
// installed the result is empty, and the ICC pages built from it get a profile stream of length 0.
QByteArray ghostscript_profile(const QString& name) {
  const QStringList versions = QDir(QStringLiteral("/usr/share/ghostscript")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& version : versions) {
    QFile f(QStringLiteral("/usr/share/ghostscript/%1/iccprofiles/%2").arg(version, name));
    if (f.open(QIODevice::ReadOnly)) return f.readAll();
  }
  return {};
}

QByteArray tikz_showcase() {
  PdfBytes pdf;
  // Objects: 1 catalog, 2 pages; per page k (0..6) its content 10+k, its page 20+k, its resources
  // 30+k; pgf's dictionaries 40 (ExtGState), 41 (Pattern), 42 (ColorSpace); the font 43; the
  // fading's form 44 and shading 45; the spot's tint function 46.
  pdf.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int k = 0; k < 7; ++k) kids += std::to_string(20 + k) + " 0 R ";
  // /MediaBox stands on the page tree only. The pages below do not repeat it and inherit it from
  // here.
  pdf.packed(2, "<< /Type /Pages /Kids [" + kids + "] /Count 7 /MediaBox [0 0 419.528 595.276] >>");
  // pgf names an ExtGState by what it sets; Normal came first in the document.
  std::string gstates = "/pgf@CA1 << /CA 1 >> /pgf@ca1 << /ca 1 >> ";
  for (int i = 0; i < 16; ++i)
    gstates += "/pgf@BM" + std::string(kBlendModes[i]) + " << /BM /" + kBlendModes[i] + " >> ";
  gstates += "/pgf@CA0.5 << /CA 0.5 >> /pgf@ca0.5 << /ca 0.5 >> /pgf@CA0.3 << /CA 0.3 >> /pgf@ca0.3 << /ca 0.3 >> ";
  gstates += "/pgf@fadingA << /SMask << /S /Luminosity /G 44 0 R >> >> ";
  pdf.packed(40, "<< " + gstates + ">>");
  pdf.packed(41, "<< >>");
  // #20 is an escaped space in the ink's name. Function 46 turns a tint of this ink into CMYK.
  pdf.packed(42, "<< /pgfprgb [/Pattern /DeviceRGB] /pgfpcmyk [/Pattern /DeviceCMYK] "
                 "/CS1 [/Separation /PANTONE#20185#20C /DeviceCMYK 46 0 R] >>");
  pdf.packed(43, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  pdf.obj(44, stream_object("/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Group << /S /Transparency /CS /DeviceGray >>"
                            " /Resources << /Shading << /Sh 45 0 R >> >>",
                            "/Sh sh\n"));
  pdf.packed(45, "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 200 0] /Function << /FunctionType 2 /Domain [0 1]"
                 " /C0 [1] /C1 [0] /N 1 >> /Extend [true true] >>");
  // With /N 1 the tint runs in a straight line: 1 gives 0 0.91 0.76 0 and 0.5 gives 0 0.455 0.38
  // 0.
  pdf.packed(46, "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.91 0.76 0] /N 1 >>");
  // One entry per page. The colour choice in the loop goes by the same index, with 1 and 3 as CMYK
  // and 2 as grey, so reordering this list means changing those tests too. The empty entry gives
  // page 4 no group.
  const char* groups[7] = {"<< /S /Transparency /I true /CS /DeviceRGB >>", "<< /S /Transparency /I true /CS /DeviceCMYK >>",
                           "<< /S /Transparency /CS /DeviceGray >>", "<< /S /Transparency /CS /DeviceCMYK /K true >>", "",
                           "<< /S /Transparency /I true /CS /DeviceRGB >>", "<< /S /Transparency /I true /CS /DeviceRGB >>"};
  for (int k = 0; k < 7; ++k) {
    // TikZ draws in its own coordinates under a cm, each picture in q ... Q, its colours as xcolor
    // gives them (rg, k or g by the page's model).
    const bool cmyk = k == 1 || k == 3, gray = k == 2;
    const std::string art = cmyk ? "0.8 0.4 0 0 k" : gray ? "0.45 g" : "0.2 0.5 0.9 rg";
    const std::string bar = cmyk ? "0 0.8 0.4 0 k" : gray ? "0.7 g" : "0.9 0.2 0.6 rg";
    std::string c = "q 1 0 0 1 40 100 cm\n";
    // Pages 0 to 4 draw the blend bars, page 5 plain opacity for fills and strokes, and page 6 the
    // fading and the spot ink.
    if (k < 5) {
      c += "q " + art + " 0 220 340 200 re f Q\n";
      // Bars are 16 wide and 21 apart, so the last ends at 4 + 315 + 16 = 335, within the art's
      // 340. The lower set is on the bare page and the upper at 230 to 410 lies inside the art.
      for (int i = 0; i < 16; ++i) {
        const std::string x = std::to_string(4 + 21 * i);
        c += "q /pgf@BM" + std::string(kBlendModes[i]) + " gs " + bar + " " + x + " 20 16 180 re f " + x +
             " 230 16 180 re f Q\n";
      }
    } else if (k == 5) {
      c += "q 0 0 1 rg 0 200 340 100 re f Q\n";
      c += "q /pgf@ca0.5 gs 1 0 0 rg 20 150 150 150 re f Q\n";
      // /CA governs strokes and /ca fills, so a state has an effect only with the matching
      // painting operator, here S.
      c += "q /pgf@CA0.3 gs 0 0 0 RG 8 w 200 100 m 320 380 l S Q\n";
      c += "q /pgf@ca0.3 gs 0 0 0 1 k 180 20 120 120 re f Q\n";
    } else {
      c += "q /pgf@fadingA gs 0 0 1 rg 20 220 200 100 re f Q\n";
      c += "q /CS1 cs 1 scn 20 20 150 150 re f Q\n";
      c += "q /pgf@ca0.5 gs /CS1 cs 1 scn 120 80 150 150 re f Q\n";
    }
    // The final Q closes the q opened with the cm at the start of the stream.
    c += "BT /F8 9.96 Tf 0 -60 Td (Page " + std::to_string(k + 1) + ") Tj ET\nQ\n";
    const std::string data = flate(c);
    // /Length is the size after compression, so it is taken from `data` and not from `c`.
    pdf.obj(10 + k, "<< /Length " + std::to_string(data.size()) + " /Filter /FlateDecode >>\nstream\n" + data + "\nendstream");
    pdf.packed(20 + k, "<< /Type /Page /Contents " + std::to_string(10 + k) + " 0 R /Resources " + std::to_string(30 + k) +
                           " 0 R /Parent 2 0 R" + (*groups[k] ? std::string(" /Group ") + groups[k] : std::string()) + " >>");
    // All pages share the state dictionary 40. A page's resources therefore list each blend mode,
    // the opacities and the fading, whether or not its content uses them.
    pdf.packed(30 + k, "<< /Font << /F8 43 0 R >> /ExtGState 40 0 R /Pattern 41 0 R /ColorSpace 42 0 R /ProcSet [ /PDF /Text ] >>");
  }
  pdf.end_section(true);
  return pdf.bytes();
}

// An entry is a space name, optionally followed by more group keys after a blank. Block offsets
// are 0 page, 1 content, 2 profile, and from 4 to 11 an annotation and its appearance for each of
// four rows.
QByteArray blend_annotation_pages(const std::vector<std::string>& groups) {
  PdfBytes pdf;
  auto first = [](size_t k) { return 10 + 20 * int(k); };
  catalog_and_pages(pdf, groups.size() + 1, first);
  for (size_t k = 0; k < groups.size(); ++k) {
    // The space, then what else the group says ("CMYK /K true").
    const std::string g = groups[k].substr(0, groups[k].find(' '));
    // Keeps the leading blank, so "CMYK /K true" gives " /K true", ready to follow the space in
    // the group.
    const std::string more = groups[k].size() > g.size() ? groups[k].substr(g.size()) : std::string();
    const int n = first(k);
    auto ref = [&](int i) { return std::to_string(n + i) + " 0 R"; };
    // Colours as a producer writes them in the group's space.
    const std::string art = g == "Gray" ? "0.45 g" : g == "CMYK" ? "0.8 0.4 0 0 k" : "0.2 0.5 0.9 rg";
    const std::string bar = g == "Gray" ? "0.7 g" : g == "CMYK" ? "0 0.8 0.4 0 k" : "0.9 0.2 0.6 rg";
    // A half-opaque strip above the rows gives the page content transparency of its own, apart
    // from the annotations.
    std::string content = "q /Ha gs 1 0 0 rg 0 192 200 6 re f Q\n";
    std::string annots;
    std::string gstates;
    for (int i = 0; i < 16; ++i) gstates += "/B" + std::to_string(i) + " << /BM /" + kBlendModes[i] + " >> ";
    for (int row = 0; row < 4; ++row) {
      const int y = 10 + 45 * row;
      // The art covers y + 22 to y + 42 and the bars y + 2 to y + 42. Each bar thus blends with
      // bare page in its lower half and with the art in its upper half.
      content += art + " 0 " + std::to_string(y + 22) + " 200 20 re f\n";
      // Row 3's box is in tenths of a point, its matrix scaling it back.
      const int unit = row == 3 ? 10 : 1;
      std::string bars;
      for (int i = 0; i < 16; ++i)
        bars += "q /B" + std::to_string(i) + " gs " + bar + " " + std::to_string((4 + 12 * i) * unit) + " " +
                std::to_string(2 * unit) + " " + std::to_string(10 * unit) + " " + std::to_string(40 * unit) + " re f Q\n";
      // By row: a plain form, an isolated RGB group, a group that is neither isolated nor given a
      // space, and the scaling matrix. Row 3 also has /CA 0.6 on its annotation.
      const char* own[] = {"", " /Group << /S /Transparency /I true /CS /DeviceRGB >>", " /Group << /S /Transparency >>",
                           " /Matrix [0.1 0 0 0.1 0 0]"};
      pdf.obj(n + 4 + 2 * row, "<< /Type /Annot /Subtype /Square /Rect [0 " + std::to_string(y) + " 200 " +
                                   std::to_string(y + 45) + "] /F 4 /C [0 0 0] /BS << /W 0 >>" +
                                   (row == 3 ? " /CA 0.6" : "") + " /AP << /N " + ref(5 + 2 * row) + " >> >>");
      // In row 3 the box is 2000 by 450, which the matrix brings back to 200 by 45, the size of
      // the /Rect.
      pdf.obj(n + 5 + 2 * row, stream_object("/Type /XObject /Subtype /Form /BBox [0 0 " + std::to_string(200 * unit) + " " +
                                                 std::to_string(45 * unit) + "] /Resources << /ExtGState << " + gstates +
                                                 ">> >>" + own[row],
                                             bars));
      annots += ref(4 + 2 * row) + " ";
    }
    std::string space = "/Device" + g;
    if (g == "ICC") {
      space = "[/ICCBased " + ref(2) + "]";
      pdf.obj(n + 2, stream_object("/N 3", ghostscript_profile(QStringLiteral("default_rgb.icc")).toStdString()));
    }
    pdf.obj(n, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + ref(1) +
                   " /Resources << /ExtGState << /Ha << /ca 0.5 >> >> >> /Group << /Type /Group /S /Transparency /I true /CS " +
                   space + more + " >> /Annots [" + annots + "] >>");
    pdf.obj(n + 1, stream_object("", content));
  }
  blank_page(pdf, first(groups.size()));
  pdf.end_section(false);
  return pdf.bytes();
}

// One page whose annotations each differ in a way that decides whether and how they are drawn,
// followed by a blank page at 40. Several share appearance forms 20 and 21, so editing one of
// those changes more than one annotation.
QByteArray wild_annotated_page() {
  PdfBytes pdf;
  catalog_and_pages(pdf, 2, [](size_t k) { return k ? 40 : 3; });
  const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 60 40] /Resources << /ExtGState << /S << /BM /Screen >>"
                           " /D << /BM /Difference >> >> >>";
  // A /Rotate of 450 is the same as 90 after taking off a full turn. The square written directly
  // in /Annots has no object number, so it can be reached only through the array.
  pdf.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Rotate 450 /Contents 4 0 R /Resources << /ExtGState"
             " << /Ha << /ca 0.5 >> >> >> /Group << /S /Transparency /I true /CS /DeviceRGB >> /Annots [10 0 R 11 0 R 12 0 R"
             " 13 0 R 14 0 R 15 0 R 16 0 R << /Type /Annot /Subtype /Square /Rect [130 130 190 170] /F 4 /AP << /N 24 0 R >> >>"
             " 17 0 R] >>");
  // Ends inside an open q with blue set as the fill, so content added after it inherits both
  // unless the state is restored first.
  pdf.obj(4, stream_object("", "0.2 0.5 0.9 rg 0 0 200 60 re f q /Ha gs 1 0 0 rg 150 70 40 40 re f Q q 0 0 1 rg\n"));
  // /N is a dictionary of states here, and /AS picks /On, so form 20 is the one shown.
  pdf.obj(10, "<< /Type /Annot /Subtype /Square /Rect [10 130 70 170] /F 4 /AS /On /AP << /N << /On 20 0 R /Off 21 0 R >> >> >>");
  // Flags 20 are 16 for NoRotate and 4 for Print, which matters because this page is rotated.
  pdf.obj(11, "<< /Type /Annot /Subtype /Stamp /Rect [150 10 190 50] /F 20 /AP << /N 21 0 R >> >>");
  // Form 23 gives no /BBox, so there is no box to fit into this /Rect.
  pdf.obj(12, "<< /Type /Annot /Subtype /Circle /Rect [80 130 120 170] /F 4 /AP << /N 23 0 R >> >>");
  pdf.obj(13, "<< /Type /Annot /Subtype /Highlight /Rect [10 20 70 40] /F 4 /C [1 1 0] /QuadPoints [10 40 70 40 10 20 70 20] >>");
  // Flags 6 are 2 for Hidden and 4 for Print; hidden wins, so this square is not shown.
  pdf.obj(14, "<< /Type /Annot /Subtype /Square /Rect [10 70 70 110] /F 6 /AP << /N 20 0 R >> >>");
  pdf.obj(15, "<< /Type /Annot /Subtype /Link /Rect [10 175 50 195] /F 4 /Border [0 0 0] /AP << /N 21 0 R >>"
              " /A << /S /URI /URI (https://example.org/) >> >>");
  // /N points back at the annotation itself, which is a dictionary and not a form stream.
  pdf.obj(16, "<< /Type /Annot /Subtype /Square /Rect [130 178 190 198] /F 4 /C [0 0 1] /AP << /N 16 0 R >> >>");
  // Overlaps the square of object 10 between 30 and 70 in x and 140 and 170 in y. It comes last in
  // /Annots, so its Difference blend acts on what that square has painted.
  pdf.obj(17, "<< /Type /Annot /Subtype /Square /Rect [30 140 75 185] /F 4 /AP << /N 22 0 R >> >>");
  pdf.obj(20, stream_object(form, "q /S gs 1 1 0 rg 0 0 60 40 re f Q"));
  // Uses no blend mode, though its resources list two. Having them listed is not the same as using
  // them.
  pdf.obj(21, stream_object(form, "0 1 0 rg 0 0 60 40 re f"));
  pdf.obj(22, stream_object(form, "q /D gs 0 0 1 rg 0 0 60 40 re f Q"));
  pdf.obj(23, stream_object("/Type /XObject /Subtype /Form", "1 0 0 rg 0 0 40 40 re f"));
  pdf.obj(24, stream_object(form, "q /D gs 0 1 0 rg 0 0 60 40 re f Q"));
  blank_page(pdf, 40);
  pdf.end_section(false);
  return pdf.bytes();
}
