// Inputs the benchmarks share, generated as their producers write them: a book as pdfTeX writes
// it and a manual drawn through the layer with links and outlines added as a document preparation
// program adds them.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QString>

#include <cstddef>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace bench {

// The page group pdfTeX, office suites and cairo give their pages: RGB, isolated.
inline constexpr const char* kRgbGroup = "<< /Type /Group /S /Transparency /I true /CS /DeviceRGB >>";

inline QPDFObjectHandle dict(const std::string& text) { return QPDFObjectHandle::parse(text); }

// A font's /Widths of n glyphs, varied by seed.
std::string widths(int n, int seed);
// n words drawn from list (count of them), a space between: the running text of generated pages.
std::string words_from(std::mt19937& rng, int n, const char* const* list, size_t count);

// A file of A4 pages, the pages listed flat under one node; page(i) gives each page's dictionary
// (without /Type, /Parent; A4 where it gives no /MediaBox).
void write_pages(const QString& path, int pages, bool object_streams,
                 const std::function<QPDFObjectHandle(QPDF&, int)>& page);

// Lines of text in the fonts named, as a typesetter shows them.
std::string text_content(const std::vector<std::string>& fonts, int page, int lines);

// kBookPages pages as pdfTeX writes a book: a resource dictionary a page naming four shared Type 1
// fonts (and a shared figure every fifth page), 40 lines of text a page, objects in object
// streams; with groups, an RGB /Group in the page attributes, nothing transparent.
inline constexpr int kBookPages = 2407;
void make_book(const QString& path, bool groups);

// kManualPages A4 pages set like a reference manual: four embedded subset fonts, a figure on
// every page, ten links a page (to pages and to web addresses), outlines for 100 chapters and 600
// sections, objects in object streams (~18 MB). False when it cannot be drawn.
inline constexpr int kManualPages = 2400;
bool make_manual(const QString& path);

// 2,000 pages as office suites write them: resources written in each page naming six shared
// TrueType fonts, 45 lines of text a page; with groups, an RGB /Group on every page.
void make_office(const QString& path, bool groups);

// 500 pages as cairo writes them: a resource dictionary object a page with an ExtGState at /ca 0.5,
// a translucent box over an opaque one and a line of text; with groups, an RGB /Group on every page.
void make_cairo(const QString& path, bool groups);
// The same pages with their groups, each with two Squares whose appearances blend (Screen,
// Difference) as PyMuPDF writes them.
void make_annotated_cairo(const QString& path);

// kCadPages A3 pages as CAD and map programs export drawings: one content stream a page of
// kCadObjects path objects (outlines stroked, area fills at 40 % through an ExtGState /ca), some
// labels, ~320 KB of Flate data a page; a resource dictionary a page naming shared states and a
// font; no page group.
inline constexpr int kCadPages = 200;
inline constexpr int kCadObjects = 6000;
void make_cad(const QString& path);
// `pages` A4 pages holding only "Page N of `pages`" at the foot (what the overlay and stamping tools
// stamp with); false when it cannot be written.
bool make_numbers(const QString& path, int pages);
// A book with links on every page as its producer writes one; with groups, an RGB /Group in every
// page dictionary (pdfTeX's \pdfpageattr, cairo's own), nothing transparent.
//   kPdfTeX  make_tex_book's (tex_pdfs.h) with 20 hyperref links a page and one more on two pages
//            of three, to names in a /Dests name tree, written as pdfTeX writes its bytes
//   kOffice  make_office's pages with 10 links a page written as office suites write them, no
//            object streams (its 2,000 pages whatever `pages` says)
//   kCairo   pages of text as cairo writes a document: a resource dictionary object a page whose
//            ExtGState is opaque, 12 links a page to named destinations, objects in object streams
enum class Writer { kPdfTeX, kOffice, kCairo };
void make_linked_book(const QString& path, bool groups, Writer writer, int pages);

}  // namespace bench
