/*
 * Writes the PDFs that tests use as input, in three ways. Page descriptions go through build into
 * a qpdf document, which write or the encrypting writer saves; raw_pdf and its object lists
 * assemble a file as text with computed offsets, for structures qpdf would not produce; and the
 * large image is streamed to disk in blocks, so its pixels never sit in memory as a whole.
 * ImageCheck reads such an image back with the same row pattern, so writer and checker must change
 * together. The functions that write files report failure by returning false and let no qpdf
 * exception out.
 */
#include "support/pdf_fixtures.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFJob.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <charconv>

namespace {

// Formats a number for PDF syntax, which has no exponent form: fixed notation with four decimals,
// then trailing zeros cut. 12.5000 becomes 12.5 and 100.0000 becomes 100.
std::string n(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
  std::string s(buf, r.ptr);
  while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
    bool dot = s.back() == '.';
    s.pop_back();
    // Stopping once the point is gone keeps the zeros of the integer part: 100 must not shrink to
    // 1.
    if (dot) break;
  }
  return s;
}

QPDFObjectHandle rect(const FixtureRect& r) {
  return QPDFObjectHandle::parse("[" + n(r.llx) + " " + n(r.lly) + " " + n(r.urx) + " " + n(r.ury) + "]");
}

std::string rgb(const QColor& c) { return n(c.redF()) + " " + n(c.greenF()) + " " + n(c.blueF()); }

// Makes text fit between the parentheses of a PDF string: an unescaped parenthesis or backslash
// would end the string early or alter it. The label should stay within Latin-1, as other
// characters are lost in the conversion.
std::string escape(const QString& text) {
  std::string out;
  for (char ch : text.toLatin1().toStdString()) {
    if (ch == '(' || ch == ')' || ch == '\\') out += '\\';
    out += ch;
  }
  return out;
}

// Builds the page's main content in painting order: crop background, corner squares, label, then
// the caller's own content on top. Marks and label are placed relative to the crop box if there is
// one, otherwise to the media box, whose origin need not be (0, 0).
std::string page_content(const FixturePage& p) {
  FixtureRect media = p.media.value_or(FixtureRect{0, 0, p.w, p.h});
  FixtureRect vis = p.crop.value_or(media);
  std::string s;
  if (p.markers) {
    if (p.crop) {
      // Cyan everywhere outside the crop box: a template that leaks shows cyan.
      s += rgb(fixture_colors::kOutside) + " rg " + n(media.llx) + " " + n(media.lly) + " " +
           n(media.urx - media.llx) + " " + n(media.ury - media.lly) + " re f\n";
      // White over the visible part, so that cyan is left only outside the crop box.
      s += "1 1 1 rg " + n(vis.llx) + " " + n(vis.lly) + " " + n(vis.urx - vis.llx) + " " + n(vis.ury - vis.lly) +
           " re f\n";
    }
    double vw = vis.urx - vis.llx, vh = vis.ury - vis.lly;
    // Without a given size a marker is 12 % of the shorter visible side: 36 points on a 300 x 420
    // page.
    double m = p.marker_size > 0 ? p.marker_size : 0.12 * std::min(vw, vh);
    auto square = [&](const QColor& c, double x, double y) {
      s += rgb(c) + " rg " + n(x) + " " + n(y) + " " + n(m) + " " + n(m) + " re f\n";
    };
    square(fixture_colors::kBottomLeft, vis.llx, vis.lly);
    // A rectangle is given by its lower left corner, so squares at the right or top edge start one
    // marker size inside it.
    square(fixture_colors::kBottomRight, vis.urx - m, vis.lly);
    square(fixture_colors::kTopLeft, vis.llx, vis.ury - m);
    square(fixture_colors::kTopRight, vis.urx - m, vis.ury - m);
  }
  if (!p.label.isEmpty()) {
    double vw = vis.urx - vis.llx, vh = vis.ury - vis.lly;
    // A twelfth of the shorter side, at least 4 points: 25 on a 300 x 420 page.
    double size = std::max(4.0, std::min(vw, vh) / 12);
    s += "0 g BT /FL " + n(size) + " Tf " + n(vis.llx + vw * 0.25) + " " + n(vis.lly + vh / 2) + " Td (" +
         escape(p.label) + ") Tj ET\n";
  }
  s += p.content;
  if (!s.empty() && s.back() != '\n') s += '\n';
  return s;
}

// Each call parses a new dictionary, so a caller may change its result without touching other
// pages. /FL is the font name that page_content selects for labels, and the two must agree.
QPDFObjectHandle resources(QPDF& pdf) {
  return QPDFObjectHandle::parse(
      "<< /Font << /FL << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >>");
}

// Fills an empty document with the pages. Attributes marked as inherited go to a /Pages node made
// for that page alone, so one page's inherited values never reach its neighbours. Links are added
// in a second pass, and the root's /Kids and /Count are set last.
void build(QPDF& pdf, const std::vector<FixturePage>& pages) {
  pdf.emptyPDF();
  QPDFObjectHandle root_pages = pdf.getRoot().getKey("/Pages");
  QPDFObjectHandle kids = QPDFObjectHandle::newArray();
  // Indirect, so that pages without resources of their own refer to one object instead of each
  // holding a copy.
  QPDFObjectHandle shared_res = pdf.makeIndirectObject(resources(pdf));
  std::vector<QPDFObjectHandle> made;
  for (const FixturePage& p : pages) {
    QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    // Filled for every page but attached to the tree only if something is inherited.
    QPDFObjectHandle inter = QPDFObjectHandle::newDictionary();
    bool any_inherit = p.inherit_media || p.inherit_crop || p.inherit_rotate || p.inherit_resources;
    // Places an entry on the intermediate node or on the page itself, never on both, so a reader
    // that ignores inheritance misses it.
    auto put = [&](const char* key, QPDFObjectHandle v, bool inherit) {
      (inherit ? inter : page).replaceKey(key, v);
    };
    put("/MediaBox", rect(p.media.value_or(FixtureRect{0, 0, p.w, p.h})), p.inherit_media);
    if (p.crop) put("/CropBox", rect(*p.crop), p.inherit_crop);
    if (p.trim) page.replaceKey("/TrimBox", rect(*p.trim));
    if (p.bleed) page.replaceKey("/BleedBox", rect(*p.bleed));
    if (p.art) page.replaceKey("/ArtBox", rect(*p.art));
    if (p.rotate) put("/Rotate", QPDFObjectHandle::newInteger(*p.rotate), p.inherit_rotate);
    QPDFObjectHandle res = p.direct_resources ? resources(pdf) : shared_res;
    if (!p.resources.empty()) {
      // Starts from a new dictionary because the shared one would change for all pages. Extra
      // entries replace whole categories: a /Font given here drops /FL, which a label on the page
      // needs.
      res = resources(pdf);
      QPDFObjectHandle extra = QPDFObjectHandle::parse(p.resources);
      for (const std::string& key : extra.getKeys()) res.replaceKey(key, extra.getKey(key));
    }
    put("/Resources", res, p.inherit_resources);
    if (p.more_contents.empty()) {
      page.replaceKey("/Contents", pdf.newStream(page_content(p)));
    } else {
      QPDFObjectHandle streams = QPDFObjectHandle::newArray();
      streams.appendItem(pdf.newStream(page_content(p)));
      for (const std::string& c : p.more_contents) streams.appendItem(pdf.newStream(c));
      page.replaceKey("/Contents", streams);
    }
    QPDFObjectHandle page_ref = pdf.makeIndirectObject(page);
    made.push_back(page_ref);
    if (any_inherit) {
      inter.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
      inter.replaceKey("/Kids", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{page_ref}));
      inter.replaceKey("/Count", QPDFObjectHandle::newInteger(1));
      inter.replaceKey("/Parent", root_pages);
      QPDFObjectHandle inter_ref = pdf.makeIndirectObject(inter);
      // The handle shares the dictionary already made indirect, so the parent can be set after the
      // page has its object number.
      page_ref.replaceKey("/Parent", inter_ref);
      kids.appendItem(inter_ref);
    } else {
      page_ref.replaceKey("/Parent", root_pages);
      kids.appendItem(page_ref);
    }
  }
  // Runs after all pages exist because a link may point forward. Page numbers are 1-based; 0,
  // negative or too large a target means no link.
  for (size_t i = 0; i < pages.size(); ++i) {
    int target = pages[i].link_to_page;
    if (target < 1 || target > static_cast<int>(made.size())) continue;
    QPDFObjectHandle annot = QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Border [0 0 0] >>");
    annot.replaceKey("/Dest", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                  made[target - 1], QPDFObjectHandle::newName("/Fit")}));
    made[i].replaceKey("/Annots",
                       QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{pdf.makeIndirectObject(annot)}));
  }
  root_pages.replaceKey("/Kids", kids);
  // Counts pages, not kids; the two agree because each intermediate node holds exactly one page.
  root_pages.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(pages.size())));
}

bool write(QPDF& pdf, const QString& path, bool compress = false) {
  try {
    const QByteArray w_name = QFile::encodeName(path);  // QPDFWriter keeps the pointer
    QPDFWriter w(pdf, w_name.constData());
    // Preserve keeps the content streams as readable text in the file, which compress gives up for
    // size.
    w.setStreamDataMode(compress ? qpdf_s_compress : qpdf_s_preserve);
    // The file ID is derived from the content, so the same pages give the same bytes on every run.
    w.setDeterministicID(true);
    w.write();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// The build is inside the try as well, since qpdf throws on a resources text it cannot parse.
bool write_fixture(const QString& path, const std::vector<FixturePage>& pages, bool compress) {
  try {
    QPDF pdf;
    build(pdf, pages);
    return write(pdf, path, compress);
  } catch (const std::exception&) {
    return false;
  }
}

// Every page gets its own content stream, unlike write_fixture_shared. A negative count is taken
// as 0, which gives a file without pages.
bool write_fixture_repeated(const QString& path, const FixturePage& page, int count) {
  return write_fixture(path, std::vector<FixturePage>(static_cast<size_t>(std::max(0, count)), page));
}

// The first page is always built, so a count below 1 still gives one page.
bool write_fixture_shared(const QString& path, const FixturePage& page, int count) {
  try {
    QPDF pdf;
    build(pdf, {page});
    // Further pages are new page dictionaries holding the first page's very objects.
    QPDFObjectHandle first = pdf.getAllPages().at(0);
    for (int i = 1; i < count; ++i) pdf.addPage(pdf.makeIndirectObject(first.shallowCopy()), false);
    return write(pdf, path, true);
  } catch (const std::exception&) {
    return false;
  }
}

// Writes a one-page file beside the target and has qpdf's own page selection repeat it. Direct
// resources put the dictionary inside the page rather than behind a reference. A count below 1
// gives one page.
bool write_fixture_copied(const QString& path, FixturePage page, int count) {
  page.direct_resources = true;
  const QString one = path + QStringLiteral(".one.pdf");
  if (!write_fixture(one, {page}, true)) return false;
  // The page range for qpdf: a count of 3 gives 1,1,1.
  std::string pages = "1";
  for (int i = 1; i < count; ++i) pages += ",1";
  // These strings must outlive the job, because argv holds only pointers into them.
  const std::string in = QFile::encodeName(one).toStdString(), out = QFile::encodeName(path).toStdString();
  const char* argv[] = {"qpdf", "--empty", "--pages", in.c_str(), pages.c_str(), "--", out.c_str(), nullptr};
  bool ok = true;
  try {
    QPDFJob job;
    job.initializeFromArgv(argv);
    job.run();
    // qpdf ends with a nonzero code for mere warnings too, so those also count as failure.
    ok = job.getExitCode() == 0;
  } catch (const std::exception&) {
    ok = false;
  }
  QFile::remove(one);
  return ok;
}

bool write_damaged_pdf(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  // A header and a torn object: no catalog, no page tree, no trailer to rebuild from.
  f.write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Length 9999 >>\nstream\n\x01\x02garbage\n");
  return true;
}

bool write_not_pdf(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write("This is a plain text file, not a PDF.\n");
  return true;
}

bool write_encrypted_pdf(const QString& path, const QString& user_password, const QString& owner_password) {
  try {
    QPDF pdf;
    FixturePage p;
    p.label = QStringLiteral("secret");
    build(pdf, {p});
    const QByteArray w_name = QFile::encodeName(path);  // QPDFWriter keeps the pointer
    // Does not go through write, because qpdf cannot combine a deterministic ID with encryption.
    QPDFWriter w(pdf, w_name.constData());
    // Of the permissions, accessibility and full printing are granted; extracting, assembling,
    // annotating, form filling and other changes are denied. The last argument encrypts the
    // metadata as well.
    w.setR6EncryptionParameters(user_password.toUtf8().constData(), owner_password.toUtf8().constData(), true,
                                false, false, false, false, false, qpdf_r3p_full, true);
    w.write();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Objects are numbered by position from 1, and the trailer names object 1 as the root, so the
// catalog must come first. The bodies are not checked, which lets a test write malformed objects
// under a correct cross-reference table.
QByteArray raw_pdf(const std::vector<std::string>& objs) {
  std::string s = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objs.size(); ++i) {
    offsets.push_back(s.size());
    s += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
  }
  size_t xref = s.size();
  s += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char line[32];
    // Each entry must be exactly 20 bytes, the space before the line feed included, as readers
    // find entries by multiplying.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    s += line;
  }
  s += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
       std::to_string(xref) + "\n%%EOF\n";
  return QByteArray::fromStdString(s);
}

bool write_raw_pdf(const QString& path, const std::vector<std::string>& objs) { return write_bytes(path, raw_pdf(objs)); }

bool write_bytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened gives the same empty array as an empty one.
QByteArray read_bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::string flate(const std::string& text) {
  // compressBound gives the largest size the result can have; compress then sets n to the real
  // size, to which the buffer is cut.
  uLongf n = compressBound(uLong(text.size()));
  std::string out(n, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()));
  out.resize(n);
  return out;
}

// The extra text lands right after the length number, so it must begin with a space or a slash: "
// /Filter /FlateDecode" with data from flate makes a compressed stream. /Length counts the data
// alone, without the line feed before endstream.
std::string stream(const std::string& data, const std::string& extra) {
  return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data + "\nendstream";
}

// Five objects in the order raw_pdf numbers them: catalog, page tree, page, content, font. The
// references inside are fixed, so additions belong at the end. The word is not escaped and must be
// valid inside a PDF string.
std::vector<std::string> word_page_objects(const std::string& word) {
  return {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> "
          ">> >>",
          stream("BT /F1 24 Tf 40 200 Td (" + word + ") Tj ET"), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
}

namespace {

// A row of the large image: red above the middle, blue below it.
std::string image_row(int side, bool top) {
  std::string row(static_cast<size_t>(side) * 3, '\0');
  // Three bytes a pixel: setting byte 0 makes it red, setting byte 2 blue.
  for (size_t i = 0; i < row.size(); i += 3) row[i + (top ? 0 : 2)] = '\xff';
  return row;
}

// Compares the data piped through it with the large image, row by row, without keeping them.
class ImageCheck : public Pipeline {
public:
  explicit ImageCheck(int side)
      : Pipeline("image check", nullptr), side_(side), top_(image_row(side, true)), bottom_(image_row(side, false)) {}
  // Data arrives in pieces of any size, so the bytes seen so far give the place to compare. With
  // side 4 a row has 12 bytes; after 30 bytes the next one is byte 6 of row 2, in the blue half.
  // Each pass stops at the end of a row, and after a mismatch the rest is ignored.
  void write(unsigned char const* data, size_t len) override {
    const size_t row = top_.size();
    while (len > 0 && same_) {
      const size_t r = static_cast<size_t>(seen_ / row), at = static_cast<size_t>(seen_ % row);
      if (r >= static_cast<size_t>(side_)) {
        same_ = false;  // more than the image
        break;
      }
      const std::string& want = r < static_cast<size_t>(side_) / 2 ? top_ : bottom_;
      const size_t n = std::min(len, row - at);
      if (std::memcmp(data, want.data() + at, n) != 0) same_ = false;
      data += n;
      len -= n;
      seen_ += n;
    }
  }
  void finish() override {}
  // The byte count is needed too: data cut short matches as far as it goes.
  bool whole() const { return same_ && seen_ == static_cast<unsigned long long>(top_.size()) * static_cast<unsigned>(side_); }

private:
  int side_;
  std::string top_, bottom_;
  unsigned long long seen_ = 0;
  bool same_ = true;
};

}  // namespace

// Writes two pages with the image, object 5, between them, so the second page's objects lie beyond
// all the pixel data. side must be at least 1. A failed write returns false and leaves the partial
// file.
bool write_large_image_pdf(const QString& path, int side) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  std::string head = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
  std::vector<qint64> offsets;
  // The offset is stored first, so the size of the list is the new object's number.
  auto object = [&](const std::string& body) {
    offsets.push_back(static_cast<qint64>(head.size()));
    head += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  // Computed in 64 bits: a side of 30000 gives 2,700,000,000 bytes, more than an int holds.
  const unsigned long long length = 3ull * static_cast<unsigned>(side) * static_cast<unsigned>(side);
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>");
  object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents 4 0 R /Resources << /XObject << /Im1 5 0 R >> >> >>");
  object(stream("q 300 0 0 300 0 120 cm /Im1 Do Q"));
  // The image object is opened by hand, as its data goes straight to the file and not into head.
  offsets.push_back(static_cast<qint64>(head.size()));
  head += "5 0 obj\n<< /Type /XObject /Subtype /Image /Width " + std::to_string(side) + " /Height " + std::to_string(side) +
          " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length " + std::to_string(length) + " >>\nstream\n";
  if (f.write(head.data(), static_cast<qint64>(head.size())) != static_cast<qint64>(head.size())) return false;
  qint64 at = static_cast<qint64>(head.size());
  // Some megabytes at a time.
  for (bool top : {true, false}) {
    const std::string row = image_row(side, top);
    std::string block;
    // An odd side gives the extra row to the blue half, 2 red and 3 blue rows for 5, which is the
    // split ImageCheck expects.
    const int rows = top ? side / 2 : side - side / 2;
    // As many whole rows as fit in 4 MiB, 1398 for a side of 1000, but at least one so the loop
    // advances.
    const int per_block = std::max(1, static_cast<int>((4u << 20) / row.size()));
    for (int r = 0; r < rows;) {
      block.clear();
      for (int k = 0; k < per_block && r < rows; ++k, ++r) block += row;
      if (f.write(block.data(), static_cast<qint64>(block.size())) != static_cast<qint64>(block.size())) return false;
      at += static_cast<qint64>(block.size());
    }
  }
  std::string tail = "\nendstream\nendobj\n";
  auto tail_object = [&](const std::string& body) {
    // The tail is still in memory, so an object's file offset is the bytes already written plus
    // its place in the tail.
    offsets.push_back(at + static_cast<qint64>(tail.size()));
    tail += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  tail_object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents 7 0 R /Resources << /Font << /F1 8 0 R >> >> >>");
  tail_object(stream("BT /F1 24 Tf 40 200 Td (Two) Tj ET"));
  tail_object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  const qint64 xref = at + static_cast<qint64>(tail.size());
  tail += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (qint64 off : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(off));
    tail += line;
  }
  tail += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
          "\n%%EOF\n";
  // The flush makes an error in writing buffered data, such as a full disk, show in the result.
  return f.write(tail.data(), static_cast<qint64>(tail.size())) == static_cast<qint64>(tail.size()) && f.flush();
}

// Gives the number of intact images found, 0 if there are none, and -1 if one is altered or the
// file cannot be read.
int whole_large_images(const QString& path, int side) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(QFile::encodeName(path).constData());
    int whole = 0;
    for (QPDFObjectHandle o : pdf.getAllObjects()) {
      if (!o.isStream()) continue;
      QPDFObjectHandle d = o.getDict();
      // An image is recognised by its width alone; streams without /Width, such as page contents,
      // are passed over.
      if (!d.getKey("/Width").isInteger() || d.getKey("/Width").getIntValue() != side) continue;
      ImageCheck check(side);
      bool filtered = false;
      // Nothing is decoded: the stored bytes are compared, so an image that was compressed on the
      // way counts as altered.
      const bool piped = o.pipeStreamData(&check, &filtered, 0, qpdf_dl_none);
      if (!piped || !check.whole()) return -1;
      ++whole;
    }
    return whole;
  } catch (const std::exception&) {
    return -1;
  }
}
