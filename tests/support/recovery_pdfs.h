// Files for reading damaged and unusual PDFs at their real size (tests and benchmarks use them): a
// header followed by nothing but catalog words, and a book as it comes out of a mail message, its
// header after the message's text.
#pragma once

#include <QByteArray>
#include <QString>

// "%PDF-1.4", then `words` times "/Type /Catalog" and no object (100,000: some 1.5 MB), as a
// damaged or hostile file has it: every word asks which object it stands in.
QByteArray catalog_words_pdf(int words = 100000);

// A book of `pages` A5 pages (a title, a running head, body lines and a page number in two shared
// fonts, a link to the next page), its pages, fonts and annotations in object streams, after
// `text_before` bytes of a mail message (0: none, the book as its producer wrote it). The offsets
// count from the header, as the file was attached. False when it cannot be written.
bool write_mailed_book(const QString& path, int pages, int text_before = 490);
