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
#include "shared/pdf/pdflib_paper.h"
#include "shared/pdf/pdflib_raw.h"

#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using Impl = PdfLib::Impl;
using pdfimpl::Mat;
using pdfimpl::num;
using pdfimpl::rect_array;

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
  if (last_apart_form.first != key) last_apart_form = {std::move(key), QPDFObjectHandle()};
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
  }
  const std::string name = "/Vc" + std::to_string(outer.getObjectID());
  page.replaceKey("/Resources", added_with_form(name, outer));
  page.replaceKey("/Contents", drawn_stream("q " + name + " Do Q\n" + content));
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

}  // namespace

// A page the layer drew over outside its group, told by what its objects are (a name proves
// nothing: another program may write the same, and the layer's own forms of edited pages share
// it): its content begins, after nothing but q, by drawing a form that paints a box holding the
// page white in an isolated group of RGB or Gray and then draws one form, and nothing else. The
// form that paints the paper may keep its inner form ungrouped (as the build before drew it).
bool PdfLib::Impl::read_own_paper(ImportFile& f, int index, pdfimpl::OwnPaper& out) {
  constexpr size_t kHead = 256;
  auto head_of = [&](const StreamOrigin& o, std::string& text, bool& longer) {
    Head head(text, kHead);
    const bool read = decode_stream(o, &head) == 1 || head.longer;
    longer = head.longer;
    return read;
  };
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
    if (stream_origin(item, o) <= 0 || !head_of(o, text, longer)) return false;
    begins += text;
    begins += '\n';
  }
  const std::vector<std::string_view> words = words_of(begins);
  size_t at = 0;
  while (at < words.size() && words[at] == "q") ++at;
  if (at + 1 >= words.size() || words[at + 1] != "Do" || words[at].size() < 2 || words[at][0] != '/' ||
      words[at].find_first_of("#/()<>[]{}%", 1) != std::string_view::npos)
    return false;
  const std::string name(words[at]);
  // The form it names: a form of its file.
  auto input_form = [&](QPDFObjectHandle v, QPDFObjGen& og) {
    const Source* s = nullptr;
    if (!is_stand_in(v, &s) || s->file != &f) return QPDFObjectHandle();
    bool stream = false;
    QPDFObjectHandle dict = input_value(f, s->og, &stream);
    og = s->og;
    return stream && dict.isDictionary() && resolved(dict.getKey("/Subtype")).isNameAndEquals("/Form") ? dict
                                                                                                        : QPDFObjectHandle();
  };
  auto xobjects_of = [&](QPDFObjectHandle dict) {
    QPDFObjectHandle res = dict.isDictionary() ? resolved(dict.getKey("/Resources")) : QPDFObjectHandle();
    QPDFObjectHandle xo = res.isDictionary() ? resolved(res.getKey("/XObject")) : QPDFObjectHandle();
    return xo.isDictionary() ? xo : QPDFObjectHandle();
  };
  QPDFObjectHandle listed = xobjects_of(pg);
  QPDFObjGen paper_og, inner_og;
  QPDFObjectHandle paper = listed.isInitialized() && listed.hasKey(name) ? input_form(listed.getKey(name), paper_og)
                                                                         : QPDFObjectHandle();
  if (!paper.isInitialized()) return false;
  // Isolated, of RGB or Gray, not knocking out; drawn where the page's content draws it.
  QPDFObjectHandle g = resolved(paper.getKey("/Group"));
  if (!g.isDictionary() || !resolved(g.getKey("/S")).isNameAndEquals("/Transparency") || !blends_off_press(g) ||
      knocks_out(g))
    return false;
  QPDFObjectHandle isolated = resolved(g.getKey("/I"));
  if (!isolated.isBool() || !isolated.getBoolValue()) return false;
  if (QPDFObjectHandle m = resolved(paper.getKey("/Matrix")); !m.isNull()) {
    if (!m.isArray() || m.getArrayNItems() != 6) return false;
    for (int k = 0; k < 6; ++k) {
      QPDFObjectHandle v = resolved(m.getArrayItem(k));
      if (!v.isNumber() || v.getNumericValue() != (k == 0 || k == 3 ? 1 : 0)) return false;
    }
  }
  QPDFObjectHandle bbox = resolved(paper.getKey("/BBox"));
  if (!bbox.isRectangle()) return false;
  const QPDFObjectHandle::Rectangle r = bbox.getArrayAsRectangle();
  // One form beside it, the page's own.
  QPDFObjectHandle inside = xobjects_of(paper);
  if (!inside.isInitialized() || inside.getKeys() != std::set<std::string>{"/P0"} ||
      !input_form(inside.getKey("/P0"), inner_og).isInitialized())
    return false;
  // What it draws: the paper over the whole page, then that form.
  std::string text;
  bool longer = false;
  StreamOrigin o;
  o.file = &f;
  o.og = paper_og;
  if (!head_of(o, text, longer) || longer) return false;
  const std::vector<std::string_view> w = words_of(text);
  static const std::string_view kDraws[] = {"q", "1", "g", "", "", "", "", "re", "f", "Q", "0", "0", "0", "rg", "/P0", "Do"};
  if (w.size() != std::size(kDraws)) return false;
  double v[4];
  for (size_t k = 0; k < w.size(); ++k)
    if (k >= 3 && k < 7 ? !number_of(w[k], v[k - 3]) : w[k] != kDraws[k]) return false;
  const PdfRect white{std::min(v[0], v[0] + v[2]), std::min(v[1], v[1] + v[3]), std::max(v[0], v[0] + v[2]),
                      std::max(v[1], v[1] + v[3])};
  const PdfRect shown = page_info(f, index).visible;
  constexpr double kNear = 0.01;
  if (white.Left > shown.Left + kNear || white.Bottom > shown.Bottom + kNear || white.Right < shown.Right - kNear ||
      white.Top < shown.Top - kNear)
    return false;
  out.name = name;
  out.inner = inside.getKey("/P0");
  out.space = g.getKey("/CS");
  out.box = PdfRect{std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx), std::max(r.lly, r.ury)};
  return true;
}
