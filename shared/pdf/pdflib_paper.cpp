// A grouped page drawn under something new, one way for every job: a copy placed on a sheet, and a
// page copied whole that a stamp is drawn over. On its own a page prints as its transparency group
// composited, as an isolated group, over the white paper; drawn anywhere else it is drawn so: the
// paper outside, painted in the group's space wherever nothing the sheet painted lies beneath the
// page, the page's own group nested inside it on its own empty backdrop (so that every blend mode
// composites as on the page alone), and whatever is drawn over it outside, in the press's inks.
#include "shared/pdf/pdflib_bound.h"
#include "shared/pdf/pdflib_boxes.h"
#include "shared/pdf/pdflib_chars.h"
#include "shared/pdf/pdflib_flate.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_markup.h"
#include "shared/pdf/pdflib_paper.h"
#include "shared/pdf/pdflib_raw.h"
#include "shared/pdf/pdflib_syntax.h"

#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using Impl = PdfLib::Impl;
using pdfimpl::Mat;
using pdfimpl::num;
using pdfimpl::rect_array;
using pdfimpl::ImportFile;

// A page's transparency group as the group of the form that places it: isolated, so that the page
// blends in its own colour space as it does on its own medium (a non-isolated group inside a sheet
// would blend in the sheet's space, its /CS ignored). Other groups as they are. Its /S and /CS may
// be given by reference. Groups of a space and knockout named alike (by name, or as one object)
// are one object of the output: every page of a cairo document has the same.
QPDFObjectHandle PdfLib::Impl::isolated_group(QPDFObjectHandle group) {
  if (!resolved(group.getKey("/S")).isNameAndEquals("/Transparency")) return group;
  QPDFObjectHandle cs = group.getKey("/CS");
  QPDFObjectHandle k = group.hasKey("/K") ? group.getKey("/K") : QPDFObjectHandle();
  std::string key;
  auto named = [&key](QPDFObjectHandle v) {
    if (!v.isInitialized()) {
      key += '-';
    } else if (v.isIndirect()) {
      key += std::to_string(v.getObjectID()) + "," + std::to_string(v.getGeneration());
    } else if (v.isNull()) {
      key += '-';
    } else if (v.isName()) {
      key += v.getName();
    } else if (v.isBool()) {
      key += v.getBoolValue() ? "true" : "false";
    } else {
      return false;
    }
    key += ' ';
    return true;
  };
  const bool kept = named(cs) && named(k);
  if (kept)
    if (auto it = isolated_groups.find(key); it != isolated_groups.end()) return it->second;
  QPDFObjectHandle g = pdfimpl::new_group(cs);
  if (k.isInitialized() && !k.isNull()) g.replaceKey("/K", k);
  if (!kept) return g;
  g = out->makeIndirectObject(g);
  isolated_groups.emplace(std::move(key), g);
  return g;
}

// Whether a transparency group blends in a space other than the press's that gets converted to
// CMYK once composited: RGB or Gray, device, calibrated or ICC. Such a page composites over the
// white paper on its own (a Gray one in grey: its process colours print as neutral grey, and its
// black alone as the grey profile gives it back, as separations of the page alone show it).
bool PdfLib::Impl::blends_off_press(QPDFObjectHandle group) {
  QPDFObjectHandle cs = resolved(group.getKey("/CS"));
  if (cs.isName()) return cs.getName() == "/DeviceRGB" || cs.getName() == "/DeviceGray";
  if (!cs.isArray() || cs.getArrayNItems() < 1) return false;
  QPDFObjectHandle family = resolved(cs.getArrayItem(0));
  if (family.isNameAndEquals("/CalRGB") || family.isNameAndEquals("/CalGray")) return true;
  if (!family.isNameAndEquals("/ICCBased") || cs.getArrayNItems() < 2) return false;
  QPDFObjectHandle profile = resolved(cs.getArrayItem(1));
  if (profile.isStream()) profile = profile.getDict();
  QPDFObjectHandle n = profile.isDictionary() ? resolved(profile.getKey("/N")) : QPDFObjectHandle();
  return n.isInteger() && (n.getIntValue() == 1 || n.getIntValue() == 3);
}

bool PdfLib::Impl::group_composites_apart(QPDFObjectHandle group) {
  if (!group.isDictionary() || !resolved(group.getKey("/S")).isNameAndEquals("/Transparency")) return false;
  return blends_off_press(group) || knocks_out(group);
}

bool PdfLib::Impl::page_group_apart(QPDFObjectHandle group) {
  pdfimpl::SharedValues::Held* held = page_groups.of(group);
  if (!held) return group_composites_apart(resolved(group));
  if (held->apart < 0) held->apart = group_composites_apart(group) ? 1 : 0;
  return held->apart == 1;
}

bool PdfLib::Impl::knocks_out(QPDFObjectHandle group) {
  // Asked only where given (QPDF makes a described null for a key absent).
  QPDFObjectHandle k = group.hasKey("/K") ? resolved(group.getKey("/K")) : QPDFObjectHandle();
  return k.isBool() && k.getBoolValue();
}


// A form of box whose content draws inner (as /P0).
static QPDFObjectHandle form_around(QPDF& out, const std::string& content, const PdfRect& box, QPDFObjectHandle inner) {
  QPDFObjectHandle form = pdfimpl::content_stream(out, content);
  QPDFObjectHandle dict = form.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  dict.replaceKey("/BBox", pdfimpl::rect_array(box.Left, box.Bottom, box.Right, box.Top));
  QPDFObjectHandle xo = QPDFObjectHandle::newDictionary();
  xo.replaceKey("/P0", inner);
  QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
  res.replaceKey("/XObject", xo);
  dict.replaceKey("/Resources", res);
  return form;
}

QPDFObjectHandle PdfLib::Impl::over_paper_form(QPDFObjectHandle page_form, QPDFObjectHandle space, const PdfRect& box,
                                               const std::string& paper) {
  // The initial black given back in RGB before the page: Ghostscript takes a luminosity soft mask
  // of the page through the Gray fill the sheet may have set before it (the same black in a group
  // of this space).
  const std::string white = paper.empty() ? num(box.Left) + " " + num(box.Bottom) + " " + num(box.Width()) + " " +
                                                num(box.Height()) + " re"
                                          : paper;
  const std::string content = "q 1 g " + white + " f Q 0 0 0 rg /P0 Do\n";
  // A job whose copies stand over the sheet's lines makes one a copy: written at once, from its text.
  QPDFObjectHandle form =
      form_written_now(content, box, page_form, space.isInitialized() ? space : QPDFObjectHandle::newNull());
  if (form.isInitialized()) return form;
  form = form_around(*out, content, box, page_form);
  form.getDict().replaceKey("/Group", pdfimpl::new_group(space));
  return form;
}

namespace {

// The matrix that turns a page of w x h by quarter turns clockwise onto its lower left corner.
Mat quarter_turns(int turns, double w, double h) {
  switch (turns) {
    case 1: return Mat{0, -1, 1, 0, 0, w};
    case 2: return Mat{-1, 0, 0, -1, w, h};
    case 3: return Mat{0, 1, -1, 0, h, 0};
    default: return Mat{};
  }
}

}  // namespace

// A page's form turned: of the turned size, drawing inner (the page's form as it stands) turned.
QPDFObjectHandle PdfLib::Impl::turned_form(QPDFObjectHandle inner, int turns, const PdfRect& box) {
  const double w = box.Width(), h = box.Height();
  const Mat m = quarter_turns(turns, w, h);
  std::string cm;
  for (double v : {m.a, m.b, m.c, m.d, m.e, m.f}) cm += num(v) + " ";
  const std::string content = "q " + cm + "cm /P0 Do Q\n";
  const double tw = turns % 2 ? h : w, th = turns % 2 ? w : h;
  const PdfRect turned{0, 0, tw, th};
  QPDFObjectHandle form = form_written_now(content, turned, inner);
  return form.isInitialized() ? form : form_around(*out, content, turned, inner);
}

namespace pdfimpl {

std::vector<PdfRect> uncovered(const PdfRect& area, std::vector<PdfRect> covers) {
  // A sheet's marks beneath one page are a few lines and a line of glyphs. Past a bound (on the
  // covers, and on the boxes they leave), neighbours in the order drawn share a box: more of the
  // page then goes without the paper, never paper over paint.
  constexpr size_t kMostCovers = 512, kMostBoxes = 4096;
  auto coarser = [&covers] {
    size_t n = 0;
    for (size_t i = 0; i < covers.size(); i += 2, ++n)
      covers[n] = i + 1 < covers.size() ? PdfRect{std::min(covers[i].Left, covers[i + 1].Left),
                                                   std::min(covers[i].Bottom, covers[i + 1].Bottom),
                                                   std::max(covers[i].Right, covers[i + 1].Right),
                                                   std::max(covers[i].Top, covers[i + 1].Top)}
                                          : covers[i];
    covers.resize(n);
  };
  while (covers.size() > kMostCovers) coarser();
  for (;;) {
    // Band by band up the area: the stretches of each band no cover spans, a band's boxes grown
    // upwards while the next band leaves the same stretches.
    std::vector<double> ys = {area.Bottom, area.Top};
    for (const PdfRect& c : covers)
      for (double y : {c.Bottom, c.Top})
        if (y > area.Bottom && y < area.Top) ys.push_back(y);
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<PdfRect> boxes;
    size_t open = 0;  // the boxes of the band before begin here
    std::vector<std::pair<double, double>> spans, gaps, last;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
      const double lo = ys[k], hi = ys[k + 1];
      spans.clear();
      for (const PdfRect& c : covers)
        if (c.Bottom <= lo && c.Top >= hi && c.Right > c.Left) spans.emplace_back(c.Left, c.Right);
      std::sort(spans.begin(), spans.end());
      gaps.clear();
      double x = area.Left;
      for (auto [l, r] : spans) {
        if (l > x) gaps.emplace_back(x, std::min(l, area.Right));
        x = std::max(x, r);
        if (x >= area.Right) break;
      }
      if (x < area.Right) gaps.emplace_back(x, area.Right);
      if (k > 0 && gaps == last) {
        for (size_t i = open; i < boxes.size(); ++i) boxes[i].Top = hi;
        continue;
      }
      open = boxes.size();
      for (auto [l, r] : gaps) boxes.push_back(PdfRect{l, lo, r, hi});
      last.swap(gaps);
    }
    if (boxes.size() <= kMostBoxes || covers.size() <= 1) return boxes;
    coarser();
  }
}

}  // namespace pdfimpl

// A page whose group composites over the paper, placed where the sheet painted beneath part of it
// (a centre line stroked on the copies' shared edge, the turn line, a job description reaching
// it): the paper is painted beneath it only where the sheet painted nothing, so that the page
// composites over the paper there as it does alone, and over the mark as before, which keeps
// showing wherever the page leaves it showing. paper: those parts, boxes of page space; to_page:
// from the turned form's space to page space. A page drawn over outside its group draws its paper
// itself: its content is drawn with that paper painted on those parts alone. Forms of the same
// paper beneath the same page are made once.
QPDFObjectHandle PdfLib::Impl::part_paper_form(const Template& t, const Mat& to_page, const std::vector<PdfRect>& paper) {
  const int page = shared_page(*t.file, t.page);
  const PdfRect b = page_info(*t.file, page).visible;
  auto group = paper_groups.find({t.file.get(), page});
  const pdfimpl::OwnPaper* own = group == paper_groups.end() ? own_paper(*t.file, page) : nullptr;
  if (group == paper_groups.end() && !own) return form_for(t, false);
  Mat from_page;
  if (!quarter_turns(t.turns, b.Width(), b.Height()).times(to_page).invert(from_page)) return form_for(t, false);
  // Its own paper lies in the page's space, where its content draws it.
  if (own) from_page = from_page.times(Mat{1, 0, 0, 1, b.Left, b.Bottom});
  // Each box in the page form's space: a box again where the form stands square to the sheet.
  const bool square = (from_page.b == 0 && from_page.c == 0) || (from_page.a == 0 && from_page.d == 0);
  std::string path;
  for (const PdfRect& r : paper) {
    double xs[4], ys[4];
    int i = 0;
    for (auto [x, y] : {std::pair{r.Left, r.Bottom}, {r.Right, r.Bottom}, {r.Right, r.Top}, {r.Left, r.Top}})
      from_page.apply(x, y, xs[i], ys[i]), ++i;
    if (square) {
      const double x0 = std::min(xs[0], xs[2]), y0 = std::min(ys[0], ys[2]);
      pdfimpl::append_num(path, x0);
      path += ' ';
      pdfimpl::append_num(path, y0);
      path += ' ';
      pdfimpl::append_num(path, std::max(xs[0], xs[2]) - x0);
      path += ' ';
      pdfimpl::append_num(path, std::max(ys[0], ys[2]) - y0);
      path += " re\n";
      continue;
    }
    for (int k = 0; k < 4; ++k) {
      pdfimpl::append_num(path, xs[k]);
      path += ' ';
      pdfimpl::append_num(path, ys[k]);
      path += k ? " l\n" : " m\n";
    }
    path += "h\n";
  }
  if (path.empty()) return form_for(t, false);  // painted beneath wherever it shows
  auto key = std::make_tuple(t.file.get(), page, t.turns, path);
  if (auto it = part_paper_forms.find(key); it != part_paper_forms.end()) return it->second;
  QPDFObjectHandle form;
  if (own) {
    const FormSwap swap{own->name, over_paper_form(own->inner, own->space, own->box, path)};
    form = base_form(*t.file, page, &swap);
  } else {
    Template base = t;
    base.turns = 0;
    base.page = page;
    form = over_paper_form(form_for(base, false), group->second, PdfRect{0, 0, b.Width(), b.Height()}, path);
  }
  if (t.turns) form = turned_form(form, t.turns, b);
  // Bounded: a job whose every copy has paper of its own keeps the latest, and paper of many
  // pieces (beneath a line of glyphs) is not kept.
  constexpr size_t kMostKept = 1024, kLongestKept = 4096;
  if (part_paper_forms.size() >= kMostKept) part_paper_forms.clear();
  if (path.size() <= kLongestKept) part_paper_forms.emplace(std::move(key), form);
  note_job("paper " + t.file->identity + " " + std::to_string(page) + " " + std::to_string(t.turns) + " " +
           std::to_string(form.getObjectID()) + "\n" + path);
  write_early(form);
  let_go_of_drawn();
  return form;
}

// A page whose group blends in RGB is composited over the white paper in that space when it prints
// on its own, and the result converted to the press's inks. Placed as a form on a sheet, its content
// would be composited over nothing in RGB and laid over the paper in CMYK only then: every
// translucent area over the paper would print other plate values. Where nothing lies beneath it
// on the sheet, it is therefore placed inside a group of its space that paints the paper white
// first, which composes it as on its own; where the job draws beneath all of it (a fill its empty
// areas must show), as its own form alone, as before (see part_paper_form for the parts between).
// The sheet needs no page group for it (Ghostscript's plates are the same without one, and a screen
// then shows the copy as the page alone).
QPDFObjectHandle PdfLib::Impl::form_for(const Template& t, bool over_paper) {
  places_pages = true;
  const int page = shared_page(*t.file, t.page);
  // The bare paper matters only to a page in such a group (known once its base form is made).
  if (over_paper) {
    Template base = t;
    base.turns = 0;
    base.page = page;
    form_for(base, false);
    over_paper = paper_groups.count({t.file.get(), page}) > 0;
  }
  auto key = std::make_tuple(t.file.get(), page, t.turns, over_paper);
  auto it = out_forms.find(key);
  if (it != out_forms.end()) return it->second;
  QPDFObjectHandle form;
  if (t.turns == 0 && !over_paper) {
    used_files.insert(t.file);
    form = base_form(*t.file, page);
    carry_layers(*t.file);
  } else if (t.turns == 0) {
    Template base = t;
    base.page = page;
    const PdfRect b = page_info(*t.file, page).visible;
    form = over_paper_form(form_for(base, false), paper_groups.at({t.file.get(), page}), PdfRect{0, 0, b.Width(), b.Height()});
  } else {
    Template base = t;
    base.turns = 0;
    base.page = page;
    const PdfRect b = page_info(*t.file, page).visible;
    base.w = b.Width();
    base.h = b.Height();
    form = turned_form(form_for(base, over_paper), t.turns, b);
  }
  out_forms[key] = form;
  note_job("form " + t.file->identity + " " + std::to_string(page) + " " + std::to_string(t.turns) + " " +
           std::to_string(form.getObjectID()) + "\n");
  write_early(form);
  let_go_of_drawn();
  return form;
}

void PdfLib::Impl::let_go_of_drawn() {
  // What the layer drew for the form's annotations is reached only through the form: once written,
  // nothing of it is kept (a page of widgets drew a dozen streams, each held until the job ended).
  for (QPDFObjectHandle& drawn : drawn_in_form)
    if (in_file(drawn)) out->replaceObject(drawn.getObjGen(), QPDFObjectHandle::newInteger(0));
  drawn_in_form.clear();
}

// ---- A page copied whole and drawn over

// Ghostscript composites a page's group, as an isolated group, over the white paper and converts the
// result to the press's inks: a page drawn over is therefore drawn as a placed copy is (see
// form_for), its content a form in its own group made isolated (every blend mode, knocking out or
// not, composites on its own empty backdrop) over the paper painted white in a group of that space,
// and what the job drew after that form, outside it, composites with the printed page in the
// press's inks (black at 50 % prints K 50 over the paper, opaque black K 100). The page keeps a
// group without a space of its own, which blends as a page without a group does and tells a sheet
// placing the page later that its content paints its own paper (see own_paper). The page's
// resources stay the form's; its annotations, boxes and turn stay the page's.
void PdfLib::Impl::draw_outside_group(QPDFObjectHandle group) {
  full_page(page);
  QPDFPageObjectHelper ph(page);
  QPDFObjectHandle contents = page.getKey("/Contents");
  QPDFObjectHandle res = ph.getAttribute("/Resources", false);
  QPDFObjectHandle media = ph.getAttribute("/MediaBox", false);
  if (!media.isRectangle()) media = QPDFObjectHandle::parse("[0 0 612 792]");
  const QPDFObjectHandle::Rectangle r = media.getArrayAsRectangle();
  const PdfRect box{std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx), std::max(r.lly, r.ury)};
  QPDFObjectHandle space = group.getKey("/CS");
  Source* from = source_of(page);
  // Copies of a page share their content streams: they share its forms as well. They come one
  // after another, so the last forms made are kept (a long document drawn over page by page holds
  // nothing for each).
  std::string key = contents.unparse() + " " + res.unparse() + " " + media.unparse() + " " + space.unparse() +
                    (knocks_out(group) ? " K" : "");
  if (last_apart_form.first != key) {
    last_apart_form = {std::move(key), QPDFObjectHandle()};
    last_apart_inner = QPDFObjectHandle();
  }
  QPDFObjectHandle& outer = last_apart_form.second;
  if (!outer.isInitialized()) {
    const int number = from && from->page >= 0 ? from->page + 1 : page_number_of(page);
    QPDFObjectHandle inner = contents_form(contents, QStringLiteral("Page %1 cannot be read.").arg(number));
    QPDFObjectHandle dict = inner.getDict();
    dict.replaceKey("/BBox", rect_array(box.Left, box.Bottom, box.Right, box.Top));
    if (res.isDictionary() || is_stand_in(res))
      dict.replaceKey("/Resources", from && from->file ? with_glyph_resources(*from->file, res) : res);
    dict.replaceKey("/Group", isolated_group(group));
    // Written at once from its text where the output is written as it goes (a deck stamps every
    // slide: nothing of it is held); the page's content with it.
    outer = over_paper_form(inner, space, box);
    if (!out_path.isEmpty()) write_early(inner);
    last_apart_inner = inner;
  }
  const std::string name = "/Vc" + std::to_string(outer.getObjectID());
  page.replaceKey("/Resources", added_with_form(name, outer));
  page.replaceKey("/Contents", drawn_stream("q " + name + " Do Q\n" + content));
  looks_as_alone(group, last_apart_inner, box);
  page_changed(page);
  if (from) from->drawn_over = true;
}

// ---- Such a page placed later

void PdfLib::Impl::note_own_paper(ImportFile& f, int index, QPDFObjectHandle group) {
  if (!group.hasKey("/CS") && !knocks_out(group)) own_paper_pages.insert({&f, index});
}

const pdfimpl::OwnPaper* PdfLib::Impl::own_paper(ImportFile& f, int index) {
  if (own_paper_pages.empty() || !own_paper_pages.count({&f, index})) return nullptr;
  constexpr size_t kMostKept = 1024;
  auto known = own_papers.find({&f, index});
  if (known == own_papers.end()) {
    if (own_papers.size() >= kMostKept) own_papers.clear();
    pdfimpl::OwnPaper read;
    known = own_papers.emplace(std::pair{&f, index}, std::nullopt).first;
    if (read_own_paper(f, index, read)) known->second = std::move(read);
  }
  return known->second ? &*known->second : nullptr;
}

namespace {

// The first bytes of what a stream decodes to, enough to tell how it begins, and whether it has
// more: the decoding stops just past them.
class Head : public Pipeline {
public:
  Head(std::string& out, size_t most) : Pipeline("head", nullptr), out_(out), most_(most) {}
  void write(unsigned char const* data, size_t len) override {
    const size_t room = most_ - out_.size();
    out_.append(reinterpret_cast<const char*>(data), std::min(len, room));
    if (len > room) {
      longer = true;
      throw pdfimpl::PastBound();
    }
  }
  void finish() override {}
  bool longer = false;

private:
  std::string& out_;
  size_t most_;
};

// The words of content text, split at white space.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && pdfimpl::is_space(text[i])) ++i;
    const size_t from = i;
    while (i < text.size() && !pdfimpl::is_space(text[i])) ++i;
    if (i > from) words.push_back(text.substr(from, i - from));
  }
  return words;
}

bool number_of(std::string_view word, double& v) {
  if (!pdfimpl::is_number(word)) return false;
  v = std::strtod(std::string(word).c_str(), nullptr);
  return std::isfinite(v);
}

constexpr size_t kHead = 256;  // the most of a stream's start a reading of the layer's own drawing takes

bool head_of(Impl& d, const Impl::StreamOrigin& o, std::string& text, bool& longer) {
  Head head(text, kHead);
  const bool read = d.decode_stream(o, &head) == 1 || head.longer;
  longer = head.longer;
  return read;
}

// A name as the layer writes one drawn by Do: nothing that would need escapes.
bool plain_name(std::string_view w) {
  return w.size() >= 2 && w[0] == '/' && w.find_first_of("#/()<>[]{}%", 1) == std::string_view::npos;
}

// v, where it stands for a form of input f: its dictionary, and its object in og.
QPDFObjectHandle input_form(Impl& d, ImportFile& f, QPDFObjectHandle v, QPDFObjGen& og) {
  const Impl::Source* s = nullptr;
  if (!d.is_stand_in(v, &s) || s->file != &f) return QPDFObjectHandle();
  bool stream = false;
  QPDFObjectHandle dict = d.input_value(f, s->og, &stream);
  og = s->og;
  return stream && dict.isDictionary() && d.resolved(dict.getKey("/Subtype")).isNameAndEquals("/Form")
             ? dict
             : QPDFObjectHandle();
}

QPDFObjectHandle xobjects_of(Impl& d, QPDFObjectHandle dict) {
  QPDFObjectHandle res = dict.isDictionary() ? d.resolved(dict.getKey("/Resources")) : QPDFObjectHandle();
  QPDFObjectHandle xo = res.isDictionary() ? d.resolved(res.getKey("/XObject")) : QPDFObjectHandle();
  return xo.isDictionary() ? xo : QPDFObjectHandle();
}

PdfRect normal_rect(const QPDFObjectHandle::Rectangle& r) {
  return PdfRect{std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx), std::max(r.lly, r.ury)};
}

// The form the layer paints the paper with (see over_paper_form), told by what it is: a form of
// input f in an isolated group that does not knock out, with no matrix of its own, whose one form
// beside it is /P0, and that draws the white paper over a box and then /P0, and nothing else.
struct PaperForm {
  QPDFObjectHandle group, inner;
  PdfRect box, white;
};
bool paper_form(Impl& d, ImportFile& f, QPDFObjectHandle v, PaperForm& out) {
  QPDFObjGen paper_og, inner_og;
  QPDFObjectHandle paper = input_form(d, f, v, paper_og);
  if (!paper.isInitialized()) return false;
  QPDFObjectHandle g = d.resolved(paper.getKey("/Group"));
  if (!g.isDictionary() || !d.resolved(g.getKey("/S")).isNameAndEquals("/Transparency") || d.knocks_out(g)) return false;
  QPDFObjectHandle isolated = d.resolved(g.getKey("/I"));
  if (!isolated.isBool() || !isolated.getBoolValue()) return false;
  if (QPDFObjectHandle m = d.resolved(paper.getKey("/Matrix")); !m.isNull()) {
    if (!m.isArray() || m.getArrayNItems() != 6) return false;
    for (int k = 0; k < 6; ++k) {
      QPDFObjectHandle n = d.resolved(m.getArrayItem(k));
      if (!n.isNumber() || n.getNumericValue() != (k == 0 || k == 3 ? 1 : 0)) return false;
    }
  }
  QPDFObjectHandle bbox = d.resolved(paper.getKey("/BBox"));
  if (!bbox.isRectangle()) return false;
  QPDFObjectHandle inside = xobjects_of(d, paper);
  if (!inside.isInitialized() || inside.getKeys() != std::set<std::string>{"/P0"} ||
      !input_form(d, f, inside.getKey("/P0"), inner_og).isInitialized())
    return false;
  std::string text;
  bool longer = false;
  Impl::StreamOrigin o;
  o.file = &f;
  o.og = paper_og;
  if (!head_of(d, o, text, longer) || longer) return false;
  const std::vector<std::string_view> w = words_of(text);
  static const std::string_view kDraws[] = {"q", "1", "g", "", "", "", "", "re", "f", "Q", "0", "0", "0", "rg", "/P0", "Do"};
  if (w.size() != std::size(kDraws)) return false;
  double n[4];
  for (size_t k = 0; k < w.size(); ++k)
    if (k >= 3 && k < 7 ? !number_of(w[k], n[k - 3]) : w[k] != kDraws[k]) return false;
  out.group = g;
  out.inner = inside.getKey("/P0");
  out.box = normal_rect(bbox.getArrayAsRectangle());
  out.white = PdfRect{std::min(n[0], n[0] + n[2]), std::min(n[1], n[1] + n[3]), std::max(n[0], n[0] + n[2]),
                      std::max(n[1], n[1] + n[3])};
  return true;
}

// Whether boxes a and b share more than an edge.
bool meets(const PdfRect& a, const PdfRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Bottom < b.Top && b.Bottom < a.Top;
}

bool covers(const PdfRect& a, const PdfRect& b) {
  constexpr double kNear = 0.01;
  return a.Left <= b.Left + kNear && a.Bottom <= b.Bottom + kNear && a.Right >= b.Right - kNear && a.Top >= b.Top - kNear;
}

}  // namespace

// A page the layer drew over outside its group, told by what its objects are (a name proves
// nothing: another program may write the same, and the layer's own forms of edited pages share
// it): its content begins, after nothing but q, by drawing a form that paints a box holding the
// page white in an isolated group (of whatever space the page's group named: RGB, Gray, CMYK, ICC,
// or none for a knocking-out group without one) and then draws one form, and nothing else. The
// form that paints the paper may keep its inner form ungrouped (as the build before drew it).
bool PdfLib::Impl::read_own_paper(ImportFile& f, int index, pdfimpl::OwnPaper& out) {
  QPDFObjectHandle pg = raw_page(f, index, false, false);
  // How the content begins, over its streams in turn.
  std::string begins;
  QPDFObjectHandle contents = pg.getKey("/Contents");
  const std::vector<QPDFObjectHandle> items =
      contents.isArray() ? contents.getArrayAsVector() : std::vector<QPDFObjectHandle>{contents};
  for (QPDFObjectHandle item : items) {
    if (begins.size() >= kHead) break;
    StreamOrigin o;
    std::string text;
    bool longer = false;
    if (stream_origin(item, o) <= 0 || !head_of(*this, o, text, longer)) return false;
    begins += text;
    begins += '\n';
  }
  const std::vector<std::string_view> words = words_of(begins);
  size_t at = 0;
  while (at < words.size() && words[at] == "q") ++at;
  if (at + 1 >= words.size() || words[at + 1] != "Do" || !plain_name(words[at])) return false;
  const std::string name(words[at]);
  // The form it names paints the paper over the whole page, then the page's own form.
  QPDFObjectHandle listed = xobjects_of(*this, pg);
  PaperForm paper;
  if (!listed.isInitialized() || !listed.hasKey(name) || !paper_form(*this, f, listed.getKey(name), paper) ||
      !covers(paper.white, page_info(f, index).visible))
    return false;
  out.name = name;
  out.inner = paper.inner;
  out.space = paper.group.getKey("/CS");
  out.box = paper.box;
  return true;
}

// ---- Its annotations, as over the page alone

// On its own a page composites its annotations in its group as well, over its content and the
// group's empty backdrop: a Screen over the paper shows its own colour there, a Gray group prints
// them in grey. Drawn outside its group, the copy keeps its annotations (it is whole), and viewers
// draw them over what it paints now: the paper, and what the job drew over it. Each annotation
// that prints is therefore given an appearance that draws, within its own box, what the page alone
// prints there, and what the job drew over that: the paper, then in the page's group its content
// and the annotations that print (where a later one lies over it, the later one's appearance shows
// both again), then the job's drawing. (Moved later in an editor, the annotation carries that
// picture with it.)

namespace {

using pdfimpl::Mat;

// A printing annotation of the page as the layer draws it.
struct Shown {
  QPDFObjGen og;
  int direct = -1;         // its place in /Annots, where it is written there
  QPDFObjectHandle annot;  // as the output reads it (see annotation_value)
  QPDFObjGen ap;           // its appearance stream; none where the layer draws it (markup)
  std::string state;       // the state of its /N that ap is, empty for /N itself
  QPDFObjectHandle states; // then /N, the states
  QPDFObjectHandle form;   // what the output draws it by
  bool keeps_own = false;  // drawn under the others, its own appearance left as it is
  std::string placed;      // the content that draws form (as /Va and its place) on the page
  Mat matrix, to_page;     // its form's /Matrix, and from its form's space to the page's
  PdfRect bbox;            // its form's box
};

Mat mat_of(const QPDFMatrix& m) {
  const QPDFObjectHandle::Matrix x = m.getAsMatrix();
  return Mat{x.a, x.b, x.c, x.d, x.e, x.f};
}

std::string cm_of(const Mat& m) {
  std::string s;
  for (double v : {m.a, m.b, m.c, m.d, m.e, m.f}) {
    pdfimpl::append_num(s, v, 8);
    s += ' ';
  }
  return s + "cm";
}

// An annotation the copy of page index lists: by its input object, or (written inside /Annots,
// as producers write them and viewers draw them) by its place there, QPDF's reading of it at hand.
struct Listed {
  QPDFObjGen og;
  int direct = -1;
  QPDFObjectHandle a;
};
std::vector<Listed> listed_annotations(Impl& d, ImportFile& f, int index, QPDFObjectHandle copy) {
  std::vector<Listed> list;
  const QPDFObjGen pg = f.pages[static_cast<size_t>(index)];
  QPDFObjectHandle own = copy.getKey("/Annots");
  std::vector<QPDFObjGen> refs;
  if (!own.isArray() && f.index && pdfimpl::refs_of(*f.index, pg, "/Annots", refs)) {
    for (QPDFObjGen og : refs) list.push_back({og, -1, QPDFObjectHandle()});
    return list;
  }
  d.check_cut(f);
  QPDFObjectHandle read = f.qpdf().getObject(pg).getKey("/Annots");
  if (!read.isArray()) return list;
  const int n = read.getArrayNItems();
  for (int i = 0; i < n; ++i) {
    QPDFObjectHandle a = read.getArrayItem(i);
    if (a.isIndirect()) list.push_back({a.getObjGen(), -1, QPDFObjectHandle()});
    else if (a.isDictionary() && own.isArray() && i < own.getArrayNItems() && own.getArrayItem(i).isDictionary())
      list.push_back({QPDFObjGen(), i, a});
  }
  return list;
}

// An annotation of the list as the output reads input objects (from the bytes where sure, its
// references stood in for), what it prints by given as values; null where it is no dictionary.
QPDFObjectHandle annotation_value(Impl& d, ImportFile& f, const Listed& item) {
  QPDFObjectHandle a = item.direct < 0 ? d.input_value(f, item.og) : d.import_object(f, item.a);
  if (!a.isDictionary()) return QPDFObjectHandle::newNull();
  for (const char* key : {"/F", "/Rect", "/Subtype", "/AS", "/AP"})
    if (a.hasKey(key) && d.is_stand_in(a.getKey(key))) a.replaceKey(key, d.resolved(a.getKey(key)));
  return a;
}

// What places appearance stream og (its /BBox and /Matrix) and says it is a form, read from the
// bytes where they are written as values; else as the output reads the whole object. stream: it
// is one.
QPDFObjectHandle appearance_keys(Impl& d, ImportFile& f, QPDFObjGen og, bool& stream) {
  static const std::string_view names[] = {"/BBox", "/Matrix", "/Type", "/Subtype"};
  pdfimpl::Val v[4];
  stream = false;
  if (f.index && pdfimpl::read_keys(*f.index, og, pdfimpl::Keys{names, 4}, v, &stream)) {
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    bool sure = true;
    for (size_t k = 0; k < 4 && sure; ++k) {
      const pdfimpl::Val& x = v[k];
      if (x.kind == pdfimpl::Val::None) continue;
      if (x.kind == pdfimpl::Val::Name) {
        dict.replaceKey(std::string(names[k]), QPDFObjectHandle::newName(x.name));
        continue;
      }
      sure = x.kind == pdfimpl::Val::Array && x.items.size() == (k == 0 ? 4u : 6u);
      QPDFObjectHandle numbers = QPDFObjectHandle::newArray();
      for (const pdfimpl::Val& n : x.items) {
        sure = sure && (n.kind == pdfimpl::Val::Int || n.kind == pdfimpl::Val::Real);
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", n.kind == pdfimpl::Val::Int ? double(n.i) : n.num);
        numbers.appendItem(QPDFObjectHandle::newReal(std::string(text)));
      }
      dict.replaceKey(std::string(names[k]), numbers);
    }
    if (sure) return dict;
  }
  return d.input_value(f, og, &stream);
}

// Where annotation a (see annotation_value) prints with an appearance of its own, as viewers take
// it (its /N where that is a stream, else the state /AS names): which (in s.ap wherever it has one),
// and where it lies. False where it has none, or where the bytes cannot tell how a viewer places it
// (a box or matrix given by reference, a box of no size).
bool own_look(Impl& d, ImportFile& f, QPDFObjectHandle a, int rotate, const std::string& name, Shown& s) {
  QPDFObjectHandle ap = a.getKey("/AP");
  if (!ap.isDictionary()) return false;
  const Impl::Source* src = nullptr;
  bool stream = false;
  QPDFObjectHandle n = ap.getKey("/N"), dict;
  if (d.is_stand_in(n, &src)) dict = appearance_keys(d, f, src->og, stream);
  if (!stream) {
    // (The states, read whole where /N names them by reference.)
    QPDFObjectHandle states = src ? d.input_value(f, src->og) : n, as = a.getKey("/AS");
    if (!states.isDictionary() || !as.isName() || !states.hasKey(as.getName()) ||
        !d.is_stand_in(states.getKey(as.getName()), &src))
      return false;
    dict = appearance_keys(d, f, src->og, stream);
    if (!stream) return false;
    s.state = as.getName();
    s.states = states;
  }
  s.ap = src->og;
  if ((QPDFAnnotationObjectHelper(a).getFlags() & an_invisible) || !dict.isDictionary()) return false;
  QPDFObjectHandle m = dict.getKey("/Matrix");
  if (!m.isNull() && !m.isMatrix()) return false;
  QPDFMatrix aa;
  if (!d.appearance_matrix(a, dict, rotate, aa)) return false;
  if (m.isMatrix()) s.matrix = mat_of(QPDFMatrix(m.getArrayAsMatrix()));
  s.to_page = s.matrix.times(mat_of(aa));
  if (Mat back; !s.to_page.invert(back)) return false;
  s.placed = "q " + cm_of(mat_of(aa)) + " " + name + " Do Q\n";
  s.bbox = normal_rect(dict.getKey("/BBox").getArrayAsRectangle());
  // Drawn as a form where it says it is one; else a copy that says so.
  s.form = dict.getKey("/Type").isNameAndEquals("/XObject") && dict.getKey("/Subtype").isNameAndEquals("/Form")
               ? d.stand_in(f, src->og)
               : d.appearance_form(f, d.form_object(f, src->og));
  return true;
}

// Whether appearance og of f is one the layer drew so before: it draws, under its matrix, first a
// form that paints the paper and then the page (see over_paper_form), or (drawn over again) one
// such appearance of its own.
bool drawn_alone(Impl& d, ImportFile& f, QPDFObjGen og, int depth) {
  if (depth > 16) return false;
  bool stream = false;
  QPDFObjectHandle dict = d.input_value(f, og, &stream);
  if (!stream || !dict.isDictionary()) return false;
  std::string text;
  bool longer = false;
  Impl::StreamOrigin o;
  o.file = &f;
  o.og = og;
  if (!head_of(d, o, text, longer)) return false;
  const std::vector<std::string_view> w = words_of(text);
  double n = 0;
  if (w.size() < 10 || w[0] != "q" || w[7] != "cm" || w[9] != "Do" || !plain_name(w[8])) return false;
  for (size_t k = 1; k < 7; ++k)
    if (!number_of(w[k], n)) return false;
  QPDFObjectHandle xo = xobjects_of(d, dict);
  const std::string name(w[8]);
  if (!xo.isInitialized() || !xo.hasKey(name)) return false;
  QPDFObjectHandle first = xo.getKey(name);
  PaperForm paper;
  if (paper_form(d, f, first, paper)) return covers(paper.white, paper.box);
  const Impl::Source* s = nullptr;
  return d.is_stand_in(first, &s) && s->file == &f && drawn_alone(d, f, s->og, depth + 1);
}

// A form of the output of the page's space (box) that draws content with resources.
QPDFObjectHandle page_space_form(QPDF& out, const std::string& content, const PdfRect& box, QPDFObjectHandle resources) {
  QPDFObjectHandle form = pdfimpl::content_stream(out, content);
  QPDFObjectHandle dict = form.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  dict.replaceKey("/BBox", pdfimpl::rect_array(box.Left, box.Bottom, box.Right, box.Top));
  if (resources.isInitialized()) dict.replaceKey("/Resources", resources);
  return form;
}

// The same with a matrix of its own (none where it is the identity).
QPDFObjectHandle look_form(QPDF& out, const std::string& content, const PdfRect& box, const Mat& m,
                           QPDFObjectHandle resources) {
  QPDFObjectHandle form = page_space_form(out, content, box, resources);
  if (m.a != 1 || m.b != 0 || m.c != 0 || m.d != 1 || m.e != 0 || m.f != 0)
    form.getDict().replaceKey("/Matrix", QPDFObjectHandle::newArray(QPDFObjectHandle::Matrix(m.a, m.b, m.c, m.d, m.e, m.f)));
  return form;
}

QPDFObjectHandle named(const std::vector<std::pair<std::string, QPDFObjectHandle>>& forms) {
  QPDFObjectHandle xo = QPDFObjectHandle::newDictionary();
  for (const auto& [name, form] : forms) xo.replaceKey(name, form);
  QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
  res.replaceKey("/XObject", xo);
  return res;
}

// A look given what is drawn over the page now (drawn, a form of the page's space): its drawing
// drawn under its matrix undone, then that in the page's space.
bool drawn_over_again(QPDF& out, Impl::Look& l, QPDFObjectHandle drawn) {
  Mat undo, from_page;
  if (!l.matrix.invert(undo) || !l.to_page.invert(from_page)) return false;
  QPDFObjectHandle form = look_form(out, "q " + cm_of(undo) + " /Vo Do Q q " + cm_of(from_page) + " /Vt Do Q\n", l.bbox,
                                    l.matrix, named({{"/Vo", l.shown}, {"/Vt", drawn}}));
  l.shown = form;
  if (l.state.empty()) l.ap.replaceKey("/N", form);
  else l.ap.getKey("/N").replaceKey(l.state, form);
  return true;
}

// Look l kept for the open copy's annotation: its input object's, written with it (see
// give_look); one written inside /Annots takes it at once.
void keep_look(Impl& d, QPDFObjGen og, int direct, Impl::Look l) {
  if (direct >= 0) {
    QPDFObjectHandle a = d.page.getKey("/Annots").getArrayItem(direct);
    a.replaceKey("/AP", l.ap);
    if (l.rect.isInitialized()) a.replaceKey("/Rect", l.rect);
    og = QPDFObjGen(0, direct + 1);  // no object's: kept to be drawn over again
  }
  d.looks[{d.open_slot, og}] = std::move(l);
}

}  // namespace

void PdfLib::Impl::looks_as_alone(QPDFObjectHandle group, QPDFObjectHandle inner, const PdfRect& box) {
  const Source* from = source_of(page);
  if (!from || !from->file || from->page < 0 || open_slot == kNoSlot) return;
  ImportFile& f = *from->file;
  const int index = from->page;
  if (!page_info(f, index).annots) return;
  const std::vector<Listed> listed = listed_annotations(*this, f, index, page);
  if (listed.empty()) return;
  const int rotate = ((page_info(f, index).rotate % 360) + 360) % 360;
  size_t budget = pdfimpl::kMarkupPoints;
  // What prints, in order. A page of many (a drawing's strokes each an ink annotation) gives its
  // first ones appearances of their own.
  constexpr size_t kMostShown = 1024;
  std::vector<Shown> shown;
  for (const Listed& item : listed) {
    if (shown.size() >= kMostShown) break;
    if (item.direct < 0 && f.index && !pdfimpl::annotation_may_print(f, item.og)) continue;
    QPDFObjectHandle a = annotation_value(*this, f, item);
    if (!a.isDictionary()) continue;
    const int flags = QPDFAnnotationObjectHelper(a).getFlags();
    // (One that does not turn with a turned page is placed by each viewer its own way, and one that
    // prints without showing on screen would show in the others': they keep their own
    // appearances, and are not drawn in the others'.)
    if ((flags & (an_hidden | an_no_view)) || !(flags & an_print) || (rotate && (flags & an_no_rotate))) continue;
    Shown s;
    s.og = item.og;
    s.direct = item.direct;
    s.annot = a;
    // A link is drawn in the others' but keeps its own: it is relinked and written as its text.
    s.keeps_own = a.getKey("/Subtype").isNameAndEquals("/Link");
    const std::string name = "/Va" + std::to_string(shown.size());
    if (!own_look(*this, f, a, rotate, name, s)) {
      if (s.ap.isIndirect()) continue;  // one viewers place otherwise, or not at all, keeps its own
      // Markup without an appearance that blends (a highlight), drawn as a RIP draws it, its
      // rectangle what that covers (its ends reach past its quadrilaterals). Other markup stays the
      // viewer's to draw (a note's icon is each viewer's own, a widget's value too).
      QPDFObjectHandle subtype = a.getKey("/Subtype");
      if (!subtype.isName() || !pdfimpl::markup_blends(subtype.getName())) continue;
      s.form = markup_appearance(f, item.direct < 0 ? form_object(f, item.og) : item.a, page_info(f, index).visible, budget);
      QPDFObjectHandle box = s.form.isInitialized() ? s.form.getDict().getKey("/BBox") : QPDFObjectHandle();
      if (!box.isRectangle()) continue;
      s.bbox = normal_rect(box.getArrayAsRectangle());
      if (!(s.bbox.Width() > 0 && s.bbox.Height() > 0)) continue;
      s.placed = "q 1 0 0 1 0 0 cm " + name + " Do Q\n";
    }
    shown.push_back(std::move(s));
  }
  if (shown.empty()) return;
  // Each appearance shows the page alone within its own box: its content, then in its group over
  // the paper the annotations that reach into that box (the others print nowhere there; where a
  // later one lies over it, the later one shows both again). A RIP draws each of those once for
  // every appearance that names it: a page of many annotations costs as many draws as they
  // overlap, not their square, and past a bound of such draws the rest keep their own.
  constexpr size_t kMostDrawn = size_t(1) << 15;
  std::vector<PdfRect> reach;  // each one's box on the page
  size_t draws = 0;
  for (size_t k = 0; k < shown.size(); ++k) {
    const Shown& s = shown[k];
    PdfRect r{0, 0, 0, 0};
    for (int c = 0; c < 4; ++c) {
      double x = 0, y = 0;
      s.to_page.apply(c & 1 ? s.bbox.Right : s.bbox.Left, c & 2 ? s.bbox.Top : s.bbox.Bottom, x, y);
      r = c ? PdfRect{std::min(r.Left, x), std::min(r.Bottom, y), std::max(r.Right, x), std::max(r.Top, y)}
            : PdfRect{x, y, x, y};
    }
    size_t more = 1;
    for (size_t j = 0; j < k; ++j) more += 2 * meets(reach[j], r);
    if (draws + more > kMostDrawn) {
      shown.resize(k);
      break;
    }
    draws += more;
    reach.push_back(r);
  }
  QPDFObjectHandle drawn = page_space_form(*out, content, box, page.getKey("/Resources"));
  QPDFObjectHandle shared_group = isolated_group(group);
  for (size_t k = 0; k < shown.size(); ++k) {
    Shown& s = shown[k];
    Mat from_page;
    if (s.keeps_own || !s.to_page.invert(from_page)) continue;
    std::string alone = "/P0 Do\n";
    std::vector<std::pair<std::string, QPDFObjectHandle>> forms{{"/P0", inner}};
    for (size_t j = 0; j < shown.size(); ++j) {
      if (j != k && !meets(reach[j], reach[k])) continue;
      forms.emplace_back("/Va" + std::to_string(j), shown[j].form);
      alone += shown[j].placed;
    }
    // Of its box alone: a RIP composites a group over as much as the group's box.
    const PdfRect& r = reach[k];
    const PdfRect own{std::max(r.Left, box.Left), std::max(r.Bottom, box.Bottom), std::min(r.Right, box.Right),
                      std::min(r.Top, box.Top)};
    if (!(own.Width() > 0 && own.Height() > 0)) continue;
    QPDFObjectHandle grouped = page_space_form(*out, alone, own, named(forms));
    grouped.getDict().replaceKey("/Group", shared_group);
    QPDFObjectHandle paper = over_paper_form(grouped, group.getKey("/CS"), own);
    if (!out_path.isEmpty()) write_early(grouped);
    // Its appearance: that over the paper, then the job's drawing, drawn from the page's space.
    QPDFObjectHandle look = look_form(*out, "q " + cm_of(from_page) + " /Vs Do /Vt Do Q\n", s.bbox, s.matrix,
                                      named({{"/Vs", paper}, {"/Vt", drawn}}));
    // (The annotation's /AP as read is its own to change.)
    Look l;
    const bool drawn_here = !s.ap.isIndirect();
    l.ap = drawn_here ? QPDFObjectHandle::newDictionary() : s.annot.getKey("/AP");
    if (drawn_here) l.rect = pdfimpl::rect_array(s.bbox.Left, s.bbox.Bottom, s.bbox.Right, s.bbox.Top);
    l.state = s.state;
    if (s.state.empty()) {
      l.ap.replaceKey("/N", look);
    } else {
      s.states.replaceKey(s.state, look);
      l.ap.replaceKey("/N", s.states);
    }
    l.shown = look;
    l.bbox = s.bbox;
    l.matrix = s.matrix;
    l.to_page = s.to_page;
    // Written at once where the output is written as it goes: the annotation names it when it is.
    if (!out_path.isEmpty()) write_early(look);
    keep_look(*this, s.og, s.direct, std::move(l));
  }
  if (!out_path.isEmpty()) write_early(drawn);
}

void PdfLib::Impl::looks_drawn_over() {
  if (open_slot == kNoSlot || content.empty()) return;
  // What is drawn now, as a form of the page's space.
  auto drawn_now = [&] {
    QPDFObjectHandle media = QPDFPageObjectHelper(page).getAttribute("/MediaBox", false);
    const PdfRect box = media.isRectangle() ? normal_rect(media.getArrayAsRectangle()) : PdfRect{0, 0, 612, 792};
    return page_space_form(*out, content, box, page.getKey("/Resources"));
  };
  if (auto first = looks.empty() ? looks.end() : looks.lower_bound({open_slot, QPDFObjGen()});
      first != looks.end() && first->first.first == open_slot) {
    // Given by this output: each drawn over again.
    QPDFObjectHandle drawn = drawn_now();
    for (auto it = first; it != looks.end() && it->first.first == open_slot; ++it) {
      drawn_over_again(*out, it->second, drawn);
      if (!out_path.isEmpty()) write_early(it->second.shown);
    }
    if (!out_path.isEmpty()) write_early(drawn);
    return;
  }
  // Given by an earlier run of the program: the copy's group has no space of its own and does not
  // knock out, its content paints its own paper, and an annotation's appearance draws the page.
  // (A page without a group is asked no more: asked for a key it lacks, QPDF makes a null for it.)
  if (!page.hasKey("/Group")) return;
  QPDFObjectHandle group = resolved(page.getKey("/Group"));
  const Source* from = source_of(page);
  if (!from || !from->file || from->page < 0 || !group.isDictionary() || group.hasKey("/CS") || knocks_out(group) ||
      !resolved(group.getKey("/S")).isNameAndEquals("/Transparency"))
    return;
  ImportFile& f = *from->file;
  const int index = from->page;
  if (!page_info(f, index).annots) return;
  const std::vector<Listed> listed = listed_annotations(*this, f, index, page);
  pdfimpl::OwnPaper own;
  if (listed.empty() || !read_own_paper(f, index, own)) return;
  const int rotate = ((page_info(f, index).rotate % 360) + 360) % 360;
  QPDFObjectHandle drawn;
  // What each appearance was found to be: a page's many annotations may share one.
  std::unordered_map<QPDFObjGen, bool, pdfimpl::ObjGenHash> alone;
  for (const Listed& item : listed) {
    if (item.direct < 0 && f.index && !pdfimpl::annotation_may_print(f, item.og)) continue;
    QPDFObjectHandle a = annotation_value(*this, f, item);
    Shown s;
    if (!a.isDictionary() || !own_look(*this, f, a, rotate, "/Va", s)) continue;
    auto [known, added] = alone.try_emplace(s.ap, false);
    if (added) known->second = drawn_alone(*this, f, s.ap, 0);
    if (!known->second) continue;
    if (!drawn.isInitialized()) drawn = drawn_now();
    Look l;
    l.ap = a.getKey("/AP");
    l.state = s.state;
    if (!s.state.empty()) l.ap.replaceKey("/N", s.states);
    l.shown = s.form;
    l.bbox = s.bbox;
    l.matrix = s.matrix;
    l.to_page = s.to_page;
    if (!drawn_over_again(*out, l, drawn)) continue;
    if (!out_path.isEmpty()) write_early(l.shown);
    keep_look(*this, item.og, item.direct, std::move(l));
  }
  if (drawn.isInitialized() && !out_path.isEmpty()) write_early(drawn);
}

void PdfLib::Impl::give_look(uint32_t slot, QPDFObjGen og, QPDFObjectHandle annot) const {
  if (looks.empty()) return;
  auto it = looks.find({slot, og});
  if (it == looks.end()) return;
  annot.replaceKey("/AP", it->second.ap);
  if (it->second.rect.isInitialized()) annot.replaceKey("/Rect", it->second.rect);
}
