// Colour intent: the output intents (the press condition and its ICC profile) that a PDF/A or
// PDF/X input declares are carried into the output when every input of the output declares the
// same ones. Different intents cannot be merged, so the output then declares none.
#include "shared/pdf/pdflib_impl.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <optional>
#include <string>

namespace {

// The intents of one document as bytes to compare: every key of every intent, with the profile
// streams by their decoded bytes. nullopt when the document declares none (or one is unreadable).
std::optional<std::string> intents_signature(QPDFObjectHandle intents) {
  if (!intents.isArray() || intents.getArrayNItems() == 0) return std::nullopt;
  std::string sig;
  try {
    for (QPDFObjectHandle intent : intents.aitems()) {
      if (!intent.isDictionary()) return std::nullopt;
      for (const std::string& key : intent.getKeys()) {
        QPDFObjectHandle v = intent.getKey(key);
        sig += key;
        sig += '=';
        if (v.isStream()) {
          auto data = v.getStreamData(qpdf_dl_generalized);
          sig += std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        } else if (v.isDictionary() || v.isArray()) {
          // Nested structures other than the profile carry no bytes of their own worth comparing
          // beyond their text.
          sig += v.unparseResolved();
        } else {
          sig += v.unparse();
        }
        sig += ';';
      }
      sig += '|';
    }
  } catch (...) {
    return std::nullopt;
  }
  return sig;
}

}  // namespace

void PdfLib::Impl::carry_output_intents() {
  if (!out || used_files.empty()) return;
  QPDFObjectHandle root = out->getRoot();
  if (root.hasKey("/OutputIntents")) return;
  std::optional<std::string> common;
  QPDFObjectHandle source;
  std::shared_ptr<ImportFile> source_file;
  for (const auto& f : used_files) {
    // A file without intents (most) is told from its bytes: the output then declares none.
    if (f->index && f->root.isIndirect() && pdfimpl::has_key(*f->index, f->root, "/OutputIntents") == 0) return;
    QPDFObjectHandle intents = f->qpdf().getRoot().getKey("/OutputIntents");
    std::optional<std::string> sig = intents_signature(intents);
    if (!sig) return;
    if (!common) {
      common = sig;
      source = intents;
      source_file = f;
    } else if (*common != *sig) {
      return;
    }
  }
  try {
    QPDFObjectHandle copy = QPDFObjectHandle::newArray();
    for (QPDFObjectHandle intent : source.aitems()) {
      if (intent.isIndirect()) {
        copy.appendItem(import_object(*source_file, intent));
        continue;
      }
      // A direct intent: its streams (the profile) are copied as objects, everything else by value.
      QPDFObjectHandle d = QPDFObjectHandle::newDictionary();
      for (const std::string& key : intent.getKeys()) {
        QPDFObjectHandle v = intent.getKey(key);
        if (v.isIndirect())
          d.replaceKey(key, import_object(*source_file, v));
        else
          d.replaceKey(key, QPDFObjectHandle::parse(v.unparseResolved()));
      }
      copy.appendItem(d);
    }
    root.replaceKey("/OutputIntents", copy);
  } catch (...) {
    // An intent that cannot be copied is left out rather than spoiling the output.
  }
}
