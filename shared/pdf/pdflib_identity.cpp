// The document's identity: an output that keeps a document (its pages copied whole, drawn on or
// not, blank pages added) keeps its information dictionary and its XMP metadata as they came, so
// that the two still agree (the title and author, a PDF/X file's /GTS_PDFXVersion and /Trapped).
// An output that places pages is a new document and claims none of it. Both are read only here,
// when the output is written.
//
// What the first file claims of PDF/X or PDF/A stays only where every input makes the same claim
// under the same output intents: a PDF/X file has one printing condition that all its pages were
// made for, and pages of another file (another condition, plain RGB) were not. Otherwise the claim
// is left out, and only it: /GTS_PDFXVersion, /GTS_PDFXConformance and /Trapped of /Info, and in
// the XMP the PDF/X identification (pdfxid:GTS_PDFXVersion, pdfx:GTS_PDFXVersion and
// pdfx:GTS_PDFXConformance, with pdf:Trapped, which tells the same as /Trapped) or the PDF/A one
// (pdfaid:part, conformance, amd, corr, rev).
#include "shared/pdf/pdflib_bound.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_raw.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using Impl = PdfLib::Impl;
using ImportFile = Impl::ImportFile;

namespace {

enum Family : unsigned { kPdfX = 1, kPdfA = 2, kTrapped = 4 };

struct InfoKey {
  const char* key;
  Family family;
};
constexpr InfoKey kInfoKeys[] = {
    {"/GTS_PDFXVersion", kPdfX},
    {"/GTS_PDFXConformance", kPdfX},
    {"/Trapped", kTrapped},
};

struct XmpKey {
  std::string_view ns, name;
  Family family;
};
constexpr std::string_view kPdfxId = "http://www.npes.org/pdfx/ns/id/";
constexpr std::string_view kPdfx = "http://ns.adobe.com/pdfx/1.3/";
constexpr std::string_view kPdfaId = "http://www.aiim.org/pdfa/ns/id/";
constexpr XmpKey kXmpKeys[] = {
    {kPdfxId, "GTS_PDFXVersion", kPdfX},
    {kPdfx, "GTS_PDFXVersion", kPdfX},
    {kPdfx, "GTS_PDFXConformance", kPdfX},
    {"http://ns.adobe.com/pdf/1.3/", "Trapped", kTrapped},
    {kPdfaId, "part", kPdfA},
    {kPdfaId, "conformance", kPdfA},
    {kPdfaId, "amd", kPdfA},
    {kPdfaId, "corr", kPdfA},
    {kPdfaId, "rev", kPdfA},
};
constexpr size_t kXmpKeyCount = std::size(kXmpKeys);
enum XmpAt : size_t { kXmpPdfxIdVersion = 0, kXmpPdfxVersion = 1, kXmpPdfxConformance = 2, kXmpPart = 4, kXmpConformance = 5 };

// The identification an XMP packet holds: each property's value (the first met) and where each of
// them is written in the packet (an element from its "<" to past its end tag, an attribute from the
// white space before it to past its closing quote).
struct XmpRead {
  std::string value[kXmpKeyCount];
  struct Span {
    size_t from, to;
    Family family;
  };
  std::vector<Span> spans;
};

bool xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Text as XML writes it, its references replaced (an unknown one kept as it is).
std::string xml_text(std::string_view t) {
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    // A reference is a few characters long: looked for that far only.
    const size_t semi = t[i] == '&' ? t.substr(0, i + 12).find(';', i) : std::string_view::npos;
    if (semi == std::string_view::npos) {
      out += t[i];
      continue;
    }
    const std::string_view ref = t.substr(i + 1, semi - i - 1);
    unsigned long code = 0;
    bool ok = true;
    if (ref == "lt") code = '<';
    else if (ref == "gt") code = '>';
    else if (ref == "amp") code = '&';
    else if (ref == "quot") code = '"';
    else if (ref == "apos") code = '\'';
    else if (ref.size() > 1 && ref[0] == '#') {
      const bool hex = ref[1] == 'x';
      const std::string digits(ref.substr(hex ? 2 : 1));
      char* end = nullptr;
      code = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      ok = !digits.empty() && end && *end == 0 && code > 0 && code <= 0x10FFFF;
    } else {
      ok = false;
    }
    if (!ok) {
      out += t[i];
      continue;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
    i = semi;
  }
  return out;
}

// The identification in packet x (UTF-8, as XMP in PDF is written), read as XML is: elements and
// attributes by their namespace, whatever prefix the packet gives it. False where x is no
// well-formed XML of that kind (another encoding, a tag left open, a DTD, which XMP forbids).
bool read_xmp(std::string_view x, XmpRead& out) {
  if (x.find('\0') != std::string_view::npos) return false;
  struct Open {
    std::string_view name;
    size_t scopes;     // namespace declarations in force before it
    size_t from;       // where its start tag begins
    int key = -1;      // the property it is, or -1
    std::string text;  // its text, for a property
  };
  // The namespaces in force, by prefix (the innermost declaration last), and the prefixes in the
  // order they were declared, to be undone as their elements end.
  std::unordered_map<std::string_view, std::vector<std::string_view>> bound;
  std::vector<std::string_view> declared;
  auto declare = [&](std::string_view prefix, std::string_view ns) {
    bound[prefix].push_back(ns);
    declared.push_back(prefix);
  };
  auto undo_to = [&](size_t n) {
    while (declared.size() > n) {
      bound[declared.back()].pop_back();
      declared.pop_back();
    }
  };
  std::vector<Open> open;
  auto ns_of = [&](std::string_view prefix) -> std::string_view {
    auto it = bound.find(prefix);
    return it == bound.end() || it->second.empty() ? std::string_view() : it->second.back();
  };
  auto key_of = [&](std::string_view qname, bool attribute) -> int {
    const size_t colon = qname.find(':');
    // An attribute without a prefix is in no namespace.
    if (colon == std::string_view::npos && attribute) return -1;
    const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
    const std::string_view local = colon == std::string_view::npos ? qname : qname.substr(colon + 1);
    const std::string_view ns = ns_of(prefix);
    for (size_t k = 0; k < kXmpKeyCount; ++k)
      if (kXmpKeys[k].ns == ns && kXmpKeys[k].name == local) return static_cast<int>(k);
    return -1;
  };
  auto found = [&](int key, std::string value, size_t from, size_t to) {
    const size_t first = value.find_first_not_of(" \t\r\n"), last = value.find_last_not_of(" \t\r\n");
    value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
    if (out.value[key].empty()) out.value[key] = std::move(value);
    out.spans.push_back({from, to, kXmpKeys[key].family});
  };
  size_t i = 0;
  const size_t n = x.size();
  while (i < n) {
    const size_t lt = x.find('<', i);
    if (!open.empty() && open.back().key >= 0) open.back().text += x.substr(i, (lt == std::string_view::npos ? n : lt) - i);
    if (lt == std::string_view::npos) break;
    const std::string_view at = x.substr(lt);
    auto skip_to = [&](std::string_view end) {
      const size_t e = x.find(end, lt);
      if (e == std::string_view::npos) return false;
      i = e + end.size();
      return true;
    };
    if (at.starts_with("<!--")) {
      if (!skip_to("-->")) return false;
    } else if (at.starts_with("<?")) {
      if (!skip_to("?>")) return false;
    } else if (at.starts_with("<![CDATA[")) {
      const size_t e = x.find("]]>", lt);
      if (e == std::string_view::npos) return false;
      if (!open.empty() && open.back().key >= 0) open.back().text += x.substr(lt + 9, e - lt - 9);
      i = e + 3;
    } else if (at.starts_with("<!")) {
      return false;
    } else if (at.starts_with("</")) {
      size_t j = lt + 2;
      while (j < n && x[j] != '>' && !xml_space(x[j])) ++j;
      const std::string_view name = x.substr(lt + 2, j - lt - 2);
      while (j < n && xml_space(x[j])) ++j;
      if (j >= n || x[j] != '>' || open.empty() || open.back().name != name) return false;
      Open o = std::move(open.back());
      open.pop_back();
      if (o.key >= 0) found(o.key, xml_text(o.text), o.from, j + 1);
      undo_to(o.scopes);
      i = j + 1;
    } else {
      // A start tag: its name, then its attributes (namespace declarations first taken in, as they
      // hold for the tag's own names).
      size_t j = lt + 1;
      while (j < n && x[j] != '>' && x[j] != '/' && !xml_space(x[j])) ++j;
      Open o;
      o.name = x.substr(lt + 1, j - lt - 1);
      o.scopes = declared.size();
      o.from = lt;
      if (o.name.empty()) return false;
      struct Attribute {
        std::string_view name, value;
        size_t from, to;
      };
      std::vector<Attribute> attributes;
      bool empty = false;
      for (;;) {
        const size_t space = j;
        while (j < n && xml_space(x[j])) ++j;
        if (j >= n) return false;
        if (x[j] == '>') break;
        if (x[j] == '/') {
          if (j + 1 >= n || x[j + 1] != '>') return false;
          empty = true;
          ++j;
          break;
        }
        if (j == space) return false;  // attributes stand apart
        const size_t name_at = j;
        while (j < n && x[j] != '=' && !xml_space(x[j]) && x[j] != '>' && x[j] != '/') ++j;
        const std::string_view name = x.substr(name_at, j - name_at);
        while (j < n && xml_space(x[j])) ++j;
        if (name.empty() || j >= n || x[j] != '=') return false;
        ++j;
        while (j < n && xml_space(x[j])) ++j;
        if (j >= n || (x[j] != '"' && x[j] != '\'')) return false;
        const size_t close = x.find(x[j], j + 1);
        if (close == std::string_view::npos) return false;
        attributes.push_back({name, x.substr(j + 1, close - j - 1), space, close + 1});
        j = close + 1;
      }
      for (const Attribute& a : attributes) {
        if (a.name == "xmlns") declare(std::string_view(), a.value);
        else if (a.name.starts_with("xmlns:")) declare(a.name.substr(6), a.value);
      }
      for (const Attribute& a : attributes) {
        const int key = key_of(a.name, true);
        if (key >= 0) found(key, xml_text(a.value), a.from, a.to);
      }
      o.key = key_of(o.name, false);
      i = j + 1;
      if (empty) {
        if (o.key >= 0) found(o.key, std::string(), o.from, i);
        undo_to(o.scopes);
      } else {
        open.push_back(std::move(o));
      }
    }
  }
  return open.empty();
}

// Packet x without the identification of families `drop`.
std::string xmp_without(std::string_view x, const XmpRead& r, unsigned drop) {
  std::string out;
  size_t at = 0;
  // Spans come in the order their ends were met: an attribute's before its element's, which
  // holds no other.
  std::vector<XmpRead::Span> spans;
  for (const XmpRead::Span& s : r.spans)
    if (s.family & drop) spans.push_back(s);
  std::sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.from < b.from; });
  for (const XmpRead::Span& s : spans) {
    if (s.from < at) continue;  // within one left out already
    out.append(x.substr(at, s.from - at));
    at = s.to;
  }
  out.append(x.substr(at));
  return out;
}

// The value of an /Info key to compare: a string's text, a name's.
std::string info_value(Impl& d, QPDFObjectHandle dict, const char* key) {
  if (!dict.isInitialized() || !dict.isDictionary()) return {};
  QPDFObjectHandle v = dict.getKey(key);
  // A stand-in of the output for an input object; an /Info written in place is the input's own
  // (QPDF reads what it refers to).
  if (v.getOwningQPDF() == d.out.get() && d.is_stand_in(v)) v = d.resolved(v);
  if (v.isString()) return v.getUTF8Value();
  if (v.isName()) return v.getName();
  return {};
}

// What one document says of itself: its /Info (an object, or written in place in the trailer), its
// XMP packet, and the claims they make.
struct Document {
  QPDFObjGen info;
  QPDFObjectHandle direct;  // /Info written in place (not as the standard writes it, but readable)
  QPDFObjectHandle info_dict;  // its value read, when it is a dictionary
  QPDFObjGen xmp;
  bool has_xmp = false;
  std::string packet;
  bool packet_read = false;  // decoded and read as XML
  XmpRead read;
  std::string pdfx, pdfa;  // the claims; empty for none
};

void read_info(Impl& d, ImportFile& f, Document& doc) {
  if (f.info_sure) {
    doc.info = f.info_dict;
  } else {
    QPDFObjectHandle i = f.qpdf().getTrailer().getKey("/Info");
    if (i.isIndirect()) doc.info = i.getObjGen();
    else if (i.isDictionary()) doc.direct = i;
  }
  if (doc.info.getObj() > 0) {
    bool stream = false;
    QPDFObjectHandle v = d.input_value(f, doc.info, &stream);
    if (v.isDictionary() && !stream) doc.info_dict = v;
  } else if (doc.direct.isInitialized()) {
    doc.info_dict = doc.direct;
  }
}

void find_xmp(Impl& d, ImportFile& f, Document& doc) {
  static const std::string_view keys[] = {"/Metadata"};
  std::string at[1];
  if (f.index && f.root.isIndirect() && pdfimpl::raw_values(*f.index, f.root, keys, at, 1)) {
    if (!at[0].empty()) pdfimpl::raw_reference(at[0], doc.xmp);
  } else {
    QPDFObjectHandle m = f.qpdf().getRoot().getKey("/Metadata");
    if (m.isIndirect()) doc.xmp = m.getObjGen();
  }
  if (doc.xmp.getObj() <= 0) return;
  Impl::StreamBytes bytes;
  std::string held;
  const char* data = nullptr;
  size_t size = 0;
  doc.has_xmp = d.stream_bytes(f, doc.xmp, bytes) && Impl::read_bytes(bytes, held, data, size);
}

// Decoded data, up to a bound far beyond any metadata packet (one that inflates past it is not read).
class PacketSink : public Pipeline {
public:
  explicit PacketSink(std::string& out) : Pipeline("XMP packet", nullptr), out_(out) {}
  void write(unsigned char const* data, size_t len) override {
    if (len > kMost - out_.size()) throw pdfimpl::PastBound();
    out_.append(reinterpret_cast<const char*>(data), len);
  }
  void finish() override {}

private:
  static constexpr size_t kMost = 64u << 20;
  std::string& out_;
};

void read_packet(Impl& d, ImportFile& f, Document& doc) {
  if (!doc.has_xmp) return;
  Impl::StreamOrigin origin;
  origin.file = &f;
  origin.og = doc.xmp;
  PacketSink sink(doc.packet);
  doc.packet_read = d.decode_stream(origin, &sink) == 1 && read_xmp(doc.packet, doc.read);
}

// The claims, each as the words that name it: PDF/X by its version and conformance (as /Info gives
// them, else the XMP), PDF/A by its part and conformance.
void read_claims(Impl& d, Document& doc) {
  const std::string* xv = doc.read.value;
  std::string version = info_value(d, doc.info_dict, "/GTS_PDFXVersion");
  if (version.empty()) version = !xv[kXmpPdfxIdVersion].empty() ? xv[kXmpPdfxIdVersion] : xv[kXmpPdfxVersion];
  std::string conformance = info_value(d, doc.info_dict, "/GTS_PDFXConformance");
  if (conformance.empty()) conformance = xv[kXmpPdfxConformance];
  if (!version.empty() || !conformance.empty()) doc.pdfx = version + "\n" + conformance;
  if (!xv[kXmpPart].empty() || !xv[kXmpConformance].empty()) doc.pdfa = xv[kXmpPart] + "\n" + xv[kXmpConformance];
}

}  // namespace

void PdfLib::Impl::carry_identity(bool intents_agree) {
  if (!out) return;
  QPDFObjectHandle trailer = out->getTrailer();
  trailer.removeKey("/Info");
  out->getRoot().removeKey("/Metadata");
  if (!identity_file || places_pages) return;
  ImportFile& f = *identity_file;
  // What is not there to copy (a damaged object, one of another kind) is left out: the pages are
  // what the job makes.
  Document doc;
  try {
    read_info(*this, f, doc);
  } catch (const pdfimpl::Refusal&) {
    throw;
  } catch (const std::exception&) {
    rethrow_out_of_memory();
    doc.info_dict = QPDFObjectHandle();
  }
  try {
    find_xmp(*this, f, doc);
    read_packet(*this, f, doc);
  } catch (const pdfimpl::Refusal&) {
    throw;
  } catch (const std::exception&) {
    rethrow_out_of_memory();
    // What was found stands (has_xmp, packet_read are set last).
  }
  read_claims(*this, doc);

  // A claim the first file makes that another input does not make too, under the same intents,
  // is left out.
  unsigned drop = 0;
  if ((!doc.pdfx.empty() || !doc.pdfa.empty()) && used_files.size() > 1) {
    bool pdfx = intents_agree, pdfa = intents_agree;
    for (const auto& g : used_files) {
      if (g.get() == &f || (!pdfx && !pdfa)) continue;
      Document other;
      try {
        read_info(*this, *g, other);
        find_xmp(*this, *g, other);
        read_packet(*this, *g, other);
        read_claims(*this, other);
      } catch (const pdfimpl::Refusal&) {
        throw;
      } catch (const std::exception&) {
        rethrow_out_of_memory();
        // What cannot be read makes no claim that can be shown the same.
        pdfx = pdfa = false;
        continue;
      }
      pdfx = pdfx && other.pdfx == doc.pdfx;
      pdfa = pdfa && other.pdfa == doc.pdfa;
    }
    if (!doc.pdfx.empty() && !pdfx) drop |= kPdfX | kTrapped;
    if (!doc.pdfa.empty() && !pdfa) drop |= kPdfA;
  }
  // A packet that cannot be read may claim what no other input does: beside other inputs it cannot
  // be shown free of a claim, and is left out (below).
  if (doc.has_xmp && !doc.packet_read && used_files.size() > 1) drop |= kPdfA;

  try {
    if (doc.info_dict.isInitialized()) {
      bool claims = false;
      for (const InfoKey& k : kInfoKeys) claims = claims || ((k.family & drop) && doc.info_dict.hasKey(k.key));
      if (claims) {
        // The dictionary less the claim: its other values as they came.
        QPDFObjectHandle kept = doc.info.getObj() > 0 ? doc.info_dict : import_object(f, doc.direct);
        for (const InfoKey& k : kInfoKeys)
          if (k.family & drop) kept.removeKey(k.key);
        trailer.replaceKey("/Info", out->makeIndirectObject(kept));
      } else if (doc.info.getObj() > 0) {
        trailer.replaceKey("/Info", stand_in(f, doc.info));
      } else {
        trailer.replaceKey("/Info", out->makeIndirectObject(import_object(f, doc.direct)));
      }
    }
  } catch (const pdfimpl::Refusal&) {
    throw;
  } catch (const std::exception&) {
    rethrow_out_of_memory();
  }
  try {
    if (doc.has_xmp && drop == 0) {
      out->getRoot().replaceKey("/Metadata", stand_in(f, doc.xmp));
    } else if (doc.has_xmp && doc.packet_read) {
      const bool claims = std::any_of(doc.read.spans.begin(), doc.read.spans.end(),
                                      [&](const XmpRead::Span& s) { return (s.family & drop) != 0; });
      if (!claims) {
        out->getRoot().replaceKey("/Metadata", stand_in(f, doc.xmp));
      } else {
        QPDFObjectHandle m = out->newStream(xmp_without(doc.packet, doc.read, drop));
        m.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
        m.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
        out->getRoot().replaceKey("/Metadata", m);
      }
    }
    // A packet that cannot be read where a claim must go is left out: it cannot be shown free of it.
  } catch (const pdfimpl::Refusal&) {
    throw;
  } catch (const std::exception&) {
    rethrow_out_of_memory();
  }
  // The claim kept: the pages the job added are given the trim box PDF/X asks of every page. Only
  // once, as the file is finished (a render mid-job writes the output as it stands).
  if (!doc.pdfx.empty() && !(drop & kPdfX) && writing_final) trim_added_pages();
}
