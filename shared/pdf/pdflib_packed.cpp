// Objects of an object stream that QPDF reads as null because one of them holds a whole number no
// 64-bit integer holds: QPDF gives up the stream from that object on (catalog, form, widgets
// alike), where viewers read the number as a real. The layer reads such a stream from its text, as
// it reads top-level objects with such numbers, and gives QPDF what it could not read, so that
// every later reading of those objects (the catalog's /AcroForm, a page's widgets) finds them.
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_raw.h"
#include "shared/failure_reason.h"

#include <qpdf/QPDFXRefEntry.hh>

#include <cctype>
#include <cstdlib>

namespace {

// The unsigned whole numbers of an object stream's head (object number, offset, ...).
std::vector<long long> head_numbers(const char* p, const char* e) {
  std::vector<long long> out;
  while (p < e) {
    while (p < e && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (p == e) break;
    long long v = 0;
    const char* s = p;
    while (p < e && *p >= '0' && *p <= '9' && v < (1LL << 40)) v = v * 10 + (*p++ - '0');
    if (p == s || (p < e && !std::isspace(static_cast<unsigned char>(*p)))) break;
    out.push_back(v);
  }
  return out;
}

}  // namespace

bool PdfLib::Impl::ImportFile::mend_packed(QPDFObjGen og) {
  if (og.getGen() != 0 || og.getObj() <= 0) return false;
  QPDF& q = qpdf();
  try {
    if (!packed_in_read) {
      packed_in_read = true;
      for (const auto& [at, entry] : q.getXRefTable())
        if (entry.getType() == 2 && at.getGen() == 0) packed_in.emplace(at.getObj(), entry.getObjStreamNumber());
    }
    auto in = packed_in.find(og.getObj());
    if (in == packed_in.end() || !packed_mended.insert(in->second).second) return false;
    QPDFObjectHandle stm = q.getObject(in->second, 0);
    if (!stm.isStream()) return false;
    QPDFObjectHandle dict = stm.getDict();
    if (!dict.getKey("/N").isInteger() || !dict.getKey("/First").isInteger()) return false;
    const long long n = dict.getKey("/N").getIntValue(), first = dict.getKey("/First").getIntValue();
    std::shared_ptr<Buffer> data = stm.getStreamData(qpdf_dl_generalized);
    const char* b = reinterpret_cast<const char*>(data->getBuffer());
    const char* e = b + data->getSize();
    if (n <= 0 || first < 0 || first > e - b) return false;
    const std::vector<long long> head = head_numbers(b, b + first);
    const size_t count = std::min(head.size() / 2, static_cast<size_t>(n));
    // What the cross-reference puts here and QPDF cannot read, found before any is read from its
    // text (QPDF reads each while it resolves the stream, which the text's references must not meet).
    std::vector<std::pair<QPDFObjGen, const char*>> unread;
    for (size_t i = 0; i < count; ++i) {
      const long long number = head[2 * i], offset = head[2 * i + 1];
      if (number <= 0 || number > INT_MAX || offset > e - b - first) continue;
      auto listed = packed_in.find(static_cast<int>(number));
      if (listed == packed_in.end() || listed->second != in->second) continue;
      const QPDFObjGen packed(static_cast<int>(number), 0);
      if (q.getObject(packed).isNull()) unread.emplace_back(packed, b + first + offset);
    }
    // Twice: a reference to one of them still null is left out of a value as a null is, so the
    // second reading finds what the first gave QPDF.
    auto ref = [&](QPDFObjGen r) { return q.getObject(r); };
    for (int pass = 0; pass < 2; ++pass)
      for (const auto& [packed, text] : unread) {
        QPDFObjectHandle v;
        if (!pdfimpl::parse_text(std::string_view(text, static_cast<size_t>(e - text)), v, ref) || v.isNull()) continue;
        q.replaceObject(packed, v);
      }
  } catch (const std::exception& e) {
    if (out_of_memory(e)) throw;
    return false;
  }
  return !q.getObject(og).isNull();
}
