// Where a file's objects lie in its bytes (pdflib_index.cpp): the object index, object streams,
// streams' data, and what the byte reader has looked at.
#pragma once

#include "shared/pdf/pdflib_impl.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pdfimpl {

// An index of the file's objects over data (kept alive by bytes, when given) by the table QPDF
// read; null for an encrypted file unless keyed and file_key gives its key (its objects are then
// decrypted as they are read, see locate_object and stream_data). own: the same table read from
// the bytes (read_xref's encrypted_table, which it takes), copied from QPDF's otherwise.
std::shared_ptr<ObjectIndex> index_objects(QPDF& pdf, std::shared_ptr<const void> bytes, const char* data,
                                           size_t size, bool mapped = false, const std::atomic<bool>* cut = nullptr,
                                           bool keyed = false, XrefTable* own = nullptr, bool proved_here = false);
// Whether the index reads an encrypted file (with its key).
bool index_keyed(const ObjectIndex& index);
// The cipher the index's key decrypts streams with (none: a plain file's index).
Cipher index_stream_cipher(const ObjectIndex& index);
// Object number n of the table where it lies in the file's body (with its generation).
bool top_level_object(ObjectIndex& index, size_t n, QPDFObjGen& og);
// Where stream og's stored data lie (as stream_data finds them) and what decrypts them, whether
// that makes data or not; false where stream_data could not say.
bool stored_stream(ObjectIndex& index, QPDFObjGen og, const char*& data, size_t& size, DataKey& key);
// The same over a table read from the bytes (read_xref), which it takes: QPDF has not read the file.
// An encrypted file's (read_xref's encrypted_table) with the key the bytes proved (prove_key's file).
std::shared_ptr<ObjectIndex> index_objects(XrefTable& read, std::shared_ptr<const void> bytes, const char* data,
                                           size_t size, bool mapped = false, const std::atomic<bool>* cut = nullptr,
                                           std::shared_ptr<const FileKey> key = nullptr);
// Bytes of a mapped file copied to the output: counted, and the pages read given back from time
// to time (read again from the file if needed); give_back gives them all back now.
void done_with(ObjectIndex& index, const char* data, size_t size);
void give_back(ObjectIndex& index);
// What decrypts the strings of one object of an encrypted file's body, where its bytes are read:
// each string as a reader meets it, by the object's key (made at its first string). A signature's
// dictionary (one naming /Sig, whose /Contents QPDF reads as stored) is given up where its reader
// meets the name (see is_sig_name), and QPDF reads it. No index: the strings stand as stored (a
// plain file's, an object stream's).
struct StringKey {
  ObjectIndex* index = nullptr;
  QPDFObjGen og;
  const char* begin = nullptr;  // the object's value, just past its header
  const char* end = nullptr;
  DataKey key;
  // The key's schedule where it was made before (prepare_strings), its own copy (another object's
  // batch may be made while this one is read); size 0: none.
  size_t schedule_size = 0;
  alignas(16) unsigned char schedule[256];
  // As a reader of object og's value (begin to end) of index starts: its key not made yet.
  void start(ObjectIndex* i, QPDFObjGen o, const char* b, const char* e) {
    index = i;
    og = o;
    begin = b;
    end = e;
    key.cipher = Cipher::kNone;
    schedule_size = 0;
  }
};
// The strings' keys of top-level objects a reader is about to read one after another (a page's
// annotations): at the first string of one of them, the keys of eight (it and those after it) made
// together and scheduled side by side. Kept until the next such call.
void prepare_strings(ObjectIndex& index, const std::vector<QPDFObjGen>& objects);
// The string whose text runs from s to e (its delimiters included) in an object k decrypts: its
// bytes decrypted into out (whose room the caller keeps); false where they are not read here.
bool decrypt_string(StringKey& k, const char* s, const char* e, std::string& out);
// The same put after what out holds.
bool decrypt_string_onto(StringKey& k, const char* s, const char* e, std::string& out);
// Whether the name whose text runs from s (its '/') to e is /Sig, escapes read as QPDF reads them.
// A signature's dictionary keeps its /Contents as stored: a reader of an encrypted object that
// decrypted strings and met that name gives the object up (signature_met), and QPDF reads it.
bool is_escaped_sig_name(const char* s, const char* e);
[[gnu::always_inline]] inline bool is_sig_name(const char* s, const char* e) {
  const size_t n = static_cast<size_t>(e - s);
  if (n == 4) return std::memcmp(s, "/Sig", 4) == 0;
  // Spelled with escapes: six bytes ("/S#69g") to ten ("/#53#69#67"), an 'S' or an escape first,
  // an 'i' or an escape after an 'S' (what most names of those lengths fail at once).
  if (n < 6 || n > 10 || (s[1] != '#' && (s[1] != 'S' || (s[2] != 'i' && s[2] != '#')))) return false;
  return is_escaped_sig_name(s, e);
}
void signature_met(StringKey& k);
// Where object og's value lies in the bytes: from just after "N G obj" in the file (top_level), or
// from its place in its decompressed object stream, to the end of the bytes holding it, as stored.
// In an encrypted file, strings gives what decrypts the strings of a top-level object (a reader
// that reads no string asks for none); the encryption dictionary is not located (QPDF reads it).
bool locate_object(ObjectIndex& index, QPDFObjGen og, const char*& begin, const char*& end, bool& top_level,
                   StringKey* strings = nullptr);
// The decompressed object stream og lies in, whole (false for an object of the file's body).
bool object_stream_bytes(ObjectIndex& index, QPDFObjGen og, const char*& begin, const char*& end);
bool object_integer(ObjectIndex& index, QPDFObjGen og, long long& out);  // an object that is a whole number
bool object_listed(ObjectIndex& index, QPDFObjGen og);                   // in use in the file's table
// Where og lies as an order to read objects in: the file's body by offset, then object streams one
// after another (each inflated once when objects are read in this order).
unsigned long long object_place(ObjectIndex& index, QPDFObjGen og);
size_t object_count(ObjectIndex& index);  // one more than the largest object number in the table
std::pair<const char*, size_t> index_bytes(ObjectIndex& index);           // the file's bytes
// The objects a dictionary's array value lists (annotations, say), read from the bytes; false when
// the value is anything but a list of references (or absent: then refs is empty).
bool refs_of(ObjectIndex& index, QPDFObjGen og, std::string_view key, std::vector<QPDFObjGen>& refs);
// Whether dictionary og has a value for key, read from the bytes: 1 yes, 0 no, -1 cannot tell.
int has_key(ObjectIndex& index, QPDFObjGen og, std::string_view key);

// What the byte reader has looked at since the program started (tests and benchmarks read it):
// objects located at their offsets, and bytes looked through for their headers.
struct ReadCounts {
  unsigned long long located = 0;
  unsigned long long header_bytes = 0;
  unsigned long long names_from_bytes = 0;   // named destinations read from the bytes
  unsigned long long names_through_qpdf = 0; // named destinations looked up through QPDF
  unsigned long long annotations_made = 0;   // annotations of page copies made objects of the output
  unsigned long long links_as_text = 0;      // links of page copies relinked and written as text
  unsigned long long streams_inflated = 0;   // object streams read (inflated) from the bytes
  unsigned long long streams_dropped = 0;    // of them, let go to make room for another
  unsigned long long tree_items = 0;         // kids taken by the walks over page trees (either reading)
  unsigned long long catalog_bytes = 0;      // bytes looked at in files' bytes for their catalog
  unsigned long long qpdf_readings = 0;      // files QPDF has read
  unsigned long long chain_items = 0;        // actions and arrays' items read for links' action chains
  unsigned long long markup_items = 0;       // numbers and characters read for markup drawn without an appearance
  unsigned long long transparency_reads = 0; // objects the transparency walk read (either reading)
  unsigned long long kinds_read = 0;         // objects pages name read through to tell whether they are dictionaries
  unsigned long long evidence_streams = 0;   // streams read for what they prove of a key
  unsigned long long contents_read = 0;      // content streams decoded for what they leave open
  unsigned long long strings_decrypted = 0;  // strings of encrypted files the byte reader decrypted
  unsigned long long streams_decrypted = 0;  // stream data (object streams included) it decrypted
  unsigned long long entries_taken = 0;      // link entries the one-pass reading took from the last link's bytes
};
ReadCounts& read_counts();
// The most white space and comments looked through for an object's header at its offset.
inline constexpr long kHeaderLook = 256;
// Bytes in a buffer of the C allocator's, taken unfilled: inflated data are written once, where
// they stay (a std::string is zeroed as it is sized and copied into as it is assigned, and each
// touches fresh memory a page fault at a time).
class Bytes {
public:
  Bytes() = default;
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;
  ~Bytes() { std::free(p_); }
  const char* data() const { return p_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  void clear() { size_ = 0; }
  void release() {
    std::free(p_);
    p_ = nullptr;
    size_ = capacity_ = 0;
  }
  // Room for n bytes; what was held is lost.
  char* room(size_t n) {
    size_ = 0;
    if (n > capacity_) {
      release();
      p_ = static_cast<char*>(std::malloc(n));
      if (!p_) throw std::bad_alloc();
      capacity_ = n;
    }
    return p_;
  }
  void set_size(size_t n) { size_ = n; }
  // No more room held than the bytes take (the rest given back where it lies).
  void fit() {
    if (size_ == 0 || size_ >= capacity_) return;
    if (void* q = std::realloc(p_, size_)) {
      p_ = static_cast<char*>(q);
      capacity_ = size_;
    }
  }
  void assign(const char* p, size_t n) {
    room(n);
    if (n) std::memcpy(p_, p, n);
    size_ = n;
  }
private:
  char* p_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};
// Flate data inflated into out, whose room is taken as needed (see inflate_data).
bool inflate_bytes(const char* in, size_t size, Bytes& out, unsigned long long most = ~0ULL);
// Flate data inflated (up to a bound, or up to most bytes where that is less); false when they do
// not inflate whole within it.
bool inflate_data(const char* in, size_t size, std::string& out, unsigned long long most = ~0ULL);
// Where stream og's encoded data lie in the bytes: after its "stream" keyword, blanks and one end of
// line (as QPDF starts them), as long as its /Length says (a whole number, or a reference to one),
// "endstream" right after. False when any of that does not hold: QPDF then reads the stream, and
// finds where its data end. In an encrypted file the data are as stored, *key what decrypts them;
// false where no key is asked for, or the stream is not one the byte reader decrypts.
bool stream_data(ObjectIndex& index, QPDFObjGen og, const char*& data, size_t& size, DataKey* key = nullptr);
// The same from just past the "stream" keyword of stream og's dictionary already read, its /Length
// as written (key as for stream_data).
bool stream_extent(ObjectIndex& index, QPDFObjGen og, const char* after_keyword, const char* end,
                   std::string_view length_text, const char*& data, size_t& size, DataKey* key = nullptr);

}  // namespace pdfimpl
