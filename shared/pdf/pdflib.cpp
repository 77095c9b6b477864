// PdfLib: output documents, boxes, whole-page copies and templates (inputs are opened in
// pdflib_open.cpp).
#include "shared/pdf/pdflib_boxes.h"
#include "shared/pdf/pdflib_chars.h"
#include "shared/pdf/pdflib_flate.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_markup.h"
#include "shared/pdf/pdflib_open.h"
#include "shared/pdf/pdflib_paper.h"
#include "shared/pdf/pdflib_raw.h"
#include "shared/pdf/pdflib_write.h"

#include "shared/failure_reason.h"
#include "shared/page_geometry.h"

#include <qpdf/Constants.h>
#include <qpdf/Pl_Concatenate.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace std::string_view_literals;  // literals appended without measuring them

using pdfimpl::Mat;
using ImportFile = PdfLib::Impl::ImportFile;
using pdfimpl::num;

namespace pdfimpl {

namespace {

// 10^d, for the decimals content streams use.
constexpr int kMaxFast = 9;
const double kPow10[kMaxFast + 1] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// The number rounded to a whole count of units of the last decimal, when that count is certain:
// false near a half unit, where only exact decimal conversion can tell which way it rounds.
bool fast_units(double v, int decimals, long long& units) {
  if (decimals < 0 || decimals > kMaxFast) return false;
  const double scaled = std::fabs(v) * kPow10[decimals];
  // Below 1e9 the product is within 1e-7 of the exact one, well inside the margin kept from a half.
  if (!(scaled < 1e9)) return false;
  const double whole = std::floor(scaled);
  const double frac = scaled - whole;
  if (std::fabs(frac - 0.5) < 1e-6) return false;
  units = static_cast<long long>(whole) + (frac > 0.5 ? 1 : 0);
  return true;
}

}  // namespace

// Writing numbers is a large share of building a sheet: the common case is done with integer
// arithmetic, giving exactly what the exact conversion below gives.
void append_num(std::string& out, double v, int decimals) {
  // The numbers sheets write most.
  if (v == 0) {
    out += '0';
    return;
  }
  if (v == 1) {
    out += '1';
    return;
  }
  long long units = 0;
  if (!std::isfinite(v)) {
    out += '0';
    return;
  }
  // A sheet writes the numbers of the one before it again (its marks' places, its tile's size): the
  // text of the numbers met last is kept, by the number's bits and decimals (per thread).
  struct Known {  // zeros at first, as every thread-local is; bits 0: none (0 is written above)
    uint64_t bits;
    int decimals;
    uint8_t size;
    char text[19];
  };
  thread_local Known known[256];
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  Known& k = known[((bits ^ static_cast<uint64_t>(decimals)) * 0x9E3779B97F4A7C15ULL) >> 56];
  if (k.bits == bits && k.decimals == decimals) {
    out.append(k.text, k.size);
    return;
  }
  auto keep = [&](const char* text, size_t size) {
    if (size > sizeof k.text) return;
    k.bits = bits;
    k.decimals = decimals;
    k.size = static_cast<uint8_t>(size);
    std::memcpy(k.text, text, size);
  };
  if (!fast_units(v, decimals, units)) [[unlikely]] {
    const std::string text = num(v, decimals);
    keep(text.data(), text.size());
    out += text;
    return;
  }
  if (units == 0) {
    keep("0", 1);
    out += '0';
    return;
  }
  static constexpr long long kScale[kMaxFast + 1] = {1,      10,      100,      1000,      10000,
                                                      100000, 1000000, 10000000, 100000000, 1000000000};
  long long whole = units / kScale[decimals];
  long long part = units % kScale[decimals];
  int places = decimals;
  // Trailing zeros of the decimals are dropped.
  while (part != 0 && part % 10 == 0) {
    part /= 10;
    --places;
  }
  // Written right to left into a buffer, then appended at once.
  char buf[48];
  char* end = buf + sizeof buf;
  char* p = end;
  if (part != 0) {
    for (int k = 0; k < places; ++k, part /= 10) *--p = static_cast<char>('0' + part % 10);
    *--p = '.';
  }
  do {
    *--p = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole > 0);
  if (v < 0) *--p = '-';
  keep(p, static_cast<size_t>(end - p));
  out.append(p, static_cast<size_t>(end - p));
}

std::string num(double v, int decimals) {
  if (!std::isfinite(v)) return "0";
  long long units = 0;
  if (fast_units(v, decimals, units)) {
    std::string s;
    append_num(s, v, decimals);
    return s;
  }
  if (std::fabs(v) < 0.5 * std::pow(10.0, -decimals)) return "0";
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  std::string s(buf, res.ptr);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  // A whole number beyond a 32-bit integer is written as a real: readers (QPDF among them) refuse
  // an integer token they cannot hold, and read a real of any size.
  if (std::fabs(v) >= 2147483648.0 && s.find('.') == std::string::npos) s += ".0";
  return s;
}

bool Mat::invert(Mat& o) const {
  double det = a * d - b * c;
  if (std::fabs(det) < 1e-12) return false;
  o.a = d / det;
  o.b = -b / det;
  o.c = -c / det;
  o.d = a / det;
  o.e = (c * f - d * e) / det;
  o.f = (b * e - a * f) / det;
  return true;
}

// A box of four numbers with at most 4 decimals (written as content numbers are: QPDF's own
// formatting of a real goes through a string stream and cost more than the rest of sizing a page).
QPDFObjectHandle rect_array(double x1, double y1, double x2, double y2) {
  auto real = [](double v) { return QPDFObjectHandle::newReal(num(v, 4)); };
  return QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{real(std::min(x1, x2)), real(std::min(y1, y2)),
                                                                  real(std::max(x1, x2)), real(std::max(y1, y2))});
}

PdfRect visible_rect(const PdfRect& m, const PdfRect& c) {
  const PageBox v = visible_box(PageBox{m.Left, m.Bottom, m.Right, m.Top}, PageBox{c.Left, c.Bottom, c.Right, c.Top});
  return PdfRect{v.left, v.bottom, v.right, v.top};
}

}  // namespace pdfimpl

using pdfimpl::rect_array;

namespace {

// A page's box as a normalised rectangle; all zero when the key is absent or malformed.
PdfRect rect_of(QPDFObjectHandle box) {
  PdfRect r;
  if (!box.isRectangle()) return r;
  auto q = box.getArrayAsRectangle();
  // A number too long for a double reads as infinite: such a box is as malformed as a missing one.
  if (!std::isfinite(q.llx) || !std::isfinite(q.lly) || !std::isfinite(q.urx) || !std::isfinite(q.ury)) return r;
  r.Left = std::min(q.llx, q.urx);
  r.Right = std::max(q.llx, q.urx);
  r.Bottom = std::min(q.lly, q.ury);
  r.Top = std::max(q.lly, q.ury);
  return r;
}

const char* box_key(int box) {
  switch (box) {
    case PdfLib::kArtBox: return "/ArtBox";
    case PdfLib::kBleedBox: return "/BleedBox";
    case PdfLib::kCropBox: return "/CropBox";
    case PdfLib::kTrimBox: return "/TrimBox";
    case PdfLib::kMediaBox: return "/MediaBox";
  }
  return nullptr;
}

// Boxes that a page may inherit from the page tree.
bool inheritable(int box) { return box == PdfLib::kMediaBox || box == PdfLib::kCropBox; }

PdfRect page_box(QPDFObjectHandle page, int box) {
  const char* key = box_key(box);
  if (!key) return {};
  QPDFPageObjectHelper ph(page);
  QPDFObjectHandle v = inheritable(box) ? ph.getAttribute(key, false) : page.getKey(key);
  return rect_of(v);
}

// Whether the page has the box (inherited where boxes inherit) as a rectangle of finite numbers,
// whatever its size.
bool page_has_box(QPDFObjectHandle page, int box) {
  const char* key = box_key(box);
  if (!key) return false;
  QPDFPageObjectHelper ph(page);
  QPDFObjectHandle v = inheritable(box) ? ph.getAttribute(key, false) : page.getKey(key);
  if (!v.isRectangle()) return false;
  auto q = v.getArrayAsRectangle();
  return std::isfinite(q.llx) && std::isfinite(q.lly) && std::isfinite(q.urx) && std::isfinite(q.ury);
}



// The visible box of a page, as viewers show it (the page geometry rule).
PdfRect effective_box(QPDFObjectHandle page) {
  return pdfimpl::visible_rect(page_box(page, PdfLib::kMediaBox), page_box(page, PdfLib::kCropBox));
}

int raw_rotate(QPDFObjectHandle page) {
  QPDFObjectHandle r = QPDFPageObjectHelper(page).getAttribute("/Rotate", false);
  if (r.isInteger()) return r.getIntValueAsInt();
  if (r.isReal()) {
    // A real too large to be a turn (1e19, say) is none; others rounded, as the bytes round them.
    const double v = r.getNumericValue();
    return std::fabs(v) <= 1e9 ? static_cast<int>(std::lround(v)) : 0;
  }
  return 0;
}

}  // namespace


// A whole-page copy must have a media box. Where the input page has none at all, it is the one
// viewers assume and the page was read by (kDefaultMediaBox); where its own is not usable, its crop
// box, else US Letter.
void PdfLib::Impl::ensure_media_box(QPDFObjectHandle page) {
  PdfRect m = page_box(page, PdfLib::kMediaBox);
  if (m.Width() > 0 && m.Height() > 0) return;
  const bool none = QPDFPageObjectHelper(page).getAttribute("/MediaBox", false).isNull();
  const PdfRect c = page_box(page, PdfLib::kCropBox);
  const PdfRect b = !none && c.Width() > 0 && c.Height() > 0 ? c : pdfimpl::kDefaultMediaBox;
  page.replaceKey("/MediaBox", rect_array(b.Left, b.Bottom, b.Right, b.Top));
}

const PdfLib::Impl::ImportFile* PdfLib::Impl::changed_input() const {
  auto changed = [](const ImportFile* f) { return f && (f->cut() || f->changed()); };
  if (changed(current.get())) return current.get();
  for (const auto& f : used_files)
    if (changed(f.get())) return f.get();
  for (const auto& [handle, f] : imports)
    if (changed(f.get())) return f.get();
  return nullptr;
}

bool PdfLib::Impl::short_of_memory() const {
  // Each input since its opening (a failure that QPDF met while it read one may stand in what it
  // keeps of the file), the output since it was started.
  unsigned long long since = out ? memory_at_start : memory_failures();
  if (current) since = std::min(since, current->memory_at_open);
  for (const auto& f : used_files) since = std::min(since, f->memory_at_open);
  return memory_failures() != since;
}

QString PdfLib::Impl::reason_for(const QString& why) const {
  if (const ImportFile* f = changed_input()) return pdfimpl::changed_under_job(f->path);
  return short_of_memory() ? out_of_memory_reason() : why;
}

QString PdfLib::Impl::reason_for(const std::exception& e) const {
  if (out_of_memory(e)) note_memory_failure();
  return reason_for(plain_reason(e));
}

QString plain_reason(const std::exception& e) {
  if (out_of_memory(e)) return out_of_memory_reason();
  const auto* q = dynamic_cast<const QPDFExc*>(&e);
  if (!q) return QString::fromUtf8(e.what());
  if (q->getErrorCode() == qpdf_e_password) return QStringLiteral("The file needs a password to open.");
  return pdfimpl::damaged_file();
}

// ======================================================================================
PdfLib::Impl::Impl() : OutputState(*this) {}
PdfLib::Impl::~Impl() { drop_writer(); }

void PdfLib::Impl::reset_page() {
  page_open = false;
  page_edit = false;
  page = QPDFObjectHandle();
  open_slot = kNoSlot;
  content.clear();
  path.clear();
  text_open = false;
  text_font = nullptr;
  text_size = 0;
  q_depth = 0;
  ctm = Mat();
  ctm_stack.clear();
  gs_changed = 0;
  gs_stack.clear();
  page_transparency = false;
  page_added = QPDFObjectHandle();
  told_page = {nullptr, -1};
  painted.clear();
  drop_pending_paint();
  painted_everywhere = false;
  painted_untracked = false;
  path_started = false;
  line_width = 1;
  line_width_stack.clear();
  clear_subpaths();
  clipped = false;
  clip_stack.clear();
  light.on = false;
  for (auto& b : light.box) b.reset();
  light.resources.clear();
}

void PdfLib::Impl::reset_output() {
  reset_page();
  drop_writer();  // an output not finished leaves no file
  // Replaced whole: the ended state goes at the end of this block, in the reverse of its order.
  pdfimpl::OutputState ended(std::move(output_state()));
  output_state() = pdfimpl::OutputState(*this);
}

PdfRect PdfLib::Impl::shown_box(uint32_t slot) {
  if (light.on && slot == open_slot) {
    // As effective_box reads the dictionary it would have.
    auto rect = [](const std::shared_ptr<const BoxText>& b) { return b ? b->rect() : PdfRect{}; };
    return pdfimpl::visible_rect(rect(light.box[PdfLib::kMediaBox]), rect(light.box[PdfLib::kCropBox]));
  }
  const Source* s = pages.source(slot);
  // A record's boxes are its input page's (the layer sets none on one: it is made whole first).
  if (s && s->kind == Source::kShell) return page_info(*s->file, s->page).visible;
  return effective_box(pages.object(slot));
}

namespace {

// Quarter turns clockwise a viewer shows a page by (a /Rotate no multiple of 90 shows it unturned).
int quarter_turns(int rotate) { return rotate % 90 != 0 ? 0 : ((rotate / 90) % 4 + 4) % 4; }

// Distances of a box from the edges of its page (left, bottom, right, top) as the page shows
// turned clockwise by `turns` quarters.
void turn_margins(double m[4], int turns) {
  for (int k = 0; k < turns; ++k) {
    const double left = m[0];
    m[0] = m[1];
    m[1] = m[2];
    m[2] = m[3];
    m[3] = left;
  }
}

}  // namespace

void PdfLib::Impl::trim_added_pages() {
  const std::vector<uint32_t>& order = pages.order();
  // For each place, the nearest page copy at or before it and after it.
  std::vector<size_t> before(order.size(), SIZE_MAX), after(order.size(), SIZE_MAX);
  bool added = false;
  for (size_t p = 0; p < order.size(); ++p) {
    const bool copy = pages.slot(order[p]).is_copy();
    added = added || !copy;
    before[p] = copy ? p : (p > 0 ? before[p - 1] : SIZE_MAX);
  }
  if (!added) return;
  for (size_t p = order.size(); p-- > 0;)
    after[p] = pages.slot(order[p]).is_copy() ? p : (p + 1 < order.size() ? after[p + 1] : SIZE_MAX);
  // The trim box of a copy as its margins within the page as shown; false when it has none.
  auto copy_margins = [&](uint32_t slot, double m[4]) {
    const Source* s = pages.source(slot);
    PdfRect visible, trim;
    bool has = false;
    int rotate = 0;
    if (s->kind == Source::kShell) {
      // A record's boxes are its input page's; its turn what the job set.
      const pdfimpl::PageInfo info = page_info(*s->file, s->page);
      visible = info.visible;
      trim = info.box[PdfLib::kTrimBox];
      has = info.has[PdfLib::kTrimBox];
      rotate = info.rotate;
      PageSlot& ps = pages.slot(slot);
      if (ps.form == PageSlot::Form::kObject && ps.object.hasKey("/Rotate")) rotate = raw_rotate(ps.object);
      if (s->turned) rotate = s->turn;
    } else {
      QPDFObjectHandle pg = pages.object(slot);
      visible = effective_box(pg);
      trim = page_box(pg, PdfLib::kTrimBox);
      has = page_has_box(pg, PdfLib::kTrimBox);
      rotate = raw_rotate(pg);
    }
    const PdfRect t{std::max(trim.Left, visible.Left), std::max(trim.Bottom, visible.Bottom),
                    std::min(trim.Right, visible.Right), std::min(trim.Top, visible.Top)};
    if (!has || t.Width() <= 0 || t.Height() <= 0) return false;
    m[0] = t.Left - visible.Left;
    m[1] = t.Bottom - visible.Bottom;
    m[2] = visible.Right - t.Right;
    m[3] = visible.Top - t.Top;
    turn_margins(m, quarter_turns(rotate));
    return true;
  };
  for (size_t p = 0; p < order.size(); ++p) {
    if (pages.slot(order[p]).is_copy()) continue;
    QPDFObjectHandle pg = pages.object(order[p]);
    if (pg.hasKey("/TrimBox") || pg.hasKey("/ArtBox")) continue;  // one the job gave it
    // The trim of the page it follows, else of the one it comes before, at the same distances from
    // its edges as that page shows it; its whole visible box (its media box) where neither has one
    // or the distances leave too little.
    const PdfRect v = effective_box(pg);
    PdfRect t = v;
    double m[4];
    const size_t beside = before[p] != SIZE_MAX ? before[p] : after[p];
    if (beside != SIZE_MAX && copy_margins(order[beside], m)) {
      turn_margins(m, (4 - quarter_turns(raw_rotate(pg))) % 4);
      const PdfRect inset{v.Left + m[0], v.Bottom + m[1], v.Right - m[2], v.Top - m[3]};
      if (inset.Width() >= 1 && inset.Height() >= 1) t = inset;
    }
    pg.replaceKey("/TrimBox", rect_array(t.Left, t.Bottom, t.Right, t.Top));
  }
}

int PdfLib::Impl::page_number_of(QPDFObjectHandle pg) {
  const uint32_t slot = pages.slot_of(pg.getObjGen());
  const size_t place = slot == kNoSlot ? pages.size() : pages.place_of(slot, open_place);
  return place < pages.size() ? static_cast<int>(place) + 1 : 0;
}

void PdfLib::Impl::page_made_object() {
  if (!page_open || page.isInitialized() || open_slot == kNoSlot) return;
  page = pages.object(open_slot);
}

bool PdfLib::Impl::need_page(const char* op, bool whole) {
  if (out && page_open) {
    // A page copy opened to be changed is made whole before anything touches what it holds: that
    // reads its input, which may fail (or have been changed under the job) like any other read.
    try {
      if (whole) page_made_object();
      if (whole && page_edit) full_page(page);
    } catch (const std::exception& e) {
      error = reason_for(e);
      return false;
    }
    return true;
  }
  error = QStringLiteral("%1: no current page").arg(QString::fromLatin1(op));
  return false;
}

void PdfLib::Impl::close_text() {
  if (text_open) {
    content += "ET\n";
    text_open = false;
    text_font = nullptr;
    text_size = 0;
  }
}

void PdfLib::Impl::drop_path(const char* why) {
  path_started = false;
  if (!path.empty()) {
    path.clear();
    error = QStringLiteral("unpainted path dropped before %1").arg(QString::fromLatin1(why));
  }
}

void PdfLib::Impl::add_resource(const char* category, const std::string& name, QPDFObjectHandle obj) {
  if (light.on && obj.isIndirect()) {
    for (const LightPage::Resource& r : light.resources)
      if (r.name == name && std::strcmp(r.category, category) == 0) return;  // the first one stays
    light.resources.push_back({category, name, obj});
    return;
  }
  light_to_object();
  if (page_edit) {
    // An edited page's own resources stay as they are while it is drawn on (pages may share them,
    // a deck names one dictionary from every slide): what the job draws with is put beside them
    // when the page is finished.
    if (!page_added.isInitialized()) page_added = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle cat = page_added.getKey(category);
    if (!cat.isDictionary()) {
      cat = QPDFObjectHandle::newDictionary();
      page_added.replaceKey(category, cat);
    }
    if (!cat.hasKey(name)) cat.replaceKey(name, obj);
    return;
  }
  QPDFObjectHandle res = page.getKey("/Resources");
  if (!res.isDictionary()) {
    // An edited page may inherit its resources: give it its own copy before adding to them.
    QPDFObjectHandle inherited = QPDFPageObjectHelper(page).getAttribute("/Resources", false);
    res = inherited.isDictionary() ? inherited.shallowCopy() : QPDFObjectHandle::newDictionary();
    page.replaceKey("/Resources", res);
  } else if (res.isIndirect() && page_edit) {
    res = res.shallowCopy();
    page.replaceKey("/Resources", res);
  }
  QPDFObjectHandle cat = res.getKey(category);
  if (!cat.isDictionary()) {
    cat = QPDFObjectHandle::newDictionary();
    res.replaceKey(category, cat);
  } else if (cat.isIndirect() && page_edit) {
    cat = cat.shallowCopy();
    res.replaceKey(category, cat);
  }
  if (!cat.hasKey(name)) cat.replaceKey(name, obj);
}

std::shared_ptr<const pdfimpl::OutputState::BoxText> pdfimpl::OutputState::box_text(double x1, double y1, double x2,
                                                                                  double y2) {
  const double key[4] = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  for (size_t i = box_texts.size(); i-- > 0;)
    if (std::equal(key, key + 4, box_texts[i]->key)) return box_texts[i];
  auto b = std::make_shared<BoxText>();
  std::copy(key, key + 4, b->key);
  b->array = rect_array(key[0], key[1], key[2], key[3]);
  std::vector<QPDFObjectHandle> items = b->array.getArrayAsVector();
  for (size_t i = 0; i < 4; ++i) b->v[i] = items[i].getNumericValue();
  b->unparsed = b->array.unparse();
  put_object_text(b->array, b->text);
  constexpr size_t kKept = 8;
  if (box_texts.size() == kKept) box_texts.erase(box_texts.begin());
  box_texts.push_back(b);
  return b;
}

namespace {

// The dictionary keys of the boxes, in the order the job's journal notes them.
constexpr int kJournalBoxes[] = {PdfLib::kMediaBox, PdfLib::kCropBox, PdfLib::kBleedBox, PdfLib::kTrimBox,
                                 PdfLib::kArtBox};

}  // namespace

void PdfLib::Impl::light_to_object() {
  if (!light.on) return;
  light.on = false;
  page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
  for (int b : kJournalBoxes)
    if (light.box[b]) page.replaceKey(box_key(b), light.box[b]->array);
  QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
  for (const LightPage::Resource& r : light.resources) {
    QPDFObjectHandle cat = res.getKey(r.category);
    if (!cat.isDictionary()) {
      cat = QPDFObjectHandle::newDictionary();
      res.replaceKey(r.category, cat);
    }
    cat.replaceKey(r.name, r.obj);
  }
  page.replaceKey("/Resources", res);
  for (auto& b : light.box) b.reset();
  light.resources.clear();
}

const std::string& PdfLib::Impl::light_text() {
  LightText& last = last_light_text;
  bool same = last.resources.size() == light.resources.size();
  for (int b = 0; same && b < 5; ++b) same = last.box[b] == light.box[b];
  for (size_t i = 0; same && i < light.resources.size(); ++i) {
    const auto& [category, name, og] = last.resources[i];
    const LightPage::Resource& r = light.resources[i];
    same = category == r.category && name == r.name && og == r.obj.getObjGen();
  }
  if (same && !last.text.empty()) return last.text;
  for (int b = 0; b < 5; ++b) last.box[b] = light.box[b];
  last.resources.clear();
  for (const LightPage::Resource& r : light.resources) last.resources.emplace_back(r.category, r.name, r.obj.getObjGen());
  // Keys and values in the order a dictionary gives them (by the keys' bytes), each as
  // put_object_text writes it: /ArtBox, /BleedBox, /CropBox, /MediaBox, /Resources, /TrimBox, /Type.
  std::string& text = last.text;
  text.assign("<<");
  auto put_box = [&](int b) {
    if (!light.box[b]) return;
    text += box_key(b);
    text += ' ';
    text += light.box[b]->text;
  };
  put_box(PdfLib::kArtBox);
  put_box(PdfLib::kBleedBox);
  put_box(PdfLib::kCropBox);
  put_box(PdfLib::kMediaBox);
  const LightPage::Resource* few[8];
  std::vector<const LightPage::Resource*> many;
  const LightPage::Resource** res = few;
  if (light.resources.size() > std::size(few)) {
    many.resize(light.resources.size());
    res = many.data();
  }
  const size_t n_res = light.resources.size();
  for (size_t i = 0; i < n_res; ++i) res[i] = &light.resources[i];
  std::sort(res, res + n_res, [](const LightPage::Resource* a, const LightPage::Resource* b) {
    const int c = std::strcmp(a->category, b->category);
    return c != 0 ? c < 0 : a->name < b->name;
  });
  text += "/Resources <<"sv;
  char digits[16];
  for (size_t i = 0; i < n_res;) {
    const char* category = res[i]->category;
    pdfimpl::put_name(text, category);
    text += "<<"sv;
    for (; i < n_res && std::strcmp(res[i]->category, category) == 0; ++i) {
      pdfimpl::put_name(text, res[i]->name);
      const QPDFObjGen og = res[i]->obj.getObjGen();
      text.append(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, og.getObj()).ptr - digits));
      text += ' ';
      text.append(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, og.getGen()).ptr - digits));
      text += " R "sv;
    }
    text += ">>"sv;
  }
  text += ">>"sv;
  put_box(PdfLib::kTrimBox);
  text += "/Type /Page >>"sv;
  return text;
}

void PdfLib::Impl::note_light_boxes() {
  for (int b : kJournalBoxes)
    if (light.box[b]) {
      note_job(box_key(b));
      note_job(light.box[b]->unparsed);
    }
}

void PdfLib::Impl::finish_page() {
  if (!page_open) return;
  // What the job drew translucently gives the page a group: its dictionary then takes it.
  if (light.on && page_transparency) light_to_object();
  if (light.on) {
    close_text();
    drop_path("the end of the page");
    while (q_depth > 0) {
      content += "Q\n";
      --q_depth;
    }
    note_job(content);
    note_light_boxes();
    note_job("page\n");
    const int written = written_content(content);
    pages.pack_light(open_slot, light_text(), written, written ? QPDFObjectHandle() : page_content(content));
    reset_page();
    return;
  }
  if (!page.isInitialized()) {
    // A copy without an object: only its turn was read or set (anything drawn made it one).
    note_job(content);
    if (const Source* s = pages.source(open_slot); s && s->turned) note_job("/Rotate" + std::to_string(s->turn));
    note_job("edited\n");
    reset_page();
    return;
  }
  close_text();
  drop_path("the end of the page");
  while (q_depth > 0) {
    content += "Q\n";
    --q_depth;
  }
  QPDFObjectHandle apart;  // the group of an edited page drawn over outside it
  if (page_edit && (page_transparency || !content.empty())) {
    // What the job drew translucently over a page copied whole must not bring the page's own group
    // to life: where the page uses no transparency itself (pdfTeX and PyMuPDF give an RGB or Gray
    // group to opaque pages), its group goes, as the placing jobs leave it out, and its K100 and
    // C100 stay single inks under the stamp. A page without a group gains none: a RIP blends it in
    // its own process colours all the same (the plates are those of a CMYK group), while a CMYK
    // group would shift its RGB art on screen. Where the page does use transparency and its group
    // composites apart from the press's inks, whatever the job drew, translucent or opaque,
    // composites with the printed page outside that group, which keeps the page's own content
    // alone (see draw_outside_group); an opaque stamp over a page without transparency changes no
    // group.
    // (A page told when it was read has a group that composites apart: see raw_page.)
    const Source* s = source_of(page);
    QPDFObjectHandle group = resolved(page.getKey("/Group"));
    const bool told = s && told_page == std::pair<const ImportFile*, int>{s->file, s->page};
    if (s && s->is_page() && s->file && group.isDictionary() &&
        resolved(group.getKey("/S")).isNameAndEquals("/Transparency") &&
        (page_transparency || told || page_group_apart(group))) {
      if (!(told ? told_uses : page_uses_transparency(*s->file, s->page))) {
        if (page_transparency) page.removeKey("/Group");
      } else if (!s->drawn_over && !content.empty() && (told || page_group_apart(group))) {
        // (A page drawn over before, opened again, keeps what was drawn in its group: part of its
        // content may be only in the file by now.)
        apart = group;
        page.replaceKey("/Group", pdfimpl::new_group(QPDFObjectHandle(), false));
      }
    }
  } else if (page_transparency && !page.hasKey("/Group")) {
    page.replaceKey("/Group", QPDFObjectHandle::parse("<< /Type /Group /S /Transparency /CS /DeviceCMYK >>"));
  }
  note_job(content);
  {
    // The page's items in one go (asked one by one, QPDF makes a described null for each key absent).
    const std::map<std::string, QPDFObjectHandle> items = page.getDictAsMap();
    for (const char* key : {"/MediaBox", "/CropBox", "/BleedBox", "/TrimBox", "/ArtBox", "/Rotate", "/Group"}) {
      auto it = items.find(key);
      if (it == items.end()) continue;
      QPDFObjectHandle v = it->second;
      if (v.isNull() || v.isIndirect()) continue;
      if (pdfimpl::SharedValues::Held* held = key[1] == 'G' ? page_groups.of(v) : nullptr) {
        if (held->unparsed.empty()) held->unparsed = v.unparse();
        note_job(std::string(key) + held->unparsed);
      } else {
        note_job(std::string(key) + v.unparse());
      }
    }
  }
  if (const Source* s = source_of(page); s && s->turned) note_job("/Rotate" + std::to_string(s->turn));
  note_job(page_edit ? "edited\n" : "page\n");
  if (page_edit) {
    if (!content.empty()) {
      if (apart.isInitialized()) {
        draw_outside_group(apart);
      } else {
        append_to_edited_page();
        looks_drawn_over();
      }
    }
    // A whole copy is final until it is opened again: held as its text, as a sheet is (a copy whose
    // annotations are objects of the output keeps them, to be relinked when written).
    const Source* s = source_of(page);
    if ((!s || s->kind == Source::kPage) && !page.hasKey("/Annots")) {
      // Its content streams copied from the input are final too: written now, from the bytes,
      // rather than held until the end.
      if (!out_path.isEmpty()) {
        QPDFObjectHandle contents = page.getKey("/Contents");
        std::vector<QPDFObjectHandle> items = contents.isArray() ? contents.getArrayAsVector()
                                                                 : std::vector<QPDFObjectHandle>{contents};
        for (QPDFObjectHandle item : items) {
          const Source* from = item.isStream() ? source_of(item) : nullptr;
          if (from && from->kind == Source::kStream) write_early(item);
        }
      }
      pages.pack(open_slot, 0);
    }
  } else if (const int written = written_content(content)) {
    pages.pack(open_slot, written);
  } else {
    QPDFObjectHandle drawn = page_content(content);
    page.replaceKey("/Contents", drawn);
    pages.pack(open_slot, 0);
  }
  reset_page();
}

pdfimpl::PageInfo PdfLib::Impl::page_info(ImportFile& f, int index) {
  const size_t i = static_cast<size_t>(index);
  if (!f.known[i]) {
    QPDFObjectHandle pg = f.page(i);
    if (pg.isDictionary() && !f.parents.empty()) {
      // What it inherits comes down the /Kids that reached it, whatever its /Parent says.
      QPDFObjectHandle own = pg.shallowCopy();
      own.removeKey("/Parent");
      for (const char* key : {"/MediaBox", "/CropBox", "/Rotate", "/Resources"}) {
        QPDFObjGen node = f.parents[i];
        for (int guard = 0; guard < 5000 && own.getKey(key).isNull() && node.isIndirect(); ++guard) {
          QPDFObjectHandle v = f.qpdf().getObject(node);
          if (v.isDictionary() && !v.getKey(key).isNull()) own.replaceKey(key, v.getKey(key));
          auto up = f.node_parent.find(node);
          if (up == f.node_parent.end()) break;
          node = up->second;
        }
      }
      pg = own;
    }
    f.info.set(i, pdfimpl::page_info_from(pg, f.texts));
    f.known[i] = 1;
  }
  return f.info.get(i);
}

// Sheets that draw the same (step and repeat, card runs) share one content stream: it is compressed
// and stored once. Only streams of moderate size are remembered, up to a bound for the document.
QPDFObjectHandle PdfLib::Impl::page_content(const std::string& data) {
  constexpr size_t kLargest = 64 * 1024, kKept = 16u << 20;
  if (data.size() > kLargest) return pdfimpl::content_stream(*out, data);
  auto known = sheet_contents.find(data);
  if (known != sheet_contents.end()) return known->second;
  QPDFObjectHandle stream = pdfimpl::content_stream(*out, data);
  if (sheet_content_bytes + data.size() <= kKept) {
    sheet_content_bytes += data.size();
    sheet_contents.emplace(data, stream);
  }
  return stream;
}

// Pages that draw the same (the same content streams, resources and group equal by value, the same
// box, nothing drawn over them by annotations) share one form, so the output holds what they draw
// once: a card run repeated by reference, or copied page by page with a resource dictionary of its
// own on every page. Gives the first page drawing the same as page index, or index itself.
int PdfLib::Impl::shared_page(ImportFile& f, int index) {
  if (f.canonical.size() != f.pages.size()) f.canonical.assign(f.pages.size(), -1);
  int& known = f.canonical[static_cast<size_t>(index)];
  if (known >= 0) return known;
  const pdfimpl::PageInfo in = page_info(f, index);
  if (in.draws < 0) return known = index;
  auto units = [](double v) { return std::llround(v * 10000); };
  const PdfRect& b = in.visible;
  auto key = std::make_tuple(in.draws, units(b.Left), units(b.Bottom), units(b.Right), units(b.Top));
  return known = f.same_pages.emplace(key, index).first->second;
}

QPDFObjectHandle pdfimpl::new_group(QPDFObjectHandle space, bool isolated, bool knockout) {
  QPDFObjectHandle g = QPDFObjectHandle::newDictionary();
  if (space.isInitialized() && !space.isNull()) g.replaceKey("/CS", space);
  if (isolated) g.replaceKey("/I", QPDFObjectHandle::newBool(true));
  if (knockout) g.replaceKey("/K", QPDFObjectHandle::newBool(true));
  g.replaceKey("/S", QPDFObjectHandle::newName("/Transparency"));
  g.replaceKey("/Type", QPDFObjectHandle::newName("/Group"));
  return g;
}

// Whether an annotation's own opacity or blend mode (beside its appearance) is translucent:
// Ghostscript then composites the whole page in its group. Its values may be references, read as
// the output reads input objects. A blend mode counts as a name other than Normal or Compatible
// only: given as an array ([/Multiply], [/Multiply /Normal]) Ghostscript composites nothing for it,
// and poppler and MuPDF draw the annotation the same either way.
static bool annotation_blends(PdfLib::Impl& d, PdfLib::Impl::ImportFile& f, QPDFObjectHandle annot) {
  auto value = [&](QPDFObjectHandle v) {
    if (v.isIndirect() && v.getOwningQPDF() != d.out.get()) v = d.input_value(f, v.getObjGen());
    return d.resolved(v);
  };
  for (const char* key : {"/CA", "/ca"}) {
    QPDFObjectHandle a = value(annot.getKey(key));
    if (a.isNumber() && a.getNumericValue() < 1) return true;
  }
  QPDFObjectHandle bm = value(annot.getKey("/BM"));
  return bm.isName() && bm.getName() != "/Normal" && bm.getName() != "/Compatible";
}

// Where in bytes a glance last finds what may make an annotation print: a name beginning /AP, a
// /Widget, a name spelled with escapes, a /Subtype given otherwise than as a name or naming markup
// the layer draws; npos where nothing. Only what begins before `starts` is looked for (a name and
// the value after /Subtype are read to the end of bytes). Names are looked at wherever they stand,
// in strings too: what a glance finds there only has the annotation read. in_strings: whether a
// "#" in a string or a comment counts (one dictionary whose ends are known counts only those that
// can stand in a name: a web address's "#" is none).
static size_t last_sign_of_print(std::string_view bytes, size_t starts = std::string_view::npos, bool in_strings = true) {
  const char* const b = bytes.data();
  const char* const e = b + bytes.size();
  const char* const stop = b + std::min(starts, bytes.size());
  size_t last = std::string_view::npos;
  if (stop > b && in_strings) {
    if (const void* hash = memrchr(b, '#', static_cast<size_t>(stop - b)))
      last = static_cast<size_t>(static_cast<const char*>(hash) - b);
  } else if (stop > b && std::memchr(b, '#', static_cast<size_t>(stop - b))) {
    // Strings and comments passed over as dictionary_end passes them (a "#" in a hex string, which
    // no reader takes, counts).
    for (const char* p = b; p < stop;) {
      p = pdfimpl::first_of(p, stop, '(', '%', '<', '#');
      if (p == stop) break;
      if (*p == '#') {
        last = static_cast<size_t>(p - b);
        ++p;
      } else if (*p == '(') {
        p = pdfimpl::literal_end(p, stop);
        if (!p) break;
      } else if (*p == '%') {
        while (p < stop && *p != '\n' && *p != '\r') ++p;
      } else if (stop - p >= 2 && p[1] == '<') {
        p += 2;
      } else {
        const char* close = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(stop - p)));
        if (!close) close = stop;
        if (const void* hash = memrchr(p, '#', static_cast<size_t>(close - p)))
          last = static_cast<size_t>(static_cast<const char*>(hash) - b);
        p = close == stop ? stop : close + 1;
      }
    }
  }
  // Whether the name at n (past its slash) is word, whole.
  auto is = [e](const char* n, std::string_view word) {
    return static_cast<size_t>(e - n) >= word.size() && std::memcmp(n, word.data(), word.size()) == 0 &&
           (n + word.size() == e || !pdfimpl::is_regular(n[word.size()]));
  };
  // Names are told by their first letters: most a glance passes (/Type, /Rect, /Border, /D) at once.
  auto name_at = [&](const char* p) {
    const char* n = p + 1;
    bool sign = false;
    if (n < e) {
      if (*n == 'A') {
        sign = n + 1 < e && n[1] == 'P';
      } else if (*n == 'W') {
        sign = is(n, "Widget");
      } else if (*n == 'S' && is(n, "Subtype")) {
        const char* v = n + 7;
        while (v < e && pdfimpl::is_space(*v)) ++v;
        if (v == e || *v != '/') {
          sign = true;
        } else if (!is(v + 1, "Link")) {
          const char* ve = v;
          while (++ve < e && pdfimpl::is_regular(*ve)) {
          }
          sign = pdfimpl::markup_may_print(std::string_view(v, static_cast<size_t>(ve - v)), "4");
        }
      }
    }
    if (sign && (last == std::string_view::npos || static_cast<size_t>(p - b) > last)) last = static_cast<size_t>(p - b);
  };
  const char* p = b;
#if defined(__SSE2__)
  // Sixteen bytes at a time, only a slash before A, W or S looked at (a book's object streams of
  // links hold a name every ten bytes, nearly none of them these).
  const __m128i slash = _mm_set1_epi8('/');
  const __m128i a = _mm_set1_epi8('A'), w = _mm_set1_epi8('W'), s = _mm_set1_epi8('S');
  while (stop - p >= 16 && e - p >= 17) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i first = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(next, a), _mm_cmpeq_epi8(next, w)), _mm_cmpeq_epi8(next, s));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, slash), first)));
    while (mask) {
      name_at(p + __builtin_ctz(mask));
      mask &= mask - 1;
    }
    p += 16;
  }
#endif
  for (; p < stop && (p = static_cast<const char*>(std::memchr(p, '/', static_cast<size_t>(stop - p)))); ++p) name_at(p);
  return last;
}

// Whether the bytes of annotation og show at a glance that it never prints: no sign of print (see
// last_sign_of_print) in its dictionary. Books put links on their pages, twenty a page; reading
// each as a dictionary cost as much as the rest of numbering the page. What a glance finds of an
// object stream holds for every object in it: the stream is looked over once, whole, when an
// object in it is first asked; past the last sign found, an object never prints. False where a
// glance cannot tell (the annotation's dictionary is then read).
static bool never_prints(ImportFile& f, QPDFObjGen og) {
  // An object of a stream looked over whole without a sign anywhere is told by its place alone
  // (a book's links: locating each in its stream cost as much as the glance).
  const unsigned long long place = pdfimpl::object_place(*f.index, og);
  ImportFile::StreamGlance* g =
      place != ~0ULL && (place >> 63) ? &f.stream_glances[(place & ~(1ULL << 63)) >> 31] : nullptr;
  if (g && g->whole && g->last == 0) return true;
  const char* p = nullptr;
  const char* e = nullptr;
  bool top = false;
  if (!pdfimpl::locate_object(*f.index, og, p, e, top)) return false;
  p = pdfimpl::skip_space(p, e);
  if (!top && g && !g->whole) {
    // The stream looked over once, from its first byte (its header holds numbers only): the bytes
    // from an object to the stream's end are the same whenever the stream is read, so a place there
    // is told by its distance from the end.
    const char* b = nullptr;
    const char* end = nullptr;
    if (pdfimpl::object_stream_bytes(*f.index, og, b, end) && end == e && b <= p) {
      const size_t size = static_cast<size_t>(e - b);
      const size_t at = last_sign_of_print(std::string_view(b, size));
      g->last = at == std::string_view::npos ? 0 : size - at;
      g->whole = true;
      if (g->last == 0) return true;
    }
  }
  if (e - p < 2 || p[0] != '<' || p[1] != '<') return false;  // a dictionary, as written
  if (!top && g && g->whole) {
    const size_t tail = static_cast<size_t>(e - p);
    if (tail < g->last) return true;
  }
  const char* end = pdfimpl::dictionary_end(p, e);
  if (!end) return false;
  if (top) {
    // An object of the file's body is that dictionary alone.
    const char* after = pdfimpl::skip_space(end, e);
    if (std::string_view(after, static_cast<size_t>(e - after)).substr(0, 6) != "endobj") return false;
  }
  return last_sign_of_print(std::string_view(p, static_cast<size_t>(end - p)), std::string_view::npos, false) ==
         std::string_view::npos;
}

// Whether an annotation may print, told from the bytes: it has an appearance, it is a widget
// (whose value the layer may draw: its form asks viewers to draw it, or it has no appearance), or
// it is printing markup the layer draws; true when they cannot tell.
bool pdfimpl::annotation_may_print(ImportFile& f, QPDFObjGen og) {
  if (never_prints(f, og)) return false;
  static const std::string_view keys[] = {"/AP", "/Subtype", "/F"};
  std::string value[3];
  return !pdfimpl::raw_values(*f.index, og, keys, value, 3) || !value[0].empty() ||
         pdfimpl::trimmed(value[1]) == "/Widget" || pdfimpl::markup_may_print(value[1], value[2]);
}

bool PdfLib::Impl::inherited_resources(ImportFile& f, int index, std::string& text) {
  text.clear();
  if (f.parents.empty()) return true;
  // Along the /Kids that reached the page.
  QPDFObjGen node = f.parents[static_cast<size_t>(index)];
  for (int guard = 0; guard < 5000; ++guard) {
    const NodeValues& up = inheritable(f, node);
    if (!up.known) return false;
    if (!up.value[2].empty()) {
      text = up.value[2];
      return true;
    }
    auto parent = f.node_parent.find(node);
    if (parent == f.node_parent.end()) break;
    node = parent->second;
  }
  return true;
}

// Whether an input page itself uses transparency where it prints on its own: its resources, and
// the annotations that print over it (an appearance's, their own opacity or blend, markup that a
// RIP draws blended, a highlight), as the transparency walk tells them; true where that cannot be
// told. Asked of a page copied whole that the job draws over translucently.
bool PdfLib::Impl::page_uses_transparency(ImportFile& f, int index, QPDFObjectHandle read_page,
                                          const std::vector<QPDFObjGen>* listed, const std::string* resources_read) {
  if (f.index) {
    // From the bytes, as the placing jobs tell it, where no annotation may print over the page: its
    // resources told by their text, once for pages that write them alike.
    // Resources that use transparency tell it whatever prints over them; asked first.
    static const std::string_view keys[] = {"/Resources", "/Annots"};
    std::string v[2];
    std::vector<QPDFObjGen> annots;
    // A page just read gives its resources' object and its links' list as read: its dictionary is
    // not read again (a book's pages each name a resource object and twenty links).
    const Source* res = nullptr;
    const bool known = read_page.isInitialized() && listed && read_page.isDictionary() &&
                       is_stand_in(read_page.getKey("/Resources"), &res) && res->file == &f;
    if (known) {
      v[0] = std::to_string(res->og.getObj()) + " " + std::to_string(res->og.getGen()) + " R";
      annots = *listed;
    }
    // Links as listed hold where the resources are written in the page (an office suite's).
    const bool as_listed = !known && read_page.isInitialized() && listed;
    if (as_listed) annots = *listed;
    // Resources written in the page are taken as the page's reading found them.
    const bool as_read = as_listed && resources_read;
    if (as_read) v[0] = *resources_read;
    if (known || ((as_read || pdfimpl::raw_values(*f.index, f.pages[static_cast<size_t>(index)], keys, v,
                                                  as_listed ? 1 : 2)) &&
                  (!v[0].empty() || inherited_resources(f, index, v[0])))) {
      if (resources_use_transparency(f, v[0])) return true;
      if ((known || as_listed || v[1].empty() || pdfimpl::raw_ref_list(*f.index, v[1], annots)) &&
          std::none_of(annots.begin(), annots.end(), [&](QPDFObjGen a) { return annotation_may_print(f, a); }))
        return false;
    }
  }
  QPDFObjectHandle pg = raw_page(f, index, true, false);
  std::vector<QPDFObjectHandle> roots;
  if (QPDFObjectHandle res = pg.getKey("/Resources"); !res.isNull()) roots.push_back(res);
  QPDFObjectHandle annots = resolved(pg.getKey("/Annots"));
  if (annots.isArray()) {
    for (QPDFObjectHandle item : annots.aitems()) {
      QPDFObjectHandle a;
      if (const Source* s = source_of(item); s && s->kind == Source::kStandIn) {
        if (f.index && !annotation_may_print(f, s->og)) continue;
        a = form_object(f, s->og);
      } else {
        a = resolved(item);
      }
      if (!a.isDictionary()) continue;
      const int flags = QPDFAnnotationObjectHelper(a).getFlags();
      if ((flags & an_hidden) || !(flags & an_print)) continue;
      if (annotation_blends(*this, f, a)) return true;
      QPDFObjectHandle ap = normal_appearance(a);
      if (ap.isStream()) {
        roots.push_back(ap);
      } else if (QPDFObjectHandle subtype = a.getKey("/Subtype"); subtype.isName() &&
                 pdfimpl::markup_blends(subtype.getName())) {
        return true;
      }
    }
  }
  return uses_transparency(f, roots);
}

// The form a page is drawn by, made in the output from the page's own objects (never by adding
// objects to the input: QPDF would read every object of the file first).
QPDFObjectHandle PdfLib::Impl::base_form(ImportFile& f, int index, const FormSwap* swap) {
  // The page's objects as the output reads input objects (pdflib_input.cpp). A form needs only the
  // annotations that print: the others (links, mostly) are not read at all.
  std::vector<QPDFObjGen> annot_refs;
  const bool refs_known =
      f.index && pdfimpl::refs_of(*f.index, f.pages[static_cast<size_t>(index)], "/Annots", annot_refs);
  auto may_print = [&](QPDFObjGen og) { return annotation_may_print(f, og); };
  if (refs_known) {
    // Nothing prints over the page: its form is written at once, straight from its bytes.
    bool shown = false;
    for (QPDFObjGen og : annot_refs) shown = shown || may_print(og);
    if (!shown && !swap) {
      QPDFObjectHandle form = page_form_from_bytes(f, index);
      if (form.isInitialized()) return form;
    }
  }
  // The page's dictionary as the output reads it; its content streams and resources stood in for.
  QPDFObjectHandle pg = raw_page(f, index, !refs_known, false);
  QPDFObjectHandle contents = pg.getKey("/Contents");
  QPDFObjectHandle res = pg.getKey("/Resources");
  QPDFObjectHandle group = pg.getKey("/Group");
  const bool has_group = resolved(group).isDictionary();
  const bool has_resources = resolves_to_dictionary(res);
  // Annotations that print (stamps, filled-in form fields) are part of what the page prints: their
  // appearances are drawn over the page content, as flattening would. An annotation without an
  // appearance (a link, mostly) is told from the file's bytes and never parsed.
  // In /Annots order: an annotation's own appearance, or one the layer drew (placed at its /Rect).
  struct Shown {
    QPDFObjectHandle annot;
    QPDFObjectHandle drawn;
    double x = 0, y = 0;
  };
  std::vector<Shown> shown_annots;
  // Each annotation by its object, or (written inside /Annots, not as PDF asks but as producers
  // write them and viewers draw them) as QPDF reads the array's item, as annotations are read.
  struct Listed {
    QPDFObjGen og;
    QPDFObjectHandle direct;
  };
  std::vector<Listed> annot_list;
  QPDFObjectHandle qpdf_annots;  // the page's /Annots as QPDF reads it, once asked for
  auto direct_item = [&](size_t i) {
    if (!qpdf_annots.isInitialized())
      qpdf_annots = f.qpdf().getObject(f.pages[static_cast<size_t>(index)]).getKey("/Annots");
    QPDFObjectHandle a = qpdf_annots.isArray() && i < static_cast<size_t>(qpdf_annots.getArrayNItems())
                             ? qpdf_annots.getArrayItem(static_cast<int>(i))
                             : QPDFObjectHandle();
    return a.isInitialized() && a.isDictionary() && !a.isIndirect() ? a : QPDFObjectHandle();
  };
  if (refs_known) {
    for (QPDFObjGen og : annot_refs) annot_list.push_back({og, QPDFObjectHandle()});
  } else if (!f.index) {
    // Read through QPDF: the page's own list, whatever a whole copy of the page made of its items.
    QPDFObjectHandle annots = f.qpdf().getObject(f.pages[static_cast<size_t>(index)]).getKey("/Annots");
    if (annots.isArray())
      for (QPDFObjectHandle a : annots.aitems()) {
        if (a.isIndirect()) annot_list.push_back({a.getObjGen(), QPDFObjectHandle()});
        else if (a.isDictionary()) annot_list.push_back({QPDFObjGen(), a});
      }
  } else if (QPDFObjectHandle annots = resolved(pg.getKey("/Annots")); annots.isArray()) {
    std::vector<QPDFObjectHandle> items = annots.getArrayAsVector();
    for (size_t i = 0; i < items.size(); ++i) {
      const Source* s = source_of(items[i]);
      if (s && s->kind == Source::kStandIn) annot_list.push_back({s->og, QPDFObjectHandle()});
      else if (items[i].isDictionary())
        if (QPDFObjectHandle a = direct_item(i); a.isInitialized()) annot_list.push_back({QPDFObjGen(), a});
    }
  }
  size_t markup_budget = pdfimpl::kMarkupPoints;  // what the page's drawn markup may draw
  for (const Listed& item : annot_list) {
    // Read through QPDF only when it may print.
    if (!item.direct.isInitialized() && f.index && !may_print(item.og)) continue;
    QPDFObjectHandle a = item.direct.isInitialized() ? item.direct : form_object(f, item.og);
    if (!a.isDictionary()) continue;
    QPDFAnnotationObjectHelper helper(a);
    // What the layer draws itself prints only where viewers print it: never hidden, printing.
    const int flags = helper.getFlags();
    const bool prints = !(flags & an_hidden) && (flags & an_print);
    if (a.getKey("/Subtype").isNameAndEquals("/Widget")) {
      // What the form leaves viewers to draw: drawn here, where it prints.
      if (!prints) continue;
      QPDFObjectHandle drawn = sheet_appearance(f, a);
      if (drawn.isInitialized()) {
        const QPDFObjectHandle::Rectangle r = helper.getRect();
        shown_annots.push_back(Shown{a, drawn, std::min(r.llx, r.urx), std::min(r.lly, r.ury)});
        continue;
      }
    }
    QPDFObjectHandle ap = normal_appearance(a);
    if (!ap.isStream()) {
      // Markup left to viewers to draw (a highlight, a line, ink): drawn here where it prints.
      if (!prints) continue;
      QPDFObjectHandle drawn = markup_appearance(f, a, page_info(f, index).visible, markup_budget);
      if (drawn.isInitialized()) shown_annots.push_back(Shown{a, drawn});
      continue;
    }
    shown_annots.push_back(Shown{a, QPDFObjectHandle()});
  }
  // One content stream: the form's data are its encoded data as they are (in the file's bytes,
  // which the writer copies from there, or as QPDF reads them).
  QPDFObjectHandle form;
  const Source* single = source_of(contents);
  if (single && (single->kind == Source::kStandIn || single->kind == Source::kStream))
    form = raw_stream(f, single->og, false);
  if (form.isInitialized()) {
    form.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  } else {
    contents = contents_copy(f, contents);
    form = contents_form(contents, pdfimpl::unreadable_page(index + 1));
  }
  QPDFObjectHandle dict = form.getDict();
  if (has_resources) dict.replaceKey("/Resources", with_glyph_resources(f, res));
  if (swap) {
    // The page's content drawing one of its forms as another (see part_paper_form).
    QPDFObjectHandle r = resolved(dict.getKey("/Resources"));
    QPDFObjectHandle x = r.isDictionary() ? resolved(r.getKey("/XObject")) : QPDFObjectHandle();
    if (!x.isDictionary()) throw pdfimpl::Refusal(pdfimpl::unreadable_page(index + 1));
    r = r.shallowCopy();
    x = x.shallowCopy();
    x.replaceKey(swap->name, swap->form);
    r.replaceKey("/XObject", x);
    dict.replaceKey("/Resources", r);
  }
  const PdfRect b = page_info(f, index).visible;
  dict.replaceKey("/BBox", rect_array(b.Left, b.Bottom, b.Right, b.Top));
  std::string shown;
  QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
  const int rotate = ((page_info(f, index).rotate % 360) + 360) % 360;
  size_t placed = 0;  // counted, not asked of the dictionary: its keys are a new set on every call
  std::vector<QPDFObjectHandle> printed;  // the appearances drawn over the page
  bool annots_blend = false;              // an annotation printed with its own opacity or blend
  for (Shown& s : shown_annots) {
    std::string name = "/Va" + std::to_string(placed);
    if (s.drawn.isInitialized()) {
      // Drawn in a box of the annotation's size, its matrix turning it where /MK /R turns it (markup
      // is drawn in the page's space, at 0 0).
      xobjects.replaceKey(name, s.drawn);
      drawn_in_form.push_back(s.drawn);
      printed.push_back(s.drawn);
      annots_blend = annots_blend || (has_group && annotation_blends(*this, f, s.annot));
      ++placed;
      shown += "q 1 0 0 1 " + num(s.x) + " " + num(s.y) + " cm " + name + " Do Q\n";
      continue;
    }
    QPDFObjectHandle ap = normal_appearance(s.annot);
    std::string c = appearance_placement(s.annot, ap, name, rotate, an_print, an_invisible | an_hidden);
    if (c.empty()) continue;
    xobjects.replaceKey(name, appearance_form(f, ap));
    printed.push_back(ap);
    annots_blend = annots_blend || (has_group && annotation_blends(*this, f, s.annot));
    ++placed;
    shown += c;
  }
  if (!shown.empty()) {
    // The page content stays as it is, drawn by an outer form that adds the appearances.
    xobjects.replaceKey("/Vp", form);
    form = out->newStream("q /Vp Do Q\n" + shown);
    dict = form.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", rect_array(b.Left, b.Bottom, b.Right, b.Top));
    QPDFObjectHandle res2 = QPDFObjectHandle::newDictionary();
    res2.replaceKey("/XObject", xobjects);
    dict.replaceKey("/Resources", res2);
  }
  if (has_group) {
    // A transparency group only where the page uses transparency (its content, or an annotation
    // that prints over it, by its appearance or its own opacity or blend): on a page without any
    // it changes nothing, and on the form it would blend the page's process colours through its
    // space. It is the group of the form that draws the annotations too: on the page alone they
    // composite in the page's group, over its content and its empty backdrop (a Screen over the
    // paper shows its own colour, not white).
    QPDFObjectHandle g = resolved(group);
    const bool transparency = resolved(g.getKey("/S")).isNameAndEquals("/Transparency");
    bool carried = !transparency || annots_blend;
    if (!carried) {
      printed.insert(printed.begin(), res);
      carried = uses_transparency(f, printed);
    }
    if (carried) {
      dict.replaceKey("/Group", isolated_group(g));
      if (transparency && blends_off_press(g)) paper_groups[{&f, index}] = g.getKey("/CS");
      else if (transparency) note_own_paper(f, index, g);
    }
  }
  dict.replaceKey("/Matrix", QPDFObjectHandle::parse("[1 0 0 1 " + num(-b.Left) + " " + num(-b.Bottom) + "]"));
  return form;
}

bool PdfLib::Impl::write_output(QString* error_out, bool to_memory, QByteArray* bytes) {
  // The fields first: values the layer draws for them may take installed fonts, built next.
  carry_form_fields();
  build_fonts();
  const bool intents_agree = carry_output_intents();
  build_layers();
  carry_identity(intents_agree);
  // The same job gives the same ID (a job run again from its script writes the same bytes), but
  // no pass over the output is spent on it: it comes from what the job drew and copied, and from
  // the IDs of the files it read.
  std::vector<std::string> inputs;
  for (const auto& f : used_files) inputs.push_back(f->identity);
  std::sort(inputs.begin(), inputs.end());
  for (const std::string& i : inputs) note_job("input " + i + "\n");
  note_job("pages " + std::to_string(pages.size()));
  const std::string id = job_hash.result();
  if (to_memory) return write_to_memory(id, bytes, error_out);
  return write_to_file(id, error_out);
}

// ======================================================================================
namespace {

// Writing a document allocates and frees buffers of some tens of kilobytes for every stream (the
// compressor's state and output, the stream's data). With the allocator's default thresholds each
// free at the top of the heap hands the memory back to the kernel and the next stream faults it in
// again, zeroed: a third of the time of a job of many small streams went there. The heap keeps up
// to 8 MB of freed memory instead, and only buffers from 2 MB up are mapped on their own. (Huge
// pages for the heap halved a job's page faults but not its time: clearing them costs as much.)
void tune_allocator() {
#ifdef __GLIBC__
  static const bool done = [] {
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
    mallopt(M_MMAP_THRESHOLD, 2 << 20);
    return true;
  }();
  (void)done;
#endif
}

}  // namespace

PdfLib::PdfLib() : d(std::make_unique<Impl>()) { tune_allocator(); }
PdfLib::~PdfLib() = default;

QString PdfLib::last_error() const { return d->error; }

bool PdfLib::CreateNewPDF(const QString& path) {
  return pdf_guard(*d, false, [&] {
    d->reset_output();
    d->missing_chars.clear();
    d->out = std::make_shared<QPDF>();
    d->out->emptyPDF();
    d->out_path = path;
    // The document is started anyway; the missing folder makes CloseFile fail as well.
    if (!path.isEmpty() && !QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
      d->error = pdfimpl::no_folder();
      return false;
    }
    return true;
  });
}

bool PdfLib::Append() {
  return pdf_guard(*d, false, [&] {
    if (!d->out) {
      d->error = QStringLiteral("Append: no output document");
      return false;
    }
    d->finish_page();
    d->open_slot = d->pages.add_light();
    d->pages.push_back(d->open_slot);
    d->open_place = d->pages.size() - 1;
    d->page = d->pages.object(d->open_slot);
    d->page_open = true;
    // A4 until sized, resources empty.
    d->light.on = true;
    d->light.box[kMediaBox] = d->box_text(0, 0, 595.28, 841.89);
    return true;
  });
}

bool PdfLib::EndPage() {
  return pdf_guard(*d, false, [&] {
    if (!d->page_open) return false;
    d->finish_page();
    return true;
  });
}

static bool set_media_side(PdfLib::Impl& d, double v, bool width) {
  if (!d.need_page(width ? "SetPageWidth" : "SetPageHeight")) return false;
  if (!(v > 0) || !std::isfinite(v)) {
    d.error = QStringLiteral("page size must be positive");
    return false;
  }
  // The box at the origin, the one side changed (a box elsewhere keeps its size). Arrays of boxes
  // are shared by the pages that have them: a new one, never one changed in place.
  PdfRect m;
  if (d.light.on) {
    const auto& b = d.light.box[PdfLib::kMediaBox];
    if (b) m = b->rect();
  } else {
    m = page_box(d.page, PdfLib::kMediaBox);
  }
  const double w = width ? v : m.Width(), h = width ? m.Height() : v;
  if (d.light.on) d.light.box[PdfLib::kMediaBox] = d.box_text(0, 0, w, h);
  else d.page.replaceKey("/MediaBox", d.box_text(0, 0, w, h)->array);
  return true;
}

bool PdfLib::SetPageWidth(double w) {
  return pdf_guard(*d, false, [&] { return set_media_side(*d, w, true); });
}

bool PdfLib::SetPageHeight(double h) {
  return pdf_guard(*d, false, [&] { return set_media_side(*d, h, false); });
}

bool PdfLib::SetBBox(int box, double x1, double y1, double x2, double y2) {
  return pdf_guard(*d, false, [&] {
    const char* key = box_key(box);
    if (!key || !d->need_page("SetBBox")) return false;
    for (double v : {x1, y1, x2, y2})
      if (!std::isfinite(v)) return false;
    // A box without area is invalid; the page keeps the box it had.
    if (x1 == x2 || y1 == y2) {
      d->error = QStringLiteral("SetBBox: the box has no area");
      return false;
    }
    if (d->light.on) d->light.box[box] = d->box_text(x1, y1, x2, y2);
    else d->page.replaceKey(key, d->box_text(x1, y1, x2, y2)->array);
    return true;
  });
}

bool PdfLib::CloseFile() {
  return pdf_guard(*d, false, [&] {
    if (!d->out) {
      d->error = QStringLiteral("no output document");
      return false;
    }
    if (!d->unplaceable.isEmpty()) {
      d->error = d->unplaceable;
      d->reset_output();
      return false;
    }
    bool ok = false;
    try {
      d->finish_page();
      QString why;
      // The document is not used again: the writer frees each object once it is written.
      d->writing_final = true;
      if (d->out_path.isEmpty()) {
        ok = d->write_output(&why, true, &d->output_bytes);
      } else {
        ok = d->write_output(&why, false, nullptr);
      }
      d->writing_final = false;
      if (!ok) d->error = d->short_of_memory() ? out_of_memory_reason() : why;
    } catch (const std::exception& e) {
      d->error = d->reason_for(e);
      ok = false;
    }
    d->reset_output();
    return ok;
  });
}

void PdfLib::FreePDF() {
  pdf_guard(*d, 0, [&] {
    d->reset_output();
    d->imports.clear();
    d->current.reset();
    d->templates.clear();
    d->note_tracking();
    d->render_docs.clear();
    d->color_space = 0;
    d->font.reset();
    d->font_style = 0;
    d->font_size = 0;
    return 0;
  });
}

QByteArray PdfLib::OutputBytes() const { return d->output_bytes; }

int PdfLib::GetPageCount() const {
  return pdf_guard(*d, 0, [&] { return d->out ? static_cast<int>(d->pages.size()) : 0; });
}


PdfRect PdfLib::GetInBBox(int page, int box) const {
  return pdf_guard(*d, PdfRect{}, [&] {
    if (!d->current || page < 1 || page > static_cast<int>(d->current->pages.size()) || box < 0 || box > 4)
      return PdfRect{};
    return d->page_info(*d->current, page - 1).box[box];
  });
}

bool PdfLib::HasInBBox(int page, int box) const {
  return pdf_guard(*d, false, [&] {
    if (!d->current || page < 1 || page > static_cast<int>(d->current->pages.size()) || box < 0 || box > 4)
      return false;
    return d->page_info(*d->current, page - 1).has[box];
  });
}

int PdfLib::GetInOrientation(int page) const {
  return pdf_guard(*d, 0, [&] {
    if (!d->current || page < 1 || page > static_cast<int>(d->current->pages.size())) return 0;
    return d->page_info(*d->current, page - 1).rotate;
  });
}

// ---- Whole pages ----------------------------------------------------------------------

int PdfLib::ImportPDFPage(int page, double, double) {
  return pdf_guard(*d, -1, [&]() -> int {
    if (!d->out || !d->current || page < 1 || page > static_cast<int>(d->current->pages.size())) {
      d->error = QStringLiteral("ImportPDFPage: no page %1").arg(page);
      return -1;
    }
    d->finish_page();
    d->used_files.insert(d->current);  // watched from its first read: a cut refuses the output
    const uint32_t copy = d->raw_import_page(*d->current, page - 1);
    d->pages.push_back(copy);
    if (!d->identity_file) d->identity_file = d->current.get();
    d->carry_layers(*d->current);
    d->note_job("copy " + d->current->identity + " " + std::to_string(page) + "\n");
    return static_cast<int>(d->pages.size());
  });
}

int PdfLib::ImportPDFFile(int dest_page, double, double) {
  return pdf_guard(*d, -1, [&]() -> int {
    if (!d->out || !d->current) {
      d->error = QStringLiteral("ImportPDFFile: no output or no import file");
      return -1;
    }
    ImportFile& f = *d->current;
    // Every page read before any is added: a page that cannot be read leaves the output as it was.
    d->used_files.insert(d->current);
    std::vector<uint32_t> copies;
    try {
      for (size_t i = 0; i < f.pages.size(); ++i) copies.push_back(d->raw_import_page(f, static_cast<int>(i)));
    } catch (...) {
      for (uint32_t c : copies) d->pages.discard(c);
      throw;
    }
    d->finish_page();
    int pos = std::max(1, dest_page);
    for (size_t i = 0; i < d->current->pages.size(); ++i, ++pos) {
      const int at = std::min<int>(pos, static_cast<int>(d->pages.size()) + 1);
      d->pages.insert(static_cast<size_t>(at - 1), copies[i]);
      pos = at;
    }
    d->used_files.insert(d->current);
    if (!d->identity_file) d->identity_file = d->current.get();
    d->carry_layers(*d->current);
    d->note_job("file " + d->current->identity + " " + std::to_string(dest_page) + "\n");
    return static_cast<int>(d->current->pages.size());
  });
}

bool PdfLib::DeletePage(int page) {
  return pdf_guard(*d, false, [&] {
    if (!d->out) return false;
    if (page < 1 || page > static_cast<int>(d->pages.size())) return false;
    if (d->page_open && d->open_slot == d->pages.at(static_cast<size_t>(page - 1))) d->reset_page();
    d->note_job("delete " + std::to_string(page) + "\n");
    // Links to it are left out when the file is written, or lead to another copy of its page.
    d->pages.erase(static_cast<size_t>(page - 1));
    return true;
  });
}

bool PdfLib::EditPage(int page) {
  return pdf_guard(*d, false, [&] {
    if (!d->out) return false;
    d->finish_page();
    if (page < 1 || page > static_cast<int>(d->pages.size())) return false;
    d->open_place = static_cast<size_t>(page - 1);
    d->open_slot = d->pages.at(d->open_place);
    // A page finished before, opened again, gets its dictionary back.
    if (d->pages.slot(d->open_slot).form != Impl::PageSlot::Form::kRecord) d->page = d->pages.object(d->open_slot);
    // A copy read from the bytes as a record stays one while only its turn is read or set (a job
    // turning every page holds no page's values); anything else makes it whole (see need_page).
    d->page_open = true;
    d->page_edit = true;
    return true;
  });
}

int PdfLib::GetOrientation() const {
  return pdf_guard(*d, 0, [&] {
    if (!d->page_open) return 0;
    d->light_to_object();
    const Impl::Source* s = d->pages.source(d->open_slot);
    if (s && s->kind == Impl::Source::kShell) {
      if (s->turned) return static_cast<int>(s->turn);
      if (!d->page.isInitialized() || !d->page.hasKey("/Rotate")) return d->page_info(*s->file, s->page).rotate;
    }
    return raw_rotate(d->page);
  });
}

bool PdfLib::SetOrientation(int degrees) {
  return pdf_guard(*d, false, [&] {
    const bool fits = degrees >= SHRT_MIN && degrees <= SHRT_MAX;
    if (!d->need_page("SetOrientation", false)) return false;
    d->light_to_object();
    if (!fits) d->page_made_object();  // a turn beyond a short integer goes into the key
    Impl::Source* s = d->pages.source(d->open_slot);
    if (s && s->kind == Impl::Source::kShell && fits) {
      s->turned = true;
      s->turn = static_cast<short>(degrees);
      if (d->page.isInitialized()) d->page.removeKey("/Rotate");
    } else {
      d->page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(degrees));
    }
    if (s) s->plain = false;
    return true;
  });
}

double PdfLib::GetPageWidth() const {
  return pdf_guard(*d, 0.0, [&] { return d->page_open ? d->shown_box(d->open_slot).Width() : 0.0; });
}

double PdfLib::GetPageHeight() const {
  return pdf_guard(*d, 0.0, [&] { return d->page_open ? d->shown_box(d->open_slot).Height() : 0.0; });
}

// ---- Templates -------------------------------------------------------------------------

int PdfLib::ImportPage(int page) {
  return pdf_guard(*d, -1, [&]() -> int {
    if (!d->current || page < 1 || page > static_cast<int>(d->current->pages.size())) {
      d->error = QStringLiteral("ImportPage: no page %1").arg(page);
      return -1;
    }
    const PdfRect b = d->page_info(*d->current, page - 1).visible;
    if (!usable_size(b.Width(), b.Height())) {
      d->error = no_usable_size_reason(page);
      return -1;
    }
    Impl::Template t;
    t.file = d->current;
    t.page = page - 1;
    t.w = b.Width();
    t.h = b.Height();
    d->templates.push_back(t);
    return static_cast<int>(d->templates.size()) - 1;
  });
}

int PdfLib::RotateTemplate(int templ, int degrees, bool) {
  return pdf_guard(*d, -1, [&]() -> int {
    if (templ < 0 || templ >= static_cast<int>(d->templates.size()) || degrees % 90 != 0) {
      d->error = QStringLiteral("RotateTemplate: invalid template or angle");
      return -1;
    }
    Impl::Template t = d->templates[templ];
    int q = ((degrees / 90) % 4 + 4) % 4;
    t.turns = (t.turns + q) % 4;
    if (q % 2) std::swap(t.w, t.h);
    d->templates.push_back(t);
    return static_cast<int>(d->templates.size()) - 1;
  });
}

int PdfLib::ImportPageAsShown(int page) {
  int t = ImportPage(page);
  if (t < 0) return t;
  const int r = normal_rotation(GetInOrientation(page));
  return r ? RotateTemplate(t, r) : t;
}

double PdfLib::GetTemplWidth(int templ) const {
  return templ >= 0 && templ < static_cast<int>(d->templates.size()) ? d->templates[templ].w : 0.0;
}

double PdfLib::GetTemplHeight(int templ) const {
  return templ >= 0 && templ < static_cast<int>(d->templates.size()) ? d->templates[templ].h : 0.0;
}

bool PdfLib::PlaceTemplateEx(int templ, double x, double y, double w, double h) {
  return pdf_guard(*d, false, [&] {
    if (!d->need_page("PlaceTemplateEx")) return false;
    if (templ < 0 || templ >= static_cast<int>(d->templates.size())) {
      d->error = QStringLiteral("PlaceTemplateEx: invalid template %1").arg(templ);
      return false;
    }
    const Impl::Template& t = d->templates[templ];
    if (t.w <= 0 || t.h <= 0 || !std::isfinite(w) || !std::isfinite(h) || w == 0 || h == 0 ||
        !std::isfinite(x) || !std::isfinite(y)) {
      d->error = QStringLiteral("PlaceTemplateEx: empty size");
      return false;
    }
    d->close_text();
    d->drop_path("PlaceTemplateEx");
    QPDFObjectHandle form;
    // Whether the page stands on the bare paper here (nothing the sheet painted beneath it).
    try {
      form = d->form_for(t, false);
      // A page whose group composites over the paper (see form_for), wherever nothing lies beneath it;
      // one whose content paints its own paper, without it where something does (part_paper_form).
      if ((!d->paper_groups.empty() || !d->own_paper_pages.empty()) &&
          d->stands_on_paper(t.file.get(), d->shared_page(*t.file, t.page))) {
        PdfRect shown;
        std::vector<PdfRect> under;
        switch (d->painted_beneath(x, y, x + w, y + h, shown, under)) {
          case Impl::Beneath::kBare: form = d->form_for(t, true); break;
          case Impl::Beneath::kPart:
            form = d->part_paper_form(t, Mat{w / t.w, 0, 0, h / t.h, x, y}.times(d->ctm),
                                      pdfimpl::uncovered(shown, std::move(under)));
            break;
          case Impl::Beneath::kUnknown: break;
        }
      }
      d->box_painted(x, y, x + w, y + h);
    } catch (const pdfimpl::Refusal& e) {
      d->error = d->unplaceable = d->reason_for(QString::fromUtf8(e.what()));
      return false;
    } catch (const std::exception& e) {
      // Whatever the library says names the input's full path; the user is told which page (or
      // that memory ran out, which is not the page's fault).
      d->error = d->unplaceable = out_of_memory(e) ? d->reason_for(e) : d->reason_for(pdfimpl::unreadable_page(t.page + 1));
      return false;
    }
    std::string name = "/Vt" + std::to_string(form.getObjectID());
    d->add_resource("/XObject", name, form);
    std::string& c = d->content;
    c += "q "sv;
    // A page prints from the state a page starts in, not from what the sheet drew before it.
    c += d->initial_state();
    pdfimpl::append_num(c, w / t.w, 6);
    c += " 0 0 "sv;
    pdfimpl::append_num(c, h / t.h, 6);
    c += ' ';
    pdfimpl::append_num(c, x);
    c += ' ';
    pdfimpl::append_num(c, y);
    c += " cm "sv;
    c += name;
    c += " Do Q\n"sv;
    return true;
  });
}

namespace pdfimpl {
QPDF* import_document(PdfLib& pdf, int handle) {
  auto it = pdf.d->imports.find(handle);
  return it == pdf.d->imports.end() ? nullptr : &it->second->qpdf();
}

QPDF* output_document(PdfLib& pdf) { return pdf.d->out.get(); }

LayerReading last_layer_reading(PdfLib& pdf) { return pdf.d->layer_reading; }

PdfRect visible_box_of(QPDFObjectHandle page) { return effective_box(page); }

// Asked of the object itself, not through QPDF's own test, which reads the whole page tree first.
bool is_tree_object(QPDFObjectHandle o, const std::vector<QPDFObjGen>& tree) {
  if (o.isIndirect() && std::binary_search(tree.begin(), tree.end(), o.getObjGen())) return true;
  return o.isDictionaryOfType("/Page") || o.isDictionaryOfType("/Pages");
}

PageInfo page_info_from(QPDFObjectHandle pg, DrawnTexts& texts) {
  PageInfo info;
  for (int box = 0; box <= 4; ++box) {
    info.box[box] = page_box(pg, box);
    info.has[box] = page_has_box(pg, box);
  }
  if (!info.has[PdfLib::kMediaBox] && QPDFPageObjectHelper(pg).getAttribute("/MediaBox", false).isNull()) {
    info.box[PdfLib::kMediaBox] = kDefaultMediaBox;
    info.has[PdfLib::kMediaBox] = true;
  }
  info.rotate = raw_rotate(pg);
  info.visible = visible_rect(info.box[PdfLib::kMediaBox], info.box[PdfLib::kCropBox]);
  QPDFObjectHandle contents = pg.getKey("/Contents");
  QPDFObjectHandle annots = pg.getKey("/Annots");
  QPDFObjectHandle res = QPDFPageObjectHelper(pg).getAttribute("/Resources", false);
  QPDFObjectHandle group = pg.getKey("/Group");
  // Written as QPDF writes them: references as such, direct dictionaries with their keys in order.
  // Marked apart from what the page scan writes, whose text for the same values may differ.
  bool drawn_by_streams = contents.isIndirect() && (contents.isStream() || contents.isArray());
  if (contents.isArray() && !contents.isIndirect()) {
    drawn_by_streams = contents.getArrayNItems() > 0;
    for (QPDFObjectHandle s : contents.aitems()) drawn_by_streams = drawn_by_streams && s.isIndirect();
  }
  auto by_value = [](QPDFObjectHandle o) { return o.isNull() || o.isIndirect() || o.isDictionary(); };
  info.annots = annots.isIndirect() || (annots.isArray() && annots.getArrayNItems() > 0);
  info.grouped = !group.isNull();
  if (drawn_by_streams && !(annots.isArray() && annots.getArrayNItems() > 0) && by_value(res) && by_value(group))
    info.draws = texts.number("qpdf " + contents.unparse() + " " + (res.isNull() ? "-" : res.unparse()) + " " +
                              (group.isNull() ? "-" : group.unparse()));
  return info;
}
int rotate_of(QPDFObjectHandle page) { return raw_rotate(page); }
}  // namespace pdfimpl
