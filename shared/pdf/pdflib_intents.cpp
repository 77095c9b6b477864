// Colour intent: the output intents (the press condition and its ICC profile) that a PDF/A or
// PDF/X input declares are carried into the output when every input of the output declares the
// same ones. Different intents cannot be merged, so the output then declares none.
#include "shared/pdf/pdflib_bound.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_input.h"
#include "shared/pdf/pdflib_walk.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QCryptographicHash>

#include <stdexcept>

#include <string>
#include <unordered_map>

namespace {

// What a document's intents are: none (most files), some (their signature to compare), or not
// to be read (one is no dictionary, a profile cannot be decoded, the walk ran out of budget).
struct IntentsRead {
  enum Kind { kNone, kSome, kUnreadable } kind = kNone;
  std::string sig;
  // Intents that cannot be read are the same as no others.
  bool same_as(const IntentsRead& o) const { return kind != kUnreadable && kind == o.kind && sig == o.sig; }
};

// A stream's decoded data into a digest, within what a file's intents may decode in all: an intent
// may lead anywhere in its file (to the catalog, every page's content), and a profile may inflate
// without end.
class DigestSink : public Pipeline {
public:
  DigestSink(QCryptographicHash& hash, size_t& left) : Pipeline("intent digest", nullptr), hash_(hash), left_(left) {}
  void write(unsigned char const* data, size_t len) override {
    if (len > left_) {
      left_ = 0;
      over_ = true;
      throw pdfimpl::PastBound();
    }
    left_ -= len;
    size_ += len;
    hash_.addData(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(len)));
  }
  void finish() override {}
  bool over() const { return over_; }
  size_t size() const { return size_; }

private:
  QCryptographicHash& hash_;
  size_t& left_;
  size_t size_ = 0;
  bool over_ = false;
};

// What one file's intents may decode: far more than profiles take (a few megabytes).
constexpr size_t kMostIntentBytes = size_t(256) << 20;

// The intents as bytes to compare: every key of every intent and what it leads to, the profile
// streams by a digest of their decoded bytes. An object met again is written by the order it was first met in,
// so that equal intents of two files compare equal whatever their objects' numbers.
IntentsRead intents_signature(QPDFObjectHandle intents) {
  IntentsRead r;
  if (!intents.isArray() || intents.getArrayNItems() == 0) return r;
  r.kind = IntentsRead::kUnreadable;
  for (QPDFObjectHandle intent : intents.aitems())
    if (!intent.isDictionary()) return r;
  struct Item {
    QPDFObjectHandle value;
    std::string text;  // written as it is, when value is not set
  };
  pdfimpl::ObjectWalk<Item> walk;
  std::unordered_map<QPDFObjGen, size_t, pdfimpl::ObjGenHash> met;
  std::string sig;
  size_t left = kMostIntentBytes;
  try {
    walk.push(Item{intents, {}});
    Item item;
    while (walk.next(item)) {
      if (!item.value.isInitialized()) {
        sig += item.text;
        continue;
      }
      QPDFObjectHandle v = item.value;
      const QPDFObjGen og = v.getObjGen();
      if (!walk.enter(og)) {
        sig += "@" + std::to_string(met[og]);
        continue;
      }
      if (og.isIndirect()) met.emplace(og, met.size());
      if (v.isStream()) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        DigestSink sink(hash, left);
        bool filtered = false;  // data it cannot decode cannot be compared
        // Memory running out is not a profile that differs: pipe_stream throws it.
        const bool read = pdfimpl::pipe_stream(v, &sink, &filtered, qpdf_dl_generalized, true);
        if (!read || !filtered || sink.over()) return r;
        sig += "stream " + std::to_string(sink.size()) + ":" + hash.result().toHex().toStdString();
      } else if (v.isDictionary()) {
        // Taken last in, first out: the closing bracket first, the keys from the last.
        const std::map<std::string, QPDFObjectHandle> items = v.getDictAsMap();
        sig += "<<";
        if (!walk.push(Item{{}, ">>"})) break;
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
          if (!walk.push(Item{it->second, {}}) || !walk.push(Item{{}, it->first + " "})) break;
        }
      } else if (v.isArray()) {
        const std::vector<QPDFObjectHandle> items = v.getArrayAsVector();
        sig += "[";
        if (!walk.push(Item{{}, "]"})) break;
        for (auto it = items.rbegin(); it != items.rend(); ++it)
          if (!walk.push(Item{*it, {}})) break;
      } else {
        sig += v.unparse() + " ";
      }
    }
  } catch (const pdfimpl::Refusal&) {
    throw;
  } catch (const std::exception&) {
    rethrow_out_of_memory();
    return r;
  }
  if (walk.cut()) return r;
  r.kind = IntentsRead::kSome;
  r.sig = std::move(sig);
  return r;
}

}  // namespace

bool PdfLib::Impl::carry_output_intents() {
  if (!out || used_files.empty()) return true;
  IntentsRead common;
  QPDFObjectHandle source;
  std::shared_ptr<ImportFile> source_file;
  bool first = true;
  for (const auto& f : used_files) {
    IntentsRead read;
    // A file without intents (most) is told from its bytes.
    if (!(f->index && f->root.isIndirect() && pdfimpl::has_key(*f->index, f->root, "/OutputIntents") == 0)) {
      QPDFObjectHandle intents = f->qpdf().getRoot().getKey("/OutputIntents");
      read = intents_signature(intents);
      if (first) source = intents;
    }
    if (first) {
      common = std::move(read);
      source_file = f;
      first = false;
    } else if (!read.same_as(common)) {
      return false;
    }
  }
  QPDFObjectHandle root = out->getRoot();
  if (common.kind != IntentsRead::kSome || root.hasKey("/OutputIntents")) return true;
  try {
    // Each intent as the layer copies any input object (a direct one by value, its profile stream
    // and whatever else it refers to stood in for).
    QPDFObjectHandle copy = QPDFObjectHandle::newArray();
    for (QPDFObjectHandle intent : source.aitems()) copy.appendItem(import_object(*source_file, intent));
    root.replaceKey("/OutputIntents", copy);
  } catch (...) {
    // An intent that cannot be copied is left out rather than spoiling the output.
    rethrow_out_of_memory();
  }
  return true;
}
