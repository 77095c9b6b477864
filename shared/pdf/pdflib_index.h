// Where a file's objects lie in its bytes (pdflib_index.cpp): the object index, object streams,
// streams' data, and what the byte reader has looked at.
#pragma once

#include "shared/pdf/pdflib_impl.h"

#include <atomic>
#include <memory>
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
// The same over a table read from the bytes (read_xref), which it takes: QPDF has not read the file.
std::shared_ptr<ObjectIndex> index_objects(XrefTable& read, std::shared_ptr<const void> bytes, const char* data,
                                           size_t size, bool mapped = false, const std::atomic<bool>* cut = nullptr);
// Bytes of a mapped file copied to the output: counted, and the pages read given back from time
// to time (read again from the file if needed); give_back gives them all back now.
void done_with(ObjectIndex& index, const char* data, size_t size);
void give_back(ObjectIndex& index);
// Where object og's value lies in the bytes: from just after "N G obj" in the file (top_level), or
// from its place in its decompressed object stream, to the end of the bytes holding it. In an
// encrypted file, a top-level object whose value holds strings is given as its value with the
// strings decrypted (as hex strings) and "endobj" after it, valid while the objects located after it
// have not filled the room kept for such values; one that is a stream holding strings, the
// encryption dictionary and a signature's are not located (QPDF reads them).
bool locate_object(ObjectIndex& index, QPDFObjGen og, const char*& begin, const char*& end, bool& top_level);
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
};
ReadCounts& read_counts();
// The most white space and comments looked through for an object's header at its offset.
inline constexpr long kHeaderLook = 256;
// Flate data inflated (up to a bound); false when they do not inflate whole.
bool inflate_data(const char* in, size_t size, std::string& out);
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
