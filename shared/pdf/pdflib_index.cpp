// Where a file's objects lie in its bytes: the cross-reference table QPDF read, the object at each
// offset checked against its header, and object streams decompressed as they are needed. The layer
// reads an object from here only when it is sure of it; anything else is read through QPDF. An
// encrypted file is read so with its key (pdflib_decrypt.cpp): object streams are decrypted whole
// (the objects in them are stored as they are), a top-level object's strings where a reader meets
// them in its bytes (locate_object gives what decrypts them), and a stream's data wherever they are
// read (stream_data gives what decrypts them).
#include "shared/pdf/pdflib_chars.h"
#include "shared/pdf/pdflib_decrypt.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_raw.h"
#include "shared/pdf/pdflib_recover.h"
#include "shared/pdf/pdflib_syntax.h"
#include "shared/pdf/pdflib_xref.h"

#include <qpdf/QPDFXRefEntry.hh>

#include <sys/mman.h>
#include <libdeflate.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <list>
#include <new>

namespace pdfimpl {
namespace {

constexpr size_t kMaxInflated = 64u << 20;

// Where the file's objects are: its own bytes and its decompressed object streams.
class Objects {
public:
  // The table QPDF read, or the one read from the bytes. Their offsets count from the file's
  // header where something stands before it, as QPDF reads them.
  Objects(QPDF* pdf, XrefTable* read, const char* data, size_t size, bool mapped, const std::atomic<bool>* cut,
          std::shared_ptr<const FileKey> key)
      : data_(data), size_(size), mapped_(mapped), cut_(cut), key_(std::move(key)) {
    if (!pdf) {
      if (read) {
        xref_ = std::move(read->entries);
        frame_ = read->frame;
        // QPDF reads an object at offset 0 as null, but for a file without a header that starts
        // with the object, which it is given so that it reads the object there (headless_input).
        at_zero_ = object_at_start(data, size);
      }
      return;
    }
    frame_ = offsets_frame(data, size);
    const std::map<QPDFObjGen, QPDFXRefEntry> table = pdf->getXRefTable();
    // Indexed by object number; a table whose numbers are far sparser than its entries (a damaged
    // or hostile one) is left to QPDF rather than given a vector of that length.
    const int highest = table.empty() ? 0 : table.rbegin()->first.getObj();
    if (highest <= 0 || static_cast<size_t>(highest) > 4 * table.size() + 4096) return;
    xref_.resize(static_cast<size_t>(highest) + 1);
    for (const auto& [og, e] : table) {
      if (og.getObj() <= 0 || og.getGen() > 65535) continue;
      XrefEntry& x = xref_[static_cast<size_t>(og.getObj())];
      if (e.getType() == 1) {
        x.set_offset(1, static_cast<unsigned long long>(std::max<qpdf_offset_t>(e.getOffset(), 0)),
                     static_cast<unsigned short>(og.getGen()));
      } else if (e.getType() == 2) {
        x.set_in_stream(static_cast<unsigned long long>(std::max(e.getObjStreamNumber(), 0)),
                        static_cast<unsigned long long>(std::max(e.getObjStreamIndex(), 0)));
      } else {
        x.set_type(static_cast<unsigned char>(e.getType()));
      }
    }
  }

  // Where object og's value lies: from just after its "N G obj" in the file (top_level), or from
  // its place in its object stream, to the end of the bytes that hold it.
  bool locate(QPDFObjGen og, const char*& begin, const char*& end, bool& top_level, const char** stream_begin = nullptr,
              StringKey* strings = nullptr, ObjectIndex* owner = nullptr) {
    if (strings) strings->start(nullptr, og, nullptr, nullptr);
    // A file cut short under the job reads as zeros past its new end: nothing more is read.
    if (cut_ && cut_->load(std::memory_order_acquire)) return false;
    ++read_counts().located;
    const XrefEntry* e = find(og);
    if (!e) return false;
    if (e->type() == 1) {
      const unsigned long long at = e->where();
      const char* from = placed(at);
      if (!from) return false;
      Reader r(from, data_ + size_);
      if (!r.header(og)) return false;
      begin = r.pos();
      end = data_ + size_;
      top_level = true;
      // A dictionary read where it lies: its memory page (and the next) is counted as read.
      note_read(from, 4096);
      if (!key_) return true;
      // The encryption dictionary's strings are stored as they are: QPDF reads it.
      if (is_encryption_dictionary(*key_, og)) return false;
      if (strings && !strings_clear(*key_)) strings->start(owner, og, begin, end);
      return true;
    }
    if (e->type() == 2) {
      if (og.getGen() != 0 || e->where() > INT_MAX) return false;
      const Stream* s = stream(static_cast<int>(e->where()));
      const size_t index = e->index();
      if (!s || index >= s->offsets.size()) return false;
      if (s->numbers[static_cast<size_t>(index)] != og.getObj()) return false;
      const size_t from = s->offsets[static_cast<size_t>(index)];
      if (from >= s->data.size()) return false;
      begin = s->data.data() + from;
      end = s->data.data() + s->data.size();
      top_level = false;
      if (stream_begin) *stream_begin = s->data.data();
      return true;
    }
    return false;
  }

  size_t count() const { return xref_.size(); }  // one more than the largest object number listed

  // Where og lies, as an order: objects of the file's body by their offsets, then those of object
  // streams stream by stream.
  unsigned long long place(QPDFObjGen og) const {
    const XrefEntry* e = find(og);
    if (!e) return ~0ULL;
    if (e->type() == 2) return 1ULL << 63 | e->where() << 31 | e->index();
    return e->where();
  }

  // Whether the table lists og as an object in use (not free, not out of range).
  bool listed(QPDFObjGen og) const {
    return find(og) != nullptr;
  }

  // Bytes of a mapped file read: once a few hundred kilobytes have been read from the files open,
  // the pages of their mappings are given back (read again from the file, or the system's cache of
  // it, if they are needed again), so that what a job has read does not stay in its memory.
  void note_read(const char* at, size_t bytes) {
    if (!mapped_ || bytes == 0) return;
    if (read_ == 0) reading().push_back(this);
    read_ += bytes;
    // The part of the mapping read since its pages were last given back.
    if (at >= data_ && at < data_ + size_) {
      const char* end = bytes > static_cast<size_t>(data_ + size_ - at) ? data_ + size_ : at + bytes;
      if (!lo_ || at < lo_) lo_ = at;
      if (end > hi_) hi_ = end;
    }
    read_total() += bytes;
    if (read_total() < kGiveBackEvery) return;
    for (Objects* o : reading()) o->drop_pages();
    reading().clear();
    read_total() = 0;
  }
  void give_back() {
    if (!mapped_) return;
    if (read_ > 0) reading().erase(std::find(reading().begin(), reading().end(), this));
    drop_pages();
  }

  // An object that is a whole number (a stream's /Length given by reference), and nothing else.
  bool integer(QPDFObjGen og, long long& out) {
    const char* b = nullptr;
    const char* e = nullptr;
    bool top = false;
    if (!locate(og, b, e, top)) return false;
    Reader r(b, e);
    r.space();
    if (!Reader::digits(r.word(), out)) return false;
    if (top) return r.at_word("endobj");
    // In an object stream the next object follows: the number must not begin a reference.
    long long gen = 0;
    if (!Reader::digits(r.word_after_space(), gen)) return true;
    return !r.at_word("R");
  }

  // Where stream og's data lie (see stream_data).
  bool stream(QPDFObjGen og, const char*& data, size_t& size, DataKey* key) {
    if (key) *key = DataKey();
    if (key_ && !key) return false;  // data that would be taken as they stand
    DataKey k;
    if (!stored(og, data, size, k)) return false;
    if (!key_) return true;
    // Data AES did not make are QPDF's to read.
    *key = std::move(k);
    return decrypts(*key, data, size);
  }

  bool keyed() const { return key_ != nullptr; }
  const FileKey* key() const { return key_.get(); }

  // Object number n where it lies in the file's body.
  bool top_level(size_t n, QPDFObjGen& og) const {
    if (n == 0 || n >= xref_.size() || xref_[n].type() != 1) return false;
    og = QPDFObjGen(static_cast<int>(n), xref_[n].gen());
    return true;
  }

  // Where stream og's stored data lie and the key of its data (see stored_stream).
  bool stored(QPDFObjGen og, const char*& data, size_t& size, DataKey& key) {
    key = DataKey();
    const char* b = nullptr;
    const char* e = nullptr;
    bool top = false;
    if (!locate(og, b, e, top) || !top) return false;
    Reader r(b, e);
    static const std::string_view names[] = {"/Length", "/Filter", "/Type"};
    Val v[3];
    if (!r.dict(Keys{names, key_ ? 3 : 2}, v) || !r.at_word("stream")) return false;
    // A crypt filter of its own: QPDF reads such a stream (and its copy is written without it).
    if (crypt_filter(v[1]) || !extent(r.pos(), e, present(v[0]), data, size)) return false;
    if (!key_) return true;
    std::string_view t;
    if (const Val* type = present(v[2])) {
      if (type->kind != Val::Name) return false;
      t = type->name;
    }
    key = stream_key(*key_, og, t);
    return true;
  }

  // The one rule for where a stream's data lie, from just past its "stream" keyword (p): after
  // blanks and one end of line, as long as /Length says (a whole number, or a reference to an
  // object that is one), and "endstream" right after.
  bool extent(const char* p, const char* e, const Val* l, const char*& data, size_t& size) {
    p = stream_data_start(p, e);
    long long length = -1;
    if (l && l->kind == Val::Int) length = l->i;
    else if (l && l->kind == Val::Ref && !integer(l->ref, length)) return false;
    if (length < 0 || length > e - p) return false;
    Reader after(p + length, e);
    if (!after.at_word("endstream")) return false;
    data = p;
    size = static_cast<size_t>(length);
    return true;
  }

  // The dictionary of object og, its wanted keys read into vals; false when it cannot be read here.
  // A stream's dictionary is read where stream is given (*stream set).
  bool read(QPDFObjGen og, const Keys& keys, Val* vals, bool* stream = nullptr, ObjectIndex* owner = nullptr) {
    const char* b = nullptr;
    const char* e = nullptr;
    bool top = false;
    if (stream) *stream = false;
    StringKey strings;
    if (!locate(og, b, e, top, nullptr, &strings, owner)) return false;
    Reader r(b, e, &strings);
    if (!r.dict(keys, vals) || r.given_up()) return false;
    if (!top) return true;
    const std::string_view w = r.word_after_space();
    if (w == "endobj") return true;
    if (!stream || w != "stream") return false;
    *stream = true;
    return true;
  }

private:
  // Whether a stream's /Filter as read may name a crypt filter (in an encrypted file, one given by
  // reference too: the bytes cannot tell).
  bool crypt_filter(const Val& filter) const {
    const Val* v = present(filter);
    if (!v) return false;
    if (v->kind == Val::Name) return v->name == "/Crypt";
    if (v->kind != Val::Array) return key_ && v->kind == Val::Ref;
    for (const Val& item : v->items)
      if ((key_ && item.kind == Val::Ref) || (item.kind == Val::Name && item.name == "/Crypt")) return true;
    return false;
  }

public:
  // A string of a top-level object of an encrypted file (see decrypt_string): at the object's
  // first, its key (made with the others prepare_strings was given, or once for the object whose
  // strings were decrypted last: an object is often read more than once).
  // onto: the bytes put after what out holds.
  bool decrypt_string(StringKey& k, const char* s, const char* e, std::string& out, bool onto = false) {
    if (k.key.clear()) {
      // A signature's dictionary met before (signature_met) is QPDF's.
      const size_t n = static_cast<size_t>(k.og.getObj());
      if (n < signature_.size() && signature_[n]) return false;
      if (const Prepared* p = prepared(k.og)) {
        k.key = p->key;
        if (p->schedule_size <= sizeof k.schedule) {
          std::memcpy(k.schedule, p->schedule, p->schedule_size);
          k.schedule_size = p->schedule_size;
        }
      } else {
        // AES-256's strings are all under the file's key: made once.
        if ((keyed_og_ != k.og && keys_per_object(*key_)) || keyed_.clear()) {
          keyed_ = string_key(*key_, k.og);
          keyed_og_ = k.og;
        }
        k.key = keyed_;
      }
    }
    // The stored bytes in room kept from string to string (the layer is used from one thread).
    static std::string stored;
    if (k.key.clear()) {
      if (!onto) {
        stored_string_bytes(s, e, out);
      } else {
        stored_string_bytes(s, e, stored);
        out += stored;
      }
      return true;
    }
    stored_string_bytes(s, e, stored);
    const unsigned char* scheduled = k.schedule_size ? k.schedule : nullptr;
    if (!(onto ? decrypt_string_onto(k.key, stored.data(), stored.size(), out, scheduled)
               : decrypt_string_data(k.key, stored.data(), stored.size(), out, scheduled)))
      return false;
    ++read_counts().strings_decrypted;
    return true;
  }

  // See prepare_strings: the objects kept, their keys made kBatch at a time as their strings are met.
  void prepare_strings(const std::vector<QPDFObjGen>& objects) {
    prepared_.clear();
    pending_.clear();
    // AES-256's one key needs no making.
    if (!key_ || !keys_per_object(*key_)) return;
    pending_.assign(objects.begin(),
                    objects.begin() + static_cast<std::ptrdiff_t>(std::min(objects.size(), kPendingMost)));
    next_pending_ = 0;
  }

  void signature_met(QPDFObjGen og) {
    const size_t n = static_cast<size_t>(og.getObj());
    if (signature_.size() < xref_.size()) signature_.resize(xref_.size(), false);
    if (n < signature_.size()) signature_[n] = true;
  }

private:
  struct Stream {
    Objects* owner = nullptr;
    int number = 0;
    std::list<Stream*>::iterator place;  // in recent()
    Bytes data;
    std::vector<int> numbers;
    std::vector<size_t> offsets;  // from the start of data
  };

  // The table's entry for og: in use under that generation (objects in object streams have 0).
  const XrefEntry* find(QPDFObjGen og) const {
    const int n = og.getObj();
    if (n <= 0 || static_cast<size_t>(n) >= xref_.size()) return nullptr;
    const XrefEntry& e = xref_[static_cast<size_t>(n)];
    if (e.type() == 1) return e.gen() == og.getGen() ? &e : nullptr;
    if (e.type() == 2) return og.getGen() == 0 ? &e : nullptr;
    return nullptr;
  }

public:
  ~Objects() {
    for (auto& [number, s] : streams_)
      if (s) forget(s.get());
    if (read_ > 0) reading().erase(std::find(reading().begin(), reading().end(), this));
  }
  Objects(const Objects&) = delete;
  Objects& operator=(const Objects&) = delete;

private:

  // An object stream, decompressed. Only the most recently used streams of all open files are
  // kept, up to kKeptStreams bytes: what a value points into stays valid until the next stream is
  // loaded.
  const Stream* stream(int number) {
    auto known = streams_.find(number);
    if (known != streams_.end()) {
      if (known->second) {
        recent().splice(recent().begin(), recent(), known->second->place);
        return known->second.get();
      }
      return nullptr;  // known to be unreadable
    }
    std::unique_ptr<Stream> s = load(number);
    Stream* got = s.get();
    if (s) {
      s->owner = this;
      s->number = number;
      kept() += s->data.size();
      while (kept() > kKeptStreams && !recent().empty()) {
        Stream* old = recent().back();
        old->owner->drop(old->number);
      }
      recent().push_front(got);
      s->place = recent().begin();
    }
    streams_.emplace(number, std::move(s));
    return got;
  }

  // The bytes at a table's offset; null where none lie there.
  const char* placed(unsigned long long at) const {
    if (at == 0 && !at_zero_) return nullptr;
    const long long pos = static_cast<long long>(at) + frame_;
    if (pos < 0 || pos >= static_cast<long long>(size_)) return nullptr;
    return data_ + pos;
  }

  std::unique_ptr<Stream> load(int number) {
    const QPDFObjGen og(number, 0);
    const XrefEntry* entry = find(og);
    if (!entry || entry->type() != 1) return nullptr;
    const unsigned long long at = entry->where();
    const char* from = placed(at);
    if (!from) return nullptr;
    Reader r(from, data_ + size_);
    static const std::string_view names[] = {"/Type", "/N", "/First", "/Length", "/Filter", "/DecodeParms", "/Extends"};
    Val d[7];
    if (!r.header(og) || !r.dict(Keys{names, 7}, d)) return nullptr;
    if (!r.at_word("stream")) return nullptr;
    const Val* type = present(d[0]);
    const Val* n = present(d[1]);
    const Val* first = present(d[2]);
    const Val* length = present(d[3]);
    const Val* filter = present(d[4]);
    if (!type || type->kind != Val::Name || type->name != "/ObjStm") return nullptr;
    if (!n || n->kind != Val::Int || n->i < 0 || n->i > 10000000) return nullptr;
    if (!first || first->kind != Val::Int || first->i < 0) return nullptr;
    if (present(d[5]) || present(d[6])) return nullptr;
    const char* p = nullptr;
    size_t len = 0;
    if (!extent(r.pos(), data_ + size_, length, p, len)) return nullptr;
    bool flate = false;
    if (filter) {
      if (filter->kind == Val::Name && filter->name == "/FlateDecode") flate = true;
      else if (filter->kind == Val::Array && filter->items.size() == 1 && filter->items[0].kind == Val::Name &&
               filter->items[0].name == "/FlateDecode")
        flate = true;
      else
        return nullptr;
    }
    std::unique_ptr<Stream> s;
    if (spares().empty()) {
      s = std::make_unique<Stream>();
    } else {
      s = std::move(spares().back());
      spares().pop_back();
      s->data.clear();
      s->numbers.clear();
      s->offsets.clear();
    }
    note_read(p, static_cast<size_t>(len));
    ++read_counts().streams_inflated;
    if (key_) {
      // Decrypted whole: the objects in it are stored as they are.
      const DataKey k = stream_key(*key_, og, "/ObjStm");
      if (!k.clear()) {
        if (!decrypt(k, p, len, decrypted())) return nullptr;
        ++read_counts().streams_decrypted;
        p = decrypted().data();
        len = decrypted().size();
      }
    }
    if (flate) {
      if (!inflate_bytes(p, static_cast<size_t>(len), s->data, ~0ULL)) return nullptr;
      s->data.fit();
    } else {
      s->data.assign(p, static_cast<size_t>(len));
    }
    // The header: pairs of object number and offset from /First.
    Reader h(s->data.data(), s->data.data() + std::min<size_t>(s->data.size(), static_cast<size_t>(first->i)));
    // Each pair takes four bytes at least ("1 0 ").
    const size_t pairs = std::min<size_t>(static_cast<size_t>(n->i), std::min<size_t>(s->data.size(), static_cast<size_t>(first->i)) / 4 + 1);
    s->numbers.reserve(pairs);
    s->offsets.reserve(pairs);
    for (long long k = 0; k < n->i; ++k) {
      long long num = 0, off = 0;
      h.space();
      const bool a = Reader::digits(h.word(), num);
      h.space();
      const bool b = Reader::digits(h.word(), off);
      if (!a || !b || num > INT_MAX) return nullptr;
      s->numbers.push_back(static_cast<int>(num));
      s->offsets.push_back(static_cast<size_t>(first->i) + static_cast<size_t>(off));
    }
    return s;
  }



  const char* data_;
  size_t size_;
  long long frame_ = 0;  // where offset 0 lies in the bytes (before them when the header was taken off)
  bool at_zero_ = false;  // an object may lie at offset 0
  bool mapped_;
  const std::atomic<bool>* cut_;
  // An encrypted file's key.
  std::shared_ptr<const FileKey> key_;
  // The objects of the file's body found to be signatures' dictionaries (see signature_met).
  std::vector<bool> signature_;
  QPDFObjGen keyed_og_;  // the object whose strings' key keyed_ is
  DataKey keyed_;
  // The objects prepare_strings was given, the next one expected, and the keys made of kBatch of
  // them at the first string of one (it and those after it), with their schedules.
  struct Prepared {
    QPDFObjGen og;
    DataKey key;
    const unsigned char* schedule;
    size_t schedule_size;
  };
  static constexpr size_t kPendingMost = 4096, kBatch = 8;
  std::vector<QPDFObjGen> pending_;
  size_t next_pending_ = 0;
  std::vector<Prepared> prepared_;
  size_t next_prepared_ = 0;  // where prepared looks first
  DataKey keys_[kBatch];
  std::vector<unsigned char> schedules_;
  const Prepared* prepared(QPDFObjGen og) {
    // The one after the one found last first: a page's objects are read in the order given.
    if (next_prepared_ < prepared_.size() && prepared_[next_prepared_].og == og) return &prepared_[next_prepared_++];
    for (size_t i = 0; i < prepared_.size(); ++i)
      if (prepared_[i].og == og) {
        next_prepared_ = i + 1;
        return &prepared_[i];
      }
    if (pending_.empty()) return nullptr;
    size_t at = next_pending_;
    if (at >= pending_.size() || pending_[at] != og) {
      at = static_cast<size_t>(std::find(pending_.begin(), pending_.end(), og) - pending_.begin());
      if (at == pending_.size()) return nullptr;
    }
    const size_t n = std::min(kBatch, pending_.size() - at);
    string_keys(*key_, pending_.data() + at, n, keys_);
    prepared_.clear();
    for (size_t i = 0; i < n; ++i) prepared_.push_back(Prepared{pending_[at + i], keys_[i], nullptr, 0});
    next_pending_ = at + n;
    if (const size_t size = schedule_size(keys_[0])) {
      if (schedules_.size() < n * size) schedules_.resize(n * size);  // made over, not zeroed first
      schedule_keys(keys_, n, schedules_.data());
      for (size_t i = 0; i < n; ++i) {
        prepared_[i].schedule = schedules_.data() + i * size;
        prepared_[i].schedule_size = size;
      }
    }
    next_prepared_ = 1;
    return &prepared_.front();
  }
  // An object stream's data decrypted before they are inflated (the layer is used from one thread).
  static std::string& decrypted() {
    static std::string data;
    return data;
  }
  size_t read_ = 0;  // bytes read from the mapping since its pages were last given back (see note_read)
  const char* lo_ = nullptr;  // and where they lie
  const char* hi_ = nullptr;
  static constexpr size_t kGiveBackEvery = 512u << 10;
  std::vector<XrefEntry> xref_;  // by object number
  // A job reads a page's objects from several object streams and comes back to them when it writes:
  // below a few megabytes the same streams are inflated again and again (splitting a 2,400-page
  // manual took half as long again with 2 MB kept as with 6 MB, for 2 MB less memory). A linked
  // book passes over all its streams three times (its pages at opening, its named destinations,
  // its links as they are written): a TeX book's 9 MB of them inflated 1,533 times with 6 MB kept,
  // 667 with 16 MB (reverse and rotate a tenth fewer instructions), its peak no higher.
  static constexpr size_t kKeptStreams = 16u << 20;
  // Loaded streams of every file, most recently used first, and their bytes (the layer is used
  // from one thread).
  static std::list<Stream*>& recent() {
    static std::list<Stream*> list;
    return list;
  }
  static size_t& kept() {
    static size_t bytes = 0;
    return bytes;
  }
  void drop_pages() {
    if (lo_ && hi_ > lo_) {
      const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
      const uintptr_t from = reinterpret_cast<uintptr_t>(lo_) & ~(page - 1);
      madvise(reinterpret_cast<void*>(from), static_cast<size_t>(reinterpret_cast<uintptr_t>(hi_) - from), MADV_DONTNEED);
    } else {
      madvise(const_cast<char*>(data_), size_, MADV_DONTNEED);
    }
    lo_ = hi_ = nullptr;
    read_ = 0;
  }
  // Mapped files read since their pages were last given back, and how much.
  static std::vector<Objects*>& reading() {
    static std::vector<Objects*> list;
    return list;
  }
  static size_t& read_total() {
    static size_t bytes = 0;
    return bytes;
  }
  void forget(Stream* s) {
    kept() -= s->data.size();
    recent().erase(s->place);
  }
  void drop(int number) {
    auto it = streams_.find(number);
    ++read_counts().streams_dropped;
    forget(it->second.get());
    // Kept for the next stream loaded (read again if it is needed again): a new buffer for each
    // stream inflated made the allocator sweep its free lists through a long job's whole heap.
    if (spares().size() < kSpareStreams) spares().push_back(std::move(it->second));
    streams_.erase(it);
  }
  static constexpr size_t kSpareStreams = 4;
  static std::vector<std::unique_ptr<Stream>>& spares() {
    static std::vector<std::unique_ptr<Stream>> list;
    return list;
  }
  std::map<int, std::unique_ptr<Stream>> streams_;
};

}  // namespace

// The index and the bytes it reads, kept for as long as the import file is open.
class ObjectIndex {
public:
  ObjectIndex(QPDF* pdf, XrefTable* read, std::shared_ptr<const void> bytes, const char* data, size_t size,
              bool mapped, const std::atomic<bool>* cut, std::shared_ptr<const FileKey> key = nullptr)
      : bytes_(std::move(bytes)), data_(data), size_(size), objects(pdf, read, data, size, mapped, cut, std::move(key)) {}

private:
  std::shared_ptr<const void> bytes_;

public:
  const char* data_;
  size_t size_;
  Objects objects;
};

std::shared_ptr<ObjectIndex> index_objects(QPDF& pdf, std::shared_ptr<const void> bytes, const char* data,
                                           size_t size, bool mapped, const std::atomic<bool>* cut, bool keyed,
                                           XrefTable* own, bool proved_here) {
  if (!data || size == 0) return nullptr;
  std::shared_ptr<const FileKey> key;
  if (pdf.isEncrypted() && (!keyed || !(key = file_key(pdf, proved_here)))) return nullptr;
  if (own && key) return std::make_shared<ObjectIndex>(nullptr, own, std::move(bytes), data, size, mapped, cut, std::move(key));
  return std::make_shared<ObjectIndex>(&pdf, nullptr, std::move(bytes), data, size, mapped, cut, std::move(key));
}

bool index_keyed(const ObjectIndex& index) { return index.objects.keyed(); }
Cipher index_stream_cipher(const ObjectIndex& index) {
  return index.objects.key() ? stream_key(*index.objects.key(), QPDFObjGen(1, 0), "").cipher : Cipher::kNone;
}
bool top_level_object(ObjectIndex& index, size_t n, QPDFObjGen& og) { return index.objects.top_level(n, og); }
bool stored_stream(ObjectIndex& index, QPDFObjGen og, const char*& data, size_t& size, DataKey& key) {
  return index.objects.stored(og, data, size, key);
}

std::shared_ptr<ObjectIndex> index_objects(XrefTable& read, std::shared_ptr<const void> bytes, const char* data,
                                           size_t size, bool mapped, const std::atomic<bool>* cut,
                                           std::shared_ptr<const FileKey> key) {
  if (!data || size == 0) return nullptr;
  return std::make_shared<ObjectIndex>(nullptr, &read, std::move(bytes), data, size, mapped, cut, std::move(key));
}

bool locate_object(ObjectIndex& index, QPDFObjGen og, const char*& begin, const char*& end, bool& top_level,
                   StringKey* strings) {
  return index.objects.locate(og, begin, end, top_level, nullptr, strings, &index);
}
void prepare_strings(ObjectIndex& index, const std::vector<QPDFObjGen>& objects) {
  if (index.objects.keyed()) index.objects.prepare_strings(objects);
}
void signature_met(StringKey& k) {
  if (k.index) k.index->objects.signature_met(k.og);
}
bool decrypt_string(StringKey& k, const char* s, const char* e, std::string& out) {
  if (k.index) return k.index->objects.decrypt_string(k, s, e, out);
  stored_string_bytes(s, e, out);
  return true;
}
bool decrypt_string_onto(StringKey& k, const char* s, const char* e, std::string& out) {
  if (k.index) return k.index->objects.decrypt_string(k, s, e, out, true);
  static std::string stored;  // the layer is used from one thread
  stored_string_bytes(s, e, stored);
  out += stored;
  return true;
}
bool object_stream_bytes(ObjectIndex& index, QPDFObjGen og, const char*& begin, const char*& end) {
  bool top = true;
  const char* at = nullptr;
  return index.objects.locate(og, at, end, top, &begin) && !top;
}
bool object_integer(ObjectIndex& index, QPDFObjGen og, long long& out) { return index.objects.integer(og, out); }
bool stream_data(ObjectIndex& index, QPDFObjGen og, const char*& data, size_t& size, DataKey* key) {
  return index.objects.stream(og, data, size, key);
}
bool stream_extent(ObjectIndex& index, QPDFObjGen og, const char* after_keyword, const char* end,
                   std::string_view length_text, const char*& data, size_t& size, DataKey* key) {
  // An encrypted file's stream as stream_data reads it, with what decrypts it.
  if (index.objects.keyed()) return key && index.objects.stream(og, data, size, key);
  if (key) *key = DataKey();
  Reader r(length_text.data(), length_text.data() + length_text.size());
  Val v;
  if (!r.value_of(v)) return false;
  return index.objects.extent(after_keyword, end, present(v), data, size);
}
bool object_listed(ObjectIndex& index, QPDFObjGen og) { return index.objects.listed(og); }
unsigned long long object_place(ObjectIndex& index, QPDFObjGen og) { return index.objects.place(og); }
size_t object_count(ObjectIndex& index) { return index.objects.count(); }
std::pair<const char*, size_t> index_bytes(ObjectIndex& index) { return {index.data_, index.size_}; }

void done_with(ObjectIndex& index, const char* data, size_t size) { index.objects.note_read(data, size); }
void give_back(ObjectIndex& index) { index.objects.give_back(); }

bool refs_of(ObjectIndex& index, QPDFObjGen og, std::string_view key, std::vector<QPDFObjGen>& refs) {
  const std::string_view names[] = {key};
  // Kept from call to call (the layer is used from one thread): a page's list of annotations read
  // into a new value each time made the allocator sweep its free lists through a long job's heap.
  static Val v[1];
  v[0].reset();
  refs.clear();
  if (!index.objects.read(og, Keys{names, 1}, v)) return false;
  const Val* value = present(v[0]);
  if (!value) return true;
  if (value->kind == Val::Ref) {
    // An array given by reference (as XeTeX writes a page's /Annots).
    return raw_ref_list(index, std::to_string(value->ref.getObj()) + " " + std::to_string(value->ref.getGen()) + " R", refs);
  }
  if (value->kind != Val::Array) return false;
  for (const Val& item : value->items) {
    if (item.kind == Val::Ref) refs.push_back(item.ref);
    else if (item.kind != Val::Null) return false;
  }
  return true;
}

int has_key(ObjectIndex& index, QPDFObjGen og, std::string_view key) {
  const std::string_view names[] = {key};
  Val v[1];
  if (!index.objects.read(og, Keys{names, 1}, v)) return -1;
  return present(v[0]) ? 1 : 0;
}

bool inflate_bytes(const char* in, size_t size, Bytes& out, unsigned long long most_asked) {
  // libdeflate inflates a whole buffer at once, in some half of zlib's instructions; one state for
  // every stream (the layer is used from one thread). It needs room for all of the data: object
  // streams of text inflate to some ten times their size, so that much is given first, then twice
  // as much until it fits or the bound is reached. Room not written is never touched.
  static libdeflate_decompressor* inflater = nullptr;
  // Made when first needed; where there is no memory for it, the job has none to go on with (never
  // a stream taken for one that cannot be read).
  if (!inflater) inflater = libdeflate_alloc_decompressor();
  if (!inflater) throw std::bad_alloc();
  const size_t bound = static_cast<size_t>(std::min<unsigned long long>(most_asked, kMaxInflated));
  size_t most = std::min(std::max<size_t>(size * 16, 64u << 10), bound);
  for (;;) {
    char* room = out.room(std::max<size_t>(most, 1));
    size_t used = 0, got = 0;
    const libdeflate_result r = libdeflate_zlib_decompress_ex(inflater, in, size, room, most, &used, &got);
    if (r == LIBDEFLATE_SUCCESS) {
      out.set_size(got);
      return true;
    }
    if (r != LIBDEFLATE_INSUFFICIENT_SPACE || most >= bound) return false;
    most = std::min(most * 2, bound);
  }
}

bool inflate_data(const char* in, size_t size, std::string& out, unsigned long long most_asked) {
  // One room kept for every stream, and what was inflated copied out of it: each stream kept holds
  // no more than its data. The room a stream far larger than most took (or one that inflates past
  // the bound) is given back, not held between jobs.
  static Bytes room;
  out.clear();
  const bool whole = inflate_bytes(in, size, room, most_asked);
  if (whole) out.assign(room.data(), room.size());
  if (room.capacity() > (1u << 20)) room.release();
  return whole;
}

ReadCounts& read_counts() {
  static ReadCounts counts;
  return counts;
}

bool read_keys(ObjectIndex& index, QPDFObjGen og, const Keys& keys, Val* vals, bool* stream) {
  return index.objects.read(og, keys, vals, stream, &index);
}

bool is_escaped_sig_name(const char* s, const char* e) {
  if (std::find(s, e, '#') == e) return false;
  char got[3];
  size_t n = 0;
  for (const char* q = s + 1; q < e; ++q) {
    char c = *q;
    auto hex = [](char h) { return h >= '0' && h <= '9' ? h - '0' : (h | 0x20) >= 'a' && (h | 0x20) <= 'f' ? (h | 0x20) - 'a' + 10 : -1; };
    if (c == '#' && e - q >= 3 && hex(q[1]) >= 0 && hex(q[2]) >= 0) {
      c = static_cast<char>(hex(q[1]) * 16 + hex(q[2]));
      q += 2;
    }
    if (n == sizeof got) return false;
    got[n++] = c;
  }
  return n == sizeof got && std::memcmp(got, "Sig", 3) == 0;
}

}  // namespace pdfimpl
