// PdfLib: rendering pages of the output through Qt PDF, and the black-and-white page test.
#include "shared/pdf/pdflib_bound.h"
#include "shared/pdf/pdflib_drawn.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_input.h"
#include "shared/pdf/pdflib_markup.h"
#include "shared/pdf/pdflib_render.h"
#include "shared/pdf/pdflib_walk.h"

#include <QPainter>

#include <qpdf/Pl_Count.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace {

// The most pixels a render may have (about 160 MB): a sheet of the largest size a PDF allows would
// take gigabytes at 72 dpi, so such pages are rendered at a lower resolution instead.
constexpr double kMaxRenderPixels = 40e6;

QImage render_doc(pdfimpl::DrawnFile& doc, int index, double dpi) {
  QSizeF pts = doc.page_size(index);
  if (pts.isEmpty()) return {};
  const double pixels = pts.width() * pts.height() * (dpi / 72.0) * (dpi / 72.0);
  if (!(pixels <= kMaxRenderPixels)) dpi *= std::sqrt(kMaxRenderPixels / pixels);
  if (!(dpi > 0)) return {};
  // A side within what the pixel count allows (a page far longer than wide may ask for more).
  auto side = [dpi](double pt) {
    return static_cast<int>(std::clamp(std::round(pt * dpi / 72.0), 1.0, kMaxRenderPixels));
  };
  QSize px(side(pts.width()), side(pts.height()));
  // Unpainted areas come back transparent: show them on white paper.
  QImage raw = doc.render(index, px);
  QImage img(px, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  painter.drawImage(0, 0, raw);
  painter.end();
  return img;
}

// ---- What a page paints, judged without rendering where possible.
enum class Verdict { Grey, Colour, Unknown };

// How a colour space is judged.
enum class SpaceKind { Gray, RGB, CMYK, BlackSeparation, OtherSeparation, DeviceN, Unknown };

struct Space {
  SpaceKind kind = SpaceKind::Gray;
  std::vector<bool> black_components;  // DeviceN: which components are the black ink
};

bool is_black_ink(const std::string& name) { return name == "/Black" || name == "/All" || name == "/None"; }

Space space_of(QPDFObjectHandle cs, QPDFObjectHandle resources, int depth = 0) {
  Space s;
  s.kind = SpaceKind::Unknown;
  if (depth > 4) return s;
  if (cs.isName()) {
    std::string n = cs.getName();
    if (n == "/DeviceGray" || n == "/G" || n == "/CalGray") s.kind = SpaceKind::Gray;
    else if (n == "/DeviceRGB" || n == "/RGB" || n == "/CalRGB") s.kind = SpaceKind::RGB;
    else if (n == "/DeviceCMYK" || n == "/CMYK") s.kind = SpaceKind::CMYK;
    else if (n == "/Pattern") s.kind = SpaceKind::Unknown;
    else if (resources.isDictionary()) {
      QPDFObjectHandle dict = resources.getKey("/ColorSpace");
      if (dict.isDictionary() && dict.hasKey(n)) return space_of(dict.getKey(n), QPDFObjectHandle(), depth + 1);
    }
    return s;
  }
  if (!cs.isArray() || cs.getArrayNItems() < 1 || !cs.getArrayItem(0).isName()) return s;
  std::string family = cs.getArrayItem(0).getName();
  if (family == "/ICCBased") {
    QPDFObjectHandle stream = cs.getArrayItem(1);
    int n = stream.isStream() && stream.getDict().getKey("/N").isInteger()
                ? stream.getDict().getKey("/N").getIntValueAsInt() : 0;
    s.kind = n == 1 ? SpaceKind::Gray : n == 3 ? SpaceKind::RGB : n == 4 ? SpaceKind::CMYK : SpaceKind::Unknown;
  } else if (family == "/CalGray") {
    s.kind = SpaceKind::Gray;
  } else if (family == "/CalRGB") {
    s.kind = SpaceKind::RGB;
  } else if (family == "/Separation") {
    QPDFObjectHandle name = cs.getArrayItem(1);
    s.kind = name.isName() && is_black_ink(name.getName()) ? SpaceKind::BlackSeparation : SpaceKind::OtherSeparation;
  } else if (family == "/DeviceN") {
    QPDFObjectHandle names = cs.getArrayItem(1);
    if (names.isArray()) {
      s.kind = SpaceKind::DeviceN;
      for (int i = 0; i < names.getArrayNItems(); ++i) {
        QPDFObjectHandle n = names.getArrayItem(i);
        s.black_components.push_back(n.isName() && is_black_ink(n.getName()));
      }
    }
  }
  return s;
}

Verdict judge(const Space& s, const std::vector<double>& v) {
  const double eps = 1e-6;
  switch (s.kind) {
    case SpaceKind::Gray:
    case SpaceKind::BlackSeparation:
      return Verdict::Grey;
    case SpaceKind::RGB:
      if (v.size() < 3) return Verdict::Unknown;
      return std::fabs(v[0] - v[1]) < eps && std::fabs(v[1] - v[2]) < eps ? Verdict::Grey : Verdict::Colour;
    case SpaceKind::CMYK:
      if (v.size() < 4) return Verdict::Unknown;
      if (v[3] >= 1 - eps) return Verdict::Grey;  // full black covers any tint under it
      return v[0] < eps && v[1] < eps && v[2] < eps ? Verdict::Grey : Verdict::Colour;
    case SpaceKind::OtherSeparation:
      return !v.empty() && v[0] < eps ? Verdict::Grey : Verdict::Colour;
    case SpaceKind::DeviceN:
      for (size_t i = 0; i < v.size() && i < s.black_components.size(); ++i)
        if (!s.black_components[i] && v[i] > eps) return Verdict::Colour;
      return Verdict::Grey;
    case SpaceKind::Unknown:
      return Verdict::Unknown;
  }
  return Verdict::Unknown;
}

Verdict image_verdict(QPDFObjectHandle dict, QPDFObjectHandle resources) {
  QPDFObjectHandle mask = dict.getKey("/ImageMask");
  if (mask.isBool() && mask.getBoolValue()) return Verdict::Grey;  // painted in the fill colour, judged already
  mask = dict.getKey("/IM");
  if (mask.isBool() && mask.getBoolValue()) return Verdict::Grey;
  QPDFObjectHandle cs = dict.hasKey("/ColorSpace") ? dict.getKey("/ColorSpace") : dict.getKey("/CS");
  Space s = space_of(cs, resources);
  if (s.kind == SpaceKind::Gray || s.kind == SpaceKind::BlackSeparation) return Verdict::Grey;
  return Verdict::Unknown;  // colour pixels may still be neutral: only a render can tell
}

// The colour state the scan follows: the spaces and what their current values show.
struct PaintState {
  Space fill, stroke;
  Verdict fill_verdict = Verdict::Grey, stroke_verdict = Verdict::Grey;
  int text_mode = 0;
};

struct ScanJob {
  QPDFObjectHandle stream;
  QPDFObjectHandle resources;
  PaintState state;
};

// The forms a page's test has read, each by the colours it was drawn under: a form that paints
// in the colour it inherits shows another colour where it is drawn under another.
using ReadForms = std::set<std::tuple<QPDFObjGen, int, int, int, int, int>>;
bool first_read(ReadForms& read, QPDFObjGen og, const PaintState& st) {
  return read
      .emplace(og, static_cast<int>(st.fill.kind), static_cast<int>(st.fill_verdict), static_cast<int>(st.stroke.kind),
               static_cast<int>(st.stroke_verdict), st.text_mode)
      .second;
}

// The colour a space starts with when selected by cs/CS: black, or full tint of each ink.
std::vector<double> initial_values(const Space& s) {
  switch (s.kind) {
    case SpaceKind::Gray: return {0};
    case SpaceKind::RGB: return {0, 0, 0};
    case SpaceKind::CMYK: return {0, 0, 0, 1};
    case SpaceKind::BlackSeparation:
    case SpaceKind::OtherSeparation: return {1};
    case SpaceKind::DeviceN: return std::vector<double>(s.black_components.size(), 1.0);
    case SpaceKind::Unknown: return {};
  }
  return {};
}

// Judges what a page paints: a colour counts when a painting operator uses it, not when it is set,
// and q/Q restore the colours as a viewer does.
class GreyScan : public QPDFObjectHandle::ParserCallbacks {
public:
  GreyScan(QPDFObjectHandle resources, const PaintState& state, pdfimpl::ObjectWalk<ScanJob>* forms, ReadForms* read)
      : res_(resources), st_(state), forms_(forms), read_(read) {}
  Verdict verdict = Verdict::Grey;

  void handleObject(QPDFObjectHandle obj, size_t, size_t) override {
    if (!obj.isOperator()) {
      operands_.push_back(obj);
      return;
    }
    op(obj.getOperatorValue());
    operands_.clear();
    if (verdict == Verdict::Colour) terminateParsing();
  }
  void handleEOF() override {}

private:
  void note(Verdict v) {
    if (v == Verdict::Colour) verdict = Verdict::Colour;
    else if (v == Verdict::Unknown && verdict == Verdict::Grey) verdict = Verdict::Unknown;
  }
  std::vector<double> numbers() const {
    std::vector<double> v;
    for (QPDFObjectHandle o : operands_)
      if (o.isNumber()) v.push_back(o.getNumericValue());
    return v;
  }
  void set_colour(bool fill, SpaceKind kind) {
    Space& s = fill ? st_.fill : st_.stroke;
    s = Space{};
    s.kind = kind;
    (fill ? st_.fill_verdict : st_.stroke_verdict) = judge(s, numbers());
  }
  void paint(bool fill, bool stroke) {
    if (fill) note(st_.fill_verdict);
    if (stroke) note(st_.stroke_verdict);
  }
  void paint_text() {
    // Text modes: 0 fill, 1 stroke, 2 both, 3 invisible; 4-7 the same and clip.
    int m = st_.text_mode % 4;
    paint(m == 0 || m == 2, m == 1 || m == 2);
  }
  void op(const std::string& o) {
    if (o == "q") {
      saved_.push_back(st_);
    } else if (o == "Q") {
      if (!saved_.empty()) {
        st_ = saved_.back();
        saved_.pop_back();
      }
    } else if (o == "g" || o == "G") {
      set_colour(o == "g", SpaceKind::Gray);
    } else if (o == "rg" || o == "RG") {
      set_colour(o == "rg", SpaceKind::RGB);
    } else if (o == "k" || o == "K") {
      set_colour(o == "k", SpaceKind::CMYK);
    } else if (o == "cs" || o == "CS") {
      if (operands_.empty()) return;
      bool fill = o == "cs";
      Space& s = fill ? st_.fill : st_.stroke;
      s = space_of(operands_.back(), res_);
      (fill ? st_.fill_verdict : st_.stroke_verdict) = judge(s, initial_values(s));
    } else if (o == "sc" || o == "scn" || o == "SC" || o == "SCN") {
      bool fill = o[0] == 's';
      Verdict& v = fill ? st_.fill_verdict : st_.stroke_verdict;
      if (!operands_.empty() && operands_.back().isName()) v = Verdict::Unknown;  // a pattern
      else v = judge(fill ? st_.fill : st_.stroke, numbers());
    } else if (o == "Tr") {
      std::vector<double> v = numbers();
      // A mode out of 0..7 (any number the content gives) is passed over, as viewers pass it over.
      if (!v.empty() && v[0] >= 0 && v[0] < 8) st_.text_mode = static_cast<int>(v[0]);
    } else if (o == "f" || o == "F" || o == "f*") {
      paint(true, false);
    } else if (o == "S" || o == "s") {
      paint(false, true);
    } else if (o == "B" || o == "B*" || o == "b" || o == "b*") {
      paint(true, true);
    } else if (o == "Tj" || o == "TJ" || o == "'" || o == "\"") {
      paint_text();
    } else if (o == "sh") {
      note(Verdict::Unknown);
    } else if (o == "ID") {
      QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
      for (size_t i = 0; i + 1 < operands_.size(); i += 2)
        if (operands_[i].isName()) dict.replaceKey(operands_[i].getName(), operands_[i + 1]);
      image(dict);
    } else if (o == "Do") {
      if (operands_.empty() || !operands_.back().isName() || !res_.isDictionary()) {
        note(Verdict::Unknown);
        return;
      }
      QPDFObjectHandle xo = res_.getKey("/XObject");
      QPDFObjectHandle x = xo.isDictionary() ? xo.getKey(operands_.back().getName()) : QPDFObjectHandle();
      if (!x.isStream()) return;
      QPDFObjectHandle dict = x.getDict();
      QPDFObjectHandle sub = dict.getKey("/Subtype");
      if (sub.isName() && sub.getName() == "/Image") {
        image(dict);
      } else if (sub.isName() && sub.getName() == "/Form") {
        QPDFObjectHandle r = dict.getKey("/Resources");
        if (first_read(*read_, x.getObjGen(), st_)) forms_->push({x, r.isDictionary() ? r : res_, st_});
      } else {
        note(Verdict::Unknown);
      }
    }
  }
  void image(QPDFObjectHandle dict) {
    // A stencil mask paints in the fill colour.
    for (const char* key : {"/ImageMask", "/IM"}) {
      QPDFObjectHandle mask = dict.getKey(key);
      if (mask.isBool() && mask.getBoolValue()) {
        paint(true, false);
        return;
      }
    }
    note(image_verdict(dict, res_));
  }

  QPDFObjectHandle res_;
  PaintState st_;
  std::vector<PaintState> saved_;
  pdfimpl::ObjectWalk<ScanJob>* forms_;
  ReadForms* read_;
  std::vector<QPDFObjectHandle> operands_;
};

// Stream s decoded into bound, as far as it decodes (what cannot be decoded draws nothing).
void decode_into(QPDFObjectHandle s, pdfimpl::DecodeBound& bound) {
  bool filtered = false;
  try {
    pdfimpl::pipe_stream(s, &bound, &filtered, qpdf_dl_specialized, true);
  } catch (const std::exception&) {
    rethrow_out_of_memory();
  }
}

// Whether the page's content, each stream counted as often as /Contents lists it, is more than a
// page can reasonably hold (see kMostJoined). Only a page that repeats a stream can be: the others
// hold what the file holds.
bool too_much_content(QPDFObjectHandle contents) {
  if (!contents.isArray()) return false;
  std::map<QPDFObjGen, std::pair<QPDFObjectHandle, int>> times;
  for (QPDFObjectHandle s : contents.getArrayAsVector())
    if (s.isStream()) {
      auto& [stream, n] = times[s.getObjGen()];
      stream = s;
      ++n;
    }
  if (times.size() == static_cast<size_t>(contents.getArrayNItems())) return false;
  unsigned long long total = 0;
  for (auto& [og, entry] : times) {
    auto& [stream, n] = entry;
    // Counted as it decodes, up to what is left of the bound for its n listings.
    const unsigned long long left = (pdfimpl::kMostJoined - total) / static_cast<unsigned long long>(n);
    pdfimpl::DecodeBound count(nullptr, static_cast<size_t>(left));
    decode_into(stream, count);
    if (count.over()) return true;
    total += static_cast<unsigned long long>(count.seen()) * static_cast<unsigned long long>(n);
  }
  return false;
}

// The streams a page's /Contents draws, in order (anything else draws nothing).
std::vector<QPDFObjectHandle> content_of(QPDFObjectHandle contents) {
  std::vector<QPDFObjectHandle> v;
  if (contents.isStream()) v.push_back(contents);
  else if (contents.isArray())
    for (QPDFObjectHandle item : contents.aitems())
      if (item.isStream()) v.push_back(item);
  return v;
}

}  // namespace

bool pdfimpl::parse_bounded(const std::vector<QPDFObjectHandle>& streams, QPDFObjectHandle scratch,
                            QPDFObjectHandle::ParserCallbacks* cb, const std::string* then) {
  std::string data;
  {
    Pl_String sink("content to scan", nullptr, data);
    pdfimpl::DecodeBound bound(&sink, pdfimpl::kMostJoined);
    for (QPDFObjectHandle s : streams) {
      if (!data.empty() && data.back() != '\n') data += '\n';
      decode_into(s, bound);
      if (bound.over()) return false;
    }
  }
  if (then && !then->empty()) {
    if (!data.empty()) data += '\n';
    data += *then;
  }
  scratch.replaceStreamData(data, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  std::string().swap(data);
  scratch.parseAsContents(cb);
  scratch.replaceStreamData(std::string(), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  return true;
}

namespace {

using pdfimpl::parse_bounded;

Verdict scan_page(QPDFObjectHandle page, const std::string* pending_content, QPDF& pdf) {
  QPDFPageObjectHelper ph(page);
  // Not read for its colours: judged as colour, which prints it as it is.
  if (too_much_content(page.getKey("/Contents"))) return Verdict::Colour;
  QPDFObjectHandle annots = page.getKey("/Annots");
  // Each form drawn is read once under each set of colours, within the walk's budget.
  pdfimpl::ObjectWalk<ScanJob> work(100'000);
  ReadForms read;
  Verdict result = Verdict::Grey;
  QPDFObjectHandle res = ph.getAttribute("/Resources", false);
  GreyScan top(res, PaintState{}, &work, &read);
  // The page being drawn: its content is still in the layer's buffer. Content past what a page
  // holds is judged as colour, as too_much_content judges it.
  QPDFObjectHandle scratch = pdf.newStream();
  if (!parse_bounded(content_of(page.getKey("/Contents")), scratch, &top, pending_content)) return Verdict::Colour;
  result = top.verdict;
  // Annotations that print are judged by their appearance, as the forms they are (markup without
  // one by what viewers draw of it): the renderer leaves annotations out, so it could not see them.
  // Those that do not print do not count.
  if (annots.isArray()) {
    size_t markup_budget = pdfimpl::kMarkupPoints;
    for (QPDFObjectHandle a : annots.aitems()) {
      if (!a.isDictionary()) continue;
      QPDFObjectHandle f = a.getKey("/F");
      const int flags = f.isInteger() ? f.getIntValueAsInt() : 0;
      if (!(flags & 4) || (flags & 2)) continue;  // no Print flag, or Hidden
      QPDFObjectHandle ap = a.getKey("/AP");
      QPDFObjectHandle n = ap.isDictionary() ? ap.getKey("/N") : QPDFObjectHandle();
      if (n.isDictionary()) {  // appearance states: the one /AS selects
        QPDFObjectHandle as = a.getKey("/AS");
        n = as.isName() ? n.getKey(as.getName()) : QPDFObjectHandle();
      }
      if (!n.isStream()) {
        // Markup without an appearance prints as viewers draw it (a yellow highlight, a red line).
        const std::string drawn = pdfimpl::markup_content(a, markup_budget);
        if (!drawn.empty()) work.push({pdf.newStream(drawn), QPDFObjectHandle::newDictionary(), PaintState{}});
        continue;
      }
      QPDFObjectHandle r = n.getDict().getKey("/Resources");
      if (first_read(read, n.getObjGen(), PaintState{}))
        work.push({n, r.isDictionary() ? r : QPDFObjectHandle::newDictionary(), PaintState{}});
    }
  }
  for (ScanJob job; result != Verdict::Colour && work.next(job);) {
    GreyScan s(job.resources, job.state, &work, &read);
    if (!parse_bounded({job.stream}, scratch, &s)) s.verdict = Verdict::Colour;
    if (s.verdict == Verdict::Colour) result = Verdict::Colour;
    else if (s.verdict == Verdict::Unknown) result = Verdict::Unknown;
  }
  // Forms past the walk's budget were not read: the render decides.
  if (work.cut() && result == Verdict::Grey) result = Verdict::Unknown;
  return result;
}

// ---- What the renderer is given. Qt PDF decodes a stream whole (a Flate stage as far as a
// gigabyte) and ends the program where memory runs out on the way: a page is drawn only where each
// stream it draws with (its content, forms, images, fonts and their programs, glyphs, patterns,
// shadings, functions, profiles) decodes no further than a page's content may (kMostJoined), an
// image no further than its own size where that is more. Else it is judged colour, which prints
// it as it is.

// Whether QPDF undoes filter name in a stream it decodes for the layer (not an image coding).
bool undone_here(QPDFObjectHandle name) {
  static const std::set<std::string> undone = {"/FlateDecode",   "/Fl",  "/LZWDecode",     "/LZW", "/RunLengthDecode",
                                               "/RL",            "/ASCII85Decode", "/A85", "/ASCIIHexDecode",
                                               "/AHx",           "/Crypt"};
  return name.isName() && undone.count(name.getName()) > 0;
}

// An image's own size: its rows of samples (its colour space's components, at most four where it
// does not say; one for a mask).
unsigned long long image_size(QPDFObjectHandle dict) {
  auto whole = [&](const char* key, long long otherwise) {
    QPDFObjectHandle v = dict.getKey(key);
    return v.isInteger() && v.getIntValue() > 0 ? static_cast<unsigned long long>(std::min(v.getIntValue(), 1LL << 24))
                                                : static_cast<unsigned long long>(otherwise);
  };
  const bool mask = dict.getKey("/ImageMask").isBool() && dict.getKey("/ImageMask").getBoolValue();
  const Space space = space_of(dict.getKey("/ColorSpace"), QPDFObjectHandle());
  const unsigned long long components = mask                                   ? 1
                                        : space.kind == SpaceKind::Gray        ? 1
                                        : space.kind == SpaceKind::RGB         ? 3
                                        : space.kind == SpaceKind::DeviceN     ? std::max<size_t>(1, space.black_components.size())
                                        : space.kind == SpaceKind::BlackSeparation || space.kind == SpaceKind::OtherSeparation ? 1
                                                                                : 4;
  const unsigned long long bits = whole("/BitsPerComponent", mask ? 1 : 8);
  return whole("/Height", 1) * ((whole("/Width", 1) * components * bits + 7) / 8);
}

// Whether stream s decodes within `most`: its stored bytes times what its filters can make of them
// are within it (nothing decoded), or it decodes no further (as far as the filters QPDF undoes,
// before an image coding; through scratch).
bool decodes_within(QPDFObjectHandle s, unsigned long long most, QPDFObjectHandle scratch) {
  QPDFObjectHandle dict = s.getDict();
  QPDFObjectHandle filter = dict.getKey("/Filter"), parms = dict.getKey("/DecodeParms");
  const std::vector<QPDFObjectHandle> names = filter.isArray() ? filter.getArrayAsVector()
                                              : filter.isNull() ? std::vector<QPDFObjectHandle>{}
                                                                : std::vector<QPDFObjectHandle>{filter};
  size_t lead = 0;
  while (lead < names.size() && undone_here(names[lead])) ++lead;
  // The stored bytes (counted, or kept where they are decoded through scratch).
  auto stored = [&](Pipeline* p) {
    bool filtered = false;
    try {
      pdfimpl::pipe_stream(s, p, &filtered, qpdf_dl_none, true);
    } catch (const std::exception&) {
      rethrow_out_of_memory();
    }
  };
  Pl_Discard none;
  Pl_Count size("stored bytes", &none);
  stored(&size);
  if (static_cast<double>(size.getCount()) * pdfimpl::decode_growth(filter, lead) <= static_cast<double>(most)) return true;
  pdfimpl::DecodeBound count(nullptr, static_cast<size_t>(std::min<unsigned long long>(most, SIZE_MAX)));
  if (lead == names.size()) {
    decode_into(s, count);
    return !count.over();
  }
  // The stages before an image coding, undone on the stored bytes.
  const std::vector<QPDFObjectHandle> each = parms.isArray() ? parms.getArrayAsVector() : std::vector<QPDFObjectHandle>{parms};
  std::vector<QPDFObjectHandle> stages(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(lead)), their;
  for (size_t i = 0; i < lead; ++i) their.push_back(i < each.size() ? each[i] : QPDFObjectHandle::newNull());
  std::string data;
  Pl_String keep("stored", nullptr, data);
  stored(&keep);
  scratch.replaceStreamData(data, QPDFObjectHandle::newArray(stages), QPDFObjectHandle::newArray(their));
  std::string().swap(data);
  decode_into(scratch, count);
  scratch.replaceStreamData(std::string(), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  return !count.over();
}

// Whether everything page draws with (its content and what its resources and group lead to) decodes
// within what the renderer is given, within a walk's budget.
bool drawn_within_bounds(QPDFObjectHandle page, QPDF& pdf) {
  pdfimpl::ObjectWalk<QPDFObjectHandle> walk(100'000);
  auto look = [&](QPDFObjectHandle v) {
    if (v.isDictionary() || v.isArray() || v.isStream()) walk.push(v.isIndirect() ? v.getObjGen() : QPDFObjGen(), v);
  };
  for (const char* key : {"/Contents", "/Resources", "/Group"}) look(page.getKey(key));
  QPDFObjectHandle scratch = pdf.newStream();
  for (QPDFObjectHandle o; walk.next(o);) {
    if (o.isStream()) {
      QPDFObjectHandle dict = o.getDict();
      const bool image = dict.getKey("/Subtype").isNameAndEquals("/Image");
      if (!decodes_within(o, std::max<unsigned long long>(pdfimpl::kMostJoined, image ? image_size(dict) : 0), scratch))
        return false;
      o = dict;
    }
    if (o.isDictionary()) {
      for (const std::string& key : o.getKeys())
        if (key != "/Parent" && key != "/P") look(o.getKey(key));
    } else if (o.isArray()) {
      for (QPDFObjectHandle v : o.aitems()) look(v);
    }
  }
  return !walk.cut();
}

}  // namespace

QImage PdfLib::RenderPagePicture(int page, double dpi) {
  return pdf_guard(*d, QImage(), [&]() -> QImage {
    if (!d->out || !(dpi > 0)) return {};
    if (page < 1 || page > static_cast<int>(d->pages.size())) return {};
    d->light_to_object();  // the page being drawn is written with the rest
    const uint32_t pg = d->pages.at(static_cast<size_t>(page - 1));
    bool drawn_now = d->page_open && d->open_slot == pg && !d->content.empty();
    const PdfLib::Impl::Source* origin = d->pages.source(pg);
    if (origin && origin->is_page() && origin->plain && !drawn_now && origin->file->own_xref) {
      // A plain copy of an input page: render the input, no need to serialise the output. Only a
      // file whose cross-reference stands as written: a damaged one is rendered as the layer reads
      // and writes it (Qt PDF's reader also leaks what it allocated for a file it cannot load).
      // Opened once a file (null where Qt PDF cannot read it: the output is drawn instead).
      auto [at, first] = d->render_docs.try_emplace(origin->file->path);
      if (first) at->second = pdfimpl::open_drawn(origin->file->path);
      if (at->second) return render_doc(*at->second, origin->page, dpi);
    }
    // Anything else: the output as it stands, written to memory.
    QByteArray bytes;
    QString why;
    // The page being drawn shows what it has so far; its dictionary is put back afterwards.
    QPDFObjectHandle current_page = d->page_open ? d->page : QPDFObjectHandle();
    QPDFObjectHandle saved_contents;
    bool had_contents = false;
    if (current_page.isDictionary() && !d->content.empty()) {
      had_contents = current_page.hasKey("/Contents");
      saved_contents = current_page.getKey("/Contents");
      std::string tail = d->content + (d->text_open ? "ET\n" : "");
      for (int i = 0; i < d->q_depth; ++i) tail += "Q\n";
      QPDFObjectHandle arr = QPDFObjectHandle::newArray();
      if (d->page_edit && had_contents) {
        arr.appendItem(d->out->newStream(std::string("q\n")));
        if (saved_contents.isArray())
          for (int i = 0; i < saved_contents.getArrayNItems(); ++i) arr.appendItem(saved_contents.getArrayItem(i));
        else
          arr.appendItem(saved_contents);
        tail = "Q\n" + tail;
      }
      arr.appendItem(d->out->newStream(tail));
      current_page.replaceKey("/Contents", arr);
    }
    bool written = false;
    bool memory_ran_out = false;
    try {
      written = d->write_output(&why, true, &bytes);
    } catch (const std::exception& e) {
      memory_ran_out = out_of_memory(e);
    } catch (...) {
    }
    if (current_page.isDictionary() && !d->content.empty()) {
      if (had_contents) current_page.replaceKey("/Contents", saved_contents);
      else current_page.removeKey("/Contents");
    }
    // That fails the job (told at the layer's boundary), not only the render.
    if (memory_ran_out) throw std::bad_alloc();
    if (!written) return {};
    const std::unique_ptr<pdfimpl::DrawnFile> doc = pdfimpl::open_drawn(bytes);
    if (!doc) return {};
    return render_doc(*doc, page - 1, dpi);
  });
}

QString PdfLib::PagesCannotBeDrawn() { return pdfimpl::drawing_unavailable(); }

bool PdfLib::IsGreyPage(int page) {
  Verdict v = pdf_guard(*d, Verdict::Unknown, [&] {
    if (!d->out) return Verdict::Unknown;
    if (page < 1 || page > static_cast<int>(d->pages.size())) return Verdict::Unknown;
    // What a page draws may already be only in the output file: the render reads it there.
    if (d->wrote_early()) return Verdict::Unknown;
    const uint32_t slot = d->pages.at(static_cast<size_t>(page - 1));
    bool current = d->page_open && d->open_slot == slot;
    QPDFObjectHandle pg = d->pages.object(slot);
    if (current) d->page = pg;
    d->full_page(pg);
    d->annotations_back(pg);  // what they show is part of the page's colours
    d->make_real(pg);  // what the page draws with, read from the input's bytes
    const Verdict v = scan_page(pg, current ? &d->content : nullptr, *d->out);
    // What the scan cannot tell is drawn, where the renderer can draw it.
    return v == Verdict::Unknown && !drawn_within_bounds(pg, *d->out) ? Verdict::Colour : v;
  });
  if (v != Verdict::Unknown) return v == Verdict::Grey;
  // Shadings, patterns, colour images: judge the pixels. A renderer turns pure black ink into a
  // slightly warm grey, so a small spread between the channels still counts as neutral.
  QImage img = RenderPagePicture(page, 36);
  if (img.isNull()) return false;
  img = img.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      int r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
      if (std::max({r, g, b}) - std::min({r, g, b}) > 5) return false;
    }
  }
  return true;
}
