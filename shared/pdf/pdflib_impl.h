// Private state of PdfLib, shared by its implementation files (not for use outside shared/pdf/).
#pragma once

#include "shared/failure_reason.h"
#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_digest.h"
#include "shared/pdf/pdflib_drawn.h"
#include "shared/pdf/pdflib_kept.h"
#include "shared/pdf/pdflib_walk.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <functional>
#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <stdexcept>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <unordered_set>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

class QPDFMatrix;
class QBuffer;
class QFile;

namespace pdfimpl {

// Numbers in content streams: C locale, fixed notation, at most 4 decimals, trailing zeros trimmed.
std::string num(double v, int decimals = 4);
void append_num(std::string& out, double v, int decimals = 4);  // num(v, decimals) appended to out

// What a page's content leaves open, read over all its streams in order (pdflib_balance.cpp).
struct ContentBalance {
  int depth = 0;         // q less Q at the end
  int lowest = 0;        // below 0: a Q closed a state the content did not open
  bool in_text = false;  // ends inside BT ... ET
  bool text_seen = false;  // a BT or ET was read (in_text says which came last)
  // Not read: one stream whose reading costs more than a form of it (see kLargestRead), or that
  // decodes past what it is read for.
  bool unread = false;
  // b read after this content: the two as one.
  void then(const ContentBalance& b) {
    lowest = std::min(lowest, depth + b.lowest);
    depth += b.depth;
    if (b.text_seen) in_text = b.in_text, text_seen = true;
    unread = unread || b.unread;
  }
};

// The media box of a page that has none in its tree (no /MediaBox on it or above it): viewers show
// it on US Letter, and so is it read, placed and copied.
inline constexpr PdfRect kDefaultMediaBox{0, 0, 612, 792};

// What the layer reads of an input page, taken once: its boxes and turn (inherited where they
// inherit), and what it draws, which tells repeated pages apart.
struct PageInfo {
  PdfRect box[5];        // by PdfLib::Box; all zero when absent or malformed, but the media box of
                         // a page without one is kDefaultMediaBox (and has)
  bool has[5] = {};      // the box is there as four finite numbers
  int rotate = 0;        // raw /Rotate
  // What the page draws: its content stream objects, its resources and group (by reference, or a
  // dictionary written out the same way for equal values), for a page without annotations, as a
  // number (see DrawnTexts); -1 when it cannot be told. Pages of one file with the same number and
  // box draw the same.
  int draws = -1;
  PdfRect visible;       // by the page geometry rule
  bool annots = false;   // the page has annotations
  bool grouped = false;  // the page has a /Group
};

// The pages of a file as PageInfo gives them, kept in some 40 bytes a page: a document's pages mostly
// share their boxes, which are kept once each.
class PageInfos {
public:
  size_t size() const { return pages_.size(); }
  void resize(size_t n) { pages_.resize(n); }
  void push_back(const PageInfo& info) {
    pages_.emplace_back();
    set(pages_.size() - 1, info);
  }
  bool any_grouped() const {
    for (const Compact& c : pages_)
      if (c.grouped) return true;
    return false;
  }
  PageInfo get(size_t i) const {
    const Compact& c = pages_[i];
    PageInfo info;
    for (int k = 0; k < 5; ++k) {
      info.box[k] = rects_[c.box[k]];
      info.has[k] = (c.has >> k) & 1;
    }
    info.visible = rects_[c.visible];
    info.rotate = c.rotate;
    info.draws = c.draws;
    info.annots = c.annots;
    info.grouped = c.grouped;
    return info;
  }
  void set(size_t i, const PageInfo& info) {
    Compact& c = pages_[i];
    c.has = 0;
    for (int k = 0; k < 5; ++k) {
      c.box[k] = rect(info.box[k]);
      if (info.has[k]) c.has |= static_cast<unsigned char>(1 << k);
    }
    c.visible = rect(info.visible);
    c.rotate = info.rotate;
    c.draws = info.draws;
    c.annots = info.annots;
    c.grouped = info.grouped;
  }

private:
  struct Compact {
    unsigned box[5] = {};
    unsigned visible = 0;
    int rotate = 0;
    int draws = -1;
    unsigned char has = 0;
    bool annots = false;
    bool grouped = false;
  };
  struct RectHash {
    size_t operator()(const PdfRect& r) const {
      size_t h = 0;
      for (double v : {r.Left, r.Bottom, r.Right, r.Top}) h = h * 1000003u ^ std::hash<double>()(v);
      return h;
    }
  };
  struct RectEqual {
    bool operator()(const PdfRect& a, const PdfRect& b) const {
      return a.Left == b.Left && a.Bottom == b.Bottom && a.Right == b.Right && a.Top == b.Top;
    }
  };
  unsigned rect(const PdfRect& r) {
    auto [it, added] = index_.try_emplace(r, static_cast<unsigned>(rects_.size()));
    if (added) rects_.push_back(r);
    return it->second;
  }
  std::vector<Compact> pages_;
  std::vector<PdfRect> rects_;
  std::unordered_map<PdfRect, unsigned, RectHash, RectEqual> index_;
};

// Numbers for the texts that tell what pages draw: equal texts get one number, so that a page keeps
// four bytes of it however long its text.
class DrawnTexts {
public:
  explicit DrawnTexts(int first = 0) : next_(first) {}
  int number(const std::string& text) {
    auto [at, added] = numbers_.try_emplace(text, next_);
    if (added) ++next_;
    return at->second;
  }
  int next() const { return next_; }

private:
  std::unordered_map<std::string, int> numbers_;
  int next_;
};

// Declared in the rooms' own headers; the state below holds them by pointer or names them.
class ObjectIndex;  // where a file's objects lie in its bytes (pdflib_index.h)
class OutputWriter;  // the output file as it is written (pdflib_write.cpp)
struct XrefTable;    // a cross-reference read from the bytes (pdflib_xref.h)
struct LostTrailer;  // what a file whose trailer was lost holds (pdflib_recover.h)
struct MarkupText;   // markup's text laid out (pdflib_markup.h)
struct MarkupTextShown;
struct FileKey;      // an encrypted file's key as the byte reader reads it (pdflib_decrypt.h)
// A job stopped for one of the plain reasons a user is told as they stand ("Page 3 cannot be read.").
struct Refusal : std::runtime_error {
  explicit Refusal(const QString& why) : std::runtime_error(why.toStdString()) {}
};
// A key's bytes (at most 32), held in place: each object read has a key of its own.
class KeyBytes {
public:
  KeyBytes() = default;
  KeyBytes(std::string_view bytes) { assign(bytes.data(), bytes.size()); }  // NOLINT: a key is its bytes
  KeyBytes(const std::string& bytes) { assign(bytes.data(), bytes.size()); }  // NOLINT
  void assign(const char* p, size_t n) {
    size_ = static_cast<unsigned char>(std::min(n, sizeof bytes_));
    std::memcpy(bytes_, p, size_);
  }
  const char* data() const { return bytes_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  operator std::string_view() const { return {bytes_, size_}; }  // NOLINT
  bool operator==(const KeyBytes& o) const { return std::string_view(*this) == std::string_view(o); }

private:
  char bytes_[32] = {};
  unsigned char size_ = 0;
};
// How an encrypted file's strings and streams are enciphered (see pdflib_decrypt.h).
enum class Cipher { kNone, kRc4, kAes };
// The cipher and key of one object's strings or one stream's data; no cipher: in the clear.
struct DataKey {
  Cipher cipher = Cipher::kNone;
  KeyBytes key;
  bool clear() const { return cipher == Cipher::kNone; }
};
// The key proved from the bytes before QPDF opened the file (see prove_key, pdflib_decrypt.h).
struct ProvedKey {
  std::string key;
  int v = 0, r = 0;
  std::string o, u, oe, ue;  // as the bytes give them
  std::shared_ptr<const FileKey> file;
};

// The values of one key that dictionaries write alike, small and with no reference in them (the
// /Group of each page of a book: pdfTeX, office suites and cairo write the same one on every page):
// one value for them all, read once, with what was asked of it. A value held here is never changed
// in place; a dictionary that holds it replaces or removes it whole.
struct SharedValues {
  struct Held {
    std::string bytes;
    QPDFObjectHandle value;
    std::string unparsed, written;  // its unparse() and its text in the output, once asked
    int apart = -1;                 // whether, as a page's group, it composites apart, once asked
  };
  SharedValues(std::string_view k, std::string_view t) : key(k), told_key(t) { held.reserve(kMost); }
  // What is held of v (that very value), or null.
  Held* of(const QPDFObjectHandle& v) {
    for (Held& h : held)
      if (h.value.isSameObjectAs(v)) return &h;
    return nullptr;
  }
  static constexpr size_t kMost = 8, kLongest = 256;
  std::string_view key;
  std::vector<Held> held;  // at most kMost: the first values met are kept
  // Of the dictionary last read with these, whole from its bytes (told_read): whether it has key,
  // and the text of told_key's value as raw_values gives it (empty where absent or null; not read
  // where a key is spelled with escapes). It lies in the file's bytes: taken at once.
  std::string_view told_key, told;
  bool told_read = false, met = false;
};

// An affine matrix in PDF order [a b c d e f]; points are row vectors, p' = p × M.
struct Mat {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  // this × o: apply this first, then o.
  Mat times(const Mat& o) const {
    return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d,
            e * o.a + f * o.c + o.e, e * o.b + f * o.d + o.f};
  }
  bool invert(Mat& out) const;
  // Where (x, y) goes.
  void apply(double x, double y, double& px, double& py) const {
    px = x * a + y * c + e;
    py = x * b + y * d + f;
  }
};

// A font face found through fontconfig, with what embedding needs. Shared across documents.
struct FontFace;

// The fonts of a file's forms as read for drawing values, by object (pdflib_formfont.h).
struct FormFontCache;

// The glyphs one document uses of one face, and the font dictionary that will describe them.
struct FontUse {
  std::shared_ptr<FontFace> face;
  QPDFObjectHandle font;   // indirect Type0 dictionary, filled when the document is written
  std::map<unsigned, unsigned> gid_to_unicode;
  // Glyphs text written with this font has put in gid_to_unicode already (by glyph id; one that
  // others put there may read 0): a label on every sheet would look each of its glyphs up again.
  std::vector<unsigned char> mapped;
  std::string name;        // resource name
  // Glyphs shaped text shows (pdflib_text.cpp): those no character of the font reaches (a joining
  // form, a ligature) take their glyph id as their code with the text they first showed; a glyph
  // shown for other text than its code's (a letter composed with its mark) takes a code of its own
  // past the font's glyph ids, and the font then encodes through a CMap of its own.
  std::map<unsigned, std::u32string> gid_text;
  std::map<std::pair<unsigned, std::u32string>, unsigned> extra_codes;
  std::vector<std::pair<unsigned, std::u32string>> extra;  // by code, from first_extra on
  unsigned first_extra = 0;
};

// The import files and templates: what the layer keeps from one output to the next.
struct Inputs {
  // ---- Import files
  struct ImportFile {
    // QPDF's reading of the file, made when it is first asked for: a file whose cross-reference the
    // byte reader read is opened without QPDF (see qpdf).
    std::shared_ptr<QPDF> pdf;
    std::shared_ptr<const void> bytes;  // the file's bytes, when they are in memory (mapped or read)
    const char* data = nullptr;
    size_t size = 0;
    std::string name, password;  // what QPDF opens it with
    // The key proved from the bytes before QPDF opened the file (see prove_key), and whether QPDF
    // was opened with it.
    std::optional<pdfimpl::ProvedKey> proved;
    bool key_proved = false;
    // The key's reading weighed over the file's streams from the bytes (QPDF, opening the file
    // later, does not weigh it again).
    bool key_checked = false;
    // What the sections of the file's cross-reference name as /Encrypt (see XrefTable): none yet
    // where the bytes were not read for it.
    std::optional<std::vector<QPDFObjGen>> encrypt_named;
    bool own_xref = false;  // its cross-reference read from its bytes as written (no repair needed there)
    bool generations_lie = false;  // its table's, read from its bytes: QPDF reads it by rebuilt_input
    // Its cross-reference rebuilt from the objects the bytes hold: by the trailer recovery names
    // (see qpdf), or by QPDF's own reconstruction (told among its warnings as damage).
    bool rebuilt = false;
    bool rebuilt_from_objects();
    // A rebuilt file whose end was lost (see end_lost), and the object that end cuts short (see
    // object_cut_short), lost with the cut.
    bool end_cut = false;
    QPDFObjGen cut_short;
    bool end_read = false;
    // Something the cut took was met (see lost): no output is written with what was read of it,
    // whichever call met it (one whose failure a job goes past too).
    mutable bool lost_seen = false;
    void read_end();  // end_cut and cut_short from the bytes, once
    // Whether the file's table gives og's number as free: a null, whatever bytes past the file's
    // end hold (what a cut update wrote there is nothing the table's file names). Read once.
    bool freed(QPDFObjGen og);
    std::optional<std::vector<int>> free_numbers;
    // Whether og is the object the file's end cuts short.
    bool cut_short_is(QPDFObjGen og) {
      read_end();
      return end_cut && cut_short.isIndirect() && og == cut_short;
    }
    QPDF& qpdf();
    // The reading of a file whose trailer is lost (root: the catalog the scan found), by what its
    // streams prove; *keyed set where it is read with its key. Throws the refusal otherwise.
    std::shared_ptr<QPDF> decide_lost_trailer(QPDFObjGen root, pdfimpl::LostTrailer& lost, bool& keyed);
    // A file QPDF opened with a key: refused where its handler names a crypt filter it does not
    // define or no one knows, or where its streams show its reading broken.
    void check_key_reading(QPDF& q);
    std::shared_ptr<QPDF> fresh_qpdf();
    std::vector<QPDFObjGen> pages;  // QPDF reads a page object only when it is used
    QPDFObjectHandle page(size_t i) { return qpdf().getObject(pages[i]); }
    QString path;
    // The allocator's failures when its opening began: what a job reads of the file from then on
    // may be what a library made of memory running out (see short_of_memory).
    unsigned long long memory_at_open = 0;
    pdfimpl::PageInfos info;               // by page index, read when first asked (see page_info)
    std::vector<char> known;
    // Whether a page may have a group (pages QPDF reads are not told): sheets with such a page on
    // them keep track of where they paint (see bare_beneath).
    bool grouped_pages = true;
    // What the byte path read of a page group written in the page (its /S, /CS and /K), by its
    // text: producers write the same group on every page.
    struct GroupKeys {
      bool read = false;
      std::string keys[3];
    };
    std::unordered_map<std::string, GroupKeys> group_keys;
    std::vector<QPDFObjGen> tree;           // pages and page tree nodes, sorted: never copied as parts of a page
    std::vector<QPDFObjGen> parents;        // each page's parent node, when the page list was read from the bytes
    // Each page tree node's parent, by the /Kids that reached it (what a page inherits comes down
    // that way, whatever /Parent says).
    std::unordered_map<QPDFObjGen, QPDFObjGen, pdfimpl::ObjGenHash> node_parent;
    // Page objects and their indexes (the first where a page is listed twice), by open addressing
    // on the object number (page -1: an empty slot), made when first asked for (see index_of).
    struct PageAt {
      QPDFObjGen og;
      int page = -1;
    };
    std::vector<PageAt> page_number;
    int index_of(QPDFObjGen og);
    std::shared_ptr<pdfimpl::ObjectIndex> index;  // files read from memory: their objects' places
    QPDFObjGen root;                        // the catalog, when the page list was read from the bytes
    QPDFObjGen info_dict;                   // the trailer's /Info, when info_sure (none: 0 0)
    bool info_sure = false;                 // the bytes told /Info; else QPDF's trailer does
    std::string identity;                   // its document ID, size, start and end: names it in output IDs
    pdfimpl::DrawnTexts texts;              // numbers what pages read through QPDF draw (after the scan's)
    std::map<std::tuple<int, long long, long long, long long, long long>, int>
        same_pages;                         // what a page draws -> first page drawing just that
    std::vector<int> canonical;             // page index -> first page drawing the same, -1 not yet known
    // What the transparency walk has learned of the file's objects (pdflib_transparency.cpp), so
    // that pages sharing a font, a form or a resource category pay for it once: by object, a bit
    // for each role it was looked at in (a resource dictionary, a font, an ExtGState ...) that it
    // reaches no transparency, and one that it does.
    std::unordered_map<QPDFObjGen, uint32_t, pdfimpl::ObjGenHash> transparency_of;
    // The same for resource dictionaries by their text as written (pages whose resources are
    // written alike reach the same objects): whether they reach transparency.
    std::unordered_map<std::string, bool> transparency_of_text;
    // What a glance over an object stream's bytes found of annotations that may print (see
    // annotation_may_print), by the stream's number.
    struct StreamGlance {
      size_t last = 0;     // how far from the stream's end its last sign of print begins; 0: none
      bool whole = false;  // looked over, from its first byte
    };
    std::unordered_map<unsigned long long, StreamGlance> stream_glances;
    // Whether a Type 3 font draws its glyphs with the resources of the page it is used on (it has
    // none of its own), by the font's object; for a resource dictionary, whether it may name one.
    std::unordered_map<QPDFObjGen, bool, pdfimpl::ObjGenHash> glyphs_of_page;
    // What the bytes told of a large dictionary that pages name (a deck's one resource dictionary)
    // being one, by object (see raw_dictionary): each page placed would read it through again.
    std::unordered_map<QPDFObjGen, int, pdfimpl::ObjGenHash> dictionary_kind;
    // The same as the output reads an object (see resolves_to_dictionary), for pages read whole.
    std::unordered_map<QPDFObjGen, bool, pdfimpl::ObjGenHash> read_as_dictionary;
    std::unordered_map<std::string, bool> glyphs_of_font_list;  // the same by a /Font dictionary as written
    std::shared_ptr<pdfimpl::FormFontCache> form_fonts;  // /DR fonts as read for drawing values (forms code)
    // Named destinations read from the bytes when a link first asks for one, for the /Names /Dests
    // tree and for the catalog's /Dests; known: 0 not read yet, 1 read, -1 QPDF reads them (the
    // bytes could not be). A long document names several destinations a page, so each is held in
    // some bytes: its key, and its destination resolved once (the value's references followed in
    // the file's order, so that each object stream is inflated once) as the target page's object
    // number and the view that follows, views shared between names; once sealed, each key found by
    // its hash (a link asks for one name each).
    struct NamedDests {
      int known = 0;
      bool full = false;  // past 4 GB of keys or views: QPDF reads the names
      static constexpr uint32_t kNone = UINT32_MAX;       // no destination (not an array, no page)
      static constexpr uint32_t kAskQpdf = UINT32_MAX - 1;  // the bytes could not tell: QPDF reads it
      static constexpr uint32_t kNumbered = 0;             // a page given by its number (0-based)
      struct Dest {
        uint32_t obj = kNone;  // the target page's object number, or one of the above
        uint32_t view = 0;     // in views: the target's generation (or number), the view's length and its text
      };
      // Building: keys added in the tree's order (a key equal to the one before is left out: the
      // first is kept), each destination set by the key's place, then sealed.
      bool add(std::string_view key);  // false for an equal key (or when full)
      void set(size_t i, uint32_t obj, uint32_t gen, std::string_view view);
      // A value that is a reference to object obj, followed later (set then).
      void wait(size_t i, uint32_t obj);
      bool waits(size_t i, uint32_t& obj) const;
      void seal();
      size_t size() const { return sealed_ ? count_ : dests.size(); }
      std::optional<Dest> find(std::string_view key) const;
      std::string_view view_of(const Dest& d, uint32_t& gen) const;
      void clear() {
        const int k = known;
        *this = NamedDests();
        known = k;
      }

    private:
      // Each key added: its length (see put_varint), its bytes and (once sealed) its destination's
      // bytes, so that a lookup reads the slot, the key with its destination, and its view.
      std::string keys;
      std::vector<uint32_t> key_at;  // while building: where each key lies in keys
      std::vector<Dest> dests;       // while building, by key
      // Sealed: open addressing by key hash, each slot the hash's high half and where its key lies
      // in keys (kEmpty none); at most two thirds full, the first of equal keys kept.
      struct Slot {
        uint32_t tag = 0;
        uint32_t key = kEmpty;
      };
      std::vector<Slot> hashed;
      static constexpr uint32_t kEmpty = UINT32_MAX;
      size_t count_ = 0;
      bool sealed_ = false;
      std::string views;
      static constexpr uint32_t kWaiting = UINT32_MAX;  // as view: the destination not followed yet
      // While building: each view's entry once, by its hash (open addressing, at most two thirds
      // full), each slot the hash's high half and one past where the entry lies in views (0 none).
      std::vector<uint64_t> view_slots;
      size_t view_count = 0;
    };
    NamedDests named_in_tree, named_in_catalog;
    // The same read through QPDF where the bytes cannot be (an encrypted file, a node the bytes
    // decline): every node walked as the bytes are, whatever its /Limits say, a key that is no
    // string passed over, the first of equal keys kept; each name's value as QPDF reads it.
    struct QpdfNames {
      bool read = false;
      std::map<std::string, QPDFObjectHandle> values;
    };
    QpdfNames qpdf_in_tree, qpdf_in_catalog;
    // Where QPDF's cross-reference puts the objects in the file's body, read once, when a stream
    // neither reading gives is looked for in the bytes (see object_bytes).
    std::map<QPDFObjGen, long long> qpdf_offsets;
    bool qpdf_offsets_read = false;
    // QPDF reads as null an object stream's objects from one holding a whole number beyond 64 bits
    // on: mend_packed reads og's stream from its text and gives QPDF those objects, true when og
    // then reads as more than null (pdflib_packed.cpp). Which stream holds each packed object,
    // read once; the streams mended.
    bool mend_packed(QPDFObjGen og);
    // What q reads of object streams that decode past object_stream_bound, given it before it reads
    // any of their objects (pdflib_packed.cpp).
    void bound_packed(QPDF& q);
    std::unordered_map<int, int> packed_in;
    bool packed_in_read = false;
    std::set<int> packed_mended;
    const std::atomic<bool>* cut_flag = nullptr;  // set when the mapped file was cut short under the job
    bool cut() const { return cut_flag && cut_flag->load(std::memory_order_acquire); }
    // The file as it was when it was opened (device, inode, size, change times): another program
    // that rewrote it in place, cut it or replaced it since has changed it (pdflib.cpp).
    struct Stamp {
      unsigned long long dev = 0, ino = 0;
      long long size = -1, mtime_s = 0, mtime_ns = 0, ctime_s = 0, ctime_ns = 0;
      bool operator==(const Stamp& o) const = default;
    } opened;
    bool changed() const;
  };
  std::map<int, std::shared_ptr<ImportFile>> imports;
  std::shared_ptr<ImportFile> current;
  int next_import = 1;

  // ---- Template descriptors: turned into forms on first placement in each output document.
  struct Template {
    std::shared_ptr<ImportFile> file;
    int page = 0;    // 0-based
    int turns = 0;   // clockwise quarter turns
    double w = 0, h = 0;  // as the template stands (after turning)
  };
  std::vector<Template> templates;
};
using ImportFile = Inputs::ImportFile;


// A page copied whole that a job drew over outside its group (see draw_outside_group), as a page
// placed later knows it: the form its content begins with (name) paints box white in an isolated
// group of space and then draws inner, the page's own content in its group (pdflib_paper.cpp).
struct OwnPaper {
  std::string name;
  QPDFObjectHandle inner, space;
  PdfRect box;
};

// Everything the layer makes for one output: replaced whole when the output ends (see
// reset_output), so that nothing of one job reaches the next in a program that keeps one PdfLib for
// its whole run. Its members go in the reverse of their order: every handle into the document
// before the document, the document before the inputs it was read from.
struct OutputState {
  explicit OutputState(PdfLib::Impl& d) : pages(d) {}
  // ---- Output document
  std::set<std::shared_ptr<ImportFile>> used_files;   // kept alive until the output is written
  unsigned long long memory_at_start = memory_failures();  // the allocator's failures when it began
  std::shared_ptr<QPDF> out;
  QString out_path;
  std::set<const ImportFile*> layers_carried;          // files whose layers the output has
  std::vector<ImportFile*> layer_files;                // of those, the ones with layers, in order
  // The document whose identity (/Info, XMP) the output keeps: the first file it copied pages
  // from whole, unless it places a page (a sheet or a reworked page is a new document).
  ImportFile* identity_file = nullptr;
  bool places_pages = false;
  bool has_annotations = false;                        // a copied page brought annotations
  // The form that places a page, by file, page, turn and whether it stands on the bare paper.
  std::map<std::tuple<const ImportFile*, int, int, bool>, QPDFObjectHandle> out_forms;
  // Pages whose form's group blends in RGB (or a calibrated or ICC space): the group's colour
  // space, for the form that composites the page over the white paper (see form_for).
  std::map<std::pair<const ImportFile*, int>, QPDFObjectHandle> paper_groups;
  // The isolated groups made for pages' forms (see isolated_group), one object for each space and
  // knockout named alike: cairo gives every page the same group.
  std::map<std::string, QPDFObjectHandle> isolated_groups;
  // The groups of input pages, one value for those written alike (see SharedValues).
  pdfimpl::SharedValues page_groups{"/Group", "/Resources"};
  // The forms of such pages over part of the paper, by file, page, turn and the paper's path.
  std::map<std::tuple<const ImportFile*, int, int, std::string>, QPDFObjectHandle> part_paper_forms;
  // Pages whose form's group blends in the press's own space and may draw its paper itself (a page
  // stamped outside its group: see own_paper), and what was read of those asked.
  std::set<std::pair<const ImportFile*, int>> own_paper_pages;
  std::map<std::pair<const ImportFile*, int>, std::optional<OwnPaper>> own_papers;
  std::vector<QPDFObjectHandle> drawn_in_form;  // appearances the layer drew for the form being made
  std::unordered_map<std::string, QPDFObjectHandle> sheet_contents;  // see page_content
  size_t sheet_content_bytes = 0;
  std::vector<QPDFObjectHandle> shadings;
  struct GState { QPDFObjectHandle obj; double fill, stroke; };
  std::vector<GState> gstates;
  QPDFObjectHandle initial_gs;  // an ExtGState giving back every value of the initial state a page starts in
  std::map<const pdfimpl::FontFace*, pdfimpl::FontUse> fonts;
  // What the job put in the output, so far: the document ID is derived from it and the inputs'
  // IDs, not from a pass over the written bytes.
  pdfimpl::JobDigest job_hash;
  QPDFObjectHandle save_stream;  // "q": one stream that every edited page of the output begins with
  // Edited pages (pdflib_balance.cpp): the forms that draw content which closes more than it opens.
  std::map<std::string, QPDFObjectHandle> content_forms;
  // The resources a page's form draws with where its Type 3 fonts take the page's (see
  // with_glyph_resources), by file and the page's resource dictionary; null: as they are.
  std::map<std::pair<const ImportFile*, QPDFObjGen>, QPDFObjectHandle> glyph_resources;
  // Edited pages (pdflib_edited.cpp). A resource dictionary pages share (a deck's one dictionary):
  // its categories written in it made objects of the output, by file and object; and the
  // dictionaries of those pages with what the job drew with beside them, by that and by what was
  // added. Large categories with additions, by the category and what was added. Whether a page's
  // resource dictionary is one its neighbours name too, by file and object.
  std::map<std::pair<const ImportFile*, QPDFObjGen>, QPDFObjectHandle> shared_resources;
  std::map<std::string, std::pair<QPDFObjectHandle, bool>> merged_resources;
  std::map<std::string, std::pair<QPDFObjectHandle, bool>> merged_categories;
  std::map<std::pair<const ImportFile*, QPDFObjGen>, bool> resources_shared;
  // The form drawn outside its group for the last page drawn over so (see draw_outside_group), by
  // what it draws.
  std::pair<std::string, QPDFObjectHandle> last_apart_form;
  QPDFObjectHandle last_apart_inner;  // the page's content in its group, that form draws
  // The printing annotations of page copies drawn over outside their groups, with the appearance
  // each is written with (see looks_as_alone), by the copy's slot and the annotation's input
  // object: the /AP given (and the /Rect, to markup drawn without one), the state of its /N drawn
  // anew (empty: /N itself), that drawing, its box, and the matrices from its form's space to its
  // appearance's (/Matrix) and to the page.
  struct Look {
    QPDFObjectHandle ap, rect;
    std::string state;
    QPDFObjectHandle shown;
    PdfRect bbox;
    pdfimpl::Mat matrix, to_page;
  };
  std::map<std::pair<uint32_t, QPDFObjGen>, Look> looks;

  // ---- Current page
  bool page_open = false;
  bool page_edit = false;     // an existing page opened by EditPage
  QPDFObjectHandle page;
  std::string content;
  std::string path;           // pending path construction, emitted by the painting operator
  bool text_open = false;
  const pdfimpl::FontFace* text_font = nullptr;
  double text_size = 0;
  int q_depth = 0;
  pdfimpl::Mat ctm;
  std::vector<pdfimpl::Mat> ctm_stack;
  // What the layer's own drawing changed of the graphics state at this level (bits of GsChange),
  // with the levels below on the stack: a page placed here must start as it does on its own.
  unsigned gs_changed = 0;
  std::vector<unsigned> gs_stack;
  bool page_transparency = false;
  // An edited page: what the job's drawing names, by category, apart from the page's own resources
  // (which stay as they are until the page is finished, see edited_resources).
  QPDFObjectHandle page_added;
  // Whether the open page's input page uses transparency, where it was asked as the page was made
  // whole (by file and index).
  std::pair<const ImportFile*, int> told_page{nullptr, -1};
  bool told_uses = false;
  // Where the layer has painted on the open page so far (fills, strokes, glyphs, placed pages), in
  // the page's own space, within the clip: a page placed where nothing lies beneath it stands on
  // the bare paper (see PlaceTemplateEx). The path being built, the line width and the clip's
  // extent (clip paths' boxes, each level of q with its own), as far as they reach.
  std::vector<PdfRect> painted;
  bool painted_everywhere = false;
  bool painted_untracked = false;  // painted while no input had a page with a group
  struct SubPath {
    uint32_t first = 0, count = 0;  // its points in path_points
    bool closed = false;
    bool curved = false;  // the points only bound it
  };
  // The paths painted and not yet measured (see PendingPaint) and after them the path being built:
  // their points in page space, their subpaths by their points (one buffer, kept from path to
  // path: a sheet of marks draws thousands of short paths).
  std::vector<std::pair<double, double>> path_points;
  std::vector<SubPath> subpaths;
  uint32_t kept_subpaths = 0, kept_points = 0;  // where the path being built begins
  void clear_subpaths() {  // the path being built let go of
    if (subpaths.size() > kept_subpaths) subpaths.resize(kept_subpaths);
    if (path_points.size() > kept_points) path_points.resize(kept_points);
  }
  bool path_started = false;
  double line_width = 1;
  std::vector<double> line_width_stack;
  bool clipped = false;
  PdfRect clip_box{0, 0, 0, 0};
  std::vector<std::pair<bool, PdfRect>> clip_stack;

  // Why a page placed on the output document could not be drawn: the document is then not
  // written, as a sheet without its page would be reported as made.
  QString unplaceable;

  // Rendering of input files, by path (null: Qt PDF cannot read the file).
  std::map<QString, std::unique_ptr<pdfimpl::DrawnFile>> render_docs;

  // What each input object has become in the output, by (file, object): its stand-in, or the
  // object the output holds for it (a stream copy, the first copy of a page, an annotation made
  // the output's). A stand-in handed out before a copy was made leads to the copy.
  struct InputKey {
    const ImportFile* file;
    QPDFObjGen og;
    bool operator==(const InputKey& o) const { return file == o.file && og == o.og; }
  };
  struct InputKeyHash {
    size_t operator()(const InputKey& k) const {
      return std::hash<const void*>()(k.file) ^ pdfimpl::ObjGenHash()(k.og) * 31;
    }
  };
  std::unordered_map<InputKey, QPDFObjectHandle, InputKeyHash> made;

  // The other way: where an object of the output comes from, and how (a stand-in, an input
  // stream's copy, an annotation made the output's: in sources; a page copy: in its slot). A page
  // copy (kShell while its values are still its input page's, kPage once made whole) also tells
  // which copy of its input page it is (its links lead within the same copy of the file) and
  // whether the layer has changed it.
  struct Source {
    // kAction: an action of a link's chain, copied to lead to the output's pages (pdflib_links.cpp).
    enum Kind : char { kStandIn, kStream, kPage, kShell, kAnnotation, kAction };
    ImportFile* file = nullptr;
    QPDFObjGen og;         // the input object (a form's: the content stream whose data it holds)
    int page = -1;         // a page copy: the input page's index
    int copy = 0;          // a page copy: how many copies of its input page the output had before it
    Kind kind = kStandIn;
    bool plain = false;    // a page copy as it is in its input (a render reads the input)
    // A page copy made whole whose annotations are still its input page's, left in the bytes: they
    // are read, relinked and written with the page (see annotations_back).
    bool annots_in_bytes = false;
    bool drawn_over = false;  // a page copy whose content this layer closed and drew over: balanced
    // A turn the layer set on a copy not made whole (a job turning every page keeps no key a page
    // for it).
    bool turned = false;
    short turn = 0;
    bool is_page() const { return kind == kPage || kind == kShell; }
  };
  std::unordered_map<QPDFObjGen, Source, pdfimpl::ObjGenHash> sources;

  // ---- The output's pages (pdflib_pages.cpp). Each place of the output's page list is one slot,
  // which holds the page's whole state in whichever form it is in, and makes every change of form
  // itself; nothing else edits what lies behind it. The writer writes the page tree from the list
  // and each page under the slot's number, which stays the page's from the moment it is handed out.
  static constexpr uint32_t kNoSlot = UINT32_MAX;
  // An item of a finished page's /Contents: a stream already in the output file (its number there),
  // or an object of the output (its number in the output document; 0 and 0 for null).
  struct ContentRef {
    int written = 0;
    int object = 0;
  };
  // A finished page's /Contents items in order: one (a sheet's) held without a heap block of its own.
  class ContentRefs {
  public:
    void push_back(const ContentRef& r) {
      if (!one_ && all_.empty()) {
        first_ = r;
        one_ = true;
        return;
      }
      if (one_) all_.push_back(first_);
      one_ = false;
      all_.push_back(r);
    }
    const ContentRef* begin() const { return one_ ? &first_ : all_.data(); }
    const ContentRef* end() const { return one_ ? &first_ + 1 : all_.data() + all_.size(); }
    const ContentRef& front() const { return *begin(); }
    void shrink_to_fit() { all_.shrink_to_fit(); }

  private:
    bool one_ = false;  // first_ is the only item
    ContentRef first_;
    std::vector<ContentRef> all_;  // else every item
  };
  // A finished page's dictionary as text, its references by the output objects' numbers in the
  // document: what is not /Contents (mostly that of the page before: held once among the list's
  // shared texts, up to a few thousand different ones), and its /Contents apart, since a stream
  // already in the file is known by its number there only.
  struct PackedText {
    uint32_t rest = kNoSlot;  // the shared text, when it is one
    std::string text;         // else the text itself
    ContentRefs contents;
    enum : unsigned char { kNoContents, kOneStream, kArray } contents_kind = kNoContents;
  };
  struct PageSlot {
    enum class Form : unsigned char {
      kRecord,   // no object: written from its input's bytes (a copy only turned or measured)
      kObject,   // an object of the output (a page the layer made, a copy drawn on or made whole)
      kPacked,   // finished: its dictionary held as text, its object given up
      kDeleted,  // no longer in the list (its number, if one was handed out, is written as null)
    };
    Source source;  // the input page it copies (file null: a page the layer made)
    QPDFObjectHandle object;       // kObject
    int number = 0;                // the writer's number for it, 0 until one is handed out
    uint32_t next_copy = kNoSlot;  // the next copy of the same input page still in the list
    uint32_t packed = kNoSlot;     // kPacked: its text, held apart (a long job's copies mostly have none)
    Form form = Form::kObject;
    bool is_copy() const { return source.file != nullptr; }
  };
  class PageList {
  public:
    explicit PageList(PdfLib::Impl& d) : d_(&d) {}
    // The list, in order.
    size_t size() const { return order_.size(); }
    uint32_t at(size_t place) const { return order_[place]; }
    const std::vector<uint32_t>& order() const { return order_; }
    // Where slot i stands in the list (looked for at hint first), or size().
    size_t place_of(uint32_t i, size_t hint = 0) const;
    void insert(size_t place, uint32_t i);
    void push_back(uint32_t i) { insert(order_.size(), i); }
    // A page the layer made, its dictionary dict.
    uint32_t add_new(QPDFObjectHandle dict);
    // A copy of input page s.page of s.file: a record (dict null) or an object of dictionary dict;
    // it is the next copy of its input page (s.copy is set).
    uint32_t add_copy(Source s, QPDFObjectHandle dict);
    PageSlot& slot(uint32_t i) { return slots_[i]; }
    const PageSlot& slot(uint32_t i) const { return slots_[i]; }
    Source* source(uint32_t i) { return slots_[i].is_copy() ? &slots_[i].source : nullptr; }
    // Its object, made one when it has none: a record gets an empty dictionary (what the layer
    // sets on it; its values are still its input page's), a finished page its dictionary back.
    QPDFObjectHandle object(uint32_t i);
    // Finished: its dictionary held as text and its object given up, for the next page that needs
    // one. written_contents: what it draws is that stream already in the output file.
    void pack(uint32_t i, int written_contents);
    // A page the layer made (Append): its object, kept empty while the page is held as its boxes
    // and resources (see LightPage).
    uint32_t add_light();
    // Such a page finished from its text (rest: all but /Contents, as pack writes it), drawn by
    // the stream already in the file numbered written_contents, else by contents.
    void pack_light(uint32_t i, const std::string& rest, int written_contents, QPDFObjectHandle contents);
    // The page at place taken out of the list; references to its input page lead to another copy.
    void erase(size_t place);
    // A slot made but never listed (a file one of whose pages could not be read).
    void discard(uint32_t i);
    // The page an object of the output is (its object, or one standing for it), or kNoSlot.
    uint32_t slot_of(QPDFObjGen og) const;
    // What a value held until the file is finished refers to the page by (a destination, an
    // annotation's /P): its object, or an empty one the writer writes as the page's number.
    QPDFObjectHandle ref(uint32_t i);
    // The copy of input page `page` of f that references to the input page lead to: the first copy
    // still in the list; or (copy_in_pass) the one made in the same pass over the file, else that.
    uint32_t first_copy(const ImportFile* f, int page) const;
    uint32_t copy_in_pass(const ImportFile* f, int page, int copy) const;
    // The writer's numbers, taken back after a copy of the output written mid-job.
    std::vector<int> numbers() const;
    void restore_numbers(const std::vector<int>& numbers);
    // A finished page's text; its part not /Contents.
    const PackedText& packed_text(uint32_t i) const { return packed_[slots_[i].packed]; }
    std::string_view packed_rest(const PackedText& p) const { return p.rest == kNoSlot ? p.text : rests_.at(p.rest); }
    // Its text let go of (once written).
    void drop_text(uint32_t i);

  private:
    QPDFObjectHandle take_object(uint32_t i);
    void give_object(uint32_t i, QPDFObjectHandle dict);  // slot i an object holding dict's entries
    // Slot i finished as its text, its (emptied) object given up.
    void keep_packed(uint32_t i, std::string text, PackedText p);
    // Whether text is the shared text kept last (a page's tiles, a run of sheets alike): p takes it.
    bool takes_last_rest(const std::string& text, PackedText& p) const {
      if (last_rest_ == kNoSlot || rests_.at(last_rest_) != text) return false;
      p.rest = last_rest_;
      return true;
    }
    void unlink_copy(uint32_t i);
    PdfLib::Impl* d_;
    std::deque<PageSlot> slots_;  // by what the page is known by; never moved
    std::vector<uint32_t> order_;
    std::unordered_map<QPDFObjGen, uint32_t, pdfimpl::ObjGenHash> by_object_;
    std::unordered_map<uint32_t, QPDFObjectHandle> aliases_;
    std::vector<QPDFObjectHandle> spare_;  // objects given up by finished pages
    // By input page: the first copy still in the list and its copy number (a link's target is
    // mostly that copy: told without reading its slot).
    struct FirstCopy {
      uint32_t slot = kNoSlot;
      int copy = 0;
    };
    std::unordered_map<const ImportFile*, std::vector<FirstCopy>> first_;
    // The file looked up last and its copies (a page's links mostly lead into the same file); a
    // list copied or moved looks again.
    struct LastFile {
      const ImportFile* file = nullptr;
      const std::vector<FirstCopy>* first = nullptr;
      LastFile() = default;
      LastFile(const LastFile&) {}
      LastFile& operator=(const LastFile&) {
        file = nullptr;
        first = nullptr;
        return *this;
      }
    };
    mutable LastFile last_file_;
    const std::vector<FirstCopy>* firsts(const ImportFile* f) const;
    std::unordered_map<const ImportFile*, std::vector<int>> copies_;      // copies made, by input page
    std::vector<PackedText> packed_;      // the texts of finished pages, by PageSlot::packed
    std::vector<uint32_t> free_packed_;   // places in packed_ free for the next
    pdfimpl::KeptBytes rests_;  // the shared texts, each kept with its place in them plus 1
    uint32_t last_rest_ = kNoSlot;  // the shared text a page took last
  };
  PageList pages;
  uint32_t open_slot = kNoSlot;  // the open page
  // A box as the output's pages hold it: an array of four numbers of at most 4 decimals, made once
  // for the pages that have it (a job's sheets are mostly of one size), with what its numbers read
  // back as, its text in the job's journal (QPDF's) and as the writer writes it. Never changed in
  // place: a page given another box gets another array.
  struct BoxText {
    double key[4] = {};  // as asked for, lower left first
    double v[4] = {};    // as its text reads
    QPDFObjectHandle array;
    std::string unparsed, text;
    PdfRect rect() const { return PdfRect{v[0], v[1], v[2], v[3]}; }
  };
  std::vector<std::shared_ptr<const BoxText>> box_texts;  // the latest few
  std::shared_ptr<const BoxText> box_text(double x1, double y1, double x2, double y2);
  // A page made by Append, held as its boxes and resources while only they are set: sheets are made
  // by the thousand, and its dictionary was built, changed and read back for each. Its object (the
  // page's number among the output's objects) stays empty until anything else asks for it
  // (light_to_object), or its text is written as its dictionary's would be when it is finished.
  struct LightPage {
    bool on = false;
    std::shared_ptr<const BoxText> box[5];  // by PdfLib::Box
    struct Resource {
      const char* category;
      std::string name;
      QPDFObjectHandle obj;  // an object of the output
    };
    std::vector<Resource> resources;  // in the order added, each name once a category
  };
  LightPage light;
  // The text light_text gave last, with what it was made of: the tiles of a page, and runs of sheets
  // alike, are finished with the same.
  struct LightText {
    std::shared_ptr<const BoxText> box[5];  // held: a box's address tells it only while it lives
    std::vector<std::tuple<const char*, std::string, QPDFObjGen>> resources;
    std::string text;
  };
  LightText last_light_text;
  // The text written straight from its glyph codes last (see WriteText): a label written again with
  // other numbers, or a job's description on every sheet, takes what it has in common with it as
  // it was encoded. `after` counts the code bytes of each of its first characters.
  struct PlainText {
    const void* face = nullptr;
    QString text;
    std::string hex;
    std::vector<uint32_t> after;
  };
  PlainText last_plain_text, next_plain_text;
  size_t open_place = 0;         // where it stood in the list when it was opened

  // Stand-ins made while a page is parsed that the page no longer refers to once it is read (its
  // resources and contents, made the page's own): used again for the next, so that a long job does
  // not keep two objects of the output for every page it reads.
  std::vector<QPDFObjectHandle>* fresh_stand_ins = nullptr;
  std::vector<QPDFObjectHandle> spare_stand_ins;
  // Those the page read last still refers to, each named once only since (by that page alone):
  // what is drawn over the page takes the place of its resources (and of a content stream drawn
  // through a form), and then those go too, rather than one be kept for every page of a long job.
  // By the object of the page made whole last (single_use_page).
  std::vector<QPDFObjectHandle> single_use;
  QPDFObjGen single_use_page;
  std::vector<QPDFObjGen> named_again;  // stand-ins named again while a page is read for its own

  QPDFObjectHandle decoder;  // the stream through which input streams written at once are decoded

  // What input streams leave open, for those that leave a state open or close one they did not open
  // (a few in most jobs), or decode past what a page can hold (unread); every other one read leaves
  // nothing open. The same by number in the file for streams only there (a finished page refers to
  // them by number alone).
  std::unordered_map<InputKey, pdfimpl::ContentBalance, InputKeyHash> open_inputs;
  std::unordered_map<int, pdfimpl::ContentBalance> open_written;

  // What the last page drawn on leaves open, by its input streams.
  std::pair<std::vector<InputKey>, pdfimpl::ContentBalance> last_balanced;

  // What page tree nodes give the pages below them, as written (see inheritable).
  struct NodeValues {
    bool known = false;
    std::string value[4];
  };
  std::map<std::pair<const ImportFile*, QPDFObjGen>, NodeValues> node_values;

  // Page nodes read, without their kids (see raw_attribute); the last few hundred kept.
  std::map<std::pair<const ImportFile*, QPDFObjGen>, QPDFObjectHandle> tree_nodes;
  // The input page whose objects are being read (0-based, -1 none): named when one cannot be read.
  int reading_page = -1;

  bool writing_final = false;  // CloseFile's write: objects may be freed as they are written

  // The output file as it is written (pdflib_write.cpp).
  std::shared_ptr<pdfimpl::OutputWriter> writer;
  QString writer_path;    // the temporary file
  bool early_off = false; // nothing written early for this output (its file could not be made)

  // Objects that stand for streams already in the output file (see stand_for_written).
  std::unordered_map<QPDFObjGen, int, pdfimpl::ObjGenHash> written_stand_ins;
  std::vector<QPDFObjectHandle> free_stand_ins;

  pdfimpl::KeptBytes written_contents;  // see written_content
  std::string packed_content;  // written_content's compressed data, its buffer kept

  // Input annotations first copies of pages took as their own (see takes_input_annotation).
  std::unordered_map<const ImportFile*, std::vector<bool>> claimed_annotations;

  // Actions of links' chains as the output has them (pdflib_links.cpp), by file, copy (a page's
  // Source::copy: its GoTos lead within that copy of the file) and input object: an action, or a
  // /Next array given by reference, that leads to a page is copied once for each copy and shared
  // by every link of it that reaches it (the first copy's is what the input object has become, in
  // made); one that leads nowhere is left out, what it chains to in its place.
  struct ChainKey {
    const ImportFile* file;
    int copy;
    QPDFObjGen og;
    bool operator==(const ChainKey& o) const { return file == o.file && copy == o.copy && og == o.og; }
  };
  struct ChainKeyHash {
    size_t operator()(const ChainKey& k) const {
      return std::hash<const void*>()(k.file) ^ (pdfimpl::ObjGenHash()(k.og) * 31 + static_cast<size_t>(k.copy));
    }
  };
  struct ChainCopy {
    enum Kind : char { kAsItIs, kCopy, kLeftOut } kind = kAsItIs;
    QPDFObjectHandle copy;                  // kCopy: the output's object
    std::vector<QPDFObjectHandle> instead;  // kLeftOut: what takes its place where it is chained to
    bool list = false;  // an array: read again where a left-out action's place is taken by its items
  };
  std::unordered_map<ChainKey, ChainCopy, ChainKeyHash> chain_copies;
  // What the links of one copy of a file may still take of actions and arrays' items, together:
  // many links sharing a long chain or array read it within one budget.
  std::map<std::pair<const ImportFile*, int>, size_t> chain_budget;

  // Form fields carried into the output (pdflib_forms.cpp).
  QPDFObjectHandle acroform;  // the output's /AcroForm, when carry_form_fields made one
  // Who holds each full field name of the output: a file's pass over its pages (0 its first
  // copies, else the copy's; see own_widget). Viewers take fields of one full name as one field.
  struct FieldOwner {
    const ImportFile* file = nullptr;
    int pass = 0;
    bool operator==(const FieldOwner&) const = default;
  };
  std::unordered_map<std::string, FieldOwner> field_owners;
  // The name each pass's top-level fields of one title were given: a file's same-named fields stay one.
  std::map<std::tuple<const ImportFile*, int, std::string>, std::string> field_given;
  std::unordered_map<std::string, int> field_suffix;  // the last "+k" given each name
  // A later file's /DR fonts that went in under new names (a name the output holds for another font):
  // its names and theirs, which its fields' /DA are written with.
  std::map<const ImportFile*, std::map<std::string, std::string>> field_fonts;
  struct FieldChange {
    std::string title;    // its new /T
    QPDFObjectHandle da;  // a /DA it is given
  };
  std::unordered_map<InputKey, FieldChange, InputKeyHash> field_changes;  // widgets that are top-level fields
  std::map<const ImportFile*, QPDFObjectHandle> field_da;  // a later file's /DA, where the output's differs
  std::map<std::tuple<const ImportFile*, int, QPDFObjGen>, QPDFObjectHandle> field_copies;  // parents, by pass
  // The /AP the output gives widgets whose forms asked viewers to draw their values where the
  // output's does not (see draw_value); uninitialized where a widget keeps its own.
  std::unordered_map<InputKey, QPDFObjectHandle, InputKeyHash> value_drawings;
  QPDFObjectHandle standard_font;  // Helvetica, for a value whose font the form does not have
  QPDFObjectHandle standard_dingbats;  // ZapfDingbats, for a button's mark likewise
};

}  // namespace pdfimpl

struct PdfLib::Impl : pdfimpl::Inputs, pdfimpl::OutputState {
  pdfimpl::OutputState& output_state() { return *this; }

  std::u32string missing_chars;  // see MissingCharacters; kept past CloseFile, cleared by CreateNewPDF
  pdfimpl::LayerReading layer_reading;  // see last_layer_reading; kept past CloseFile
  QByteArray output_bytes;
  std::string decoded;  // a content stream's data while it is read

  // ---- State kept across pages
  int color_space = 0;
  std::shared_ptr<pdfimpl::FontFace> font;
  int64_t font_style = 0;  // the style it was asked in: a fallback font's weight and slant
  double font_size = 0;

  QString error;

  Impl();
  ~Impl();

  // helpers (pdflib.cpp)
  void reset_output();
  void reset_page();
  // A page open (whole unless whole is false: a copy opened by EditPage may stay a record).
  bool need_page(const char* op, bool whole = true);
  PdfRect shown_box(uint32_t slot);  // its visible box, of a record too
  void page_made_object();  // the open page given its object, when it has none
  void finish_page();
  void append_to_edited_page();  // content drawn over an edited page, after the page's own (pdflib_balance.cpp)
  // Edited pages (pdflib_edited.cpp). The page's resources own with what the job drew with beside
  // them (own itself where it drew with nothing); clash: a name the job used stands for another
  // object in own (the page's content is then drawn through a form of its own resources).
  QPDFObjectHandle edited_resources(ImportFile* f, int index, QPDFObjectHandle own, bool& clash);
  // What the job drew with, and name for form in /XObject: the resources of a page whose own
  // content a form draws.
  QPDFObjectHandle added_with_form(const std::string& name, QPDFObjectHandle form);
  // Whether a page's transparency group composites its content apart from what prints beside it in
  // the press's inks: in a space converted to them only once composited (RGB, Gray), or knocking
  // out (pdflib.cpp).
  bool group_composites_apart(QPDFObjectHandle group);
  // The same of a page's /Group as read (a stand-in resolved), told once for a group held in
  // page_groups.
  bool page_group_apart(QPDFObjectHandle group);
  bool knocks_out(QPDFObjectHandle group);  // a group given /K true
  // Whether a group blends in RGB or Gray (device, calibrated or ICC), converted to the press's
  // inks once composited.
  bool blends_off_press(QPDFObjectHandle group);
  // A page's transparency group as the group of the form that draws the page: isolated.
  QPDFObjectHandle isolated_group(QPDFObjectHandle group);
  // Content drawn over an edited page whose group composites apart (and that uses transparency
  // itself): the page's content drawn by a form in that group, made isolated, over the white
  // paper, as a placed copy is drawn and as the page composites alone, and what the job drew over
  // it outside, in the press's inks; the page's group then blends in the press's space
  // (pdflib_paper.cpp).
  void draw_outside_group(QPDFObjectHandle group);
  // The printing annotations of the copy drawn so given appearances that print as they print over
  // the page alone, in its group over its content (inner, the form that draws it in that group,
  // of box); and (looks_drawn_over) those of a copy drawn over so before, whether by this output
  // or by an earlier run of the program, given what is drawn over it now. give_look: annotation
  // annot (input object og) of the copy in slot as it is written, given its appearance so.
  void looks_as_alone(QPDFObjectHandle group, QPDFObjectHandle inner, const PdfRect& box);
  void looks_drawn_over();
  void give_look(uint32_t slot, QPDFObjGen og, QPDFObjectHandle annot) const;
  std::vector<QPDFObjectHandle> content_streams(QPDFObjectHandle contents);
  int page_number_of(QPDFObjectHandle page);  // 1-based place in the output, 0 when not there
  void close_text();
  void drop_path(const char* why);
  void put(std::string_view s) { content += s; }
  // The painted area: a point of the path being built (user space), its subpath closed or drawn
  // in curves within its points, the path painted (a fill its subpaths' extents, a stroke each
  // segment widened by the line), the path made the clip, a box painted (user space), everything
  // within the clip.
  void path_point(double x, double y, bool starts = false) {
    if (!track_paint) return;
    double px, py;
    ctm.apply(x, y, px, py);
    if (!path_started) {
      clear_subpaths();
      path_started = starts = true;
    }
    if (starts || subpaths.size() == kept_subpaths)
      subpaths.push_back(SubPath{static_cast<uint32_t>(path_points.size()), 0});
    path_points.emplace_back(px, py);
    ++subpaths.back().count;
  }
  void path_close(bool curved = false);
  void path_painted(bool stroke);
  void path_clips();
  void box_painted(double x0, double y0, double x1, double y1);
  PdfRect page_space_box(double x0, double y0, double x1, double y1) const;  // a box of user space, in page space
  void paint_everywhere();
  void add_painted(PdfRect r) { add_painted(r, clipped, clip_box); }  // page space, clipped here
  void add_painted(PdfRect r, bool clip, const PdfRect& clip_area);
  // Paths painted and not yet measured: only a placement over the paper asks what lies beneath it,
  // and a sheet with no page whose group composites over the paper (most sheets) never does, so a
  // path is measured segment by segment only once one may (see measure_pending).
  struct PendingPaint {
    uint32_t first = 0, count = 0;  // its subpaths in subpaths, before kept_subpaths
    double half = 0;
    bool stroke = false;
    bool clipped = false;
    PdfRect clip_box{0, 0, 0, 0};
  };
  std::vector<PendingPaint> pending_paint;
  void drop_pending_paint() {
    pending_paint.clear();
    subpaths.clear();
    path_points.clear();
    kept_subpaths = kept_points = 0;
  }
  void measure_pending_paths();  // what is pending measured, the buffer kept
  void measure_paint(const SubPath* sps, size_t n, const std::pair<double, double>* points, double half, bool stroke,
                     bool clip, const PdfRect& clip_area);
  void measure_pending();
  // Whether the painted area is kept: while some open input may have a page with a group.
  bool track_paint = true;
  void note_tracking();  // track_paint told again from the open inputs
  // What the layer painted on the open page beneath the box (user space): nothing (it stands on the
  // bare paper), in part (under: the painted boxes beneath it, in page space, cut to shown, the part
  // of it that shows), or what boxes cannot tell (painted everywhere, or not kept).
  enum class Beneath { kBare, kPart, kUnknown };
  Beneath painted_beneath(double x0, double y0, double x1, double y1, PdfRect& shown, std::vector<PdfRect>& under);
  enum GsChange : unsigned {
    kGsFill = 1, kGsStroke = 2, kGsLineWidth = 4, kGsDash = 8, kGsExtGState = 16, kGsTextMode = 32
  };
  void put_state(const std::string& s, unsigned change) {
    content += s;
    gs_changed |= change;
  }
  // Operators that give a form placed here the initial graphics state back (empty when the layer
  // changed nothing of it).
  std::string initial_state();
  void add_resource(const char* category, const std::string& name, QPDFObjectHandle obj);
  // The open page made by Append given its dictionary from what was held of it (see LightPage).
  void light_to_object();
  // The dictionary of the open page held as a LightPage, as PageList::pack writes it (all but
  // /Contents), and its entries as the job's journal notes them.
  const std::string& light_text();
  void note_light_boxes();
  QPDFObjectHandle page_content(const std::string& data);
  // over_paper: nothing lies beneath where it is placed.
  QPDFObjectHandle form_for(const Template& t, bool over_paper = false);
  // The page's form; with swap, its content drawing swap's form by swap's name instead of the one
  // its resources give.
  struct FormSwap {
    std::string name;
    QPDFObjectHandle form;
  };
  QPDFObjectHandle base_form(ImportFile& f, int page, const FormSwap* swap = nullptr);
  // What the layer drew for a form's annotations let go of once the form is written.
  void let_go_of_drawn();
  // Whether a page placed stands on the paper its form paints (a group blending off the press, or
  // content that draws its own paper), so that what lies beneath it on the sheet matters.
  bool stands_on_paper(const ImportFile* f, int page) const {
    const std::pair<const ImportFile*, int> at{f, page};
    return paper_groups.count(at) || own_paper_pages.count(at);
  }
  // A page whose form's group (carried, of transparency) blends in the space it is drawn in: a
  // page that may draw its own paper (see own_paper).
  void note_own_paper(ImportFile& f, int index, QPDFObjectHandle group);
  // What the page's content draws its own paper with, where it is a page drawn over outside its
  // group; null otherwise. Read once a page, and only for a copy the sheet painted beneath.
  const pdfimpl::OwnPaper* own_paper(ImportFile& f, int index);
  bool read_own_paper(ImportFile& f, int index, pdfimpl::OwnPaper& out);
  // A page's form over the white paper: a form of box in an isolated group of space that paints
  // the box white (or the paper path given, in the form's space) and then the page's form.
  QPDFObjectHandle over_paper_form(QPDFObjectHandle page_form, QPDFObjectHandle space, const PdfRect& box,
                                   const std::string& paper = {});
  QPDFObjectHandle turned_form(QPDFObjectHandle inner, int turns, const PdfRect& box);
  // A page placed over the paper where the sheet painted beneath part of it: the paper painted only
  // on `paper` (boxes of page space); to_page takes the template's space to page space.
  QPDFObjectHandle part_paper_form(const Template& t, const pdfimpl::Mat& to_page, const std::vector<PdfRect>& paper);
  // Whether what the roots reach (resource dictionaries, appearance forms) uses transparency, so
  // that a page group matters (pdflib_transparency.cpp); true where that cannot be told. The same
  // for resources given as written in the file's bytes.
  bool uses_transparency(ImportFile& f, const std::vector<QPDFObjectHandle>& roots);
  // The same of an input page as it prints on its own: its resources and printing annotations.
  // Where the page's dictionary was just read (read_page: its /Resources as read, its /Annots as
  // listed from the bytes), what was read is asked rather than the bytes again.
  // resources_read: the text of its /Resources as that reading found it in the bytes (empty where
  // it has none of its own), where it was read whole from them.
  bool page_uses_transparency(ImportFile& f, int index, QPDFObjectHandle read_page = {},
                              const std::vector<QPDFObjGen>* listed = nullptr,
                              const std::string* resources_read = nullptr);
  // The /Resources a page inherits, as written in the file's bytes (empty where it inherits none);
  // false where they cannot tell.
  bool inherited_resources(ImportFile& f, int index, std::string& text);
  bool resources_use_transparency(ImportFile& f, std::string_view resources);
  // Type 3 fonts without resources of their own draw their glyphs with the page's (the older rule):
  // res (a page's resources, as the output reads them) as its form carries them, each such font a
  // copy of the output that carries the page's resources; res itself where there is none
  // (pdflib_type3.cpp). The same told from resources as written in the file's bytes: whether there
  // may be such a font.
  QPDFObjectHandle with_glyph_resources(ImportFile& f, QPDFObjectHandle res);
  bool glyphs_use_page_resources(ImportFile& f, std::string_view resources);
  int shared_page(ImportFile& f, int page);
  pdfimpl::PageInfo page_info(ImportFile& f, int page);
  // An input object in the output (pdflib_input.cpp): an indirect one by what stands in for it, a
  // direct one by value, what it leads to stood in for.
  QPDFObjectHandle import_object(ImportFile& f, QPDFObjectHandle o);
  void note_job(std::string_view s) { job_hash.add(s); }
  void carry_layers(ImportFile& f);  // pdflib_layers.cpp
  void build_layers();               // the layer configuration of the files carried (pdflib_layers.cpp)
  // The output intents of the inputs, carried when they agree; true when every input declares the
  // same ones, or none alike (pdflib_intents.cpp).
  bool carry_output_intents();
  // The first whole file's /Info and XMP, its PDF/X or PDF/A claim only where every input makes
  // the same one and the intents agree (pdflib_identity.cpp).
  void carry_identity(bool intents_agree);
  // The pages the layer made in an output that claims PDF/X given the trim box PDF/X asks of
  // every page (pdflib.cpp).
  void trim_added_pages();
  void build_fonts();           // pdflib_text.cpp
  bool write_output(QString* error_out, bool to_memory, QByteArray* bytes);
  void fail(const QString& why) { error = why; }
  // An input another program changed (rewrote, cut short, replaced) since the job opened it, or null.
  const ImportFile* changed_input() const;
  // Whether memory ran out anywhere since the job began: since the output was started or the
  // earliest of its inputs (and the current one) was opened, whoever was told (a library that reads
  // what it had no memory for as null or as shorter than it is, included). Such a job writes nothing.
  bool short_of_memory() const;
  // What the user is told of a failure: that an input was changed under the job when one was, else
  // that memory ran out when it did, else the plain reason (pdflib.cpp). An exception of memory
  // running out is counted there: it goes no further, and the job that goes on writes nothing.
  QString reason_for(const std::exception& e) const;
  QString reason_for(const QString& why) const;

  // ---- Input objects in the output (pdflib_input.cpp). Every input object a job uses reaches the
  // output one way: read from the file's bytes where the byte reader is sure of it, else as QPDF
  // reads it; what neither can read refuses its page ("Page N cannot be read."). The output holds
  // what the layer changes (page dictionaries, their resources and annotations, forms); every other
  // input object is stood in for by a reserved object of the output, whose value the writer copies
  // (pdflib_write.cpp) together with what it leads to.
  //
  // An input stream's encoded data: where they lie in the file's bytes, or (when the byte reader is
  // not sure of them) the stream as QPDF reads it, its data read when they are written.
  struct StreamBytes {
    const char* data = nullptr;
    size_t size = 0;
    QPDFObjectHandle qpdf;                        // QPDF's reading, when set
    std::shared_ptr<pdfimpl::ObjectIndex> index;  // keeps the bytes
    // What QPDF's reading must give where the file's bytes show how long the data are (-1: they
    // do not): anything else is not the stream, and is never written as it.
    long long expected = -1;
    pdfimpl::DataKey key;  // what decrypts data of an encrypted file (none: as they stand)
    bool from_qpdf() const { return qpdf.isInitialized(); }
  };
  // A page copy the layer changed (turned, drew on): no longer rendered from its input.
  void page_changed(QPDFObjectHandle page);
  // The record of an object of the output that comes from an input object: a page copy (its object,
  // or one standing for it), a stand-in, an input stream's copy; null for none.
  const Source* source_of(QPDFObjectHandle o) const;
  Source* source_of(QPDFObjectHandle o) { return const_cast<Source*>(std::as_const(*this).source_of(o)); }
  bool is_stand_in(QPDFObjectHandle o, const Source** src = nullptr) const;
  QPDFObjectHandle made_of(const ImportFile& f, QPDFObjGen og) const;
  // What stands in for input object og (or what the output already holds for it).
  QPDFObjectHandle stand_in(ImportFile& f, QPDFObjGen og);
  void retire_stand_ins(const std::vector<QPDFObjectHandle>& fresh, QPDFObjectHandle page);
  // Stand-in h used again where page, the page made whole last, was its one user (see single_use)
  // and refers to it no more.
  void retire_single_use(QPDFObjectHandle page, QPDFObjectHandle h);
  bool single_use_of(QPDFObjectHandle page, QPDFObjectHandle h) const;
  // The value of input object og as a direct object of the output, what it leads to stood in for;
  // a stream gives its dictionary (*stream set). From the bytes when the byte reader is sure of
  // them, else QPDF's reading; uninitialized when QPDF reads the object as null.
  QPDFObjectHandle input_value(ImportFile& f, QPDFObjGen og, bool* stream = nullptr, std::string_view skip_key = {},
                               pdfimpl::SharedValues* shared = nullptr);
  // Input stream og's encoded data: false when neither reading gives a stream (a stream whose
  // /Length neither can resolve is read up to its "endstream", as viewers read it).
  bool stream_bytes(ImportFile& f, QPDFObjGen og, StreamBytes& out);
  // Where object og's value lies in f's bytes by the cross-reference (from just past its header),
  // for a stream neither reading gives; false when the bytes are not there to read.
  bool object_bytes(ImportFile& f, QPDFObjGen og, const char*& b, const char*& e);
  // Stream data of the output that are those bytes, read when they are written.
  static std::shared_ptr<QPDFObjectHandle::StreamDataProvider> input_bytes(StreamBytes bytes);
  // The bytes of out, read (QPDF's reading, or the file's decrypted, into held); false with nothing
  // read when QPDF cannot.
  static bool read_bytes(const StreamBytes& b, std::string& held, const char*& data, size_t& size);
  // Stream s's data as they are encoded, into p (finished), through QPDF: false when it could not
  // give them all. QPDF gives what it read before a failure as if it were all, and tells it only by
  // its result; where memory ran out on the way (the allocator's count moved), std::bad_alloc.
  static bool pipe_raw(QPDFObjectHandle s, Pipeline* p);
  // A new stream of the output whose data are input stream og's encoded data as they are, with its
  // dictionary (keep_dict) or only its filters; uninitialized when og is no stream.
  QPDFObjectHandle raw_stream(ImportFile& f, QPDFObjGen og, bool keep_dict);
  // The output's stream for input stream og (made once), or its stand-in when it is no stream
  // (*none set then: neither reading gives a stream).
  QPDFObjectHandle stream_copy(ImportFile& f, QPDFObjGen og, bool* none = nullptr);
  // Whether input object og of a file rebuilt from its objects was lost with what was cut of it:
  // neither reading gives it, and the bytes do not hold it as a null. What a page draws with that was
  // lost makes the page unreadable (in a whole file, a name of nothing is a null, as viewers read it).
  bool lost_with_cut(ImportFile& f, QPDFObjGen og);
  [[noreturn]] void lost(const ImportFile& f) const;
  // A page's /Contents with its content streams made streams of the output; for a page to be drawn
  // on (drawn_on), written to the output file at once where they can be (contents_written_now).
  QPDFObjectHandle contents_copy(ImportFile& f, QPDFObjectHandle contents, bool drawn_on = false);
  // Input content streams ogs of a page to be drawn on written to the output file at once from
  // their bytes, nothing of them held (a job stamping every page would hold an object for each):
  // what stands for each in the output in handles. False, nothing written, when nothing is written as
  // the job goes, a stream is not sure from the bytes or cannot be decoded here, or what they leave
  // open has the page drawn through a form of them (which reads them as streams) (pdflib_balance.cpp).
  bool contents_written_now(ImportFile& f, const std::vector<QPDFObjGen>& ogs, std::vector<QPDFObjectHandle>& handles);
  int write_input_now(ImportFile& f, QPDFObjGen og);  // its number in the file, 0 when not written
  // ---- Content streams read again (pdflib_balance.cpp). A copy of an input stream keeps where it
  // came from whatever becomes of it (held, written to the file and emptied, stood for once
  // written): whoever reads a page's content again (a form of its joined streams or of its one
  // stream, what it leaves open) reads the input, never what the output holds of it.
  struct StreamOrigin {
    ImportFile* file = nullptr;  // an input stream
    QPDFObjGen og;
    QPDFObjectHandle own;  // else a stream the layer made, still held
  };
  // Where the data of content item `item` of a page are: 1 found; 0 it is no stream (viewers pass
  // such an item over); -1 a stream whose data are nowhere to be read again.
  int stream_origin(QPDFObjectHandle item, StreamOrigin& out);
  // Its data decoded as a viewer decodes content, into p: 1 read, 0 no stream there, -1 unreadable.
  int decode_stream(const StreamOrigin& o, Pipeline* p);
  // Encoded stream bytes decoded by filters given as direct values, into p: false when they cannot
  // be (a filter QPDF does not know; whole: also data that break off).
  bool decode_bytes(const StreamBytes& bytes, QPDFObjectHandle filter, QPDFObjectHandle parms, Pipeline* p, bool whole);
  // Its data as they are encoded, with the filters that decode them as direct values: false when
  // they cannot be read.
  bool encoded_stream(const StreamOrigin& o, std::shared_ptr<QPDFObjectHandle::StreamDataProvider>& data,
                      QPDFObjectHandle& filter, QPDFObjectHandle& parms);
  // A form XObject of the output drawing content items `contents` (a page's /Contents): one
  // stream's encoded data as they are, several joined as a viewer reads them; refused with why past
  // what a page can reasonably hold, or where a stream cannot be read.
  QPDFObjectHandle contents_form(QPDFObjectHandle contents, const QString& why);
  // What content item `item` leaves open, read as far as `most` decoded bytes (past them: unread);
  // false when it cannot be read.
  bool balance_of(QPDFObjectHandle item, pdfimpl::ContentBalance& b, size_t most);
  // Whether content stream o is worth reading for what it leaves open, alone on its page: its
  // encoded data no larger than kLargestRead (else the page's content is drawn through a form of it).
  bool worth_reading(const StreamOrigin& o);
  QPDFObjectHandle raw_attribute(ImportFile& f, int index, QPDFObjectHandle page, const char* key);
  QPDFObjectHandle resolved(QPDFObjectHandle v);
  // A page's or node's boxes and /Rotate as their values: what stands for one, or for a box's
  // numbers given by reference, resolved in dict.
  void resolve_geometry(QPDFObjectHandle dict);
  // Whether resolved(v) is a dictionary, without the output's copy of what v stands for (a deck's
  // one resource dictionary would be copied for every page placed): known once a file.
  bool resolves_to_dictionary(QPDFObjectHandle v);
  // A page dictionary of the output from the page's object: what it inherits made its own, its
  // resources as the file gives them, and (own_resources: to be drawn on) its content streams
  // streams of the output. Throws "Page N cannot be read." when no reading gives the page.
  QPDFObjectHandle raw_page(ImportFile& f, int index, bool annotations = true, bool own_resources = true,
                            const std::vector<QPDFObjGen>* listed = nullptr);
  // A whole page copied: as a record (boxes and turn) until it is drawn on or written, or whole;
  // its slot, not yet in the page list.
  uint32_t raw_import_page(ImportFile& f, int index);
  // A whole-page copy must have a media box: where its page has none that is usable, the one
  // viewers assume (its crop box, else US Letter) (pdflib.cpp).
  static void ensure_media_box(QPDFObjectHandle page);
  // Gives true when the annotations were left out and listed in *annots instead (for the writer).
  // A page made whole to be drawn on leaves its annotations in the bytes (they are only read to be
  // written: a long document's links would otherwise be held as objects until the end); with
  // kWithAnnotations it gets them as objects of the output.
  enum class Annotations { kInBytes, kWithAnnotations };
  bool full_page(QPDFObjectHandle page, std::vector<QPDFObjGen>* annots = nullptr,
                 Annotations mode = Annotations::kInBytes);
  // A whole page whose annotations were left in the bytes given them as objects of the output (for
  // a reading of the page that needs them: its colours, a copy of the output written mid-job).
  void annotations_back(QPDFObjectHandle page);
  static std::string stream_text(QPDFObjectHandle stream);
  // The objects o leads to, stood in for, made objects of the output (for the layer's own reading
  // of a page: its colours, say); chains deeper than a page needs are left as they are.
  void make_real(QPDFObjectHandle o);
  // What page tree nodes give the pages below them, as written (/MediaBox, /CropBox, /Resources,
  // /Rotate; empty when absent), read from the bytes once while pages below it are read: a node may
  // list tens of thousands of kids, and reading it again for every page would cost as much as all
  // of them. The last few hundred nodes are kept. False when the bytes cannot tell.
  const NodeValues& inheritable(ImportFile& f, QPDFObjGen node);
  // Throws "Page N cannot be read.", or that f was changed under the job when it was.
  [[noreturn]] void unreadable(const ImportFile* f = nullptr) const;
  // An input cut short under the job is read no further: what follows its end reads as zeros.
  static void check_cut(const ImportFile& f);

  // ---- The output file (pdflib_write.cpp). A file output is written as the job goes: what can
  // no longer change (a finished page's content, a form) is written to a temporary file beside
  // the target once it is made, and emptied in memory; the rest when the file is finished. The
  // temporary file is renamed then, and removed when the output fails or is dropped.
  bool open_writer(QString* why);
  void drop_writer();
  pdfimpl::OutputWriter* early_writer();  // null when nothing is written early
  void write_early(QPDFObjectHandle obj);
  // The form of an input page written to the output at once from the page's bytes (see
  // OutputWriter::write_page_form); null when that cannot be done.
  QPDFObjectHandle page_form_from_bytes(ImportFile& f, int index);
  bool wrote_early() const;  // some objects of the output are only in its file
  bool in_file(QPDFObjectHandle h) const;  // object h of the output is already in its file
  // The output finished: renamed into place, or written to memory (a file output as it stands,
  // for a render); false with *why.
  bool write_to_file(const std::string& id, QString* why);
  bool write_to_memory(const std::string& id, QByteArray* bytes, QString* why);
  // A finished page's content written to the output file at once (sheets that draw the same
  // share one); its number there, or 0 when nothing is written early.
  int written_content(const std::string& data);
  // A stream of what the layer drew over a page: written to the output file at once when it can
  // be (a reserved object of the output stands for it), else held (so always in memory outputs).
  QPDFObjectHandle drawn_stream(const std::string& data);
  // A form of box (w x h at the origin) drawing inner as /P0 by content, in an isolated group of
  // space where space is given (a null space: the group's own), written to the output file at once
  // from its text; null where the output is not written as it goes.
  QPDFObjectHandle form_written_now(const std::string& content, const PdfRect& box, QPDFObjectHandle inner,
                                    QPDFObjectHandle space = QPDFObjectHandle());
  // Objects that stand for streams already in the output file, by what they stand for (an input
  // stream's also keeps where it came from, for as long as it stands). A finished page refers to
  // such a stream by its number in the file, and its stand-in is used again (give_up_written).
  QPDFObjectHandle stand_for_written(int n, ImportFile* from = nullptr, QPDFObjGen og = QPDFObjGen());
  void give_up_written(QPDFObjectHandle h);

  // ---- Links of whole-page copies (pdflib_links.cpp): each copy's Source says where it came from, so
  // that its links are pointed at the output's copies of their target pages when the document is
  // written. A page copied again from the same import file starts a further copy of that file and
  // gets its own annotations.
  void own_annotations(QPDFObjectHandle page, const Source& o);
  // The annotations a first copy of a page has taken as its own (they are the input objects, which
  // whatever refers to them leads to), a bit by object number: a later copy of the page, or a page
  // listing one another page already took (one /Annots array shared by two pages), gets
  // annotations of its own. True when the copy o takes input annotation og itself.
  bool takes_input_annotation(const Source& o, QPDFObjGen og);
  void relink_page(QPDFObjectHandle page, const Source& o);
  bool relink(QPDFObjectHandle annot, const Source& o);
  // The output page a destination to page (0-based) of o's file leads to from a page copied as o:
  // the copy made in the same pass over the file, else any copy still in the output; kNoSlot when none.
  uint32_t link_target(const Source& o, int page);
  // A link annotation of a page copied from the bytes, relinked as its text (no object of the output
  // made for it): its entries as written, /P, /Dest and a GoTo action's /D made the output's.
  // Its texts lie in one buffer, kept from link to link (a book has twenty links a page: a string
  // for each key and value was most of what listing them cost).
  struct TextLink {
    struct Span {
      uint32_t at = 0, size = 0;
    };
    struct Entry {
      Span key, value;
      enum Kind { kRaw, kFinal, kAction, kDropped } kind = kRaw;  // kRaw: copied, references renumbered
      Span dest;  // kAction: the action's new /D (value: the action as written)
      Span old_dest;  // kAction, where known: its one /D's value as written (within value)
      signed char plain = -1;  // kRaw, where the reading knew it: whether raw_plain holds of value
    };
    std::string text;
    std::vector<Entry> entries;
    std::string_view of(Span s) const { return std::string_view(text.data() + s.at, s.size); }  // spans lie in text
    Span add(std::string_view t) {
      const Span s{static_cast<uint32_t>(text.size()), static_cast<uint32_t>(t.size())};
      text.append(t);
      return s;
    }
  };
  // 1 kept, 0 left out (it leads to no page of the output), -1 not a link whose text the bytes can
  // say all of: relinked through QPDF instead. page_ref appends an output page's reference.
  int relink_text(ImportFile& f, QPDFObjGen og, const Source& o, uint32_t page, TextLink& link,
                  const std::function<void(uint32_t, std::string&)>& page_ref);
  // A named destination of file f: its explicit array, or null (pdflib_links.cpp). Read from the
  // bytes (*from_bytes set), the array's first item, when it is a reference, is the input object
  // *target and the array holds null for every reference: a long document resolves a name for
  // nearly every link, and nothing of it stays in the output.
  QPDFObjectHandle named_dest(ImportFile& f, QPDFObjectHandle name, bool* from_bytes, QPDFObjGen* target);
  // f's named destinations in its /Names /Dests tree (in_tree) or its catalog's /Dests, read from
  // the bytes when first asked for (known -1: QPDF reads them).
  const ImportFile::NamedDests& named_dests(ImportFile& f, bool in_tree);
  bool read_named_dests(ImportFile& f, bool in_tree, ImportFile::NamedDests& named);
  // ---- Form fields (pdflib_forms.cpp). The form fields of the widgets on whole-page copies,
  // carried into the output's /AcroForm with what draws their values (/DR, /DA); the first file's
  // /DA and fields first, a later field whose name another has renamed; /NeedAppearances where
  // every file asks viewers to draw its values, and where only some do, theirs drawn by the layer
  // instead (draw_value).
  void carry_form_fields();
  // What shows of a printing widget w (QPDF's reading of the input object) on a sheet: an
  // appearance the layer draws as the input's viewers draw it, where the form leaves them to draw a
  // text or choice value (/NeedAppearances, or no appearance) or a button (a check box's or radio
  // button's state, a push button) has no appearance of its own; uninitialized where the widget's own
  // appearance shows. A value the
  // layer cannot show every character of keeps an appearance its producer drew.
  QPDFObjectHandle sheet_appearance(ImportFile& f, QPDFObjectHandle w);
  // An annotation's normal appearance as viewers take it: its /AP /N where that is one stream,
  // whatever /AS says; else the stream of /N that /AS names; null where there is none.
  static QPDFObjectHandle normal_appearance(QPDFObjectHandle annot);
  // The content that draws appearance ap of annot (named `name` among the resources) over a page
  // turned by rotate, as QPDF places an annotation's appearance; empty where it does not print
  // (its flags, or a box of no size).
  static std::string appearance_placement(QPDFObjectHandle annot, QPDFObjectHandle ap, const std::string& name,
                                          int rotate, int required_flags, int forbidden_flags);
  // The matrix that places an appearance of annot so, given the appearance's dictionary (its own
  // /Matrix not included); false where its box has no size.
  static bool appearance_matrix(QPDFObjectHandle annot, QPDFObjectHandle ap_dict, int rotate, QPDFMatrix& aa);
  // Input appearance stream ap as the output draws it: a form XObject, whatever its dictionary says.
  QPDFObjectHandle appearance_form(ImportFile& f, QPDFObjectHandle ap);
  // Widget w's appearance drawn from its /V (its state, for a button), /DA, /MK and its form's /DR:
  // a form of the output in a box of the widget's size, uninitialized when it has no box to draw
  // in; complete is false where a character was shown as "?" (no font has it).
  QPDFObjectHandle drawn_appearance(ImportFile& f, QPDFObjectHandle w, bool& complete);
  // What shows on a sheet of markup a of file f (QPDF's reading of the input object: a highlight,
  // line, square, ink, free text, note, stamp and the like) that has no appearance of its own, drawn
  // as viewers draw it: a form of the output in the page's space, drawn at 0 0, whose box is a's
  // /Rect where that defines its shape, else the box of what it draws grown by its stroke, cut to
  // the page's visible box `page` (a squiggly's zigzag drawn only there); uninitialized where it
  // draws nothing there (pdflib_markup.cpp). budget as markup_content takes it.
  QPDFObjectHandle markup_appearance(ImportFile& f, QPDFObjectHandle a, const PdfRect& page, size_t& budget);
  // Markup text as the output draws it (pdflib_forms.cpp): in the file's font where the text asks
  // for it and the file's form has it, else in the installed font of the standard font /DA names
  // (Helvetica where it names none), embedded as a subset like stamped text; fonts receives the
  // font resources it uses.
  pdfimpl::MarkupTextShown markup_text(ImportFile& f, const pdfimpl::MarkupText& t, QPDFObjectHandle fonts);
  // A widget og of page slot, a copy made as o, as it is written (its value v; self what stands for
  // it in the output), its appearance as it came (or drawn, see draw_value): the input widget
  // itself (own_copy false) takes what carrying the fields changed of it; a copy of its own becomes
  // a field of its own, its parent fields copied once for its pass over the file (or its page, when
  // it shares another page's widget), under a name no other field has.
  void own_widget(const Source& o, uint32_t slot, QPDFObjGen og, QPDFObjectHandle v, QPDFObjectHandle self,
                  bool own_copy);
  // The /AP input widget og of f is written with (value_drawings): what a sheet shows of it, where
  // the layer draws that (see sheet_appearance).
  void draw_value(ImportFile& f, QPDFObjGen og);
  // The input objects page copy s lists as its /Annots.
  std::vector<QPDFObjGen> annotations_of(const Source& s);
  // Input object og of a form as the input has it: as QPDF reads it, or where QPDF reads it as null
  // (it holds a number no integer holds), as its bytes give it, its references QPDF's objects.
  QPDFObjectHandle form_object(ImportFile& f, QPDFObjGen og);
  // The name a top-level field titled `title` of file f's pass is written with: the title, unless
  // one of its full names (the title followed by each of below: "", ".kid", ".kid.grandkid" ...)
  // is another file's or pass's; then the title with "+1", "+2" ... A pass's fields of one title
  // get one name, as viewers take them as one field.
  std::string top_field_name(const ImportFile& f, int pass, const std::string& title, const std::vector<std::string>& below);
  // A field or widget's /DA (dict's) written with the names the output gives its file's fonts.
  void rename_da_fonts(const ImportFile& f, QPDFObjectHandle dict);
  // A glyph of an installed font for a character a form's font cannot show: the font near family
  // (in style) that has it (pdflib_text.cpp), embedded as a subset like stamped text; false when
  // none has it.
  struct InstalledGlyph {
    pdfimpl::FontUse* use = nullptr;
    std::string code;  // the glyph's two-byte code, in hex
    double advance = 0;  // in text space units of a size-1 font
  };
  bool installed_glyph(const QString& family, char32_t cp, InstalledGlyph& g, int64_t style = PdfLib::kStyleNormal);
};

// What the user is told of a failure: QPDF's own words name objects, offsets and the file's full
// path, so its errors become the plain reasons; the layer's own texts pass as they are.
QString plain_reason(const std::exception& e);

// Guards the layer boundary: no exception leaves PdfLib. What fails because another program changed
// an input under the job is told so, in one wording, wherever the reader noticed it.
template <typename R, typename F>
R pdf_guard(PdfLib::Impl& d, R fallback, F&& f) {
  try {
    return f();
  } catch (const std::exception& e) {
    d.error = d.reason_for(e);
  } catch (...) {
    d.error = QStringLiteral("unknown error");
  }
  return fallback;
}
