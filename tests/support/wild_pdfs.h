// PDFs written byte by byte as other producers write them: wrong or unresolvable stream lengths,
// blanks after `stream`, pages whose /Parent is not the node that lists them, content streams shared
// by several pages (beside streams closing states they never opened), numbers too large to convert,
// named destinations behind indirect /Annots arrays, destinations by reference, name trees out of
// order, an /Annots array shared by pages, filled forms without appearances, untidy content,
// incremental updates, a stream dictionary referring to a page, keys given twice, a damaged
// `endstream`, no header or one after a mail message, an attached PDF's catalog. Each file comes
// with what a viewer shows on each page, so that tests can check a job's output for the same.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

// A point of a page (unrotated page space, points) and the colour a viewer paints there.
struct WildSpot {
  double x = 0, y = 0;
  QColor colour;
};

// What a page shows.
struct WildPage {
  QString what;             // how the producer wrote it, for failure messages
  double w = 360, h = 360;  // media box [0 0 w h]
  int rotate = 0;           // the turn a viewer applies: 0, 90, 180 or 270
  std::vector<WildSpot> spots;
  QStringList words;  // found on the page by pdftotext (see stops_poppler)
  QStringList never;  // never found: content an update replaced, or that no page draws
  int notes = 0;      // text notes (/Subtype /Text) shown on it
  // A Q too many: poppler stops drawing the page there, where other viewers pass over it; its
  // words are read as Qt PDF (PDFium) reads them.
  bool stops_poppler = false;
};

// A link, told apart from the others of its page by the left edge of its /Rect.
struct WildLink {
  int page = 0;     // 1-based, the page it is on
  double left = 0;  // its /Rect's left edge
  int target = 0;   // 1-based page it leads to; 0: none (a name or page number the file does not give)
  QString how;      // how its destination is written
};

// A form field and the value it holds.
struct WildField {
  int page = 0;   // the page of its widget
  QString name;   // full name
  QString value;  // /V as PDF text: "(Hello)", "/Yes"
};

struct WildPdf {
  QString name;  // a file stem
  QByteArray bytes;
  std::vector<WildPage> pages;
  QString refusal;  // when not empty, the plain reason every job gives for the file
  std::vector<WildLink> links;
  std::vector<WildField> fields;  // the file has an /AcroForm of these
};

// Where a point of the page lands as a viewer shows it (origin at the lower left, y up) when the
// page turns by its /Rotate plus `extra` degrees clockwise; and the size it shows at.
QPointF wild_shown(const WildPage& page, double x, double y, int extra = 0);
QSizeF wild_shown_size(const WildPage& page, int extra = 0);

// /Length too long, too short, a reference to a name and to a string: one page each, then a tidy page.
WildPdf wild_wrong_length();
// A cross-reference stream; pages, fonts and a content stream's /Length inside an object stream.
WildPdf wild_length_in_object_stream();
// `stream` followed by blanks before its end of line: a content stream and an RGB image whose four
// pixels differ, so that data read from the wrong byte change the colours drawn.
WildPdf wild_blanks_after_stream();
// Two pages inherit box, turn and resources from an intermediate node; the /Parent of one of them
// points to the root instead.
WildPdf wild_parent_elsewhere();
// A header stream drawn by four pages: directly by one, in /Contents arrays by the others.
WildPdf wild_shared_contents();
// A 400-digit number in one page's /MediaBox (rotate false) or /Rotate (rotate true) among good pages.
WildPdf wild_huge_number(bool rotate);
// Links whose destinations are names, in a /Names /Dests tree with /Kids and /Limits (name_tree)
// or the catalog's /Dests dictionary, on pages with indirect /Annots arrays, as /Dest, as a direct
// /A and as an /A by reference; two actions with explicit destinations; destinations (and a name)
// giving their page by its number, one a number past the last page.
WildPdf wild_named_links(bool name_tree);
// Destinations and actions given by reference: /Dest to an explicit destination, to a name of the
// catalog's /Dests and to a string of the /Names tree; a direct GoTo whose /D is a reference to an
// explicit destination or a string; a GoTo by reference whose /D is a reference again.
WildPdf wild_links_by_reference();
// A /Names /Dests tree with keys out of order in a leaf, keys outside their leaf's /Limits and a key
// given twice (the first in the tree's order counts).
WildPdf wild_name_tree_unsorted();
// A /Names /Dests tree with a key written as a name and one as a number, each first in its leaf,
// and links to them as strings (leading nowhere) and to the string keys after them.
WildPdf wild_name_tree_odd_keys();
// A long document's tree: 1,000 names in four levels, every leaf's keys shuffled and the /Limits
// of some leaves wrong, and 60 links to names across it.
WildPdf wild_name_tree_large();
// Pages 1 and 2 refer to one /Annots array: a link to page 3 and a text note whose /P is page 1.
WildPdf wild_shared_annots();
// The file written again by QPDF, encrypted (AES-256, or AES-128 /V 4 where aes128) with an empty
// user password: it opens without one.
WildPdf wild_encrypted(const WildPdf& w, bool aes128 = false);

// A form as office suites write it: text fields with values and no appearance, a check box with
// its appearances, /NeedAppearances true, /DR and /DA.
WildPdf wild_filled_form();
// A form with /NeedAppearances whose text fields' widgets have a /Rect ending at 1e19, written as a
// whole number beyond 64 bits and with a point; then a tidy page.
WildPdf wild_huge_rect();
// A q left open, resources written into the page, /Rotate -90 and 450.
WildPdf wild_untidy();
// Two incremental updates (a table, then a cross-reference stream): one gives a page a new content
// stream, the other replaces a content stream in place.
WildPdf wild_incremental();

// Three 400 x 400 pages drawing one header stream (its own state saved, moved up 200) in their
// /Contents arrays, the second with a stream after it that closes a state it never opened; a third
// page draws it alone.
WildPdf wild_shared_stray_q();
// A stream that starts with a Q: a page's whole /Contents (closing nothing), after a stream that
// leaves a state open in the next page's /Contents, and first in the last page's (closing nothing).
WildPdf wild_shared_closing_stream();
// Content streams whose /Length no reader can resolve: the stream itself, a loop of references, an
// array, a name given directly; then a tidy page.
WildPdf wild_unresolved_length();
// The word `endstream` in a string of the content, beside a /Length that ends past it but short of
// the data, and one that runs past the object; then a tidy page with the word.
WildPdf wild_endstream_in_data();
// A content stream whose dictionary refers to another page (/PageRef, as some producers add).
WildPdf wild_page_ref_in_stream();
// Keys given twice (the last one counts): a page's /MediaBox, a resource dictionary's /Font, a
// link's /Dest, a content stream's /Length and /Filter.
WildPdf wild_repeated_keys();

// Content streams of a right /Length whose `endstream` keyword is damaged (a letter changed or left
// out), followed by a stream no page draws, by the next page's content, by the object stream.
WildPdf wild_damaged_endstream();
// No header, the catalog the first object, at byte 0: a table (packed false), or a cross-reference
// stream with the pages and fonts in an object stream.
WildPdf wild_headless(bool packed);
// About 490 bytes of a mail message before the header, the offsets counting from the header (the
// file as it was attached); object streams. mail_lines gives such a message's first `bytes` bytes.
WildPdf wild_late_header();
QByteArray mail_lines(int bytes);
// An uncompressed PDF attached after the catalog, with a catalog of its own (and a cross-reference
// stream, no trailer), and the outer trailer cut inside /ID: viewers show the outer document.
WildPdf wild_embedded_catalog();

// A page /Contents array holding a number, a real, a boolean, a name, a direct dictionary, an
// array, a null and a missing object between its streams (two items a page, four pages).
WildPdf wild_stray_contents();
// Media boxes whose numbers are given by reference, on the page, in a node above it and beside
// direct ones; one whole by reference beside a trim box of two indirect numbers (10.5 10.5 280 350).
WildPdf wild_indirect_boxes();
// A classic table whose entries give generations 2, 3, 4 ... where every object is written and
// named under 0.
WildPdf wild_lying_generations();
// Its neighbour: an update that writes a deleted object's number again under generation 1, named
// so.
WildPdf wild_reused_generations();
// Two whole files, one after the other, the second's startxref counting from its own start.
WildPdf wild_concatenated();
// A cross-reference stream whose rows are narrower than its /W says.
WildPdf wild_narrow_xref_stream();
// A page's /Contents naming an object the table marks free, of which bytes after the file's end
// hold one; beside it a page naming a free object that nothing holds.
WildPdf wild_free_after_end();
// An update cut before its cross-reference section.
WildPdf wild_cut_update();
// An AES-128 (aes256 false) or AES-256 file of an empty user password whose pages' content an
// update wrote again in the clear under the stream's own crypt filter, its parameters absent,
// empty, without /Name, naming /Identity without /Type, typed without /Name; the last page's its
// ciphertext under the crypt filter the file defines, named without /Type.
WildPdf wild_default_crypt_filter(bool aes256);
// Every file above.
std::vector<WildPdf> wild_pdfs();
