// What a stream's data prove of the reading they came from (pdflib_evidence.cpp).
#pragma once

#include "shared/pdf/pdflib_impl.h"

#include <string_view>

namespace pdfimpl {

// What a stream's data prove of the reading they came from (pdflib_evidence.cpp): yes where they
// decode to the end with the check their filter carries (Flate's Adler-32; LZW, ASCII85 and
// ASCIIHex to their end mark over a few dozen bytes), or where they read as content syntax with at
// least kContentProves bytes of operators and numbers and two operators; structure where (read with
// an AES key) a stream that cannot tell otherwise has AES's structure alone (whole blocks after the
// vector, valid padding), which chance gives one whole-block stream in some 250; no where a filter's
// data break, AES's padding does not hold, or content holds bytes of no text where its operators
// and numbers stand; unshaped where, read with an AES key, the stored data are no whole number of
// blocks after a vector (no AES key wrote them); unknown otherwise. Streams of a few bytes, images
// and fonts in the clear, and filters not undone here tell nothing.
enum class Proof { kUnknown, kNo, kYes, kStructure, kUnshaped };
inline constexpr size_t kContentProves = 16;
Proof stream_proof(QPDFObjectHandle stream, Cipher cipher, unsigned long long* piped = nullptr);
// How data read as content: proving it (every token well formed, every operator known, unknown
// ones between BX and EX where nothing counts, kContentProves bytes of operators and numbers, a
// string, name or bracket counting one, and two operators at least), broken (a byte of no text in
// an operator, a number or a hex string before that), or nothing either way. `whole`: the data are
// the stream's whole (else a first part, which may end inside a token).
enum class ContentRead { kNothing, kProves, kBroken };
ContentRead read_content(std::string_view data, bool whole = true);
bool content_syntax(std::string_view data, bool whole = true);
// Streams no key covers or that name a crypt filter of their own: the cross-reference, metadata,
// attachments' data; and empty ones.
bool passed_over(QPDFObjectHandle dict);
// What a file's streams prove, read without the key (`plain`) and with it (`keyed`, its cipher
// `cipher`); either may be null: for each reading how many streams prove it, how many give AES's
// structure alone, how many break; and how many are no AES ciphertext at all (tells against any
// AES key). At most kStreamsTold streams that tell are asked.
struct StreamsTell {
  struct Reading {
    int proves = 0, chance = 0, breaks = 0;
  };
  Reading plain, keyed;
  int unshaped = 0;
  int asked = 0;
};
inline constexpr int kStreamsTold = 8;
// until_proved: asked only until a stream proves the keyed reading (no weighing can then show it
// broken; see shown_broken).
StreamsTell streams_tell(QPDF* plain, QPDF* keyed, Cipher cipher, bool until_proved = false);
// The same of the keyed reading from the bytes of a file the byte reader reads with its key, in the
// order and within the bounds QPDF's reading is asked in, until a stream proves it; none where the
// bytes cannot be sure of a stream on the way (QPDF's reading then tells).
std::optional<StreamsTell> streams_tell(ObjectIndex& index, Cipher cipher);
// The one weighing of a reading: proven where its proofs could not be chance against the streams
// that break under it and those do not outweigh them; shown broken where streams break under it and
// nothing beyond chance holds against them.
bool proven(const StreamsTell::Reading& r);
bool shown_broken(const StreamsTell::Reading& r);

}  // namespace pdfimpl
