// Pages in a transparency group of a given space, written as producers write them, for judging
// how a placed page's group reaches the plates: colour content in a Gray group, groups whose
// entries are references, annotations with an opacity of their own.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

enum class Producer {
  kCairo,     // one page, y flipped by the first cm, resources an object of their own
  kPyMuPdf,   // two pages, each with its group and resources written in the page
  kPdfLatex,  // two pages, resources written in each page, one font shared, pages in an object stream
};

// 200 x 200 pages whose group is `group` (a dictionary's text; none where empty), each drawing a
// C100 square (upper left), an M100 square over its corner and over the paper, an RGB image (upper
// right), a K100 square and a word (lower left) and a Y100 bar over the paper (lower right). Where
// `translucent`, the M100 square is multiplied and the bar is at 50 %; otherwise nothing in the
// resources uses transparency. `more` is written as objects 20, 21, ... for the group to refer to.
QByteArray colour_pages(Producer producer, const std::string& group, bool translucent,
                        const std::vector<std::string>& more = {});

// A 200 x 200 page in an RGB group drawing K100 and C100 squares, opaque, under a stamp whose
// appearance is an M100 square; `own` is added to the stamp's dictionary (its /CA, /ca or /BM),
// `more` written as objects 7, 8, ... for it to refer to.
QByteArray stamped_page(const std::string& own, const std::vector<std::string>& more = {});

// The transparency a page of stamp_ink_pages uses of its own, over its lower right corner.
enum class OwnTransparency { kNone, kExtGState, kSoftMaskInForm, kAnnotationOpacity };
struct InkPage {
  const char* group;  // "RGB", "Gray", "CMYK", "ICC" (Ghostscript's RGB profile) or "" (no group)
  OwnTransparency own;
  bool knockout = false;  // the group knocks out
  bool open_clip = false;  // the content ends inside a q that clipped to a point
};
// 200 x 200 pages as in `pages`, then a blank page without a group, each page's resources written
// in it. Each draws a C100 box at (10, 70) 100 x 60, a K100 square at (130, 150) 60 x 40 and a Y100
// box at (120, 10) 70 x 40, which is 50 % opaque where the page uses an ExtGState of its own; with
// a soft mask in a form a form draws it M100 under a luminosity mask of 50 % grey instead; with
// annotation opacity a stamp annotation at /CA 0.5 prints an M100 box over it. Nothing else uses
// transparency. With open_clip, the content leaves a q open that clips to a point.
QByteArray stamp_ink_pages(const std::vector<InkPage>& pages);

// The sixteen blend modes: the separable ones, then the others.
extern const char* const kBlendModes[16];

// A page whose art blends in every mode, as a producer writes it.
enum class BlendWriter {
  kTikz,         // pdfTeX: resources in the page, ExtGStates named as TikZ names them, in an object stream
  kCairo,        // y flipped, resources an object of their own, ExtGStates named /aN
  kGhostscript,  // pdfwrite: tenths of a point under a cm, each ExtGState an object named /RN
};
struct BlendPage {
  const char* group;  // "RGB", "Gray" or "ICC" (Ghostscript's RGB profile)
  bool isolated;
  bool knockout;
  BlendWriter writer;
};
// 200 x 200 pages in a transparency group as given, then a blank page without a group. Each page
// draws a band of art (blue, grey in a Gray group) over its upper half (y 100 to 200), then in
// each blend mode in turn a bar 10 wide at x = 4 + 12 i: magenta (a light grey in Gray) over the
// paper from y 20 to 95, over the art from y 105 to 180. Nothing else uses transparency.
QByteArray blend_pages(const std::vector<BlendPage>& pages);

// What a page of linked_pages has beside its four links.
enum class LinkedPage {
  kLinksOnly,         // nothing
  kStamp,             // a stamp at /CA 0.5
  kHighlight,         // a printing highlight without an appearance
  kLinksNamingPrint,  // nothing, its links' web addresses reading /AP, /Subtype /Stamp and #Widget
  kEscapedKey,        // a stamp at /CA 0.5 whose appearance key is written /#41P
  kStampInBody,       // a stamp at /CA 0.5, it and the links in the file's body (office suites)
  kLinksInBody,       // nothing, the links in the file's body
};
// 200 x 200 pages as stamp_ink_pages draws them without transparency of their own, each in an RGB
// group written in the page, with four hyperref links first in its /Annots, then a blank page
// without a group. A stamp prints an M100 box, a highlight yellow, over the Y100 box at (120, 10)
// 70 x 40. As pdfTeX writes them, the annotations are packed into one object stream, the last
// page's first, each page's links before its other annotation: a page's links are asked of before
// what follows them there.
QByteArray linked_pages(const std::vector<LinkedPage>& pages);

// Grouped pages as producers and attackers write them, in an object stream and in the file's body:
// groups written alike on several pages, one group object shared, a group by reference, /Group
// null, a group with odd keys, a comment and a string holding ">>", /Group given twice, a group
// naming its space by reference, a group that is the page itself, one longer than most, a page's
// /Resources spelled with an escape, an indirect /Annots, links whose /F is indirect. Which use
// transparency: see kWildGroupTransparent.
QByteArray wild_grouped_pages();
extern const std::vector<bool> kWildGroupTransparent;

// One of Ghostscript's own ICC profiles ("default_gray.icc", "default_rgb.icc"), empty where it is
// not installed.
QByteArray ghostscript_profile(const QString& name);

// Seven A5 pages as pdfTeX writes a TikZ showcase: each page's resources an object of their own
// naming pgf's shared ExtGState, pattern and colour space dictionaries (their entries written in
// them, in the order the document first used them), the pages and those dictionaries in an object
// stream, content Flate-compressed. The pages' groups, set by hand per page: RGB isolated, CMYK
// isolated, Gray, CMYK knocking out, none, then RGB isolated twice. Pages 1 to 5 draw the sixteen
// blend modes over the paper and over a band of art; page 6 fills and strokes at 50 % and 30 %;
// page 7 draws a fading (a luminosity soft mask of a shading in a Gray group) and a spot colour.
QByteArray tikz_showcase();

// Pages whose annotations blend, as PyMuPDF writes them (set_blendmode on a Square): 200 x 200,
// each in an isolated group of its space in `groups` ("RGB", "Gray", "CMYK" or "ICC", Ghostscript's
// RGB profile, and what else the group says: "CMYK /K true"), with a fill at 50 % of its own along
// its top. Four rows 45 high from y = 10, each a
// band of art over its upper half (from 22 to 42 up the row) and a Square annotation over the row
// whose appearance draws, in each blend mode in turn, a bar 10 wide at x = 4 + 12 i from 2 to 42
// up the row (half over the paper, half over the art): row 0 without a group, row 1 in an isolated
// group of its own, row 2 in a group that is not isolated, row 3 without a group beside the
// annotation's /CA 0.6, its box in other units under a /Matrix. Then a blank page without a group.
QByteArray blend_annotation_pages(const std::vector<std::string>& groups);

// A page in an RGB group as other producers and attackers annotate it: turned by /Rotate 450, its
// content leaving a q open, a fill of its own at 50 %; a Square whose /N holds two states (its /AS
// naming the one that blends), an opaque Stamp that does not turn with the page (/F 20), a Circle
// whose appearance has no /BBox, a highlight without an appearance across the art, a hidden
// Square that blends, a Link with an opaque appearance, a Square in RGB whose /AP /N is the
// Square itself (viewers draw it), a Square written inside /Annots that blends, and one in
// Difference over part of the first; then a blank page.
QByteArray wild_annotated_page();
