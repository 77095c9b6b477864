// The byte reader's decryption of encrypted files (pdflib_decrypt.cpp).
#pragma once

#include "shared/pdf/pdflib_impl.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pdfimpl {

// How the byte reader decrypts an encrypted file (pdflib_decrypt.cpp): with the key QPDF proved when
// it opened the file, each object's strings and each stream's data by the key made for that object
// (RC4, AES-128, AES-256 as the handler's /StmF and /StrF say; /Identity in the clear), with the
// ciphers of gnutls (QPDF's own). What the byte reader is not sure of is left to QPDF: a stream
// naming a crypt filter of its own, attachments under another filter than the streams', a
// signature's dictionary, data that are no whole AES blocks with valid padding.
struct FileKey;
// The key of a file QPDF opened with its password proved (user or owner), by QPDF or, where
// proved_here, by prove_key; null where the byte reader cannot read it so (a handler method it does
// not know, a key QPDF was given rather than made).
std::shared_ptr<const FileKey> file_key(QPDF& pdf, bool proved_here = false);
// AES-256's key (/Standard, /V 5, /R 5 or 6) made from the password where it proves to be the
// user's or the owner's, from the encryption dictionary the newest section of `table` names
// (read_xref's encrypted_table), with gnutls's hashes and AES: QPDF's own proof works through its
// pipelines a block at a time, five hashes an opening, some six times the work.
// None where the bytes do not give the handler plainly or the password proves nothing (QPDF then
// proves it, or says why not). QPDF opens the file with the key (setPasswordIsHexKey), and what it
// reads of the handler must be what the key was made from (same_handler), or QPDF proves it again.
std::optional<ProvedKey> prove_key(const char* data, size_t size, const XrefTable& table, const std::string& password);
bool same_handler(QPDF& pdf, const ProvedKey& k);
bool is_encryption_dictionary(const FileKey& k, QPDFObjGen og);
DataKey string_key(const FileKey& k, QPDFObjGen og);
bool strings_clear(const FileKey& k);  // strings stored in the clear (/StrF /Identity)
// The key of stream og whose /Type is `type` (empty: none given): the cross-reference stream and,
// where the handler leaves metadata in the clear, metadata streams are not encrypted.
DataKey stream_key(const FileKey& k, QPDFObjGen og, std::string_view type);
// Data decrypted: false where they are not what the cipher makes (AES: not a vector and whole
// blocks, or padding QPDF would not take off), nothing then given. decrypts: whether they would
// be (only AES's last block is decrypted to tell).
bool decrypt(const DataKey& k, const char* data, size_t size, std::string& out);
bool decrypts(const DataKey& k, const char* data, size_t size);
// A stream's /Filter and /DecodeParms as direct values without its crypt filter (/Crypt: undone
// wherever its data are read, and no filter of an output that is not encrypted); false, nothing
// changed, where it names none.
bool without_crypt_filter(QPDFObjectHandle& filter, QPDFObjectHandle& parms);

}  // namespace pdfimpl
