// Files for reading damaged and unusual PDFs at their real size (tests and benchmarks use them): a
// header followed by nothing but catalog words, a book as it comes out of a mail message, its
// header after the message's text, a decompression bomb, content of 100 MB, a long book whose
// table's generations lie.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>

// "%PDF-1.4", then `words` times "/Type /Catalog" and no object (100,000: some 1.5 MB), as a
// damaged or hostile file has it: every word asks which object it stands in.
QByteArray catalog_words_pdf(int words = 100000);

// A book of `pages` A5 pages (a title, a running head, body lines and a page number in two shared
// fonts, a link to the next page), its pages, fonts and annotations in object streams, after
// `text_before` bytes of a mail message (0: none, the book as its producer wrote it). The offsets
// count from the header, as the file was attached. False when it cannot be written.
bool write_mailed_book(const QString& path, int pages, int text_before = 490);

// One 300 x 420 page whose content is a decompression bomb as attackers write one: the five bytes
// "8181>" under /ASCIIHexDecode and eight /RunLengthDecode (each stage 64 times the last: some
// 10^16 bytes of a byte that draws nothing). beside_words: the bomb first in a /Contents array
// whose second stream draws "Beside".
QByteArray decompression_bomb_pdf(bool beside_words = false);

// Two 300 x 420 pages whose /Contents begin with one shared stream of 100 MB of blanks under
// `filter` (/FlateDecode, /LZWDecode or /RunLengthDecode: under 2 MB as stored), then a stream of
// their own that leaves 65 graphics states open and fills 40 40 120 80: the first page in grey
// (0.5 g), the second in blue.
QByteArray large_content_pdf(const std::string& filter);

// A book of `pages` 300 x 420 pages, each drawing "Leaf N" in one of ten fonts (a tenth of the
// pages each), whose table gives the fonts' entries generations 1 to 10 where the fonts are
// written and named under 0, and the entry of the seventh font as free.
QByteArray lying_generations_book(int pages = 1000);
