// The byte reader's decryption of encrypted files (pdflib_decrypt.cpp).
#pragma once

#include "shared/pdf/pdflib_impl.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pdfimpl {

// How the byte reader decrypts an encrypted file (pdflib_decrypt.cpp): with the key proved from its
// bytes (or by QPDF when it opened the file), each object's strings and each stream's data by the
// key made for that object (RC4, AES-128, AES-256 as the handler's /StmF and /StrF say; /Identity
// in the clear), with the ciphers of gnutls (QPDF's own), and for AES and strings the processor's
// AES instructions or nettle's (gnutls's). What
// the byte reader is not sure of is left to QPDF: a stream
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
// RC4 and AES-128's keys (/V 1, 2 or 4, /R 2 to 4) are made from the password and the first /ID
// string as QPDF makes them (compute_encryption_key), and proved by the /U entry it makes, for the
// user's password or, failing that, for the user's the owner's unseals from /O. Where the bytes give
// the handler's ciphers plainly as well (its crypt filters, /EncryptMetadata; the table's /ID),
// `file` is the key the byte reader reads the file with, QPDF not opening it (see file_key).
std::optional<ProvedKey> prove_key(const char* data, size_t size, const XrefTable& table, const std::string& password);
bool same_handler(QPDF& pdf, const ProvedKey& k);
bool is_encryption_dictionary(const FileKey& k, QPDFObjGen og);
DataKey string_key(const FileKey& k, QPDFObjGen og);
// Whether each object's strings have a key of their own (all but AES-256's, and strings in the
// clear), and the keys of n objects made together (string_key's of each).
bool keys_per_object(const FileKey& k);
void string_keys(const FileKey& k, const QPDFObjGen* objects, size_t n, DataKey* out);
bool strings_clear(const FileKey& k);  // strings stored in the clear (/StrF /Identity)
// The key of stream og whose /Type is `type` (empty: none given): the cross-reference stream and,
// where the handler leaves metadata in the clear, metadata streams are not encrypted.
DataKey stream_key(const FileKey& k, QPDFObjGen og, std::string_view type);
// Data decrypted: false where they are not what the cipher makes (AES: not a vector and whole
// blocks, or padding QPDF would not take off), nothing then given. decrypts: whether they would
// be (only AES's last block is decrypted to tell).
bool decrypt(const DataKey& k, const char* data, size_t size, std::string& out);
bool decrypts(const DataKey& k, const char* data, size_t size);
// The same of a string's bytes: the key last used kept scheduled (an object's strings share its
// key; AES-256's is the file's), or its schedule made before (schedule_keys).
bool decrypt_string_data(const DataKey& k, const char* data, size_t size, std::string& out,
                         const unsigned char* scheduled = nullptr);
// The same put after what out holds (false: out as it was).
bool decrypt_string_onto(const DataKey& k, const char* data, size_t size, std::string& out,
                         const unsigned char* scheduled = nullptr);
// The schedules of n keys of one cipher made together (RC4's of 5 to 16 bytes, AES-128's by the
// processor's AES instructions), schedule_size() bytes each; none (size 0) of other keys.
size_t schedule_size(const DataKey& k);
void schedule_keys(const DataKey* keys, size_t n, unsigned char* out);
// Data decrypted as QPDF gives them where AES's padding does not hold (all but the vector); false
// for AES data that are no vector and whole blocks.
bool decrypt_as_read(const DataKey& k, const char* data, size_t size, std::string& out);
// A stream's /Filter and /DecodeParms as direct values without its crypt filter (/Crypt: undone
// wherever its data are read, and no filter of an output that is not encrypted); false, nothing
// changed, where it names none.
bool without_crypt_filter(QPDFObjectHandle& filter, QPDFObjectHandle& parms);

}  // namespace pdfimpl
