// The memos of dictionaries written in place, kept by their bytes (the page reader, the canonical
// texts, the byte copier).
#pragma once

#include "shared/pdf/pdflib_chars.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pdfimpl {

// What reading a dictionary written in place gave, kept by its bytes. Producers repeat such a
// dictionary on every page byte for byte (a page's group; an office suite's resources), and the
// readers went through it again on every page, once for each thing they read of the page. Only
// what read without fault is kept, with the deepest nesting it was read at (reading it deeper may
// pass the nesting bound); bounded, and begun again when full. The layer is used from one thread.
// A file that repeats nothing pays for no more than a look at a table: a dictionary is kept only
// once its bytes were read twice (the first time only their hash is noted), and looked for only
// while something is kept, by its first bytes, then compared whole.
class DictMemo {
public:
  // The dictionary at p (bytes up to e): what was kept of it, or null; end is set past it.
  // string_free: only one holding no string (an encrypted file's reader decrypts those anew).
  const std::string* find(const char* p, const char* e, int depth, const char*& end, bool string_free = false) {
    if (known_.empty() || e - p < kLeast) return nullptr;
    auto it = known_.find(std::string_view(p, kLeast));
    if (it == known_.end()) return nullptr;
    for (const Entry& k : it->second) {
      const size_t n = k.bytes.size();
      if (depth <= k.depth && !(string_free && k.strings) && static_cast<size_t>(e - p) >= n &&
          std::memcmp(p, k.bytes.data(), n) == 0) {
        // Equal bytes up to where the kept one ends: the dictionary at p ends there too.
        end = p + n;
        return &k.value;
      }
    }
    return nullptr;
  }
  // The dictionary from p to end (bytes up to e) read without fault at depth, giving value;
  // strings: whether it holds any.
  void keep(const char* p, const char* end, const char* e, int depth, std::string_view value, bool strings = false) {
    const ptrdiff_t n = end - p;
    if (n < kLeast || n > kMost) return;
    const std::string_view bytes(p, static_cast<size_t>(n));
    const size_t h = std::hash<std::string_view>{}(bytes);
    size_t& slot = seen_[h % kSeen];
    if (slot != h) {
      slot = h;
      return;
    }
    // Read before: kept, where its end by its bytes alone is the one the reading found.
    if (dictionary_end(p, e) != end) return;
    if (count_ >= kEntries) {
      known_.clear();
      count_ = 0;
    }
    std::vector<Entry>& list = known_[std::string(p, kLeast)];
    for (Entry& k : list)
      if (k.bytes == bytes) {
        if (depth > k.depth) {
          k.depth = depth;
          k.value.assign(value);
        }
        k.strings = k.strings || strings;
        return;
      }
    // A few that begin alike (links' actions to one site do): the oldest gives way.
    if (list.size() == kAlike) {
      list.erase(list.begin());
      --count_;
    }
    list.push_back(Entry{depth, strings, std::string(bytes), std::string(value)});
    ++count_;
  }

private:
  static constexpr ptrdiff_t kLeast = 24, kMost = 4096;  // smaller ones read faster than looked up
  static constexpr size_t kEntries = 256, kSeen = 1024, kAlike = 4;
  struct Entry {
    int depth = -1;
    bool strings = false;
    std::string bytes;
    std::string value;
  };
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // By their first kLeast bytes.
  std::unordered_map<std::string, std::vector<Entry>, Hash, std::equal_to<>> known_;
  size_t count_ = 0;
  size_t seen_[kSeen] = {};  // hashes of dictionaries read once
};
// The dictionaries a canonical text was made of, those passed over by the page reader, and those
// copied by the byte copier.
inline DictMemo& canonical_memo() {
  static DictMemo m;
  return m;
}
inline DictMemo& skipped_memo() {
  static DictMemo m;
  return m;
}
inline DictMemo& copied_memo() {
  static DictMemo m;
  return m;
}

}  // namespace pdfimpl
