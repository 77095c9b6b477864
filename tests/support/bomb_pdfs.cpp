/*
 * Builds small PDFs in memory whose Flate data decode to between 40 MB and 1.6 GB, as input for
 * tests. Deflated writes the first zlib stage bit by bit, so the long run of blanks never exists
 * in memory, and compressed() packs that output once more where two stages are wanted.
 * stream_object() wraps the result in a dictionary, and PdfBytes assembles the objects into a
 * file. Only xref_bomb_pdf() lays out its file itself, because there the cross-reference data are
 * what expands.
 */
#include "support/bomb_pdfs.h"

#include "support/pdf_bytes.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace {

// Data in zlib's format, written block by block as a hand-made bomb is: text in stored blocks,
// runs of blanks in fixed-code blocks of deflate's longest matches (258 bytes, one back), 13 bits
// each.
class Deflated {
public:
  // The two bytes of the zlib header; blocks follow, and finish() adds the checksum.
  Deflated() : out_("\x78\x01") {}
  void text(const std::string& t) {
    // A stored block gives its length in 16 bits, so longer text is split. Empty text writes no
    // block and leaves the checksum as it was.
    for (size_t at = 0; at < t.size(); at += 65535) {
      const size_t n = std::min<size_t>(65535, t.size() - at);
      put(0, 3);  // not final, stored
      // Stored data start on a byte boundary, so the bits left over from the block header are
      // padded with zeros.
      if (held_ > 0) put(0, 8 - held_);
      // The length and then its complement, low byte first; a decoder rejects the block if they
      // disagree.
      for (unsigned v : {unsigned(n), unsigned(~n & 0xffff)}) {
        out_ += char(v & 0xff);
        out_ += char(v >> 8);
      }
      out_.append(t, at, n);
    }
    adler_ = adler32(adler_, reinterpret_cast<const Bytef*>(t.data()), uInt(t.size()));
  }
  // How many blanks blanks(n) writes: one, then whole matches.
  static unsigned long long written(unsigned long long n) { return 1 + 258 * matches(n); }
  // At least n blanks.
  void blanks(unsigned long long n) {
    // Bits go out lowest first, so 2 is a zero for "not final" and then block type 1.
    put(2, 3);  // not final, fixed codes
    code(0x30 + ' ', 8);
    const uint32_t match = reversed(0xC5, 8);  // length 258 (code 285), then distance 1 (code 0, 5 bits)
    // The upper five of the 13 bits are zero, which is the distance code. Asked for 40 MB
    // (41,943,040), this writes 162,570 matches, or 41,943,061 blanks with the first one.
    for (unsigned long long k = 0; k < matches(n); ++k) put(match, 13);
    code(0, 7);  // end of block
    // For a run of equal bytes both Adler sums have a closed form; a single blank gives a = 33 and
    // b = 33. Even at 1,677,721,600 blanks the product count * (count + 1) is about 2.8e18 and
    // fits in 64 bits.
    const unsigned long long count = written(n);
    // Adler-32 of count blanks, joined to what came before.
    const unsigned long long m = 65521, a = (1 + count % m * ' ') % m,
                             b = (count % m + (count * (count + 1) / 2) % m * ' ') % m;
    adler_ = adler32_combine(adler_, uLong(b << 16 | a), z_off_t(count));
  }
  // Call once, last: no earlier block is marked final, so an empty final block ends the data here.
  // The checksum starts on a whole byte, highest byte first.
  std::string finish() {
    put(3, 3);  // final, fixed codes
    code(0, 7);
    if (held_ > 0) put(0, 8 - held_);
    for (int k = 3; k >= 0; --k) out_ += char((adler_ >> (8 * k)) & 0xff);
    return out_;
  }

private:
  // The literal covers the first blank and the rest is rounded up to whole matches: 259 blanks
  // need one, 260 need two. For 0 and 1 there are none, so blanks(0) still writes one blank.
  static unsigned long long matches(unsigned long long n) { return n > 1 ? (n - 1 + 257) / 258 : 0; }
  // Huffman codes are sent highest bit first, but put() sends the lowest first, so a code is
  // turned round beforehand: 0xC5 in 8 bits becomes 0xA3.
  static uint32_t reversed(uint32_t c, int n) {
    uint32_t r = 0;
    for (int i = 0; i < n; ++i) r |= ((c >> i) & 1u) << (n - 1 - i);
    return r;
  }
  // v must have no bits set above its lowest n, or they would spill into the bits added next.
  void put(uint32_t v, int n) {
    acc_ |= uint64_t(v) << held_;
    held_ += n;
    while (held_ >= 8) {
      out_ += char(acc_ & 0xff);
      acc_ >>= 8;
      held_ -= 8;
    }
  }
  void code(uint32_t c, int n) { put(reversed(c, n), n); }
  std::string out_;
  uint64_t acc_ = 0;
  // Bits waiting in acc_, at most 7 between calls, because put() moves out whole bytes.
  int held_ = 0;
  // zlib's starting value for an empty checksum, which is 1.
  uLong adler_ = adler32(0, nullptr, 0);
};

std::string compressed(const std::string& data) {
  // The buffer is made for the worst case; compress2 sets n to the size used, and the string is
  // cut to it.
  uLongf n = compressBound(uLong(data.size()));
  std::string out(n, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()), 9);
  out.resize(n);
  return out;
}

const std::string kTwoStages = "[/FlateDecode /FlateDecode]";

// A 300 x 420 page drawing contents, with `extra` entries.
std::string page_with(const std::string& contents, const std::string& extra) {
  // The parent is fixed, so the page tree must be object 2. extra is appended directly and has to
  // start with a space.
  return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents " + contents + extra + " >>";
}

const std::string kSquare = "0 0 1 rg 40 40 120 80 re f\n";

}  // namespace

std::string deflated_blanks_after(const std::string& text, unsigned long long blanks) {
  Deflated d;
  d.text(text);
  d.blanks(blanks);
  return d.finish();
}

// The first stage is some 6.5 million matches of 13 bits, about 10.5 MB, and so repetitive that a
// second pass shrinks it again. Readers must therefore decode twice, as kTwoStages says.
std::string flate_bomb(const std::string& text) { return compressed(deflated_blanks_after(text, 1600ull << 20)); }

// /Length counts the encoded bytes, not what they decode to. An empty filter leaves out /Filter
// altogether.
std::string stream_object(const std::string& data, const std::string& filter, const std::string& extra) {
  return "<<" + extra + " /Length " + std::to_string(data.size()) + (filter.empty() ? "" : " /Filter " + filter) +
         " >>\nstream\n" + data + "\nendstream";
}

std::string bomb_stream(const std::string& text, const std::string& extra) {
  return stream_object(flate_bomb(text), kTwoStages, extra);
}

QByteArray packed_page_pdf(PackedPage kind) {
  const std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page_with("4 0 R", "")};
  // The objects' text, each after `gap` blanks from the stream's /First.
  auto layout = [&](unsigned long long gap, std::string& head, std::string& body) {
    // Each pair is an object's number and its offset, taken before its text is added. With no gap
    // the head starts "1 0 2 34", as the catalog takes 33 bytes and a line end.
    for (size_t i = 0; i < objects.size(); ++i) {
      head += std::to_string(i + 1) + " " + std::to_string(gap + body.size()) + " ";
      body += objects[i] + "\n";
    }
  };
  std::string head, body, data, filter = "/FlateDecode";
  if (kind == PackedPage::kLargeBefore) {
    // The blanks' count is known once written: the head is laid out for it, and is as long either way.
    const unsigned long long gap = Deflated::written(40ull << 20);
    // The gap has to be the count really written, 41,943,061 and not 41,943,040, or the offsets
    // would point into the blanks.
    layout(gap, head, body);
    Deflated d;
    d.text(head);
    d.blanks(40ull << 20);
    d.text(body);
    data = d.finish();
  } else {
    // The blanks come after the last object, so no offset depends on them.
    layout(0, head, body);
    if (kind == PackedPage::kBombAfter) {
      data = deflated_blanks_after(head + body, 160ull << 20);
    } else {
      data = flate_bomb(head + body);
      filter = kTwoStages;
    }
  }
  PdfBytes b;
  b.obj(4, stream_object(kSquare));
  b.obj(5, stream_object(data, filter, " /Type /ObjStm /N 3 /First " + std::to_string(head.size())));
  // The index must follow the order of the pairs in the head, object 1 at index 0.
  for (int i = 0; i < 3; ++i) b.listed_in(i + 1, 5, i);
  // Objects inside an object stream can be listed only by a cross-reference stream.
  b.end_section(true);
  return b.bytes();
}

QByteArray xref_bomb_pdf() {
  std::string s = "%PDF-1.7\n";
  std::vector<size_t> at;
  for (const std::string& body : {std::string("<< /Type /Catalog /Pages 2 0 R >>"),
                                  std::string("<< /Type /Pages /Kids [3 0 R] /Count 1 >>"), page_with("4 0 R", ""),
                                  stream_object(kSquare)}) {
    // The offset is noted before the object is written, and the new size of the list is the
    // object's number.
    at.push_back(s.size());
    s += std::to_string(at.size()) + " 0 obj\n" + body + "\nendobj\n";
  }
  // The cross-reference stream is object 5 and lists itself, so its offset is needed before the
  // entries are built; startxref uses it again.
  at.push_back(s.size());
  // Type, offset in four bytes, generation in two: the free head of the list, then each object.
  std::string entries = std::string("\0\0\0\0\0\xff\xff", 7);
  for (size_t o : at) {
    // Seven bytes to an entry, as /W [1 4 2] says. With the free head, /Size 6 needs just the
    // first 42 decoded bytes.
    entries += '\x01';
    for (int k = 3; k >= 0; --k) entries += char((o >> (8 * k)) & 0xff);
    entries += std::string(2, '\0');
  }
  s += "5 0 obj\n" + stream_object(flate_bomb(entries), kTwoStages, " /Type /XRef /Size 6 /W [1 4 2] /Root 1 0 R") +
       "\nendobj\nstartxref\n" + std::to_string(at.back()) + "\n%%EOF\n";
  return QByteArray::fromStdString(s);
}

QByteArray bomb_beside_pdf(BombBeside where, bool honest) {
  PdfBytes b;
  // The widget case writes a catalog with a form of its own, so object 1 is not written twice.
  if (where != BombBeside::kWidget) b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  switch (where) {
    case BombBeside::kAppearance:
      b.obj(3, page_with("4 0 R", " /Annots [5 0 R]"));
      b.obj(4, stream_object(kSquare));
      b.obj(5, "<< /Type /Annot /Subtype /Square /F 4 /Rect [180 200 280 300] /C [1 0 0] /AP << /N 6 0 R >> >>");
      b.obj(6, bomb_stream("", " /Type /XObject /Subtype /Form /BBox [0 0 100 100]"));
      break;
    case BombBeside::kWidget:
      b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] /NeedAppearances true "
               "/DA (/Helv 12 Tf 0 g) /DR << /Font << /Helv 7 0 R >> >> >> >>");
      b.obj(3, page_with("4 0 R", " /Annots [5 0 R]"));
      b.obj(4, stream_object(kSquare));
      // The value is UTF-16BE behind its byte order mark; D80C DC00 is the surrogate pair for
      // U+13000.
      b.obj(5, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (sign) /F 4 /P 3 0 R /Rect [180 200 280 224] "
               "/DA (/Helv 12 Tf 0 g) /V <FEFF0041D80CDC00> /AP << /N 6 0 R >> >>");
      b.obj(6, bomb_stream("", " /Type /XObject /Subtype /Form /BBox [0 0 100 24]"));
      b.obj(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
      break;
    case BombBeside::kType3Glyph:
      // Grey throughout, with an image in RGB: what the page shows is found only by drawing it.
      b.obj(3, page_with("4 0 R", " /Resources << /Font << /T3 5 0 R >> /XObject << /Im 8 0 R >> >>"));
      b.obj(4, stream_object("0.5 g 40 40 120 80 re f q 20 0 0 20 40 300 cm /Im Do Q 0 g BT /T3 20 Tf 180 200 Td (ab) Tj ET\n"));
      b.obj(5, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
               "/CharProcs << /a 6 0 R /b 7 0 R >> /Encoding << /Type /Encoding /Differences [97 /a /b] >> "
               "/FirstChar 97 /LastChar 98 /Widths [1000 1000] /Resources << >> >>");
      b.obj(6, stream_object("1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f"));
      // Both variants start with the same d1 operator, so they differ only in the blanks and the
      // stages.
      b.obj(7, honest ? stream_object(deflated_blanks_after("1000 0 0 0 1000 1000 d1\n", 40ull << 20), "/FlateDecode")
                      : bomb_stream("1000 0 0 0 1000 1000 d1\n"));
      // Two by two pixels of three bytes make the 12 bytes of samples.
      b.obj(8, stream_object(std::string(12, '\x80'), "", " /Type /XObject /Subtype /Image /Width 2 /Height 2 "
                                                           "/ColorSpace /DeviceRGB /BitsPerComponent 8"));
      break;
    case BombBeside::kForm:
      b.obj(3, page_with("4 0 R", " /Resources << /XObject << /Fx 5 0 R >> >>"));
      b.obj(4, stream_object("q /Fx Do Q\n" + kSquare));
      b.obj(5, bomb_stream("", " /Type /XObject /Subtype /Form /BBox [0 0 300 420]"));
      break;
    case BombBeside::kImage:
      b.obj(3, page_with("4 0 R", " /Resources << /XObject << /Im 5 0 R >> >>"));
      b.obj(4, stream_object("0.5 g 40 40 120 80 re f q 20 0 0 20 40 300 cm /Im Do Q\n"));
      // The image needs only 12 bytes of samples; all that is decoded beyond them is surplus.
      b.obj(5, bomb_stream("", " /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                               "/BitsPerComponent 8"));
      break;
  }
  b.end_section(false);
  return b.bytes();
}
