// Object streams QPDF does not read as viewers do, read from their text and their objects given to
// QPDF, so that every later reading of those objects (the catalog's /AcroForm, a page's widgets)
// finds them:
// - one of whose objects holds a whole number no 64-bit integer holds: QPDF gives up the stream
//   from that object on (catalog, form, widgets alike), where viewers read the number as a real;
// - one that decodes past what an object stream holds (object_stream_bound): QPDF decodes an object
//   stream whole, into memory, before it reads any object of it, and has no bound of its own (a few
//   bytes of chained filters can stand for petabytes). Such a stream is decoded here as far as the
//   bound and its objects read from that start, as MuPDF reads an object stream only as far as the
//   object it looks for (PDFium stops a Flate stage at 1 GB and a run-length one at 20 MB); what
//   lies past the bound is not read.
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_input.h"
#include "shared/pdf/pdflib_raw.h"
#include "shared/failure_reason.h"

#include <qpdf/Pl_Count.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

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

// The objects of an object stream that `wanted` takes (by number), read from the stream's text b..e
// (whole, or the start of it) with the head's n and first, and given to q.
void give_from_text(QPDF& q, const char* b, const char* e, long long n, long long first,
                    const std::function<bool(int)>& wanted) {
  if (n <= 0 || first < 0 || first > e - b) return;
  const std::vector<long long> head = head_numbers(b, b + first);
  const size_t count = std::min(head.size() / 2, static_cast<size_t>(n));
  // Found before any is read from its text (QPDF reads each while it resolves the stream, which the
  // text's references must not meet).
  std::vector<std::pair<QPDFObjGen, const char*>> unread;
  for (size_t i = 0; i < count; ++i) {
    const long long number = head[2 * i], offset = head[2 * i + 1];
    if (number <= 0 || number > INT_MAX || offset > e - b - first || !wanted(static_cast<int>(number))) continue;
    unread.emplace_back(QPDFObjGen(static_cast<int>(number), 0), b + first + offset);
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
}

}  // namespace

void PdfLib::Impl::ImportFile::bound_packed(QPDF& q) {
  std::set<int> streams;
  const std::map<QPDFObjGen, QPDFXRefEntry> table = q.getXRefTable();
  for (const auto& [og, entry] : table)
    if (entry.getType() == 2) streams.insert(entry.getObjStreamNumber());
  if (streams.empty()) return;
  const size_t most = pdfimpl::object_stream_bound(size);
  // Those that can decode past the bound, decoded as far as it: only those that do pass it are read
  // here (the start of their text kept), the others as QPDF reads them.
  std::map<int, std::string> over;
  for (int number : streams) {
    const auto own = table.find(QPDFObjGen(number, 0));
    // An object stream in an object stream is none (QPDF reads nothing of it).
    if (own == table.end() || own->second.getType() != 1) continue;
    try {
      QPDFObjectHandle stm = q.getObject(number, 0);
      if (!stm.isStream()) continue;
      Pl_Discard none;
      Pl_Count stored("stored bytes", &none);
      bool filtered = false;
      pdfimpl::pipe_stream(stm, &stored, &filtered, qpdf_dl_none, true);
      if (static_cast<double>(stored.getCount()) * pdfimpl::decode_growth(stm.getDict().getKey("/Filter")) <= static_cast<double>(most)) continue;
      std::string text;
      bool past = false;
      if (pdfimpl::decode_within(stm, most, text, qpdf_dl_specialized, past) && past) over.emplace(number, std::move(text));
    } catch (const std::exception& e) {
      if (out_of_memory(e)) throw;
      // What fails here fails QPDF as well: nothing of the stream is read.
      over.emplace(number, std::string());
    }
  }
  if (over.empty()) return;
  // Every object the table puts in them is QPDF's before it reads any: null until read from the text.
  std::map<int, int> held_in;
  for (const auto& [og, entry] : table)
    if (entry.getType() == 2 && og.getGen() == 0 && over.count(entry.getObjStreamNumber())) {
      held_in.emplace(og.getObj(), entry.getObjStreamNumber());
      q.replaceObject(og, QPDFObjectHandle::newNull());
    }
  for (const auto& [number, text] : over) {
    packed_mended.insert(number);
    QPDFObjectHandle stm = q.getObject(number, 0);
    if (!stm.isStream()) continue;
    QPDFObjectHandle dict = stm.getDict();
    QPDFObjectHandle n = dict.getKey("/N"), first = dict.getKey("/First");
    if (!n.isInteger() || !first.isInteger()) continue;
    give_from_text(q, text.data(), text.data() + text.size(), n.getIntValue(), first.getIntValue(), [&](int object) {
      const auto in = held_in.find(object);
      return in != held_in.end() && in->second == number;
    });
  }
}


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
    std::string text;
    bool over = false;
    if (!pdfimpl::decode_within(stm, pdfimpl::object_stream_bound(size), text, qpdf_dl_generalized, over)) return false;
    // What the cross-reference puts here and QPDF cannot read.
    give_from_text(q, text.data(), text.data() + text.size(), dict.getKey("/N").getIntValue(),
                   dict.getKey("/First").getIntValue(), [&](int number) {
                     auto listed = packed_in.find(number);
                     return listed != packed_in.end() && listed->second == in->second &&
                            q.getObject(QPDFObjGen(number, 0)).isNull();
                   });
  } catch (const std::exception& e) {
    if (out_of_memory(e)) throw;
    return false;
  }
  return !q.getObject(og).isNull();
}
