// Writing the output. Objects are numbered in the order they are reached; objects the output
// holds are written from their values, input objects stood in for are copied from their file's
// bytes with their references renumbered (and the input objects those lead to in turn), so nothing
// is parsed only to be written again. Stream data is copied as it is encoded; streams the layer
// made without a filter are compressed. Other objects go into compressed object streams of up to
// 100, and a cross-reference stream ends the file.
//
// A file output is written as the job goes: what can no longer change (the content of a finished
// page, a form once made, and the input objects they lead to) goes to the temporary file as soon
// as it is made and is emptied in memory, so that a job's memory follows its page rather than its
// document. What may still change (pages, which a job may reopen or delete, and the objects of
// the output they lead to) is numbered then and written when the file is finished; each is emptied
// once written. A render in the middle of a job reads the file so far and the rest as it stands.
#include "shared/pdf/pdflib_chars.h"
#include "shared/pdf/pdflib_decrypt.h"
#include "shared/pdf/pdflib_flate.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_open.h"
#include "shared/pdf/pdflib_raw.h"
#include "shared/pdf/pdflib_write.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>


#include <cerrno>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <charconv>
#include <deque>

using namespace std::string_view_literals;  // literals appended without measuring them

using Impl = PdfLib::Impl;

namespace {

struct RawKey {
  const Impl::ImportFile* file;
  QPDFObjGen og;
  bool operator==(const RawKey& o) const { return file == o.file && og == o.og; }
};
struct RawKeyHash {
  size_t operator()(const RawKey& k) const {
    return std::hash<const void*>()(k.file) ^ pdfimpl::ObjGenHash()(k.og) * 31;
  }
};

bool deflate_into(const char* data, size_t size, std::string& out) { return pdfimpl::deflate_full(data, size, out); }

// Whether a and b hold the same bytes: a few compared by overlapping loads of a fixed size, where
// a call to memcmp cost more than the comparing.
[[gnu::always_inline]] inline bool equal_short(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  if (n > 16) return a == b;
  auto load = [](const char* p, size_t size) {
    uint64_t v = 0;
    std::memcpy(&v, p, size);
    return v;
  };
  const char* x = a.data();
  const char* y = b.data();
  if (n >= 8) return load(x, 8) == load(y, 8) && load(x + n - 8, 8) == load(y + n - 8, 8);
  if (n >= 4) return load(x, 4) == load(y, 4) && load(x + n - 4, 4) == load(y + n - 4, 4);
  return n == 0 || (x[0] == y[0] && x[n / 2] == y[n / 2] && x[n - 1] == y[n - 1]);
}

}  // namespace

// A name as PDF writes it: characters outside the printable ones, delimiters and '#' as #xx.
void pdfimpl::put_name(std::string& s, std::string_view name) {
  static const char* hex = "0123456789ABCDEF";
  auto plain = [](unsigned char c) {
    return !(c < 33 || c > 126 || c == '#' || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' ||
             c == ']' || c == '{' || c == '}' || c == '/' || c == '%');
  };
  s += '/';
  // Runs of plain characters appended at once.
  size_t i = 1;
  while (i < name.size()) {
    size_t j = i;
    while (j < name.size() && plain(static_cast<unsigned char>(name[j]))) ++j;
    s.append(name.data() + i, j - i);
    if (j == name.size()) break;
    const unsigned char c = static_cast<unsigned char>(name[j]);
    s += '#';
    s += hex[c >> 4];
    s += hex[c & 15];
    i = j + 1;
  }
  s += ' ';
}

namespace {

using pdfimpl::put_name;

// A value written as PDF text, references as put_ref writes them.
template <typename PutRef>
void put_text(QPDFObjectHandle v, std::string& s, const PutRef& put_ref) {
  if (v.isIndirect()) {
    put_ref(v, s);
    return;
  }
  switch (v.getTypeCode()) {
    case ::ot_boolean: s += v.getBoolValue() ? "true " : "false "; break;
    case ::ot_integer: s += std::to_string(v.getIntValue()); s += ' '; break;
    case ::ot_real: s += v.getRealValue(); s += ' '; break;
    case ::ot_string: s += v.unparse(); break;
    case ::ot_name: put_name(s, v.getName()); break;
    // The items taken in one go: QPDF's item iterators look each key up again.
    case ::ot_array:
      s += '[';
      for (QPDFObjectHandle& item : v.getArrayAsVector()) put_text(item, s, put_ref);
      s += "] ";
      break;
    case ::ot_dictionary:
      s += "<<";
      for (auto& [key, value] : v.getDictAsMap()) {
        if (value.isDirectNull()) continue;
        put_name(s, key);
        put_text(value, s, put_ref);
      }
      s += ">>";
      break;
    default: s += "null "; break;
  }
}

}  // namespace

void pdfimpl::put_object_text(QPDFObjectHandle v, std::string& s) {
  put_text(v, s, [](QPDFObjectHandle h, std::string& out) {
    out += std::to_string(h.getObjectID());
    out += ' ';
    out += std::to_string(h.getGeneration());
    out += " R ";
  });
}

namespace pdfimpl {

class OutputWriter {
public:
  // Into file, or into memory when file is null.
  OutputWriter(Impl& d, std::shared_ptr<QFile> file) : d_(d), file_(std::move(file)) {
    if (file_) buf_.reserve(kOutChunk);
    batch_.assign(kBatchGap, ' ');
    put("%PDF-1.5\n%\xbf\xf7\xa2\xfe\n");
  }

  // An object that can no longer change, written now with the input objects it leads to; the
  // objects of the output it leads to are numbered and written when the file is finished. A
  // stream is then emptied: only its number is kept.
  void write_now(QPDFObjectHandle obj) {
    if (failed_) return;
    const int n = number_of(obj);
    if (n == 0 || (static_cast<size_t>(n) < written_.size() && written_[static_cast<size_t>(n)])) return;
    drain(true);
    if (failed_ || !obj.isStream()) return;
    const Impl::Source* from = d_.source_of(obj);
    const bool input_copy = file_ && from && from->kind == Impl::Source::kStream;
    wrote_early_ = true;
    if (input_copy) {
      // A stream copied from an input, written to the file: what refers to it is written by its
      // number, so its object keeps nothing (a stream of QPDF's holds some hundred bytes even
      // empty, for every page of a long job). Not null: QPDF drops a key whose value is null. Its
      // record stays: whoever reads it again reads its input. An output in memory keeps its
      // streams readable (its pages' colours are judged from them).
      d_.out->replaceObject(obj.getObjGen(), QPDFObjectHandle::newInteger(0));
      return;
    }
    QPDFObjectHandle dict = obj.getDict();
    for (const std::string& key : dict.getKeys()) dict.removeKey(key);
    obj.replaceStreamData(std::string(), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  }
  // Whether object h of the output is already in the file.
  bool in_file(QPDFObjectHandle h) const {
    const int* n = h.isIndirect() ? own_at(h.getObjGen()) : nullptr;
    return n && *n > 0 && static_cast<size_t>(*n) < written_.size() && written_[static_cast<size_t>(*n)];
  }
  bool wrote_early() const { return wrote_early_; }
  // Input object og of f written now (with what it leads to, from its bytes); its number, or 0.
  int write_input_now(Impl::ImportFile& f, QPDFObjGen og) {
    if (failed_) return 0;
    const int n = input_number(f, og);
    if (n == 0) return 0;
    drain(true);
    wrote_early_ = true;
    return failed_ ? 0 : n;
  }
  int file_error() const { return file_error_; }  // errno of the first failed write to the file
  int file_handle() const { return file_ ? file_->handle() : -1; }

  // Stream data of the layer's own written now, compressed or as they are, after the entries of
  // its dictionary given (text, ending in a space); its number.
  int write_stream_now(const std::string& data, bool flate, const std::string& entries = std::string()) {
    if (failed_) return 0;
    const int n = allocate();
    mark_written(n);
    std::string& dict = stream_dict_;
    dict.assign("<<");
    dict += entries;
    dict += flate ? "/Filter /FlateDecode /Length " : "/Length ";
    char digits[24];
    dict.append(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, data.size()).ptr - digits));
    dict += ">>"sv;
    put_stream(n, dict, data.data(), data.size());
    wrote_early_ = true;
    return failed_ ? 0 : n;
  }
  // What a value of the output is written as, its references numbered (the objects they lead to
  // written when the file is finished).
  std::string text_of(QPDFObjectHandle v) {
    std::string s;
    put_value(v, s, [this](QPDFObjectHandle h) { return number_of(h); });
    return s;
  }
  // An object of the output that stands for what was written as number n.
  void stands_for(QPDFObjectHandle h, int n) { set_own(h.getObjGen(), n, true); }

  // The form of an input page written now, straight from the page's bytes: its one content
  // stream's data as they are, its resources (its own or inherited) and group copied with their
  // references renumbered, the input objects they lead to written after it. Gives the empty
  // stream that stands for it in the output, or null (nothing written) when the page is not that
  // plain.
  QPDFObjectHandle write_page_form(Impl::ImportFile& f, int index, const PdfRect& box) {
    if (failed_ || !f.index) return QPDFObjectHandle();
    ObjectIndex& ix = *f.index;
    static const std::string_view page_keys[] = {"/Contents", "/Resources", "/Group"};
    std::string v[3];
    if (!raw_values(ix, f.pages[static_cast<size_t>(index)], page_keys, v, 3)) return QPDFObjectHandle();
    if (v[1].empty() && !d_.inherited_resources(f, index, v[1])) return QPDFObjectHandle();
    QPDFObjGen contents;
    const char* data = nullptr;
    size_t size = 0;
    DataKey key;
    static const std::string_view stream_keys[] = {"/Filter", "/DecodeParms"};
    std::string filter[2];
    if (!raw_reference(v[0], contents) || !stream_data(ix, contents, data, size, &key) ||
        !raw_values(ix, contents, stream_keys, filter, 2))
      return QPDFObjectHandle();
    // Resources and group only when they are dictionaries (the value itself, or what it refers to);
    // when the bytes cannot tell, the page is not that plain.
    auto dictionary = [&](const std::string& t) {
      QPDFObjGen r;
      if (t.empty()) return 0;
      if (!raw_reference(t, r)) return t.size() >= 2 && t[0] == '<' && t[1] == '<' ? 1 : 0;
      if (!f.dictionary_kind.empty())
        if (auto known = f.dictionary_kind.find(r); known != f.dictionary_kind.end()) return known->second;
      size_t length = 0;
      const int kind = raw_dictionary(ix, r, &length);
      // Kept only where reading it again costs more than finding it: a page's own resources are
      // read once.
      constexpr size_t kKeptFrom = 2048;
      if (length >= kKeptFrom) f.dictionary_kind[r] = kind;
      return kind;
    };
    const int resources = dictionary(v[1]);
    const int group = dictionary(v[2]);
    if (resources < 0 || group < 0) return QPDFObjectHandle();
    // A Type 3 font drawing with the page's resources needs a copy that carries them: the layer's
    // reading makes it.
    if (resources > 0 && d_.glyphs_use_page_resources(f, v[1])) return QPDFObjectHandle();
    auto ref = [this, &f](QPDFObjGen r) { return ref_text(input_number(f, r)); };
    auto put_copy = [&](std::string& to, const char* key, const std::string& text) {
      to += key;
      to += ' ';
      raw_copy_text(text, to, ref);
    };
    // The group first: a page this cannot place goes to the layer's reading before anything of it is
    // numbered for the output.
    std::string paper_space;  // the space of a group composited over the paper, if any
    bool own_paper = false;   // a group in the space it is drawn in: the page may paint its own paper
    std::string group_entry;
    if (group > 0) {
      // Isolated, so that it blends as it does on its own medium, not in the sheet's space.
      static const std::string_view group_keys[] = {"/S", "/CS", "/K"};
      std::string g[3];
      QPDFObjGen r;
      bool read = false;
      if (raw_reference(v[2], r)) {
        read = raw_values(ix, r, group_keys, g, 3);
      } else if (auto known = f.group_keys.find(v[2]); known != f.group_keys.end()) {
        read = known->second.read;
        for (int k = 0; k < 3; ++k) g[k] = known->second.keys[k];
      } else {
        read = raw_text_values(v[2], group_keys, g, 3);
        // Bounded: a file whose every page writes a group of its own keeps a few.
        constexpr size_t kMostGroupTexts = 64;
        if (f.group_keys.size() < kMostGroupTexts) {
          Impl::ImportFile::GroupKeys& keep = f.group_keys[v[2]];
          keep.read = read;
          for (int k = 0; k < 3; ++k) keep.keys[k] = g[k];
        }
      }
      // A subtype given by reference is told by the layer's reading.
      if (!read || raw_reference(g[0], r)) return QPDFObjectHandle();
      const bool transparency = trimmed(g[0]) == "/Transparency";
      const std::string_view space = trimmed(g[1]);
      const bool carried = !transparency || d_.resources_use_transparency(f, v[1]);
      // A space given otherwise than by a device name (an array, a reference) is told by the
      // layer's reading.
      if (transparency && carried && !space.empty() && space != "/DeviceCMYK" && space != "/DeviceGray" &&
          space != "/DeviceRGB")
        return QPDFObjectHandle();
      if (!transparency) {
        put_copy(group_entry, "/Group", v[2]);
      } else if (carried) {
        // Only where the page uses transparency (see uses_transparency). RGB and Gray are placed
        // over the paper they stand on (see isolated_group and form_for).
        if (space == "/DeviceRGB" || space == "/DeviceGray") paper_space = std::string(space);
        own_paper = space.empty() && trimmed(g[2]) != "true";
        group_entry += "/Group <<";
        if (!space.empty()) put_copy(group_entry, "/CS", g[1]);
        group_entry += "/I true ";
        if (!g[2].empty()) put_copy(group_entry, "/K", g[2]);
        group_entry += "/S /Transparency /Type /Group>> ";
      }
    }
    // The keys in the order the layer's other forms have them.
    std::string dict = "<</BBox [";
    for (double x : {box.Left, box.Bottom, box.Right, box.Top}) {
      append_num(dict, x);
      dict += ' ';
    }
    dict += "] ";
    if (!filter[1].empty()) put_copy(dict, "/DecodeParms", filter[1]);
    if (!filter[0].empty()) put_copy(dict, "/Filter", filter[0]);
    dict += group_entry;
    dict += "/Matrix [1 0 0 1 " + num(-box.Left) + " " + num(-box.Bottom) + "] ";
    if (resources > 0) put_copy(dict, "/Resources", v[1]);
    // An encrypted file's content decrypted (stream_data found it decrypts whole).
    std::string plain;
    if (!key.clear() && !decrypt(key, data, size, plain)) return QPDFObjectHandle();
    if (!key.clear()) ++read_counts().streams_decrypted;
    const char* body = key.clear() ? data : plain.data();
    const size_t body_size = key.clear() ? size : plain.size();
    dict += "/Subtype /Form /Type /XObject /Length " + std::to_string(body_size) + ">>";
    QPDFObjectHandle form = d_.out->newStream();
    const int n = allocate();
    set_own(form.getObjGen(), n, false);
    mark_written(n);
    put_stream(n, dict, body, body_size);
    done_with(ix, data, size);
    drain(true);
    wrote_early_ = true;
    if (!paper_space.empty()) d_.paper_groups[{&f, index}] = QPDFObjectHandle::newName(paper_space);
    if (own_paper) d_.own_paper_pages.insert({&f, index});
    return form;
  }

  // Everything not yet written, from the trailer on, and the cross-reference; the file flushed.
  bool finish(const std::string& id, QString* why) {
    // The pages as the job leaves them: the tree is written from the layer's list (its root taken
    // now: the catalog is let go of once written).
    pages_root_ = d_.out->getRoot().getKey("/Pages");
    finishing_ = true;
    QPDFObjectHandle trailer = d_.out->getTrailer();
    const int root = number_of(trailer.getKey("/Root"));
    QPDFObjectHandle info_h = trailer.getKey("/Info");
    const int info = info_h.isIndirect() ? number_of(info_h) : 0;
    queue_.insert(queue_.begin(), deferred_.begin(), deferred_.end());
    deferred_.clear();
    drain(false);
    queue_.insert(queue_.end(), last_.begin(), last_.end());
    last_.clear();
    drain(false);
    flush_batch();
    if (!failed_) write_xref(root, info, id);
    flush();
    if (file_) {
      errno = 0;
      if (!file_->flush()) fail_file();
    }
    if (failed_ && why) *why = QStringLiteral("cannot write the file");
    return !failed_;
  }

  // The output as it would be if it were finished now, in memory: what the file holds so far and
  // the rest. This writer goes on as it was.
  bool finish_copy(const std::string& id, QByteArray* bytes, QString* why) {
    if (failed_) return false;
    OutputWriter copy(*this);
    copy.file_.reset();
    if (file_) {
      flush();
      if (failed_ || !file_->flush()) return false;
      // Read back through the handle (the file may have no name yet), without moving its offset.
      std::string head(static_cast<size_t>(done_), '\0');
      size_t got = 0;
      while (got < head.size()) {
        const ssize_t n = ::pread(file_->handle(), head.data() + got, head.size() - got, static_cast<off_t>(got));
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
      }
      copy.buf_ = std::move(head);
      copy.done_ = 0;
    }
    if (!copy.finish(id, why)) return false;
    *bytes = copy.memory();
    return true;
  }

  QByteArray memory() const { return QByteArray(buf_.data(), static_cast<qsizetype>(buf_.size())); }

private:
  OutputWriter(const OutputWriter&) = default;

  // Writes what is queued. Early (as the job goes), objects of the output other than streams wait
  // for the file's end: they may still change. Once the file is being finished (a page read whole
  // as it is written may write its content at once), nothing waits.
  void drain(bool early) {
    early = early && !finishing_;
    while (!queue_.empty() && !failed_) {
      Item it = queue_.front();
      queue_.pop_front();
      // Pages too: a job may still draw on, reopen or delete them.
      if (early && (it.slot != Impl::kNoSlot || (it.obj.isInitialized() && !it.obj.isStream()))) {
        deferred_.push_back(it);
        continue;
      }
      if (!mark_written(it.number)) continue;  // written ahead of its turn
      if (it.slot != Impl::kNoSlot) {
        const size_t before = queue_.size();
        write_page(it.slot, it.number);
        // Object streams let go for room: the input's streams are more than are kept.
        const bool holding = pdfimpl::read_counts().streams_dropped != 0;
        for (size_t k = before; holding && k < queue_.size(); ++k)
          if (queue_[k].file && !queue_[k].obj.isInitialized()) hold_value(*queue_[k].file, queue_[k].og);
      } else if (it.obj.isInitialized()) {
        write_own(it.obj, it.number);
      } else {
        write_input(*it.file, it.og, it.number);
      }
    }
  }

  // The value of input object og, where it lies in an object stream, copied while the stream is at
  // hand: what a page names (its resources) is written after every page, and a book whose object
  // streams are more than are kept inflated had each of them inflated again from its last page to
  // its first. Only once streams were let go for room (a file whose streams are all kept pays
  // nothing), and within a bound (past it they are read again).
  void hold_value(Impl::ImportFile& f, QPDFObjGen og) {
    if (!f.index || held_bytes_ >= kHeldBytes) return;
    const char* b = nullptr;
    const char* e = nullptr;
    bool top = true;
    if (!pdfimpl::locate_object(*f.index, og, b, e, top) || top) return;
    const char* end = b;
    if (!pdfimpl::raw_value_end(end, e)) return;
    auto [it, added] = held_values_.try_emplace(RawKey{&f, og});
    if (!added) return;
    it->second.assign(b, end);
    held_bytes_ += it->second.size() + sizeof(RawKey) + 32;
  }

  struct Item {
    QPDFObjectHandle obj;              // an object of the output
    Impl::ImportFile* file = nullptr;  // or an input object copied from its bytes
    QPDFObjGen og;
    int number = 0;
    uint32_t slot = Impl::kNoSlot;     // or a page of the output's list
  };
  // A row of the cross-reference stream in eight bytes (a long document has millions): the type in
  // the top two bits, then an offset, or an object stream's number and the index in it.
  struct Entry {
    unsigned long long bits = 0;
    unsigned char type() const { return static_cast<unsigned char>(bits >> 62); }
    unsigned long long a() const { return type() == 2 ? (bits >> 31) & 0x7fffffffULL : bits & kOffsetMask; }
    unsigned b() const { return type() == 2 ? static_cast<unsigned>(bits & 0x7fffffffULL) : 0; }
    static constexpr unsigned long long kOffsetMask = (1ULL << 62) - 1;
  };

  // ---- Output
  // A file's output goes out through one buffer of kOutChunk, taken once and never grown: one
  // grown to a megabyte by doubling touched twice that of fresh memory, a page fault for every
  // 4 kB of it. Data as large as the buffer are written as they are.
  void put(std::string_view s) { put(s.data(), s.size()); }
  void put(const char* p, size_t n) {
    if (file_ && buf_.size() + n > kOutChunk) {
      flush();
      if (n >= kOutChunk) {
        write_out(p, n);
        return;
      }
    }
    buf_.append(p, n);
  }
  void write_out(const char* p, size_t n) {
    errno = 0;
    if (file_->write(p, static_cast<qint64>(n)) != static_cast<qint64>(n)) fail_file();
    done_ += n;
  }
  void fail_file() {
    if (!failed_) file_error_ = errno;
    failed_ = true;
  }
  void flush() {
    if (!file_ || buf_.empty()) return;
    write_out(buf_.data(), buf_.size());
    buf_.clear();
  }
  unsigned long long pos() const { return done_ + buf_.size(); }

  // Object streams are numbered like objects (below 2^31) and hold a few hundred objects each.
  void set_entry(int number, unsigned char type, unsigned long long a, unsigned b) {
    if (static_cast<size_t>(number) >= xref_.size()) xref_.resize(static_cast<size_t>(number) + 1);
    Entry& en = xref_[static_cast<size_t>(number)];
    en.bits = static_cast<unsigned long long>(type) << 62;
    en.bits |= type == 2 ? ((a & 0x7fffffffULL) << 31) | (b & 0x7fffffffULL) : a & Entry::kOffsetMask;
  }

  // ---- Numbers
  int allocate() { return next_++; }

  // The number an object of the output is written under; 0 when it is written as null.
  int number_of(QPDFObjectHandle h) {
    if (!h.isIndirect()) return 0;
    const QPDFObjGen og = h.getObjGen();
    if (const int* known = own_at(og)) return *known;
    // A page (or what stands for one) is written under its slot's number.
    if (const uint32_t slot = d_.pages.slot_of(og); slot != Impl::kNoSlot) return page_number(slot);
    const Impl::Source* s = nullptr;
    if (d_.is_stand_in(h, &s)) {
      const int n = input_number(*s->file, s->og);
      set_own(og, n, false);
      return n;
    }
    const int n = allocate();
    set_own(og, n, false);
    // The form fields are the pages' widgets: they are written once the pages have made them.
    if (d_.acroform.isInitialized() && og == d_.acroform.getObjGen()) last_.push_back(Item{h, nullptr, QPDFObjGen(), n});
    else queue_.push_back(Item{h, nullptr, QPDFObjGen(), n});
    return n;
  }

  // The number of input object og of f: what the output holds for it when it holds it (a stream
  // copy, an annotation made the output's), else the input object copied when the file is written.
  // A page leads to its first copy still in the output's list (not kept: the list may change while
  // the job goes), a page tree node nowhere.
  int input_number(Impl::ImportFile& f, QPDFObjGen og) {
    if (const int* known = input_at(f, og)) return *known;
    if (std::binary_search(f.tree.begin(), f.tree.end(), og)) {
      const uint32_t slot = d_.pages.first_copy(&f, f.index_of(og));
      return slot != Impl::kNoSlot ? page_number(slot) : 0;
    }
    QPDFObjectHandle held = d_.made_of(f, og);
    if (held.isInitialized() && !d_.is_stand_in(held)) {
      const int n = number_of(held);
      set_input(f, og, n);
      return n;
    }
    if (f.index && !pdfimpl::object_listed(*f.index, og)) {
      // Missing from the file: QPDF reads such a reference as null (unless it was lost with what was
      // cut of the file: then what refers to it cannot be read).
      if (d_.lost_with_cut(f, og)) d_.lost(f);
      set_input(f, og, 0);
      return 0;
    }
    const int n = allocate();
    set_input(f, og, n);
    queue_.push_back(Item{QPDFObjectHandle(), &f, og, n});
    return n;
  }

  // What the output's objects and the inputs' objects became in the file, by object number (a long
  // document writes millions): 0 not yet known, -1 null, else the number. Objects of another
  // generation (rare) in maps.
  const int* own_at(QPDFObjGen og) const {
    if (og.getGen() == 0 && og.getObj() > 0) {
      const size_t i = static_cast<size_t>(og.getObj());
      if (i >= own_dense_.size() || own_dense_[i] == 0) return nullptr;
      return own_dense_[i] < 0 ? &kNull : &own_dense_[i];
    }
    auto it = own_.find(og);
    return it == own_.end() ? nullptr : &it->second;
  }
  void set_own(QPDFObjGen og, int n, bool replace) {
    if (og.getGen() == 0 && og.getObj() > 0) {
      const size_t i = static_cast<size_t>(og.getObj());
      if (i >= own_dense_.size()) own_dense_.resize(std::max(i + 1, own_dense_.size() * 3 / 2), 0);
      if (replace || own_dense_[i] == 0) own_dense_[i] = n == 0 ? -1 : n;
      return;
    }
    if (replace) own_[og] = n;
    else own_.emplace(og, n);
  }
  // An input object's slot by its number, for the objects the file's table lists.
  int* input_slot(Impl::ImportFile& f, QPDFObjGen og) {
    if (og.getGen() != 0 || og.getObj() <= 0 || !f.index) return nullptr;
    const size_t count = pdfimpl::object_count(*f.index);
    const size_t i = static_cast<size_t>(og.getObj());
    if (i >= count) return nullptr;
    std::vector<int>& v = input_dense_[&f];
    if (v.empty()) v.resize(count, 0);
    return &v[i];
  }
  const int* input_at(Impl::ImportFile& f, QPDFObjGen og) {
    if (int* slot = input_slot(f, og)) return *slot == 0 ? nullptr : *slot < 0 ? &kNull : slot;
    auto it = input_.find(RawKey{&f, og});
    return it == input_.end() ? nullptr : &it->second;
  }
  void set_input(Impl::ImportFile& f, QPDFObjGen og, int n) {
    if (int* slot = input_slot(f, og)) {
      if (*slot == 0) *slot = n == 0 ? -1 : n;
      return;
    }
    input_.emplace(RawKey{&f, og}, n);
  }
  static constexpr int kNull = 0;

  // A reference to object n of the file, or null for 0.
  static std::string ref_text(int n) {
    if (n == 0) return "null";
    char digits[16];
    std::string s(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits));
    s += " 0 R";
    return s;
  }
  // ref_text(n) appended to s.
  static void put_ref_text(std::string& s, int n) {
    if (n == 0) {
      s += "null";
    } else {
      char digits[16];
      const char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
      s.append(digits, static_cast<size_t>(end - digits));
      s += " 0 R";
    }
  }
  // With a space after it, in one append (a page's list of annotations is a reference each).
  static void put_ref(std::string& s, int n) {
    if (n == 0) {
      s += "null ";
      return;
    }
    char text[24];
    char* end = std::to_chars(text, text + 16, n).ptr;
    std::memcpy(end, " 0 R ", 5);
    s.append(text, static_cast<size_t>(end + 5 - text));
  }

  // ---- Values held as objects (of the output, or of an input read through QPDF)
  template <typename Ref>
  void put_value(QPDFObjectHandle v, std::string& s, const Ref& ref) {
    put_text(v, s, [&](QPDFObjectHandle h, std::string& out) { put_ref(out, ref(h)); });
  }

  // A stream's dictionary without /Length (and /Filter, /DecodeParms when the data is compressed here).
  template <typename Ref>
  std::string stream_dict(QPDFObjectHandle dict, const Ref& ref, bool compressed_here, size_t length) {
    std::string s = "<<";
    // The data written are decrypted: a crypt filter the input names is no filter of theirs here.
    QPDFObjectHandle filter = dict.getKey("/Filter"), parms = dict.getKey("/DecodeParms");
    const bool crypt = !compressed_here && without_crypt_filter(filter, parms);
    for (auto& [key, value] : dict.ditems()) {
      if (key == "/Length" || value.isDirectNull()) continue;
      if ((compressed_here || crypt) && (key == "/Filter" || key == "/DecodeParms")) continue;
      put_name(s, key);
      put_value(value, s, ref);
    }
    if (crypt && !filter.isNull()) {
      put_name(s, "/Filter");
      put_value(filter, s, ref);
    }
    if (crypt && !parms.isNull()) {
      put_name(s, "/DecodeParms");
      put_value(parms, s, ref);
    }
    if (compressed_here) s += "/Filter /FlateDecode ";
    s += "/Length " + std::to_string(length) + ">>";
    return s;
  }

  void put_stream(int number, const std::string& dict, const char* data, size_t size) {
    set_entry(number, 1, pos(), 0);
    char digits[16];
    put(std::string_view(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits)));
    put(" 0 obj\n");
    put(dict);
    put("\nstream\n");
    put(data, size);
    put("\nendstream\nendobj\n");
  }

  // Object streams of some 64 kB: a book's links packed 100 to a stream (16 kB) took a seventh
  // more compressing than four times as many, and came out a tenth larger; a reader
  // inflates 64 kB in a few tens of microseconds.
  void add_to_batch(int number, std::string_view text) {
    open_in_batch(number);
    batch_ += text;
    batch_ += '\n';
  }
  // Object number begins at the end of batch_: its text is appended there, then a line end.
  void open_in_batch(int number) {
    if (batch_numbers_.size() >= kBatchObjects || batch_.size() - kBatchGap > kBatchBytes) flush_batch();
    batch_offsets_.push_back(batch_.size() - kBatchGap);
    batch_numbers_.push_back(number);
  }

  void flush_batch() {
    if (batch_numbers_.empty()) return;
    const int number = allocate();
    // Buffers kept from batch to batch: new ones each time made the allocator sweep its free
    // lists through a long job's whole heap.
    std::string& header = batch_header_;
    header.clear();
    for (size_t i = 0; i < batch_numbers_.size(); ++i) {
      char row[48];
      char* at = std::to_chars(row, row + 20, batch_numbers_[i]).ptr;
      *at++ = ' ';
      at = std::to_chars(at, at + 24, batch_offsets_[i]).ptr;
      *at++ = ' ';
      header.append(row, static_cast<size_t>(at - row));
      set_entry(batch_numbers_[i], 2, static_cast<unsigned long long>(number), static_cast<unsigned>(i));
    }
    header += '\n';
    // The header put in the room left before the objects, not the objects copied after it.
    char* all = batch_.data() + (kBatchGap - header.size());
    std::memcpy(all, header.data(), header.size());
    const size_t all_size = batch_.size() - (kBatchGap - header.size());
    std::string& packed = batch_packed_;
    packed.clear();
    if (!deflate_into(all, all_size, packed)) failed_ = true;
    const std::string dict = "<</Type /ObjStm /N " + std::to_string(batch_numbers_.size()) + " /First " +
                             std::to_string(header.size()) + " /Filter /FlateDecode /Length " +
                             std::to_string(packed.size()) + ">>";
    put_stream(number, dict, packed.data(), packed.size());
    batch_numbers_.clear();
    batch_offsets_.clear();
    batch_.resize(kBatchGap);
  }

  void write_own(QPDFObjectHandle obj, int number) {
    auto own_ref = [this](QPDFObjectHandle h) { return number_of(h); };
    if (obj.isStream()) {
      QPDFObjectHandle dict = obj.getDict();
      const Impl::Source* src = d_.source_of(obj);
      if (src && src->kind == Impl::Source::kStream) {
        // An input stream's encoded data, as they are: read from its input.
        Impl::StreamBytes bytes;
        std::string held;
        const char* data = nullptr;
        size_t size = 0;
        if (!d_.stream_bytes(*src->file, src->og, bytes) || !Impl::read_bytes(bytes, held, data, size))
          d_.unreadable(src->file);
        put_stream(number, stream_dict(dict, own_ref, false, size), data, size);
        if (bytes.index) pdfimpl::done_with(*bytes.index, bytes.data, bytes.size);
      } else {
        const std::string data = Impl::stream_text(obj);
        std::string packed;
        // As content_stream keeps it: a few bytes are written as they are.
        const bool compress = dict.getKey("/Filter").isNull() && data.size() >= pdfimpl::kSmallestCompressed &&
                              deflate_into(data.data(), data.size(), packed);
        const std::string& body = compress ? packed : data;
        put_stream(number, stream_dict(dict, own_ref, compress, body.size()), body.data(), body.size());
      }
      return;
    }
    // The page tree: one node listing the layer's pages in order.
    if (pages_root_.isInitialized() && obj.getObjGen() == pages_root_.getObjGen()) {
      std::string t = "<</Type /Pages /Kids [";
      for (const uint32_t pg : d_.pages.order()) put_ref(t, page_number(pg));
      t += "] /Count " + std::to_string(d_.pages.size()) + ">>";
      add_to_batch(number, std::move(t));
      return;
    }
    std::string s;
    put_value(obj, s, own_ref, true);
    add_to_batch(number, std::move(s));
    if (d_.writing_final) release(obj);
  }

  // ---- Pages, each in the form its slot holds it in. A page copy gets its annotations, relinked,
  // as it is written, and they are written right after it: only one page's annotations are held at
  // a time. Left in the bytes (listed), each is read, relinked and written without becoming an
  // object of the output.
  void write_page(uint32_t slot, int number) {
    Impl::PageSlot& s = d_.pages.slot(slot);
    const Impl::Source* src = s.is_copy() ? &s.source : nullptr;
    // Links are pointed at the output's pages when the file is finished (a copy mid-job writes
    // what the pages hold).
    const Impl::Source* origin = d_.writing_final && src && d_.has_annotations ? src : nullptr;
    switch (s.form) {
      case Impl::PageSlot::Form::kDeleted:
        // Its number was handed out (an object written as the job went refers to it).
        add_to_batch(number, "null");
        return;
      case Impl::PageSlot::Form::kPacked:
        if (write_packed(slot, origin, number)) return;
        break;
      case Impl::PageSlot::Form::kRecord:
        if (write_shell(slot, QPDFObjectHandle(), origin, number)) return;
        break;
      case Impl::PageSlot::Form::kObject:
        // A copy never drawn on (only turned, say): its dictionary straight from its bytes.
        if (src && src->kind == Impl::Source::kShell && write_shell(slot, s.object, origin, number)) return;
        break;
    }
    // Where the bytes cannot say all of it: as an object, read through QPDF where need be.
    write_page_object(slot, d_.pages.object(slot), origin, number);
  }

  void write_page_object(uint32_t slot, QPDFObjectHandle obj, const Impl::Source* origin, int number) {
    auto own_ref = [this](QPDFObjectHandle h) { return number_of(h); };
    const Impl::Source* page_source = d_.pages.source(slot);
    // A whole page (drawn on) whose annotations are still in the bytes: listed as a record's are.
    std::vector<QPDFObjGen> listed;
    bool in_bytes = false;
    if (page_source && page_source->annots_in_bytes) {
      Impl::ImportFile& f = *page_source->file;
      in_bytes = origin && f.index && refs_of(*f.index, page_source->og, "/Annots", listed);
      if (!in_bytes) {
        listed.clear();
        d_.annotations_back(obj);
      }
    }
    const bool direct =
        in_bytes || (origin ? d_.full_page(obj, &listed) : d_.full_page(obj, nullptr, Impl::Annotations::kWithAnnotations));
    std::vector<QPDFObjectHandle> annots;
    if (origin && !direct) {
      d_.relink_page(obj, *origin);
      QPDFObjectHandle list = obj.getKey("/Annots");
      if (list.isArray())
        for (QPDFObjectHandle a : list.aitems())
          if (a.isIndirect() && a.isDictionary() && !d_.is_stand_in(a)) annots.push_back(a);
    }
    Listed l(listed_room_);
    std::string s;
    put_value(obj, s, own_ref, true);
    if (s.size() >= 4 && s.compare(s.size() - 2, 2, ">>") == 0) s.insert(s.size() - 2, parent_text());
    if (direct && !listed.empty()) s.insert(s.size() - 2, list_annotations(slot, *origin, listed, l));
    add_to_batch(number, std::move(s));
    if (d_.writing_final) release(obj);
    for (QPDFObjectHandle a : annots) {
      const int n = number_of(a);
      if (!mark_written(n)) continue;
      write_own(a, n);
    }
    if (origin) write_listed(*origin, l);
  }

  // Which number each annotation of the page is written under, by its input object (the first
  // listing of an object where it is listed twice), found by halving once all are in.
  class Siblings {
  public:
    void clear() { all_.clear(); }
    void add(QPDFObjGen og, int n) { all_.emplace_back(og, n); }
    void seal() {
      auto before = [](const auto& a, const auto& b) { return a.first < b.first; };
      // Mostly listed in order already: sorting took a buffer of its own for each page.
      if (!std::is_sorted(all_.begin(), all_.end(), before)) std::stable_sort(all_.begin(), all_.end(), before);
    }
    const int* find(QPDFObjGen og) const {
      auto it = std::lower_bound(all_.begin(), all_.end(), og, [](const auto& a, QPDFObjGen b) { return a.first < b; });
      return it != all_.end() && it->first == og ? &it->second : nullptr;
    }

  private:
    std::vector<std::pair<QPDFObjGen, int>> all_;
  };
  // Annotations of a page copy listed by their input objects, read and pointed at the output's
  // pages before the list is written (a link to a page not in the output is left out). What a
  // Listed holds is lent to each page in turn (its buffers serve page after page).
  struct ListedRoom {
    std::vector<std::pair<QPDFObjGen, QPDFObjectHandle>> kept;
    std::vector<int> text_of;
    std::vector<Impl::TextLink> texts;
    std::vector<int> numbers;
    Siblings sibling;
  };
  struct Listed : ListedRoom {
    explicit Listed(ListedRoom& room) : room_(room) {}
    Listed(const Listed&) = delete;
    Listed& operator=(const Listed&) = delete;
    ~Listed() {
      if (!borrowed_) return;
      kept.clear();  // (a link's texts keep their buffers: cleared as each is read)
      text_of.clear();
      numbers.clear();
      sibling.clear();
      swap(room_);
    }
    // The room taken, once the page has annotations to list.
    void borrow() {
      if (!borrowed_) swap(room_);
      borrowed_ = true;
    }
    // kept, text_of: for each annotation kept, its place in texts (a link relinked as text) or -1;
    // the first `used` texts are the links kept as text.
    size_t used = 0;

  private:
    bool borrowed_ = false;
    void swap(ListedRoom& other) {
      kept.swap(other.kept);
      text_of.swap(other.text_of);
      texts.swap(other.texts);
      numbers.swap(other.numbers);
      std::swap(sibling, other.sibling);
    }
    ListedRoom& room_;
  };

  // The /Annots entry of page obj (a copy of origin) for the annotations listed; l holds them to
  // be written (write_listed).
  std::string list_annotations(uint32_t page, const Impl::Source& origin, const std::vector<QPDFObjGen>& listed,
                               Listed& l) {
    Impl::ImportFile& f = *origin.file;
    const std::function<void(uint32_t, std::string&)> page_ref = [this](uint32_t slot, std::string& s) {
      put_ref(s, page_number(slot));
    };
    l.borrow();
    if (f.index) pdfimpl::prepare_strings(*f.index, listed);
    for (QPDFObjGen og : listed) {
      if (l.used == l.texts.size()) l.texts.emplace_back();
      const int as_text = d_.relink_text(f, og, origin, page, l.texts[l.used], page_ref);
      if (as_text == 0) continue;  // leads to no page of the output
      if (as_text == 1) {
        l.kept.emplace_back(og, QPDFObjectHandle());
        l.text_of.push_back(static_cast<int>(l.used++));
        continue;
      }
      QPDFObjectHandle v = d_.input_value(f, og);
      if (v.isDictionary()) {
        if (v.hasKey("/P")) v.replaceKey("/P", d_.pages.ref(page));
        if (!d_.relink(v, origin)) continue;
        // Drawn anew as it prints over the page alone (see looks_as_alone).
        d_.give_look(page, og, v);
      }
      l.kept.emplace_back(og, v);
      l.text_of.push_back(-1);
    }
    std::string list = "/Annots [";
    for (const auto& [og, v] : l.kept) {
      int n = 0;
      const bool own_copy = !d_.takes_input_annotation(origin, og);
      if (!own_copy) {
        // The first copy's annotations are the input objects: what refers to them leads here.
        if (const int* known = input_at(f, og)) {
          n = *known;
        } else {
          n = allocate();
          set_input(f, og, n);
        }
      } else {
        n = allocate();  // a further copy of the page, or another page listing it: annotations of its own
      }
      // (A link kept as text has no object: nothing to ask of it.)
      if (QPDFObjectHandle w = v; w.isInitialized() && w.isDictionary() && w.getKey("/Subtype").isNameAndEquals("/Widget")) {
        // A widget: a field of its own when it is a copy of its own (an object of the output its
        // fields lead to); the input's widget itself only takes what carrying the fields changed.
        QPDFObjectHandle self;
        if (own_copy) {
          self = QPDFObjectHandle::newReserved(d_.out.get());
          set_own(self.getObjGen(), n, true);
        }
        d_.own_widget(origin, page, og, w, self, own_copy);
      }
      l.numbers.push_back(n);
      l.sibling.add(og, n);
      put_ref(list, n);
    }
    l.sibling.seal();
    list += "] ";
    return list;
  }

  void write_listed(const Impl::Source& origin, Listed& l) {
    for (size_t i = 0; i < l.numbers.size(); ++i) {
      if (!mark_written(l.numbers[i])) continue;
      if (l.text_of[i] >= 0)
        write_text_link(*origin.file, l.texts[static_cast<size_t>(l.text_of[i])], l.numbers[i], l.sibling);
      else
        write_annotation(*origin.file, l.kept[i].first, l.kept[i].second, l.numbers[i], l.sibling);
    }
  }

  // A link relinked as text written as object n: its entries as written, references renumbered
  // (to this copy's other annotations where they lead to one), the ones made the output's as they are.
  void write_text_link(Impl::ImportFile& f, const Impl::TextLink& link, int n, const Siblings& sibling) {
    using Entry = Impl::TextLink::Entry;
    // Made once for the writer (a function of its own for every link, or every value copied, cost
    // an allocation), reading the link's file and siblings from here.
    link_file_ = &f;
    link_sibling_ = &sibling;
    if (!link_ref_) {
      link_ref_ = [this](QPDFObjGen r) {
        const int* known = link_sibling_->find(r);
        return ref_text(known ? *known : input_number(*link_file_, r));
      };
    }
    const std::function<std::string(QPDFObjGen)>& ref = link_ref_;
    // Written straight into the object stream: its few pieces an entry through a pointer into room
    // grown once for the whole link (again only after a value the lexer copied), cut to what was
    // written at the end. Appending each piece cost a call and a zeroing of its bytes.
    open_in_batch(n);
    std::string& s = batch_;
    size_t end = s.size();  // written up to; s may hold room past it
    auto room = [&](size_t need) -> char* {
      if (s.size() - end < need) s.resize(end + std::max<size_t>(need, link.text.size() + 64));
      return s.data() + end;
    };
    auto put = [&](std::string_view t) {
      char* w = room(t.size());
      end += static_cast<size_t>(pdfimpl::copy_short(w, t.data(), t.size()) - w);
    };
    // s as a string written up to end, for the lexer to append to; end follows what it wrote.
    auto as_text = [&]() -> std::string& {
      s.resize(end);
      return s;
    };
    put("<<"sv);
    for (const Entry& e : link.entries) {
      if (e.kind == Entry::kDropped) continue;
      const std::string_view key = link.of(e.key);
      const std::string_view value = link.of(e.value);
      if (e.kind == Entry::kFinal ||
          (e.kind == Entry::kRaw && (e.plain >= 0 ? e.plain == 1 : pdfimpl::raw_plain(value)))) {
        // Made the output's, or a border, a box, a name: nothing to renumber.
        char* w = room(key.size() + value.size() + 2);
        w = pdfimpl::copy_short(w, key.data(), key.size());
        *w++ = ' ';
        w = pdfimpl::copy_short(w, value.data(), value.size());
        *w++ = ' ';
        end = static_cast<size_t>(w - s.data());
        continue;
      }
      const size_t at = end;
      put(key);
      put(" "sv);
      bool ok = true;
      if (e.kind == Entry::kRaw) {
        ok = pdfimpl::raw_copy_text(value, as_text(), ref);
        end = s.size();
      } else {
        // The action as written, its /D the new destination. A book's actions differ only in
        // their /D: where the text about it holds no reference (no R) and is the last copied
        // action's, that copy is taken again.
        std::string_view head, tail;
        const Impl::TextLink::Span od = e.old_dest;
        bool again = od.size && od.at >= e.value.at && od.at + od.size <= e.value.at + e.value.size;
        bool known = false;
        if (again) {
          head = value.substr(0, od.at - e.value.at);
          tail = value.substr(od.at + od.size - e.value.at);
          // The copy's text holds no R: one equal to it needs no look.
          known = action_known_ && equal_short(head, action_head_) && equal_short(tail, action_tail_);
          again = known || (head.find('R') == std::string_view::npos && tail.find('R') == std::string_view::npos);
        }
        const size_t from = end;
        if (known) {
          put(action_copy_);
        } else {
          std::string_view old_dest;
          std::string& t = as_text();
          ok = pdfimpl::raw_copy_text_skipping(value, t, ref, "/D", &old_dest) && t.size() >= from + 4 &&
               t.compare(t.size() - 2, 2, ">>") == 0;
          if (ok) t.resize(t.size() - 2);
          end = t.size();
          if (ok && again) {
            action_head_.assign(head);
            action_tail_.assign(tail);
            action_copy_.assign(t, from);
            action_known_ = true;
          }
        }
        if (ok) {
          put("/D "sv);
          put(link.of(e.dest));
          put(" >>"sv);
        }
      }
      if (!ok) end = at;  // each value was read whole when the link was listed; left out, never half written
      put(" "sv);
    }
    put(">>\n"sv);
    s.resize(end);
  }

  // A page copy never made whole, written straight from its bytes: its own entries with their
  // references renumbered (a key some producer gave twice once, with the value readers take: the
  // last), what it inherits taken from the nodes above it, its parent the output's, its
  // annotations listed; QPDF parses none of it. False (nothing written) when the bytes cannot be
  // sure of it. obj: its object, when it has one (what the layer set on it, a turn say).
  bool write_shell(uint32_t slot, QPDFObjectHandle obj, const Impl::Source* origin, int number) {
    const Impl::Source& src = d_.pages.slot(slot).source;
    Impl::ImportFile& f = *src.file;
    if (!f.index) return false;
    ObjectIndex& ix = *f.index;
    const size_t i = static_cast<size_t>(src.page);
    const PageInfo info = f.info.get(i);
    const PdfRect media = info.box[PdfLib::kMediaBox];
    const bool usable_media = media.Width() > 0 && media.Height() > 0;
    auto ref = [this, &f](QPDFObjGen r) { return ref_text(input_number(f, r)); };
    static const std::string_view inherited[] = {"/MediaBox", "/CropBox", "/Resources", "/Rotate"};
    bool have[4] = {};
    std::string text = "<</Type /Page ";
    // What the layer set on the copy (a turn) stands instead of what the page has.
    const std::map<std::string, QPDFObjectHandle> set =
        obj.isInitialized() ? obj.getDictAsMap() : std::map<std::string, QPDFObjectHandle>();
    auto own_ref = [this](QPDFObjectHandle h) { return number_of(h); };
    for (auto [key, value] : set) {
      if (key == "/Parent" || key == "/Type" || value.isNull()) continue;
      put_name(text, key);
      put_value(value, text, own_ref);
      for (int k = 0; k < 4; ++k)
        if (key == inherited[k]) have[k] = true;
    }
    if (src.turned) {
      text += "/Rotate " + std::to_string(src.turn) + " ";
      have[3] = true;
    }
    // The entries as written (read before anything else is located: the views point into bytes
    // that an object stream read next may replace).
    std::vector<std::pair<std::string_view, std::string_view>> entries;
    bool ok = pdfimpl::raw_entries(ix, src.og, [&](std::string_view key, std::string_view value) {
      if (key.find('#') != std::string_view::npos) return false;  // spelled with escapes: read otherwise
      for (auto& e : entries)
        if (e.first == key) {
          e.second = value;
          return true;
        }
      entries.emplace_back(key, value);
      return true;
    });
    std::string annots, contents;
    for (size_t k = 0; ok && k < entries.size(); ++k) {
      const auto [key, value] = entries[k];
      if (key == "/Parent" || key == "/Type" || set.count(std::string(key))) continue;
      if (key == "/Rotate" && src.turned) continue;
      if (key == "/Annots") {
        annots.assign(value);
        continue;
      }
      const std::string_view v = pdfimpl::trimmed(value);
      if (key == "/Contents" && !v.empty() && v.front() == '[') {
        contents.assign(v);  // its items looked at below, where locating them spoils no view
        continue;
      }
      for (int j = 0; j < 4; ++j)
        if (key == inherited[j]) have[j] = v != "null";
      if (v == "null" || (key == "/MediaBox" && !usable_media)) continue;
      text.append(key);
      text += ' ';
      ok = pdfimpl::raw_copy_text(value, text, ref);
    }
    entries.clear();
    if (ok && !contents.empty()) {
      // What cannot be read of the page's content is left out, so that what can be read prints in
      // every viewer (poppler draws a page blank whose array holds anything but streams); the array
      // as it is where none of it can be read.
      std::vector<QPDFObjGen> refs;
      std::string kept;
      if (pdfimpl::raw_ref_list(ix, contents, refs, true))
        for (QPDFObjGen r : refs) {
          const char* data = nullptr;
          size_t size = 0;
          Impl::StreamBytes bytes;
          if (pdfimpl::stream_data(ix, r, data, size) || d_.stream_bytes(f, r, bytes)) kept += ref(r) + " ";
          else if (d_.lost_with_cut(f, r)) d_.lost(f);  // what the cut took is no damage to leave out
        }
      text += "/Contents ";
      if (!kept.empty()) text += "[" + kept + "]";
      else ok = pdfimpl::raw_copy_text(contents, text, ref);
      text += ' ';
    }
    for (int k = 0; ok && k < 4; ++k) {
      if (have[k] || (k == 0 && !usable_media)) continue;
      // Along the /Kids that reached the page.
      const std::string* value = nullptr;
      QPDFObjGen node = f.parents[i];
      for (int guard = 0; guard < 5000 && !value; ++guard) {
        const Impl::NodeValues& up = d_.inheritable(f, node);
        if (!up.known) {
          ok = false;
          break;
        }
        if (!up.value[k].empty() && pdfimpl::trimmed(up.value[k]) != "null") value = &up.value[k];
        auto parent = f.node_parent.find(node);
        if (parent == f.node_parent.end()) break;
        node = parent->second;
      }
      if (!ok || !value) continue;
      have[k] = true;
      text.append(inherited[k]);
      text += ' ';
      ok = pdfimpl::raw_copy_text(*value, text, ref);
    }
    std::vector<QPDFObjGen> listed;
    if (ok && !annots.empty() && (!origin || !pdfimpl::raw_ref_list(ix, annots, listed))) ok = false;
    if (!ok) return false;
    if (!usable_media || !have[0]) {
      // The media box viewers assume: the one the page was read by where it has none in its tree
      // (see kDefaultMediaBox), else the crop box, else US Letter.
      const PdfRect crop = info.box[PdfLib::kCropBox];
      const PdfRect m = usable_media                          ? media
                        : crop.Width() > 0 && crop.Height() > 0 ? crop
                                                                : kDefaultMediaBox;
      text += "/MediaBox [";
      for (double x : {m.Left, m.Bottom, m.Right, m.Top}) {
        append_num(text, x);
        text += ' ';
      }
      text += "] ";
    }
    text += parent_text();
    Listed l(listed_room_);
    if (!listed.empty() && origin) text += list_annotations(slot, *origin, listed, l);
    text += ">>";
    add_to_batch(number, std::move(text));
    if (origin) write_listed(*origin, l);
    if (obj.isInitialized() && d_.writing_final) release(obj);
    return true;
  }

  // The number page slot is written under, handed out once.
  int page_number(uint32_t slot) {
    int& n = d_.pages.slot(slot).number;
    if (n == 0) {
      n = allocate();
      queue_.push_back(Item{QPDFObjectHandle(), nullptr, QPDFObjGen(), n, slot});
    }
    return n;
  }
  // A finished page's dictionary as it is written: its references renumbered, its /Contents
  // from what it refers to.
  // A finished page's dictionary from its text, into s: the shared text renumbered, then its
  // contents, /Parent and listed annotations ahead of the closing ">>". Built in one buffer kept
  // from page to page (a tiling job writes ten thousand of them).
  void put_packed_dict(const Impl::PackedText& p, std::string& s) {
    // A shared text's references get their numbers the first time: the pages after it that share
    // it (a page's tiles, a run of sheets alike) take the same text again.
    if (p.rest != Impl::kNoSlot && p.rest == last_rest_) {
      s.assign(last_rest_text_);
    } else {
      s.clear();
      raw_copy_text(d_.pages.packed_rest(p), s, [this](QPDFObjGen r) { return ref_text(number_of(d_.out->getObject(r))); });
      if (p.rest != Impl::kNoSlot) {
        last_rest_ = p.rest;
        last_rest_text_ = s;
      }
    }
    if (s.size() < 2) throw std::out_of_range("page dictionary");
    s.resize(s.size() - 2);  // its ">>", put back last
    if (p.contents_kind != Impl::PackedText::kNoContents && s.size() >= 2) {
      auto item = [this, &s](const Impl::ContentRef& r) {
        if (r.written) {
          put_ref_text(s, r.written);
        } else if (r.object) {
          put_ref_text(s, number_of(d_.out->getObject(r.object, 0)));
        } else {
          s += "null"sv;
        }
      };
      s += "/Contents "sv;
      if (p.contents_kind == Impl::PackedText::kOneStream) {
        item(p.contents.front());
      } else {
        s += '[';
        for (const Impl::ContentRef& r : p.contents) {
          item(r);
          s += ' ';
        }
        s += ']';
      }
      s += ' ';
    }
    s += "/Parent "sv;
    put_ref(s, number_of(pages_root_));
  }
  // A finished page written from its text; false (nothing written) when its annotations, left in
  // the input's bytes, cannot be listed from there.
  bool write_packed(uint32_t slot, const Impl::Source* origin, int number) {
    Impl::PageSlot& page = d_.pages.slot(slot);
    std::vector<QPDFObjGen> listed;
    if (page.is_copy() && page.source.annots_in_bytes) {
      Impl::ImportFile& f = *page.source.file;
      if (!origin || !f.index || !refs_of(*f.index, page.source.og, "/Annots", listed)) return false;
    }
    std::string& s = page_text_;
    put_packed_dict(d_.pages.packed_text(slot), s);
    Listed l(listed_room_);
    if (!listed.empty()) s += list_annotations(slot, *origin, listed, l);
    s += ">>";
    add_to_batch(number, s);
    if (d_.writing_final) d_.pages.drop_text(slot);
    if (!listed.empty()) write_listed(*origin, l);
    return true;
  }

  // The /Parent entry every page is written with.
  std::string parent_text() {
    std::string s = "/Parent ";
    put_ref(s, number_of(pages_root_));
    return s;
  }

  // False when object n was written already; else it is noted as written.
  bool mark_written(int n) {
    // Grown by half again at least (objects are numbered as they come: one at a time, each a fill).
    if (written_.size() <= static_cast<size_t>(n))
      written_.resize(std::max(static_cast<size_t>(n) + 1, written_.size() + written_.size() / 2));
    if (written_[static_cast<size_t>(n)]) return false;
    written_[static_cast<size_t>(n)] = true;
    return true;
  }

  // An annotation of a page (input object og, its value v read and pointed at the output's pages)
  // written as object n; references to the page's other annotations lead to this copy's.
  void write_annotation(Impl::ImportFile& f, QPDFObjGen og, QPDFObjectHandle v, int n, const Siblings& sibling) {
    if (!v.isDictionary()) {
      write_input(f, og, n);
      return;
    }
    auto ref = [&](QPDFObjectHandle h) {
      const Impl::Source* r = nullptr;
      if (d_.is_stand_in(h, &r) && r->file == &f) {
        if (const int* known = sibling.find(r->og)) return *known;
      }
      return number_of(h);
    };
    std::string s;
    put_value(v, s, ref);
    add_to_batch(n, std::move(s));
  }

  template <typename Ref>
  void put_value(QPDFObjectHandle obj, std::string& s, const Ref& ref, bool top) {
    if (!top || !obj.isIndirect()) {
      put_value(obj, s, ref);
      return;
    }
    // The object's own value (emit on the handle would give its reference). Every entry, a reference
    // to what QPDF reads as null too (its items leave such entries out): what it leads to is written
    // as the file gives it, or refused where the file lost it.
    if (obj.isDictionary()) {
      s += "<<";
      for (auto& [key, value] : obj.getDictAsMap()) {
        if (value.isDirectNull()) continue;
        put_name(s, key);
        put_value(value, s, ref);
      }
      s += ">>";
    } else if (obj.isArray()) {
      s += '[';
      for (QPDFObjectHandle item : obj.aitems()) put_value(item, s, ref);
      s += "] ";
    } else {
      put_value(obj.shallowCopy(), s, ref);
    }
  }

  // An object of the output once written: what it holds is freed.
  static void release(QPDFObjectHandle obj) {
    if (obj.isDictionary()) {
      for (const std::string& key : obj.getKeys()) obj.removeKey(key);
    } else if (obj.isArray()) {
      obj.setArrayFromVector({});
    }
  }

  void write_input(Impl::ImportFile& f, QPDFObjGen og, int number) {
    Impl::check_cut(f);
    if (f.cut_short_is(og)) d_.lost(f);  // with what the cut took
    auto ref = [this, &f](QPDFObjGen r) {
      const int n = input_number(f, r);
      if (n == 0) return std::string("null");
      return std::to_string(n) + " 0 R";
    };
    const char* b = nullptr;
    const char* e = nullptr;
    bool top = false;
    StringKey strings;  // none for a value held from its object stream
    std::string held;
    if (auto h = held_values_.find(RawKey{&f, og}); h != held_values_.end()) {
      held.swap(h->second);  // the value as it lies in its stream, whole
      held_values_.erase(h);
    }
    if (!held.empty()) {
      b = held.data();
      e = held.data() + held.size();
    }
    if (!held.empty() || (f.index && pdfimpl::locate_object(*f.index, og, b, e, top, &strings))) {
      std::string text;
      std::string_view length_text;
      const char* after = nullptr;
      // A stream naming a crypt filter of its own is QPDF's to read, and written without it.
      if (copy_from_bytes(f, b, e, top, text, length_text, after, ref, &strings) &&
          !(stream_follows_ && text.find("/Crypt") != std::string::npos)) {
        if (!stream_follows_) {
          add_to_batch(number, std::move(text));
          return;
        }
        // The dictionary from the bytes; the data from there when the byte reader is sure of
        // where they end, else as QPDF reads them.
        Impl::StreamBytes bytes;
        std::string held;
        const char* data = nullptr;
        size_t size = 0;
        if (pdfimpl::stream_extent(*f.index, og, after, e, length_text, bytes.data, bytes.size, &bytes.key))
          bytes.index = f.index;
        if (bytes.index || d_.stream_bytes(f, og, bytes)) {
          if (!Impl::read_bytes(bytes, held, data, size)) d_.unreadable(&f);
          text.pop_back();  // ">>"
          text.pop_back();
          text += "/Length " + std::to_string(size) + ">>";
          put_stream(number, text, data, size);
          if (bytes.index) pdfimpl::done_with(*bytes.index, bytes.data, bytes.size);
          return;
        }
      }
    }
    // Through QPDF, which repairs what it can.
    QPDFObjectHandle o = f.qpdf().getObject(og);
    auto input_ref = [this, &f](QPDFObjectHandle h) { return input_number(f, h.getObjGen()); };
    if (o.isNull()) {
      // An object QPDF reads as null where the layer reads it (input_value): a stream whose /Length
      // refers to itself, up to its "endstream"; a value holding a number beyond 64 bits.
      bool is_stream = false;
      QPDFObjectHandle value = d_.input_value(f, og, &is_stream);
      auto own_ref = [this](QPDFObjectHandle h) { return number_of(h); };
      Impl::StreamBytes bytes;
      std::string held;
      const char* data = nullptr;
      size_t size = 0;
      if (is_stream && value.isDictionary() && d_.stream_bytes(f, og, bytes) && Impl::read_bytes(bytes, held, data, size)) {
        put_stream(number, stream_dict(value, own_ref, false, size), data, size);
        return;
      }
      if (!is_stream && value.isInitialized() && !value.isNull()) {
        std::string s;
        put_value(value, s, own_ref, true);
        add_to_batch(number, std::move(s));
        return;
      }
      // Lost with what was cut of the file: what refers to it cannot be read.
      if (d_.lost_with_cut(f, og)) d_.lost(f);
    }
    if (o.isStream()) {
      // Its data as the layer reads them (where its /Length is wrong, not where QPDF would end them).
      Impl::StreamBytes bytes;
      std::string held;
      const char* data = nullptr;
      size_t size = 0;
      if (!d_.stream_bytes(f, og, bytes) || !Impl::read_bytes(bytes, held, data, size))
        d_.unreadable(&f);  // never written as an empty stream
      put_stream(number, stream_dict(o.getDict(), input_ref, false, size), data, size);
      if (bytes.index) pdfimpl::done_with(*bytes.index, bytes.data, bytes.size);
      return;
    }
    std::string s;
    put_value(o, s, input_ref, true);
    add_to_batch(number, std::move(s));
  }

  template <typename Ref>
  bool copy_from_bytes(Impl::ImportFile& f, const char* b, const char* e, bool top, std::string& text,
                       std::string_view& length_text, const char*& after, const Ref& ref, StringKey* strings);

  void write_xref(int root, int info, const std::string& id) {
    const int number = allocate();
    const unsigned long long at = pos();
    set_entry(number, 1, at, 0);
    const size_t size = static_cast<size_t>(next_);
    xref_.resize(size);
    int offset_bytes = 1;
    while (offset_bytes < 8 && (at >> (8 * offset_bytes)) != 0) ++offset_bytes;
    unsigned most = 0;
    for (size_t i = 1; i < size; ++i) most = std::max(most, xref_[i].b());
    const int index_bytes = most > 255 ? 2 : 1;
    // Rows of type, offset (or object stream) and index, each given as its difference from the row
    // above (the PNG "Up" predictor), which compresses to a fraction.
    const size_t width = static_cast<size_t>(1 + offset_bytes + index_bytes);
    // The rows compressed as they are made, a piece at a time: never all of them at once. The
    // predictor leaves rows mostly alike, which the writer's own coder codes at a quarter of zlib's
    // fastest level's work, a tenth larger; pieces of 64 kB code as small as the whole table.
    constexpr size_t kPiece = 64u << 10;
    // Room for a piece and one row more, written in place (a row appended was a call of its own).
    std::string rows(std::min(kPiece, size * (width + 1)) + 32, '\0');
    size_t used = 0;
    std::string packed;
    bool first = true;
    auto compress = [&](bool last) {
      pdfimpl::deflate_piece(rows.data(), used, first, last, packed);
      first = false;
      used = 0;
    };
    unsigned char row[16] = {}, previous[16] = {};
    for (size_t i = 0; i < size; ++i) {
      const Entry& en = xref_[i];
      const unsigned long long a = i == 0 ? 0 : en.a();
      const unsigned b = i == 0 ? 0 : en.b();
      size_t k = 0;
      row[k++] = static_cast<unsigned char>(i == 0 ? 0 : en.type());
      for (int j = offset_bytes - 1; j >= 0; --j) row[k++] = static_cast<unsigned char>((a >> (8 * j)) & 0xff);
      for (int j = index_bytes - 1; j >= 0; --j) row[k++] = static_cast<unsigned char>((b >> (8 * j)) & 0xff);
      char* line = rows.data() + used;
      line[0] = '\2';
      for (size_t c = 0; c < width; ++c) line[c + 1] = static_cast<char>(row[c] - previous[c]);
      used += width + 1;
      std::memcpy(previous, row, sizeof row);
      if (used >= kPiece) compress(false);
    }
    compress(true);
    static const char* hex = "0123456789abcdef";
    std::string id_hex;
    for (unsigned char c : id) {
      id_hex += hex[c >> 4];
      id_hex += hex[c & 15];
    }
    std::string dict = "<</Type /XRef /Size " + std::to_string(size) + " /W [1 " + std::to_string(offset_bytes) + " " +
                       std::to_string(index_bytes) + "] /DecodeParms <</Columns " + std::to_string(width) +
                       " /Predictor 12>> /Root " + std::to_string(root) + " 0 R ";
    if (info) dict += "/Info " + std::to_string(info) + " 0 R ";
    dict += "/ID [<" + id_hex + "><" + id_hex + ">] /Filter /FlateDecode /Length " + std::to_string(packed.size()) + ">>";
    put(std::to_string(number) + " 0 obj\n" + dict + "\nstream\n");
    put(packed.data(), packed.size());
    put("\nendstream\nendobj\nstartxref\n" + std::to_string(at) + "\n%%EOF\n");
  }

  Impl& d_;
  std::shared_ptr<QFile> file_;
  static constexpr size_t kOutChunk = 256u << 10;
  std::string buf_;
  unsigned long long done_ = 0;
  bool failed_ = false;
  bool wrote_early_ = false;
  int file_error_ = 0;
  bool stream_follows_ = false;
  bool finishing_ = false;  // finish() has begun
  int next_ = 1;
  std::deque<Item> queue_;
  std::vector<Item> deferred_;  // objects of the output reached early, written at the end
  std::unordered_map<RawKey, std::string, RawKeyHash> held_values_;  // see hold_value
  size_t held_bytes_ = 0;
  static constexpr size_t kHeldBytes = 4u << 20;
  std::vector<Item> last_;      // written after everything else (the form fields)
  std::vector<Entry> xref_;
  std::vector<bool> written_;  // by number
  QPDFObjectHandle pages_root_;
  std::unordered_map<QPDFObjGen, int, pdfimpl::ObjGenHash> own_;
  std::vector<int> own_dense_;
  std::unordered_map<const Impl::ImportFile*, std::vector<int>> input_dense_;
  std::unordered_map<RawKey, int, RawKeyHash> input_;
  std::vector<int> batch_numbers_;
  std::vector<size_t> batch_offsets_;
  // The objects of the object stream being filled, after kBatchGap bytes kept for its header: its
  // rows, each an object's number (ten digits at most) and its offset (no more than kBatchBytes,
  // six), always fit.
  static constexpr size_t kBatchObjects = 400, kBatchBytes = 64u << 10;
  static constexpr size_t kBatchGap = 8u << 10;
  static_assert(kBatchBytes < 1000000 && kBatchObjects * (10 + 1 + 6 + 1) + 1 <= kBatchGap, "a header fits its room");
  std::string batch_;
  std::string batch_header_, batch_packed_;  // flush_batch's buffers, kept
  uint32_t last_rest_ = Impl::kNoSlot;  // the shared text of the page written last, renumbered
  std::string last_rest_text_;
  std::string page_text_;  // the page write_packed writes, its buffer kept
  std::string stream_dict_;  // write_stream_now's dictionary, its buffer kept
  ListedRoom listed_room_;  // lent to each page's Listed
  // The last action copied by write_text_link with no reference about its /D: the text before and
  // after its /D's value, and its copy up to its ">>".
  std::string action_head_, action_tail_, action_copy_;
  bool action_known_ = false;
  // What renumbers a link's references as it is written (write_text_link), and its link's file and siblings.
  std::function<std::string(QPDFObjGen)> link_ref_;
  Impl::ImportFile* link_file_ = nullptr;
  const Siblings* link_sibling_ = nullptr;
};

template <typename Ref>
bool OutputWriter::copy_from_bytes(Impl::ImportFile&, const char* b, const char* e, bool top, std::string& text,
                                   std::string_view& length_text, const char*& after, const Ref& ref,
                                   StringKey* strings) {
  stream_follows_ = false;
  return raw_copy_object(b, e, top, text, length_text, stream_follows_, after, ref, strings);
}

}  // namespace pdfimpl

namespace pdfimpl {

// Why an output could not be written, in words a user can act on. The message's first line
// already names the file; the folder's path would only hide the reason.
QString write_failure(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return QStringLiteral("The disk is full.");
    case EACCES:
    case EPERM:
    case EROFS:
      return QStringLiteral("The folder cannot be written to.");
    case EISDIR:
      return QStringLiteral("A folder has the file's name.");
    case ENAMETOOLONG:
      return QStringLiteral("The name is longer than the 255 bytes a file name can have.");
    default:
      return QStringLiteral("The file could not be written.");
  }
}

QString no_folder() { return QStringLiteral("The folder to write it in does not exist."); }

QString changed_under_job(const QString& path) {
  return QStringLiteral("%1 was changed by another program while it was read.").arg(QFileInfo(path).fileName());
}

}  // namespace pdfimpl

using pdfimpl::OutputWriter;

int PdfLib::Impl::written_content(const std::string& data) {
  // Equal contents are mostly the same sheet over and over, met early: a few thousand kept are
  // enough, and a long job of distinct pages holds no more than that.
  constexpr size_t kLargest = 64 * 1024, kKept = 1u << 20, kEntry = 96;
  if (data.size() <= kLargest)
    if (const uint32_t known = written_contents.find(data)) return static_cast<int>(known);
  OutputWriter* w = early_writer();
  if (!w) return 0;
  std::string& packed = packed_content;
  packed.clear();
  const bool flate = data.size() >= pdfimpl::kSmallestCompressed && pdfimpl::deflate_sized(data.data(), data.size(), packed);
  const int n = w->write_stream_now(flate ? packed : data, flate);
  if (packed.capacity() > kLargest) std::string().swap(packed);  // a large page's is not held
  if (n && data.size() <= kLargest && sheet_content_bytes + data.size() + kEntry <= kKept) {
    sheet_content_bytes += data.size() + kEntry;
    written_contents.add(data, static_cast<uint32_t>(n));
  }
  return n;
}

QPDFObjectHandle PdfLib::Impl::form_written_now(const std::string& content, const PdfRect& box, QPDFObjectHandle inner,
                                                QPDFObjectHandle space) {
  // An output in memory is a page's colours judged or a preview: what it draws stays readable.
  OutputWriter* wr = out_path.isEmpty() ? nullptr : early_writer();
  if (!wr) return QPDFObjectHandle();
  std::string entries = "/BBox [";
  for (double v : {box.Left, box.Bottom, box.Right, box.Top}) {
    pdfimpl::append_num(entries, v);
    entries += ' ';
  }
  entries.back() = ']';
  if (space.isInitialized()) {
    entries += "/Group <<";
    if (!space.isNull()) entries += "/CS " + wr->text_of(space);
    entries += "/I true /S /Transparency /Type /Group>> ";
  }
  entries += "/Resources <</XObject <</P0 " + wr->text_of(inner) + ">>>> /Subtype /Form /Type /XObject ";
  std::string packed;
  const bool flate =
      content.size() >= pdfimpl::kSmallestCompressed && pdfimpl::deflate_sized(content.data(), content.size(), packed);
  const int n = wr->write_stream_now(flate ? packed : content, flate, entries);
  return n ? stand_for_written(n) : QPDFObjectHandle();
}

QPDFObjectHandle PdfLib::Impl::drawn_stream(const std::string& data) {
  // An output in memory is a page's colours judged or a preview: what it draws stays readable.
  if (out_path.isEmpty()) return pdfimpl::content_stream(*out, data);
  if (const int n = written_content(data)) return stand_for_written(n);
  return pdfimpl::content_stream(*out, data);
}

QPDFObjectHandle PdfLib::Impl::stand_for_written(int n, ImportFile* from, QPDFObjGen og) {
  QPDFObjectHandle h;
  if (free_stand_ins.empty()) {
    h = QPDFObjectHandle::newReserved(out.get());
  } else {
    h = free_stand_ins.back();
    free_stand_ins.pop_back();
  }
  written_stand_ins[h.getObjGen()] = n;
  writer->stands_for(h, n);
  if (from) {
    // An input stream: whoever reads it again reads it there.
    Source s;
    s.file = from;
    s.og = og;
    s.kind = Source::kStream;
    sources[h.getObjGen()] = s;
  }
  return h;
}

void PdfLib::Impl::give_up_written(QPDFObjectHandle h) {
  if (written_stand_ins.erase(h.getObjGen()) == 0) return;
  sources.erase(h.getObjGen());
  free_stand_ins.push_back(h);
}

namespace {

// The name of a temporary output of this program, beside its target: short whatever the target's
// name (which may already be as long as a name can be); the host and process that write it, so
// that one left by a process that died can be told.
QString temporary_name(int n) {
  return QStringLiteral(".vorante-%1-%2-%3.tmp").arg(QSysInfo::machineHostName()).arg(QCoreApplication::applicationPid()).arg(n);
}

// Temporary outputs of this program in dir whose process (on this host) no longer runs: what a
// job killed while it wrote there left. Only regular files of the program's own pattern go.
void remove_stale_temporaries(const QString& dir) {
  const QString prefix = QStringLiteral(".vorante-%1-").arg(QSysInfo::machineHostName());
  const QStringList names =
      QDir(dir).entryList({prefix + QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
  for (const QString& name : names) {
    const QStringList parts = name.mid(prefix.size()).chopped(4).split(QLatin1Char('-'));
    bool ok = false;
    const long long pid = parts.size() == 2 ? parts[0].toLongLong(&ok) : 0;
    if (!ok || pid <= 0 || pid == QCoreApplication::applicationPid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still running (or not ours to ask)
    QFile::remove(QDir(dir).filePath(name));
  }
}

}  // namespace

// The output is written into a file without a name in the target's folder (so that a job killed
// while it writes leaves nothing behind), given the target's name once it is finished; where the
// file system cannot make such a file, into a temporary name beside the target, renamed then. False
// with *why when the folder is missing or the file cannot be made.
bool PdfLib::Impl::open_writer(QString* why) {
  const QString dir = QFileInfo(out_path).absolutePath();
  if (!QFileInfo(dir).isDir()) {
    if (why) *why = pdfimpl::no_folder();
    return false;
  }
  remove_stale_temporaries(dir);
  auto file = std::make_shared<QFile>();
  errno = 0;
  const int fd = ::open(QFile::encodeName(dir).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd >= 0 && QFileInfo::exists(QStringLiteral("/proc/self/fd"))) {
    if (!file->open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      if (why) *why = pdfimpl::write_failure(EIO);
      return false;
    }
    writer_path.clear();
    writer = std::make_shared<OutputWriter>(*this, std::move(file));
    return true;
  }
  if (fd >= 0) ::close(fd);
  const int err = errno;
  if (fd < 0 && err != EOPNOTSUPP && err != EISDIR && err != EINVAL && err != ENOSYS) {
    if (why) *why = pdfimpl::write_failure(err);
    return false;
  }
  QString tmp;
  for (int i = 0;; ++i) {
    tmp = QDir(dir).filePath(temporary_name(i));
    if (!QFileInfo::exists(tmp)) break;
  }
  file->setFileName(tmp);
  errno = 0;
  // Read back as well: a render in the middle of a job reads what is written so far.
  if (!file->open(QIODevice::ReadWrite | QIODevice::Truncate)) {
    if (why) *why = pdfimpl::write_failure(errno);
    return false;
  }
  writer_path = tmp;
  writer = std::make_shared<OutputWriter>(*this, std::move(file));
  return true;
}

void PdfLib::Impl::drop_writer() {
  writer.reset();  // closes the file: one without a name is gone with it
  if (!writer_path.isEmpty()) QFile::remove(writer_path);
  writer_path.clear();
}

OutputWriter* PdfLib::Impl::early_writer() {
  if (early_off) return nullptr;
  if (!writer) {
    // An output in memory is written the same way, into memory: the same job gives the same bytes.
    if (out_path.isEmpty()) {
      writer = std::make_shared<OutputWriter>(*this, nullptr);
    } else if (!open_writer(nullptr)) {
      early_off = true;  // written whole at the end, where the failure is told
      return nullptr;
    }
  }
  return writer.get();
}

void PdfLib::Impl::write_early(QPDFObjectHandle obj) {
  if (OutputWriter* w = early_writer()) w->write_now(obj);
}

QPDFObjectHandle PdfLib::Impl::page_form_from_bytes(ImportFile& f, int index) {
  OutputWriter* w = early_writer();
  return w ? w->write_page_form(f, index, page_info(f, index).visible) : QPDFObjectHandle();
}

bool PdfLib::Impl::wrote_early() const { return writer && writer->wrote_early(); }
bool PdfLib::Impl::in_file(QPDFObjectHandle h) const { return writer && writer->in_file(h); }

bool PdfLib::Impl::write_to_memory(const std::string& id, QByteArray* bytes, QString* why) {
  // A render in the middle of a job: the output as it stands, the writer going on as it was; the
  // numbers the copy handed out to pages are taken back, as the job's own writer hands them out.
  // Taken back however the copy ends: one refused part way (a page it cannot read) leaves the
  // numbers it handed out to pages that the output's own writer never writes.
  struct Restore {
    Impl& d;
    std::vector<int> numbers;
    ~Restore() {
      if (!d.writing_final) d.pages.restore_numbers(numbers);
    }
  } restore{*this, writing_final ? std::vector<int>() : pages.numbers()};
  bool ok = false;
  if (writer && !writing_final) {
    ok = writer->finish_copy(id, bytes, why);
  } else {
    std::shared_ptr<OutputWriter> w = writer ? writer : std::make_shared<OutputWriter>(*this, nullptr);
    writer.reset();
    ok = w->finish(id, why);
    if (ok) *bytes = w->memory();
  }
  // As a file's output: what memory running out may have spoiled is not given.
  if (ok && short_of_memory()) {
    ok = false;
    bytes->clear();
    if (why) *why = out_of_memory_reason();
  }
  return ok;
}

bool PdfLib::Impl::write_to_file(const std::string& id, QString* why) {
  if (!writer && !open_writer(why)) return false;
  bool ok = false;
  try {
    ok = writer->finish(id, why);
  } catch (...) {
    drop_writer();
    throw;
  }
  if (!ok) {
    const int err = writer->file_error();
    drop_writer();
    if (why) *why = pdfimpl::write_failure(err);
    return false;
  }
  // What was read of an input another program changed under the job (rewritten in place, cut
  // short, replaced) is not the file it was: nothing is written.
  for (const auto& f : used_files) {
    if (f->cut() || f->changed()) {
      drop_writer();
      if (why) *why = pdfimpl::changed_under_job(f->path);
      return false;
    }
    if (f->lost_seen) {
      drop_writer();
      if (why) *why = pdfimpl::damaged_file();
      return false;
    }
  }
  const QByteArray target = QFile::encodeName(out_path);
  if (writer_path.isEmpty()) {
    // The file without a name is given one beside the target, which it then replaces at once.
    const QString dir = QFileInfo(out_path).absolutePath();
    for (int i = 0;; ++i) {
      writer_path = QDir(dir).filePath(temporary_name(i));
      if (!QFileInfo::exists(writer_path)) break;
    }
    const QByteArray proc = QByteArray("/proc/self/fd/") + QByteArray::number(writer->file_handle());
    if (::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, QFile::encodeName(writer_path).constData(), AT_SYMLINK_FOLLOW) != 0) {
      const int err = errno;
      writer_path.clear();
      drop_writer();
      if (why) *why = pdfimpl::write_failure(err);
      return false;
    }
  }
  writer.reset();  // closes the file
  // Memory that ran out anywhere in the job, up to here: what a library met short of memory it may
  // have taken for damage, or given as it stood (a stream cut where its reading failed, an object
  // read as null), and told nobody. Nothing is written.
  if (short_of_memory()) {
    drop_writer();
    if (why) *why = out_of_memory_reason();
    return false;
  }
  if (std::rename(QFile::encodeName(writer_path).constData(), target.constData()) != 0) {
    const int rename_err = errno;
    drop_writer();
    if (why) *why = pdfimpl::write_failure(rename_err);
    return false;
  }
  writer_path.clear();
  return true;
}

int PdfLib::Impl::write_input_now(ImportFile& f, QPDFObjGen og) {
  pdfimpl::OutputWriter* w = early_writer();
  return w ? w->write_input_now(f, og) : 0;
}
