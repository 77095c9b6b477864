// The page list of an input read straight from the file's bytes. QPDF parses every page object
// it is asked about into a tree of shared objects (some 8 µs a page, and as long again to free
// them), so a card run of twenty thousand pages cost a third of a second before the first sheet.
// The pages a job draws are read by QPDF as they are used; the others only ever need their boxes,
// their turn and the objects they draw with, which this reader takes from the page dictionaries'
// text. Anything it is not sure of sends the file, or the page, back to QPDF.
#include "shared/pdf/pdflib_boxes.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_pagescan.h"
#include "shared/pdf/pdflib_recover.h"
#include "shared/pdf/pdflib_syntax.h"
#include "shared/pdf/pdflib_walk.h"


#include <algorithm>

namespace pdfimpl {
namespace {

// A box as rect_of reads it. False when only QPDF can say (a reference, an odd number).
bool read_box(const Val* v, PdfRect& r, bool& has) {
  r = PdfRect{};
  has = false;
  if (!v) return true;
  if (v->kind == Val::Ref || v->kind == Val::Odd) return false;
  if (v->kind != Val::Array) return true;
  double q[4] = {};
  bool numbers = v->items.size() == 4;
  for (const Val& item : v->items) {
    if (item.kind == Val::Ref || item.kind == Val::Odd) return false;
    if (item.kind != Val::Int && item.kind != Val::Real) numbers = false;
  }
  if (!numbers) return true;
  for (int k = 0; k < 4; ++k)
    q[k] = v->items[static_cast<size_t>(k)].kind == Val::Int ? static_cast<double>(v->items[static_cast<size_t>(k)].i)
                                                             : v->items[static_cast<size_t>(k)].num;
  r.Left = std::min(q[0], q[2]);
  r.Right = std::max(q[0], q[2]);
  r.Bottom = std::min(q[1], q[3]);
  r.Top = std::max(q[1], q[3]);
  has = true;
  return true;
}

bool read_rotate(const Val* v, int& rotate) {
  rotate = 0;
  if (!v) return true;
  if (v->kind == Val::Int) {
    if (v->i < INT_MIN || v->i > INT_MAX) return false;
    rotate = static_cast<int>(v->i);
    return true;
  }
  if (v->kind == Val::Real) {
    if (std::fabs(v->num) > 1e9) return false;
    rotate = static_cast<int>(std::lround(v->num));
    return true;
  }
  return v->kind != Val::Ref && v->kind != Val::Odd;
}

// What a page inherits from the nodes above it.
struct Inherited {
  Val media, crop, rotate, resources;
};

enum PageKey { kKids, kParent, kMedia, kCrop, kBleed, kTrim, kArt, kRotate, kContents, kResources, kGroup, kAnnots, kKeys };
const std::string_view kPageKeys[kKeys] = {"/Kids",   "/Parent",  "/MediaBox", "/CropBox",   "/BleedBox", "/TrimBox",
                                      "/ArtBox", "/Rotate",  "/Contents", "/Resources", "/Group",    "/Annots"};

// A value that tells what a page draws with, appended to out: absent, a reference, a dictionary
// given as text, or (with arrays) an array of references.
bool describe(const Val* v, bool arrays, std::string& out) {
  if (!v) {
    out += '-';
  } else if (v->kind == Val::Ref) {
    out += std::to_string(v->ref.getObj()) + ' ' + std::to_string(v->ref.getGen()) + " R";
  } else if (v->kind == Val::Dict && v->has_text) {
    out += v->text;
  } else if (v->kind == Val::Array && arrays && !v->items.empty()) {
    out += '[';
    for (const Val& item : v->items) {
      if (item.kind != Val::Ref) return false;
      out += std::to_string(item.ref.getObj()) + ' ' + std::to_string(item.ref.getGen()) + " R ";
    }
    out += ']';
  } else {
    return false;
  }
  out += ' ';
  return true;
}

// The page's values; false when QPDF must read this page.
bool page_values(const Val* e, const Inherited& up, PageInfo& info, DrawnTexts& texts, std::string& d) {
  auto own_or = [&](PageKey key, const Val& inherited) -> const Val* {
    if (const Val* v = present(e[key])) return v;
    return present(inherited);
  };
  static const std::pair<int, PageKey> boxes[] = {
      {PdfLib::kArtBox, kArt}, {PdfLib::kBleedBox, kBleed}, {PdfLib::kTrimBox, kTrim}};
  for (const auto& [index, key] : boxes)
    if (!read_box(present(e[key]), info.box[index], info.has[index])) return false;
  const Val* media = own_or(kMedia, up.media);
  if (!read_box(media, info.box[PdfLib::kMediaBox], info.has[PdfLib::kMediaBox])) return false;
  if (!media) {
    info.box[PdfLib::kMediaBox] = kDefaultMediaBox;
    info.has[PdfLib::kMediaBox] = true;
  }
  if (!read_box(own_or(kCrop, up.crop), info.box[PdfLib::kCropBox], info.has[PdfLib::kCropBox])) return false;
  if (!read_rotate(own_or(kRotate, up.rotate), info.rotate)) return false;
  info.visible = visible_rect(info.box[PdfLib::kMediaBox], info.box[PdfLib::kCropBox]);
  // What it draws: its content streams, resources and group, when no annotation draws over it.
  const Val* contents = present(e[kContents]);
  const Val* annots = present(e[kAnnots]);
  const bool no_annots = !annots || (annots->kind == Val::Array && annots->i == 0);  // its items counted (Keys::counted)
  info.annots = !no_annots;
  info.grouped = present(e[kGroup]) != nullptr;
  d.assign("scan ");
  if (contents && no_annots && describe(contents, true, d) && describe(own_or(kResources, up.resources), false, d) &&
      describe(present(e[kGroup]), false, d))
    info.draws = texts.number(d);
  return true;
}

}  // namespace


bool scan_page_tree(QPDFObjGen root, ObjectIndex& index, ScannedTree& out) {
  // The catalog read from the bytes too: QPDF would parse the whole object stream that holds it,
  // and keep it parsed for as long as the file is open.
  if (!root.isIndirect()) return false;
  const QPDFObjGen catalog = root;
  QPDFObjGen pages_og;
  {
    static const std::string_view names[] = {"/Pages"};
    Val v[1];
    if (!read_keys(index, catalog, Keys{names, 1}, v) || v[0].kind != Val::Ref) return false;
    pages_og = v[0].ref;
  }
  out.root = catalog;
  const Keys keys{kPageKeys, kKeys, uint64_t{1} << kAnnots};

  struct Node {
    QPDFObjGen og;
    std::vector<QPDFObjGen> kids;
    size_t next = 0;
    Inherited inherited;
    int depth = 1;
  };
  // Each node entered once: one met again (a loop, or a node listed twice) sends the file to QPDF,
  // whose reading lays such a tree out as viewers read it (read_page_tree).
  ObjectWalk<Node> walk(page_tree_budget(index_bytes(index).second));

  auto open_node = [&](QPDFObjGen og, const Val* e, const Inherited& up, QPDFObjGen parent, int depth) -> bool {
    // A node's /Parent is not read: what it inherits comes down the /Kids that reached it, as
    // QPDF pushes inherited values down and as viewers find the page.
    const Val* kids = present(e[kKids]);
    if (!kids || kids->kind != Val::Array || depth > kMaxTreeDepth || !walk.enter(og)) return false;
    if (parent.isIndirect()) out.node_parents.emplace_back(og, parent);
    Node n;
    n.og = og;
    n.depth = depth;
    n.kids.reserve(kids->items.size());
    for (const Val& k : kids->items) {
      if (k.kind != Val::Ref) return false;
      n.kids.push_back(k.ref);
    }
    n.inherited = up;
    for (auto [key, slot] : {std::pair{kMedia, &n.inherited.media}, std::pair{kCrop, &n.inherited.crop},
                             std::pair{kRotate, &n.inherited.rotate}, std::pair{kResources, &n.inherited.resources}})
      if (const Val* v = present(e[key])) *slot = *v;
    out.tree.push_back(og);
    return walk.push(std::move(n));
  };

  {
    Val e[kKeys];
    if (!read_keys(index, pages_og, keys, e)) return false;
    if (!open_node(pages_og, e, Inherited{}, QPDFObjGen(), 1)) return false;
  }
  Val e[kKeys];  // one page's values, reused page after page
  DrawnTexts texts;   // freed with the scan: pages keep only their numbers
  std::string text;   // one page's, reused
  Node n;
  while (walk.next(n)) {
    if (n.next == n.kids.size()) continue;
    const QPDFObjGen kid = n.kids[n.next++];
    ++read_counts().tree_items;
    for (Val& v : e) v.reset();
    if (!read_keys(index, kid, keys, e)) return false;
    if (present(e[kKids])) {
      const Inherited up = n.inherited;
      const QPDFObjGen parent = n.og;
      const int depth = n.depth + 1;
      // The node goes back first: the kid is read before the rest of its kids.
      if (!walk.push(std::move(n)) || !open_node(kid, e, up, parent, depth)) return false;
      continue;
    }
    PageInfo info;
    const bool known = page_values(e, n.inherited, info, texts, text);
    out.pages.push_back(kid);
    out.parents.push_back(n.og);
    out.info.push_back(known ? info : PageInfo{});
    out.known.push_back(known ? 1 : 0);
    out.tree.push_back(kid);
    if (!walk.push(std::move(n))) return false;
  }
  out.texts = texts.next();
  // A page listed twice is two pages to QPDF, which copies one of them: QPDF reads such a tree.
  std::sort(out.tree.begin(), out.tree.end());
  return std::adjacent_find(out.tree.begin(), out.tree.end()) == out.tree.end();
}

}  // namespace pdfimpl
