// Files as pdfTeX (1.40, PDF 1.5, \pdfobjcompresslevel 2) with hyperref writes them, byte by byte:
// objects in the order pdfTeX ships them (each page's content, links, destinations, resources and
// page object at its shipout; fonts, the page tree, the name tree and the outline at the end),
// every object that is not a stream packed into object streams of 100, an xref stream, Type 1
// fonts embedded with their clear and encrypted parts, links to named destinations in a /Dests
// name tree of six names a leaf and six kids a node.
#pragma once

#include <QString>

namespace bench {

// A book of text as pdfTeX writes it with hyperref: A4 pages of 40 lines in four embedded Type 1
// fonts (a shared figure every fifth page), `links` links a page and one more on two pages of
// three (to sections, equations, pages and citations by /A GoTo with a name; one in five to a web
// address), about seven names a page in the name tree, chapters and sections in the outline;
// with groups, an RGB /Group in every page (pdfTeX's \pdfpageattr), nothing transparent. False
// when it cannot be written.
bool make_tex_book(const QString& path, bool groups, int pages, int links);

// A reference manual as TeX writes it on US letter paper (612 x 792): a title page, a table of
// contents whose every line links to its entry, chapters of sections and subsections with
// running heads and page numbers, code in a typewriter face, a table or figure now and then,
// cross references on every page to sections, pages, tables, figures and the bibliography, the
// bibliography and a two-column index of page links at the end; five embedded Type 1 fonts,
// roman page labels for the front matter, the outline to subsections. False when it cannot be
// written.
inline constexpr int kLetterManualPages = 2415;
bool make_letter_manual(const QString& path, int pages = kLetterManualPages);

}  // namespace bench
