// Small PDFs made at test time through QPDF: pages with chosen boxes and /Rotate, a label and
// coloured corner markers (so a render shows which way up a page landed and which part of it),
// plus broken, non-PDF and password-protected files.
#pragma once

#include <QColor>
#include <QString>
#include <QByteArray>
#include <optional>
#include <string>
#include <vector>

struct FixtureRect {
  double llx = 0, lly = 0, urx = 0, ury = 0;
};

// Corner marker colours (RGB, so renders are unambiguous). The markers sit inside the visible box
// (crop box, else media box), each a square of side marker_size.
namespace fixture_colors {
inline const QColor kBottomLeft{255, 0, 0};    // red
inline const QColor kBottomRight{0, 255, 0};   // green
inline const QColor kTopLeft{0, 0, 255};       // blue
inline const QColor kTopRight{255, 0, 255};    // magenta
inline const QColor kOutside{0, 255, 255};     // cyan: fills the media box outside the crop box
}  // namespace fixture_colors

struct FixturePage {
  double w = 595.28, h = 841.89;         // media box [0 0 w h] unless media is given
  std::optional<FixtureRect> media;      // a media box not at the origin
  std::optional<FixtureRect> crop, trim, bleed, art;
  std::optional<int> rotate;             // written as given (-90, 360 ... are kept)
  QString label;                         // drawn in Helvetica near the centre; empty: none
  bool markers = true;                   // corner squares (and the cyan margin outside a crop box)
  double marker_size = 0;                // 0: 12 % of the shorter side of the visible box
  std::string content;                   // extra raw content, drawn last
  std::vector<std::string> more_contents;  // further content streams: /Contents becomes an array
  bool direct_resources = false;         // the page's own resource dictionary, not a shared object
  std::string resources;                 // extra resources for content, e.g. "<< /ColorSpace << ... >> >>"
  int link_to_page = 0;                  // 1-based: a link annotation on this page pointing to that page
  // Put these on an intermediate /Pages node instead of the page, so the page inherits them.
  bool inherit_media = false;
  bool inherit_crop = false;
  bool inherit_rotate = false;
  bool inherit_resources = false;
};

// Writes the pages (content streams Flate-compressed when compress); false when it cannot be written.
bool write_fixture(const QString& path, const std::vector<FixturePage>& pages, bool compress = false);
// Same page n times (fast for large counts).
bool write_fixture_repeated(const QString& path, const FixturePage& page, int count);
// The same page n times by reference: every page holds the first page's content and resources
// objects (a card run as a layout program writes it).
bool write_fixture_shared(const QString& path, const FixturePage& page, int count);
// The page n times as a page-copying tool makes such a run (qpdf --empty --pages one.pdf 1,1,...):
// every page has a resource dictionary of its own, all equal, over one content stream.
bool write_fixture_copied(const QString& path, FixturePage page, int count);
// A file that starts like a PDF but that no reader can repair.
bool write_damaged_pdf(const QString& path);
// A text file named .pdf.
bool write_not_pdf(const QString& path);
// A one-page fixture encrypted with AES-256; an empty user password gives an owner-password-only file.
bool write_encrypted_pdf(const QString& path, const QString& user_password, const QString& owner_password);

// A PDF made of the given object bodies, numbered 1, 2, ... in order (object 1 the catalog), with
// a plain cross-reference table: for hand-made damage.
QByteArray raw_pdf(const std::vector<std::string>& objs);
// For raw_pdf: one 300 x 420 page showing `word` in Helvetica at 24 points from (40, 200).
std::vector<std::string> word_page_objects(const std::string& word);
// The same written to path; false when it cannot be written.
bool write_raw_pdf(const QString& path, const std::vector<std::string>& objs);
// Bytes written as the file at path (a fixture made in memory); false when they cannot be.
bool write_bytes(const QString& path, const QByteArray& bytes);
// What the file at path holds; empty when it cannot be read.
QByteArray read_bytes(const QString& path);
// A stream object body holding `data`; `extra` adds dictionary entries.
std::string stream(const std::string& data, const std::string& extra = "");
// `text` Flate-coded as zlib writes it (its header and Adler-32 check), for a /FlateDecode stream.
std::string flate(const std::string& text);

// Two 300 x 420 pages, the first drawing one unfiltered RGB image of side x side pixels over its
// upper 300 x 300 points (the image's top half red, its bottom half blue: 3 * side^2 bytes, written
// to the file as they are made, never held whole), the second showing "Two". False when it cannot
// be written.
bool write_large_image_pdf(const QString& path, int side);
// The image streams of that side in the PDF at path whose data are the whole image, red above blue,
// as their /Length gives them; -1 when the file cannot be read or one such stream is not whole.
int whole_large_images(const QString& path, int side);
