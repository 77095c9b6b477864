// Files viewers open although PDF does not allow them: no header, a trailer that is cut or names no
// catalog, a page tree whose branch leads back into itself, content in the clear with only the
// attachments encrypted. QPDF reads them once it is told what viewers assume.
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_walk.h"

#include <qpdf/InputSource.hh>

#include <climits>
#include <cstring>
#include <unordered_map>
#include <stdexcept>
#include <string_view>

namespace pdfimpl {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool ends_token(std::string_view s, size_t at) {
  if (at >= s.size()) return true;
  const char c = s[at];
  return blank(c) || c == '/' || c == '<' || c == '[' || c == '(' || c == '%';
}

// The object number of an object header "N G obj" whose "obj" starts at `at`; false when none does.
bool header_before(std::string_view s, size_t at, QPDFObjGen& og) {
  if (at >= 3 && s.substr(at - 3, 3) == "end") return false;
  if (!ends_token(s, at + 3)) return false;
  size_t p = at;
  auto digits_back = [&](long long& value) {
    size_t end = p;
    while (p > 0 && digit(s[p - 1]) && end - p < 10) --p;
    if (p == end || (p > 0 && digit(s[p - 1]))) return false;
    value = std::stoll(std::string(s.substr(p, end - p)));
    return true;
  };
  auto spaces_back = [&] {
    const size_t end = p;
    while (p > 0 && blank(s[p - 1])) --p;
    return p < end;
  };
  long long num = 0, gen = 0;
  if (!spaces_back() || !digits_back(gen) || !spaces_back() || !digits_back(num)) return false;
  if (num <= 0 || num > INT_MAX || gen > 65535) return false;
  og = QPDFObjGen(static_cast<int>(num), static_cast<int>(gen));
  return true;
}

// The mapped file followed by a few bytes of text, read by QPDF as one input: what it lacks is
// added without copying the file.
class TailedInput : public InputSource {
public:
  TailedInput(std::string name, const char* data, size_t size, std::string tail)
      : name_(std::move(name)), data_(data), size_(size), tail_(std::move(tail)),
        total_(static_cast<qpdf_offset_t>(size + tail_.size())) {}

  qpdf_offset_t findAndSkipNextEOL() override {
    if (cur_ >= total_) {
      last_offset = cur_ = total_;
      return total_;
    }
    qpdf_offset_t p = cur_;
    while (p < total_ && at(p) != '\r' && at(p) != '\n') ++p;
    if (p >= total_) {
      cur_ = total_;
      return total_;
    }
    cur_ = p + 1;
    while (cur_ < total_ && (at(cur_) == '\r' || at(cur_) == '\n')) ++cur_;
    return p;
  }
  std::string const& getName() const override { return name_; }
  qpdf_offset_t tell() override { return cur_; }
  void seek(qpdf_offset_t offset, int whence) override {
    qpdf_offset_t to = offset;
    if (whence == SEEK_CUR) to = cur_ + offset;
    else if (whence == SEEK_END) to = total_ + offset;
    if (to < 0) throw std::runtime_error(name_ + ": seek before the beginning");
    cur_ = to;
  }
  void rewind() override { cur_ = 0; }
  size_t read(char* buffer, size_t length) override {
    last_offset = cur_;
    if (cur_ >= total_) return 0;
    const size_t n = static_cast<size_t>(std::min<qpdf_offset_t>(static_cast<qpdf_offset_t>(length), total_ - cur_));
    size_t from = static_cast<size_t>(cur_), done = 0;
    if (from < size_) {
      const size_t k = std::min(n, size_ - from);
      std::memcpy(buffer, data_ + from, k);
      done = k;
      from += k;
    }
    if (done < n) std::memcpy(buffer + done, tail_.data() + (from - size_), n - done);
    cur_ += static_cast<qpdf_offset_t>(n);
    return n;
  }
  void unreadCh(char) override {
    if (cur_ > 0) --cur_;
  }

private:
  char at(qpdf_offset_t i) const {
    const size_t k = static_cast<size_t>(i);
    return k < size_ ? data_[k] : tail_[k - size_];
  }
  std::string name_;
  const char* data_;
  size_t size_;
  std::string tail_;
  qpdf_offset_t total_;
  qpdf_offset_t cur_ = 0;
};

}  // namespace

bool finds_object(const char* data, size_t size) {
  const std::string_view s(data, size);
  QPDFObjGen og;
  for (size_t at = s.find("obj"); at != std::string_view::npos; at = s.find("obj", at + 3))
    if (header_before(s, at, og)) return true;
  return false;
}

bool last_catalog(const char* data, size_t size, QPDFObjGen& catalog) {
  const std::string_view s(data, size);
  for (size_t at = s.rfind("/Catalog"); at != std::string_view::npos; at = at ? s.rfind("/Catalog", at - 1) : std::string_view::npos) {
    if (!ends_token(s, at + 8)) continue;
    size_t p = at;
    while (p > 0 && blank(s[p - 1])) --p;
    if (p < 5 || s.substr(p - 5, 5) != "/Type") continue;
    // The object it is in: the nearest header before it, no endobj between.
    const size_t obj = s.rfind("obj", p - 5);
    if (obj != std::string_view::npos && header_before(s, obj, catalog)) return true;
  }
  return false;
}

std::shared_ptr<InputSource> with_trailer_for(const std::string& name, const char* data, size_t size, QPDFObjGen root) {
  return std::make_shared<TailedInput>(name, data, size,
                                       "\ntrailer\n<< /Root " + std::to_string(root.getObj()) + " " +
                                           std::to_string(root.getGen()) + " R >>\n");
}

size_t page_tree_budget(size_t file_size) { return ObjectWalk<int>::kDefaultBudget + file_size; }

// The page list viewers show of a tree, as they read it:
// - The tree is read from the catalog's /Pages down, each node's /Kids in order, every kid taken.
// - A kid that is one of the nodes it is being read under (a branch that leads back into itself)
//   is cut where it does; the rest of the tree is read on.
// - A node or page reached again through another branch is read again: its pages are listed again
//   (a node listed twice lists its pages twice, a page listed twice is two pages).
// - Where no node is read again, every page found is a page, whatever /Count says (a loop or a
//   wrong count loses no page).
// - Where a node is read again, the tree stands for more pages than its objects: there the root's
//   /Count says how many (viewers stop there), the first pages in that order; all of them where it
//   is missing, not a number or more than there are.
// - The walk takes at most its budget of kids (a file's own tree takes fewer than its bytes, so only
//   reading nodes again can spend it), and no branch nests deeper than kMaxTreeDepth: past either,
//   the file is refused.
// QPDF reads a node met twice as a loop and refuses the file (getAllPages), and makes a page listed
// twice a copy of its own: the tree is laid out in QPDF's memory as read here, each node read again
// a copy of its own (listing the kids kept for that reading) and each cut kid left out, so that
// QPDF's page list is this one.
namespace {

struct TreeReach {
  QPDFObjectHandle node;                                      // as the file gives it
  QPDFObjectHandle written;                                   // laying out: the node or its copy
  std::shared_ptr<const std::vector<QPDFObjectHandle>> kids;  // its /Kids as the file gives them
  size_t next = 0;                                            // the next of them to read
  QPDFObjectHandle kept;                                      // laying out: the /Kids kept
  int depth = 1;
};

bool tree_node(QPDFObjectHandle o) { return o.isDictionary() && o.hasKey("/Kids"); }

}  // namespace

PageTreeRead read_page_tree(QPDF& pdf, size_t budget) {
  QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
  if (!root.isIndirect() || !tree_node(root)) return PageTreeRead::kRead;  // QPDF says what is wrong
  size_t count = SIZE_MAX;
  if (QPDFObjectHandle c = root.getKey("/Count"); c.isNumber() && c.getNumericValue() >= 1)
    count = c.getNumericValue() < 1e18 ? static_cast<size_t>(c.getNumericValue()) : SIZE_MAX;
  // Each node's kids as the file gives them, read before laying out changes them.
  std::unordered_map<QPDFObjGen, std::shared_ptr<const std::vector<QPDFObjectHandle>>, WalkObjGenHash> as_written;
  auto kids_of = [&](QPDFObjectHandle node) {
    auto read = [&] {
      QPDFObjectHandle kids = node.getKey("/Kids");
      return std::make_shared<const std::vector<QPDFObjectHandle>>(kids.isArray() ? kids.getArrayAsVector()
                                                                                   : std::vector<QPDFObjectHandle>());
    };
    if (!node.isIndirect()) return read();
    auto& at = as_written[node.getObjGen()];
    if (!at) at = read();
    return at;
  };
  struct Outcome {
    PageTreeRead read = PageTreeRead::kRead;
    bool shared = false;  // a node read again
    bool cut = false;     // a loop cut
  };
  // One reading of the tree, taking at most `most` pages; laying it out, or only looking.
  auto walk_tree = [&](bool lay_out, size_t most) {
    Outcome o;
    ObjectWalk<TreeReach> walk(budget);
    size_t pages = 0;
    walk.enter(root.getObjGen());
    walk.open(root.getObjGen());
    TreeReach r{root, root, kids_of(root), 0, QPDFObjectHandle(), 1};
    if (lay_out) {
      r.kept = QPDFObjectHandle::newArray();
      root.replaceKey("/Kids", r.kept);
    }
    walk.push(std::move(r));
    while (walk.next(r)) {
      const size_t limit = o.shared ? std::min(most, count) : most;
      if (r.next == r.kids->size() || pages >= limit) {
        walk.close(r.node.getObjGen());
        continue;
      }
      QPDFObjectHandle kid = (*r.kids)[r.next++];
      ++read_counts().tree_items;
      if (r.depth + 1 > kMaxTreeDepth) {
        o.read = PageTreeRead::kTooDeep;
        return o;
      }
      if (!tree_node(kid)) {
        if (lay_out) r.kept.appendItem(kid);
        if (kid.isDictionary()) ++pages;
        if (!walk.push(std::move(r))) break;
        continue;
      }
      const QPDFObjGen og = kid.getObjGen();
      if (!walk.open(og)) {
        o.cut = true;  // leads back into itself
        if (!walk.push(std::move(r))) break;
        continue;
      }
      const bool again = !walk.enter(og);
      o.shared = o.shared || again;
      TreeReach below{kid, kid, kids_of(kid), 0, QPDFObjectHandle(), r.depth + 1};
      if (lay_out) {
        if (again || !kid.isIndirect()) {
          below.written = kid.shallowCopy();
          below.written.replaceKey("/Parent", r.written);
          if (kid.isIndirect()) below.written = pdf.makeIndirectObject(below.written);
        }
        below.kept = QPDFObjectHandle::newArray();
        below.written.replaceKey("/Kids", below.kept);
        r.kept.appendItem(below.written);
      }
      // The node goes back first: the kid is read before the rest of its kids.
      if (!walk.push(std::move(r)) || !walk.push(std::move(below))) break;
    }
    if (walk.cut()) o.read = PageTreeRead::kTooLarge;
    return o;
  };
  const Outcome looked = walk_tree(false, SIZE_MAX);
  if (looked.read != PageTreeRead::kRead) return looked.read;
  // A tree read once and whole, as it is written, is left as it is. Laying out takes no more than
  // looking did: it stops where looking found the pages it keeps.
  if (!looked.shared && !looked.cut) return PageTreeRead::kRead;
  return walk_tree(true, looked.shared ? count : SIZE_MAX).read;
}

namespace {

// A stream's own crypt filter (/Crypt in its /Filter, named by its /DecodeParms), where it has one,
// is /Identity: its data are in the clear whatever the file's key.
bool own_crypt_clear(QPDFObjectHandle dict) {
  QPDFObjectHandle filter = dict.getKey("/Filter"), parms = dict.getKey("/DecodeParms");
  std::vector<QPDFObjectHandle> filters = filter.isArray() ? filter.getArrayAsVector() : std::vector{filter};
  for (size_t i = 0; i < filters.size(); ++i) {
    if (!filters[i].isNameAndEquals("/Crypt")) continue;
    QPDFObjectHandle p = parms.isArray() ? parms.getArrayItem(static_cast<int>(i)) : parms;
    QPDFObjectHandle name = p.isDictionary() ? p.getKey("/Name") : QPDFObjectHandle::newNull();
    if (!name.isNull() && !name.isNameAndEquals("/Identity")) return false;
  }
  return true;
}

}  // namespace

bool clear_without_key(QPDF& pdf) {
  int r = 0, p = 0, v = 0;
  QPDF::encryption_method_e streams{}, strings{}, files{};
  if (!pdf.isEncrypted(r, p, v, streams, strings, files) || streams != QPDF::e_none || strings != QPDF::e_none)
    return false;
  // QPDF says "none" for every handler before /V 4 too (RC4 over everything): the dictionary tells.
  QPDFObjectHandle trailer = pdf.getTrailer();
  QPDFObjectHandle encrypt = trailer.getKey("/Encrypt");
  if (!encrypt.isDictionary()) return false;
  QPDFObjectHandle version = encrypt.getKey("/V");
  if (!version.isInteger() || (version.getIntValue() != 4 && version.getIntValue() != 5)) return false;
  auto identity = [](QPDFObjectHandle name) { return name.isNull() || name.isNameAndEquals("/Identity"); };
  if (!identity(encrypt.getKey("/StmF")) || !identity(encrypt.getKey("/StrF"))) return false;
  // A filter the file defines under the reserved name is the one QPDF applies.
  if (QPDFObjectHandle cf = encrypt.getKey("/CF"); cf.isDictionary() && cf.hasKey("/Identity")) return false;
  // The object streams the objects are read from.
  std::set<int> packed;
  for (const auto& [og, entry] : pdf.getXRefTable())
    if (entry.getType() == 2) packed.insert(entry.getObjStreamNumber());
  for (int n : packed)
    if (QPDFObjectHandle s = pdf.getObject(n, 0); s.isStream() && !own_crypt_clear(s.getDict())) return false;
  // Everything reachable from the trailer but embedded files' data (/EF of a file specification),
  // which no job carries. A stream met both ways is read with the attachments' key: not clear.
  ObjectWalk<QPDFObjectHandle> walk;
  std::set<QPDFObjGen> attached;
  walk.push(trailer);
  for (QPDFObjectHandle o; walk.next(o);) {
    QPDFObjectHandle dict = o;
    if (o.isStream()) {
      dict = o.getDict();
      if (!own_crypt_clear(dict)) return false;
    }
    std::vector<QPDFObjectHandle> values;
    if (dict.isDictionary()) {
      for (auto [key, value] : dict.ditems()) {
        if (key != "/EF") values.push_back(value);
        else if (value.isDictionary())
          for (auto [name, data] : value.ditems())
            if (data.isIndirect()) attached.insert(data.getObjGen());
      }
    } else if (dict.isArray()) {
      values = dict.getArrayAsVector();
    }
    for (QPDFObjectHandle value : values) {
      if (!value.isArray() && !value.isDictionary() && !value.isStream()) continue;
      if (value.isIndirect()) walk.push(value.getObjGen(), value);
      else walk.push(value);
      if (walk.cut()) return false;
    }
  }
  for (QPDFObjGen og : attached)
    if (walk.entered(og)) return false;
  return !walk.cut();
}

}  // namespace pdfimpl
