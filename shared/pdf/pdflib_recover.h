// Files viewers open though PDF does not allow them (pdflib_recover.cpp): lost trailers and
// headers, files cut short, page trees that loop, attachments alone encrypted.
#pragma once

#include "shared/pdf/pdflib_impl.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pdfimpl {

// What viewers read of files PDF does not allow (pdflib_recover.cpp): whether the bytes hold an
// object header "N G obj" anywhere; the last object that says /Type /Catalog (outside streams'
// data, strings and comments, in one pass over the bytes); the file with a trailer naming that
// catalog after it, for QPDF to find when it reconstructs.
bool finds_object(const char* data, size_t size);
// What the file holds that the trailer naming its catalog may name with it, found in the same pass:
// the last object that is an encryption dictionary, the last /Encrypt and /ID written whole in a
// trailer or a cross-reference stream's dictionary (what is left of the sections: the /ID's text).
struct LostTrailer {
  QPDFObjGen encrypt;
  int revision = 0;          // its /R
  bool certificate = false;  // a public-key handler's
  QPDFObjGen named;          // what a surviving section names as /Encrypt
  // Where the sections' /Encrypt entries are written (offset, length), to be read without them.
  std::vector<std::pair<size_t, size_t>> entries;
  // Each encryption dictionary read whole: the object and its /R.
  std::vector<std::pair<QPDFObjGen, int>> dictionaries;
  std::string id;
  QPDFObjGen find;                      // an object looked for (none: 0 0)
  size_t found_at = std::string::npos;  // just past the last header of it that begins an object
};
// What object og is written as, where an object begins under its header "N G obj" (not inside a
// string or a stream's data): not held, a null, number or boolean (no dictionary of any kind: as
// poppler, MuPDF and QPDF read /Encrypt naming it, none), or anything else (a dictionary, damaged
// or not).
enum class Held { kNone, kSimple, kOther };
Held held_value(const char* data, size_t size, QPDFObjGen og);
inline bool holds_object(const char* data, size_t size, QPDFObjGen og) {
  return held_value(data, size, og) != Held::kNone;
}
// Why a file QPDF has no handler for is refused: encrypted for a certificate, or so that it cannot
// be opened; damaged where the bytes hold no encryption dictionary.
QString unsupported_encryption(const char* data, size_t size);
bool last_catalog(const char* data, size_t size, QPDFObjGen& catalog, LostTrailer* lost = nullptr);
// The file with a trailer naming root (and lost's key) after it; the ranges in `blank` read as
// white space (the sections' /Encrypt entries, for reading the file without them).
std::shared_ptr<InputSource> with_trailer_for(const std::string& name, const char* data, size_t size, QPDFObjGen root,
                                              const LostTrailer* lost = nullptr,
                                              const std::vector<std::pair<size_t, size_t>>* blank = nullptr);
// Where the header QPDF takes lies: the first "%PDF-" with a version (digits, a point, a digit)
// that starts in the first kilobyte, or -1. The file's offsets count from there.
long long header_at(const char* data, size_t size);
// Whether the file has no header and an object starts at its byte 0; such a file as QPDF can read
// it (it reads an object at offset 0 as null): the file, then a copy of that object and a
// cross-reference section giving it there, with the file's trailer. Null for any other file, or one
// whose table the bytes do not give.
bool object_at_start(const char* data, size_t size);
std::shared_ptr<InputSource> headless_input(const std::string& name, const char* data, size_t size);
// A file whose header was taken off (a mail or transfer tool's doing): no header, an object at
// byte 0, and startxref's offset missing its section by the header's length, which the nearest
// section before it tells; 0 for any other file. reheaded_input: the file as QPDF reads it, as
// much put back before it (null for any other file). offsets_frame: where the file's offsets
// count from in its bytes (the header's place; less than 0 for a header taken off).
long long removed_header(const char* data, size_t size);
std::shared_ptr<InputSource> reheaded_input(const std::string& name, const char* data, size_t size);
// The object whose header "N G obj" the bytes hold after their last "endobj": the one a file cut
// part way ends inside of (none, 0 0, where the file ends after an object).
QPDFObjGen object_cut_short(const char* data, size_t size);
// Whether the file's end was lost: no startxref follows its last object (a rebuilt file whose
// startxref stands was damaged, not cut, and what it names that is nowhere is a null).
bool end_lost(const char* data, size_t size);
// A file cut just after an object (its last bytes "endobj" and white space): QPDF drops an object
// that only white space follows to the end of its input, as no viewer does. The file as QPDF reads
// it then, a comment after it; null for any other file.
std::shared_ptr<InputSource> ended_input(const std::string& name, const char* data, size_t size);
// The file with the startxref of its end read as blanks, so that QPDF rebuilds its cross-reference
// from the objects the bytes hold, as viewers rebuild a table whose generations lie (see XrefTable).
std::shared_ptr<InputSource> rebuilt_input(const std::string& name, const char* data, size_t size);
long long offsets_frame(const char* data, size_t size);
// Whether a file QPDF opened with a stand-in key (its user password not given) holds nothing a job
// may read that the key decrypts: a /V 4 or 5 handler whose streams and strings are /Identity, and no
// stream reachable from the trailer (embedded files' data apart: no job carries them) naming a crypt
// filter of its own, and where attachments are encrypted no page reaching one (a page copied whole
// carries its file attachments). False for anything not proven clear, a walk cut by its budget
// included.
bool clear_without_key(QPDF& pdf);

// QPDF walks page trees and the objects it copies recursively, so a hostile file with a chain of
// tens of thousands of nested objects would overflow the stack. Such files are refused before QPDF
// walks them. Real files nest a few dozen levels; article threads chain their beads, so a few
// thousand are allowed (QPDF itself copes with some twenty thousand).
constexpr int kMaxTreeDepth = 5000;
// The item budget of a walk over the page tree of a file of file_size bytes: a tree read once
// takes fewer items than its file has bytes, so only nodes read again can spend it.
size_t page_tree_budget(size_t file_size);
// The page tree of a file of file_size bytes QPDF reads, laid out in QPDF's memory as viewers read
// it: loops cut where they lead back, nodes listed twice read twice, the root's /Count heeded where
// they are, within the pages the file's size can stand for (the rule is told in pdflib_recover.cpp).
// kTooDeep and kTooLarge: the file is refused.
enum class PageTreeRead { kRead, kTooDeep, kTooLarge };
PageTreeRead read_page_tree(QPDF& pdf, size_t file_size);

}  // namespace pdfimpl
