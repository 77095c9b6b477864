// Encrypted files as `qpdf --encrypt` (QPDF's writer) makes them of other producers' files, and the
// ways transfers damage them: cut where their cross-reference begins (table, trailer and /ID lost).
// For judging whether a file whose trailer is lost is read with its key, as plain, or refused.
#pragma once

#include <QByteArray>
#include <QStringList>

#include <string>

enum class Lock { kNone, kRc4_40, kRc4_128, kAes128, kAes256, kAes256R5 };

// `plain` encrypted by QPDF's writer as qpdf --encrypt writes it ("owner" the owner password): its
// objects and streams as they stand (nothing recompressed), object streams kept where `packed`, else
// none; the first /ID string the file's own where it has one (the second new, as qpdf makes it; a
// fixed one where it has none), AES's vectors fixed so that the bytes are the same each run. kNone
// writes the file again without a key.
// Where `linearized`, written linearised (the first page's objects, the encryption dictionary among
// them, and a section of their own at the head of the file).
QByteArray encrypted_by_writer(const QByteArray& plain, Lock lock, const std::string& user = "", bool packed = false,
                               bool linearized = false);
// The same through the qpdf program itself: `qpdf --encrypt <args> -- <more> in out` with fixed /ID
// and vectors; empty where it fails.
QByteArray encrypted_by_qpdf(const QByteArray& plain, const QStringList& args, const QStringList& more = {});

// The file cut where its last cross-reference section begins (a table's "xref" or a cross-reference
// stream's object): the table, the trailer and what follows are lost with the /ID.
QByteArray cut_at_table(const QByteArray& pdf);

// Four 300 x 420 pages with their own /ID (made of `seed`): three drawing "Page 1" to "Page 3" in
// Flate-compressed content, one whose content is `short_content`, unfiltered.
QByteArray four_pages(const std::string& short_content, int seed);

// One 300 x 420 page as a scanner or a hand-written tool writes one: unfiltered content holding a
// 32 x 32 RGB inline image (3 KB of binary data) and a label drawn under it.
QByteArray inline_image_page();
