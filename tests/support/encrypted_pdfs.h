// Encrypted files as `qpdf --encrypt` (QPDF's writer) makes them of other producers' files, and the
// ways transfers damage them: cut where their cross-reference begins (table, trailer and /ID lost).
// For judging whether a file whose trailer is lost is read with its key, as plain, or refused.
#pragma once

#include <QByteArray>
#include <QStringList>

#include <string>
#include <vector>

enum class Lock { kNone, kRc4_40, kRc4_128, kAes128, kAes256, kAes256R5 };

// `plain` encrypted by QPDF's writer as qpdf --encrypt writes it ("owner" the owner password): its
// objects and streams as they stand (nothing recompressed), object streams kept where `packed`, else
// none; the first /ID string the file's own where it has one (the second new, as qpdf makes it; a
// fixed one where it has none), AES's vectors fixed so that the bytes are the same each run. kNone
// writes the file again without a key. metadata: false leaves metadata streams in the clear
// (/EncryptMetadata false; AES-128 and AES-256 only).
// Where `linearized`, written linearised (the first page's objects, the encryption dictionary among
// them, and a section of their own at the head of the file).
QByteArray encrypted_by_writer(const QByteArray& plain, Lock lock, const std::string& user = "", bool packed = false,
                               bool metadata = true, bool linearized = false);
// `plain` written again with its objects packed in object streams (a cross-reference stream), its
// streams as they stand.
QByteArray packed_in_object_streams(const QByteArray& plain);
// The same through the qpdf program itself: `qpdf --encrypt <args> -- <more> in out` with fixed /ID
// and vectors; empty where it fails.
QByteArray encrypted_by_qpdf(const QByteArray& plain, const QStringList& args, const QStringList& more = {});

// The file cut where its last cross-reference section begins (a table's "xref" or a cross-reference
// stream's object): the table, the trailer and what follows are lost with the /ID.
QByteArray cut_at_table(const QByteArray& pdf);

// Four 300 x 420 pages with their own /ID (made of `seed`): three drawing "Page 1" to "Page 3" in
// Flate-compressed content, one whose content is `short_content`, unfiltered.
QByteArray four_pages(const std::string& short_content, int seed);

// What a /V 4 /R 4 handler (RC4 crypt filters) holds for `user` and "owner" under the first /ID
// string `id1`: its /P /O /U entries, and the file key the user password gives (metadata: false
// for /EncryptMetadata false, which the key is made with).
struct Rc4V4 {
  std::string entries;
  std::string key;
};
Rc4V4 rc4_v4(const std::string& user, const std::string& id1, bool metadata = true);
// `data` as that handler encrypts it in object `object` (generation 0), by QPDF's own cipher.
std::string rc4(const Rc4V4& k, int object, const std::string& data);

// The words the pages of strings_and_links() and crypt_filters_v4() show, their link's web address
// and their annotation's /Contents, the title of their /Info, and their XMP packet.
inline constexpr const char* kFirstWords = "Known words";
inline constexpr const char* kSecondWords = "Second page";
inline constexpr const char* kWebAddress = "https://example.org/locked?page=1&(two)";
inline constexpr const char* kNote = "A note \\ kept (with brackets)";
inline constexpr const char* kTitle = "The locked book";
std::string xmp_packet();

// Two 300 x 420 pages whose strings and streams a job that copies them carries: the first draws
// kFirstWords in blue over a blue square (unfiltered content), the second kSecondWords over a red
// square (compressed); on the first, a link to the second by a named destination (the catalog's
// /Names /Dests tree), a link to kWebAddress, and a green square annotation with /Contents kNote
// and an appearance; an outline item titled, /Info with /Title kTitle, and the XMP packet as the
// catalog's /Metadata. In the clear: for the encrypted_by_writer locks.
QByteArray strings_and_links();
// The same as a hand-written tool encrypts it under a /V 4 handler of RC4 crypt filters without a
// user password: streams under `stmf` and strings under `strf` ("/StdCF" or "/Identity"), the
// second page's content naming a crypt filter of its own (`own`: "/Identity", its data in the
// clear, or "/StdCF", encrypted; empty: none), and metadata in the clear under /EncryptMetadata
// false where `metadata_clear`.
QByteArray crypt_filters_v4(const std::string& stmf, const std::string& strf, const std::string& own,
                            bool metadata_clear);

// One 300 x 420 page as a scanner or a hand-written tool writes one: unfiltered content holding a
// 32 x 32 RGB inline image (3 KB of binary data) and a label drawn under it.
QByteArray inline_image_page();

// strings_and_links() as other writers lock it with "owner" as the owner password (and `user` as the
// user's, where given), every object at the top level: mutool (its strings hex, the handler written
// in the trailer with /EncryptMetadata and its crypt filter's /Length in bytes), pdftk (its strings
// literal, the bytes as they are but for escapes, the handler an object of its own, /P -3904) and
// Ghostscript (literal strings with every byte outside printable ASCII in octal, /P written
// unsigned). Any of the locks but AES-256 /R 5; metadata_clear: /EncryptMetadata false (metadata
// in the clear; AES-128 and AES-256).
enum class LockWriter { kMutool, kPdftk, kGhostscript };
QByteArray locked_by(LockWriter writer, Lock lock, const std::string& user = "", bool metadata_clear = false);

// Two 300 x 420 pages of many strings, of every kind of byte a reader must escape (parentheses
// unbalanced, backslashes, carriage returns, NUL and bytes past 127, UTF-16), long ones among them:
// the first draws kFirstWords and links to 24 web addresses, each link an object of its own, one
// after another; the second draws kSecondWords under 12 more written in its /Annots (the page's
// own strings) and a note whose /Contents, /T, /NM and /M are strings of one object; /Info's title
// in UTF-16. In the clear.
QByteArray many_strings();
// The same as locked_by locks it (mutool's long strings wrapped over lines of hex digits, a space
// among them, as writers of long hex strings break them).
QByteArray many_strings_locked_by(LockWriter writer, Lock lock);

// One page under a signature field whose signature's dictionary stores its /Contents (the hex
// digits kSignatureContents) as it is, as the handler's writers leave it, before the /Type that
// names it /Sig (escaped: spelled /S#69g), its /Name "Hollis" and /M encrypted; locked so.
inline constexpr const char* kSignatureContents = "3082010A0282010100C3A5F00DBEEF";
QByteArray signed_locked_by(LockWriter writer, Lock lock, bool escaped);

// objs (numbered from 1) written as they stand in a file locked as a hand-written tool locks one,
// RC4-128 (/V 2 /R 3) without a user password: every string they hold taken as stored, so that
// it decrypts under its own object's key (the same bytes in two objects decrypt to two texts).
QByteArray locked_as_stored(const std::vector<std::string>& objs);
