// What the links' code offers the other files (pdflib_links.cpp): dictionaries and name trees read
// in one pass for what links hold.
#pragma once

#include "shared/pdf/pdflib_impl.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdfimpl {

// The entries of the dictionary at b (bytes up to e) as raw_text_entries gives them, in one pass
// for the values links hold (names, numbers, references, strings, arrays and dictionaries of
// them), into entries (cleared first); false where this pass is not sure (raw_text_entries then
// reads them). Its strings are taken as stored: only for bytes that hold them so (pdflib_links.cpp).
// The entries of the dictionary nested_key's value is, given in place, go into nested as well.
struct EntryText {
  std::string_view key, value;
  // quick_object_entries: raw_plain of the value where it is known (1 or 0), else -1.
  signed char plain = -1;
};
// after: where the dictionary ends (just past its ">>").
bool quick_entries(const char* b, const char* e, std::vector<EntryText>& entries, std::string_view nested_key = {},
                   std::vector<EntryText>* nested = nullptr, const char** after = nullptr);
// The entries of dictionary object og as raw_entries gives them (an object of the file's body
// ended by its endobj, an encrypted one's strings decrypted), in one pass (quick_entries): for
// links, most of which are nothing else. False where that pass is not sure (raw_entries then reads
// it). nested as quick_entries reads it; the values stay until the next call. whole: the
// dictionary's text, where every key and value is a view of it (an encrypted one's with its
// strings decrypted, in room the next call takes).
bool quick_object_entries(ObjectIndex& index, QPDFObjGen og, std::vector<EntryText>& entries,
                          std::string_view nested_key = {}, std::vector<EntryText>* nested = nullptr,
                          std::string_view* whole = nullptr);
// The entries of a /Dests name tree as raw_name_entries gives them (each name's bytes and its
// value's text, in the tree's order), its nodes read in one pass each, held in one buffer; false
// where a node of the file's body stores its strings encrypted or that pass is not sure of it.
struct QuickNames {
  std::string bytes;
  std::vector<std::array<uint32_t, 4>> at;  // each entry's name and value: where in bytes, how long
  void clear() {
    bytes.clear();
    at.clear();
  }
  bool add(std::string_view name, std::string_view value) {
    if (bytes.size() + name.size() + value.size() >= UINT32_MAX) return false;
    const auto n = static_cast<uint32_t>(bytes.size());
    bytes.append(name);
    bytes.append(value);
    at.push_back({n, static_cast<uint32_t>(name.size()), n + static_cast<uint32_t>(name.size()),
                  static_cast<uint32_t>(value.size())});
    return true;
  }
  std::string_view name(size_t i) const { return std::string_view(bytes).substr(at[i][0], at[i][1]); }
  std::string_view value(size_t i) const { return std::string_view(bytes).substr(at[i][2], at[i][3]); }
};
bool quick_name_entries(ObjectIndex& index, std::string_view root, QuickNames& out);

}  // namespace pdfimpl
