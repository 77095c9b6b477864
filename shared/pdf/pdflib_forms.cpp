// Form fields. A page copied whole keeps its form as it came: its widgets' own appearances and the
// form's /NeedAppearances, for viewers to draw what the producer left to them; but where combined
// files disagree on that flag, which the output has one of, the output does not ask and the layer
// draws the values of the files that asked, as it draws them on a sheet. Where a page becomes
// a form placed on a sheet, nothing draws its widgets afterwards, so the layer draws what the input's
// viewers would: a value the form leaves viewers to draw (/NeedAppearances, or no appearance), a
// check box or radio button whose state (its /AS) has no appearance of its own, and a push button's
// caption where it has none, from the field's /V, /DA, /MK and the form's /DR, in the form's own font
// and encoding (an installed font for what it lacks).
// Fields copied into one output keep their names apart: a later file's field, or a second copy of a
// page's, whose name another field has is renamed ("Name+1") and listed in the output's /AcroForm.
#include "shared/pdf/pdflib_chars.h"
#include "shared/pdf/pdflib_flate.h"
#include "shared/pdf/pdflib_formfont.h"
#include "shared/pdf/pdflib_forms.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_markup.h"
#include "shared/pdf/pdflib_raw.h"
#include "shared/pdf/pdflib_render.h"
#include "shared/pdf/pdflib_walk.h"
#include "shared/pdf/pdflib_write.h"

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QUtil.hh>

#include <cctype>
#include <cmath>
#include <set>
#include <unordered_map>

using Impl = PdfLib::Impl;
using pdfimpl::num;

namespace {

// A field's value for key: its own, or inherited from the fields above it.
QPDFObjectHandle inherited(QPDFObjectHandle field, const char* key) {
  return QPDFFormFieldObjectHelper(field).getInheritableFieldValue(key);
}

// A whole number read from a form, written as an integer or a real; `otherwise` where it is none or
// lies beyond what an integer of the form can mean (a real such as 1e30).
long long whole(QPDFObjectHandle o, long long otherwise) {
  if (o.isInteger()) return o.getIntValue();
  if (o.isReal()) {
    const double v = o.getNumericValue();
    if (std::isfinite(v) && std::fabs(v) < 9.0e15) return static_cast<long long>(std::trunc(v));
  }
  return otherwise;
}

// Field flags (/Ff): their bits as a 32-bit word, as the form defines them.
uint32_t flags_of(QPDFObjectHandle o) { return static_cast<uint32_t>(static_cast<unsigned long long>(whole(o, 0))); }

// A number read from a form, finite; `otherwise` where it is none.
double real(QPDFObjectHandle o, double otherwise) {
  if (!o.isNumber()) return otherwise;
  const double v = o.getNumericValue();
  return std::isfinite(v) ? v : otherwise;
}

// Field flags (/Ff) a drawn value depends on.
constexpr uint32_t kMultiline = 1u << 12, kPassword = 1u << 13, kRadio = 1u << 15, kPushButton = 1u << 16,
                   kCombo = 1u << 17, kComb = 1u << 24;

// A colour of /MK (/BG, /BC) as fill or stroke operators; empty when there is none.
std::string colour_ops(QPDFObjectHandle c, bool stroke) {
  if (!c.isArray()) return {};
  std::vector<double> v;
  for (QPDFObjectHandle item : c.getArrayAsVector()) v.push_back(std::clamp(real(item, 0), 0.0, 1.0));
  std::string s;
  for (double x : v) s += num(x) + " ";
  switch (v.size()) {
    case 1: return s + (stroke ? "G" : "g");
    case 3: return s + (stroke ? "RG" : "rg");
    case 4: return s + (stroke ? "K" : "k");
    default: return {};
  }
}

// Bytes as a string of a content stream.
std::string literal(const std::string& bytes) { return QPDFObjectHandle::newString(bytes).unparse(); }

using Appearance = pdfimpl::DefaultAppearance;

}  // namespace

pdfimpl::DefaultAppearance pdfimpl::parse_da(const std::string& da) {
  using T = QPDFTokenizer;
  DefaultAppearance a;
  auto input = std::make_shared<BufferInputSource>("/DA", da);
  T tokenizer;
  tokenizer.allowEOF();
  std::vector<T::Token> operands;
  for (;;) {
    const qpdf_offset_t at = input->tell();
    const T::Token t = tokenizer.readToken(input, "/DA", true);
    const T::token_type_e type = t.getType();
    if (type == T::tt_eof || input->tell() <= at) break;
    if (type == T::tt_array_open || type == T::tt_array_close || type == T::tt_dict_open ||
        type == T::tt_dict_close || type == T::tt_brace_open || type == T::tt_brace_close)
      continue;
    if (type != T::tt_word) {
      operands.push_back(t);
      continue;
    }
    // An operator: what it takes are the operands before it.
    const std::string& op = t.getValue();
    const size_t k = operands.size();
    auto numeric = [&](size_t i, double& v) {
      if (i >= k || (operands[i].getType() != T::tt_integer && operands[i].getType() != T::tt_real)) return false;
      v = std::strtod(operands[i].getValue().c_str(), nullptr);
      return std::isfinite(v);
    };
    double v[4];
    if (op == "Tf" && k >= 2 && operands[k - 2].getType() == T::tt_name && numeric(k - 1, v[0])) {
      a.font = operands[k - 2].getValue();
      a.size = v[0] > 0 ? v[0] : 0;
    } else if ((op == "g" && k >= 1) || (op == "rg" && k >= 3) || (op == "k" && k >= 4)) {
      const size_t count = op == "g" ? 1 : op == "rg" ? 3 : 4;
      bool ok = true;
      for (size_t m = 0; m < count; ++m) ok = ok && numeric(k - count + m, v[m]);
      if (ok) {
        a.colour.clear();
        for (size_t m = 0; m < count; ++m) a.colour += num(std::clamp(v[m], 0.0, 1.0)) + " ";
        a.colour += op;
      }
    }
    operands.clear();
  }
  return a;
}

namespace {

// A resource name as a content stream writes it.
std::string written_name(const std::string& name) {
  std::string s;
  pdfimpl::put_name(s, name);
  s.pop_back();  // the space put after it
  return s;
}

// The text of a string or name as viewers read it.
std::u32string text_of(QPDFObjectHandle o) {
  if (o.isString()) return pdfimpl::viewer_text(o.getStringValue());
  if (o.isName()) return pdfimpl::viewer_text(o.getName().substr(1));
  return {};
}

// The text an appearance stream shows, each string read through the font its Tf names in the
// stream's resources (as QPDF parses the stream, through scratch: decoded no further than a page's
// content, and past that none); a string in a font it does not have reads as U+FFFD.
std::u32string shown_text(QPDFObjectHandle ap, std::map<QPDFObjGen, pdfimpl::FormFont>& known, QPDFObjectHandle scratch) {
  if (!ap.isStream()) return {};
  QPDFObjectHandle res = ap.getDict().getKey("/Resources");
  QPDFObjectHandle fonts = res.isDictionary() ? res.getKey("/Font") : QPDFObjectHandle();
  struct Shows : QPDFObjectHandle::ParserCallbacks {
    QPDFObjectHandle fonts;
    std::map<QPDFObjGen, pdfimpl::FormFont>* known = nullptr;  // fonts of the file, read once
    std::map<std::string, pdfimpl::FormFont> read;
    const pdfimpl::FormFont* font = nullptr;
    std::vector<QPDFObjectHandle> operands;
    std::u32string text;
    void show(QPDFObjectHandle s) {
      if (!s.isString()) return;
      if (!font) {
        text += char32_t(0xFFFD);
        return;
      }
      text += font->text(s.getStringValue());
    }
    void handleObject(QPDFObjectHandle obj, size_t, size_t) override {
      if (!obj.isOperator()) {
        if (operands.size() < 16) operands.push_back(obj);
        return;
      }
      const std::string op = obj.getOperatorValue();
      if (op == "Tf" && operands.size() >= 2 && operands[operands.size() - 2].isName()) {
        const std::string name = operands[operands.size() - 2].getName();
        auto at = read.find(name);
        if (at == read.end()) {
          QPDFObjectHandle f = fonts.isDictionary() ? fonts.getKey(name) : QPDFObjectHandle();
          if (f.isIndirect() && f.isDictionary()) {
            auto held = known->find(f.getObjGen());
            if (held == known->end()) held = known->emplace(f.getObjGen(), pdfimpl::FormFont(f)).first;
            at = read.emplace(name, held->second).first;
          } else {
            at = read.emplace(name, pdfimpl::FormFont(f)).first;
          }
        }
        font = at->second.usable() ? &at->second : nullptr;
      } else if ((op == "Tj" || op == "'" || op == "\"") && !operands.empty()) {
        show(operands.back());
      } else if (op == "TJ" && !operands.empty() && operands.back().isArray()) {
        for (QPDFObjectHandle item : operands.back().getArrayAsVector()) show(item);
      }
      operands.clear();
    }
    void handleEOF() override {}
  } shows;
  shows.fonts = fonts;
  shows.known = &known;
  try {
    if (!pdfimpl::parse_bounded({ap}, scratch, &shows)) return {};
  } catch (const std::exception&) {
    rethrow_out_of_memory();
  }
  return shows.text;
}

// Text as compared for what it says: without spaces, line ends and other characters that show
// nothing (an appearance breaks its lines where the value has spaces).
std::u32string said(const std::u32string& t) {
  std::u32string out;
  for (char32_t c : t)
    if (c > 0x20 && c != 0x7F && c != 0xA0 && c != 0xFEFF && c != 0x2028 && c != 0x2029) out += c;
  return out;
}

// One glyph of a drawn value: codes of the form's font, or a glyph of an installed font.
struct Glyph {
  const pdfimpl::FontUse* use = nullptr;  // null: the form's font
  std::string code;                       // the form font's codes, or the glyph id as four hex digits
  double width = 0;                       // advance of a size-1 font
  bool space = false;
};

// What draws a value: the form's font for the widget and installed fonts for what it lacks.
struct ValueFont {
  Impl& d;
  std::string name;          // the /DA font's resource name
  QPDFObjectHandle ref;      // what stands for it in the output
  pdfimpl::FormFont font;
  QString family;            // where installed fonts are looked for
  int64_t style = PdfLib::kStyleNormal;  // and in which style
  std::unordered_map<char32_t, Glyph> known;
  std::map<std::string, QPDFObjectHandle> used;  // installed fonts the value was drawn with
  bool complete = true;      // every character drawn (none as "?")

  ValueFont(Impl& impl, std::string n, QPDFObjectHandle r, pdfimpl::FormFont f)
      : d(impl), name(std::move(n)), ref(r), font(std::move(f)), family(QString::fromStdString(font.family())) {}

  const Glyph& glyph(char32_t cp) {
    auto it = known.find(cp);
    if (it != known.end()) return it->second;
    Glyph g;
    g.space = cp == ' ';
    if (font.encode(cp, g.code)) {
      g.width = font.width(g.code);
    } else if (Impl::InstalledGlyph ig; d.installed_glyph(family, cp, ig, style)) {
      g.use = ig.use;
      g.code = ig.code;
      g.width = ig.advance;
    } else {
      // No font has it: "?" where the form's font has that.
      complete = false;
      g.code.clear();
      if (font.encode('?', g.code)) g.width = font.width(g.code);
    }
    return known.emplace(cp, std::move(g)).first->second;
  }

  // The glyphs of a text; line ends kept as glyphs of no width and code "\n" when `lines`, else
  // shown as spaces; other control characters draw nothing.
  std::vector<Glyph> glyphs(const std::u32string& text, bool lines) {
    std::vector<Glyph> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      char32_t cp = text[i];
      if (cp == '\r' || cp == '\n') {
        if (cp == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (lines) {
          Glyph br;
          br.code = "\n";
          out.push_back(br);
          continue;
        }
        cp = ' ';
      }
      if (cp < 0x20 || cp == 0x7F || cp == 0xFEFF) continue;
      const Glyph& g = glyph(cp);
      if (g.code.empty()) continue;
      out.push_back(g);
    }
    return out;
  }

  // Text operators showing glyphs [b, e) from x on the baseline y, those wholly left of 0 or right of
  // `right` left out (a value longer than its box draws what shows).
  std::string show(const std::vector<Glyph>& g, size_t b, size_t e, double x, double y, double size, double right) {
    while (b < e && x + g[b].width * size <= 0) x += g[b++].width * size;
    if (b >= e) return {};
    std::string s = "1 0 0 1 " + num(x) + " " + num(y) + " Tm\n";
    const pdfimpl::FontUse* current = nullptr;
    bool first = true;
    std::string run;
    auto flush = [&] {
      if (run.empty()) return;
      s += current ? "<" + run + "> Tj\n" : literal(run) + " Tj\n";
      run.clear();
    };
    for (size_t i = b; i < e && x < right; ++i) {
      if (g[i].code == "\n") continue;
      if (first || g[i].use != current) {
        flush();
        first = false;
        current = g[i].use;
        if (current) used[current->name] = current->font;
        s += (current ? current->name : name) + " " + num(size) + " Tf\n";
      }
      run += g[i].code;
      x += g[i].width * size;
    }
    flush();
    return s;
  }
};

// What the drawing of every kind of widget shares: the box it is drawn in (upright: a box turned by
// /MK /R is turned back by the form's matrix), the font, size and colour /DA gives, the border and
// the quadding; and the content drawn so far.
struct WidgetDrawing {
  QPDFObjectHandle w, mk;
  double dx = 0, dy = 0;
  uint32_t ff = 0;
  Appearance da;
  std::string font_name;  // the /DA font as the content shows it
  ValueFont& vf;
  double bw = 0;
  long long q = 0;
  std::string c;

  double x_of(double wide) const { return q == 1 ? (dx - wide) / 2 : q == 2 ? dx - bw - 2 - wide : bw + 2; }
  // A size of 0 fits a line to the box.
  double fitted(double wide) const {
    double size = dy - 2 * bw;
    if (wide > 0) size = std::min(size, (dx - 4 - 2 * bw) / wide);
    return std::max(1.0, std::floor(size));
  }
};

// A check box or radio button: its mark where it is on.
void draw_button(WidgetDrawing& d) {
  // On where /AS names a state other than /Off, as viewers take it, whatever the field's value says;
  // off where it is /Off or missing.
  QPDFObjectHandle as = d.w.getKey("/AS");
  const bool on = as.isName() && as.getName() != "/Off";
  QPDFObjectHandle ca = d.mk.getKey("/CA");
  const bool radio = (d.ff & kRadio) != 0;
  // The caption's bytes are codes of the dingbat font ("4" a check mark, "l" a dot); a check box
  // without one shows the check "3".
  const std::string mark = ca.isString() && !ca.getStringValue().empty() ? ca.getStringValue().substr(0, 64)
                           : radio                                        ? std::string()
                                                                          : std::string("3");
  const double dx = d.dx, dy = d.dy;
  const std::string bc = colour_ops(d.mk.getKey("/BC"), true);
  if (on && !mark.empty()) {
    double wide = 0;
    for (char b : mark) wide += d.vf.font.width(std::string(1, b));
    const double size = d.da.size > 0 ? d.da.size : d.fitted(wide);
    d.c += "BT " + d.da.colour + " " + d.font_name + " " + num(size) + " Tf " + num((dx - wide * size) / 2) + " " +
           num(0.5 * dy - 0.4 * size) + " Td " + literal(mark) + " Tj ET\n";
  } else if (on && !bc.empty()) {
    // A radio button without a caption: a dot in its border colour.
    const double rr = 0.2 * std::min(dx, dy), cx = dx / 2, cy = dy / 2, k = 0.5523 * rr;
    auto pt = [](double x, double y) { return num(x) + " " + num(y) + " "; };
    d.c += colour_ops(d.mk.getKey("/BC"), false) + " " + pt(cx + rr, cy) + "m " + pt(cx + rr, cy + k) +
           pt(cx + k, cy + rr) + pt(cx, cy + rr) + "c " + pt(cx - k, cy + rr) + pt(cx - rr, cy + k) +
           pt(cx - rr, cy) + "c " + pt(cx - rr, cy - k) + pt(cx - k, cy - rr) + pt(cx, cy - rr) + "c " +
           pt(cx + k, cy - rr) + pt(cx + rr, cy - k) + pt(cx + rr, cy) + "c f\n";
  }
}

// A choice's options: export value and display text.
using Options = std::vector<std::pair<std::u32string, std::u32string>>;

// A list box: its options from the top one shown, the chosen ones marked as viewers mark them.
void draw_list_box(WidgetDrawing& d, const Options& options, const std::set<std::u32string>& chosen) {
  double widest = 0;
  std::vector<std::vector<Glyph>> lines;
  for (const auto& [value, shown] : options) {
    lines.push_back(d.vf.glyphs(shown, false));
    double wide = 0;
    for (const Glyph& g : lines.back()) wide += g.width;
    widest = std::max(widest, wide);
  }
  // A size of 0: the rows at the size that fits them to the box, as viewers draw a list (at most 12).
  const double size =
      d.da.size > 0 ? d.da.size
                    : std::max(1.0, std::floor(std::min({12.0, (d.dy - 2 * d.bw) / 1.1, d.fitted(widest)})));
  // The top row /TI gives; else the list scrolled to the first chosen row where it lies below the
  // rows the box shows from the first.
  long long top = whole(inherited(d.w, "/TI"), -1);
  if (top < 0) {
    top = 0;
    const double rows = std::floor(d.dy / (1.1 * size));
    for (size_t i = 0; i < options.size(); ++i)
      if (chosen.count(options[i].first) || chosen.count(options[i].second)) {
        if (static_cast<double>(i) >= rows) top = static_cast<long long>(i);
        break;
      }
  }
  top = std::clamp<long long>(top, 0, static_cast<long long>(options.size()));
  double y = d.dy - 1.1 * size;
  for (size_t i = static_cast<size_t>(top); i < options.size() && y > -size; ++i, y -= 1.1 * size) {
    double wide = 0;
    for (const Glyph& g : lines[i]) wide += g.width * size;
    const bool marked = chosen.count(options[i].first) || chosen.count(options[i].second);
    if (marked)
      d.c += "ET 0 g " + num(d.bw) + " " + num(y - 0.2 * size) + " " + num(d.dx - 2 * d.bw) + " " +
             num(1.1 * size) + " re f BT\n";
    d.c += (marked ? std::string("1 g") : d.da.colour) + "\n";
    d.c += d.vf.show(lines[i], 0, lines[i].size(), d.x_of(wide), y, size, d.dx);
  }
}

// The advance before each glyph of g and after the last, of a size-1 font.
std::vector<double> advances(const std::vector<Glyph>& g) {
  std::vector<double> at(g.size() + 1, 0);
  for (size_t i = 0; i < g.size(); ++i) at[i + 1] = at[i] + g[i].width;
  return at;
}

// Lines [b, e) of glyphs g (with line ends, their advances at) at a size in lines `room` wide:
// broken where they do not fit (at a space, else anywhere), found in one pass; stops after `most`.
std::vector<std::pair<size_t, size_t>> lines_of(const std::vector<Glyph>& g, const std::vector<double>& at,
                                                double room, double size, size_t most) {
  std::vector<std::pair<size_t, size_t>> lines;
  size_t b = 0, space = std::string::npos;
  for (size_t i = 0; i < g.size() && lines.size() < most; ++i) {
    if (g[i].code == "\n") {
      lines.emplace_back(b, i);
      b = i + 1;
      space = std::string::npos;
      continue;
    }
    if (g[i].space) space = i;
    if ((at[i + 1] - at[b]) * size <= room || i == b) continue;
    if (space != std::string::npos && space > b) {
      lines.emplace_back(b, space);
      b = space + 1;
    } else {
      lines.emplace_back(b, i);
      b = i;
    }
    space = std::string::npos;
  }
  if (lines.size() < most) lines.emplace_back(b, g.size());
  return lines;
}

// A multiline text: lines broken where they do not fit.
void draw_multiline(WidgetDrawing& d, const std::u32string& text) {
  std::vector<Glyph> g = d.vf.glyphs(text, true);
  const std::vector<double> at = advances(g);
  const double room = d.dx - 2 * d.bw - 4;
  auto lines_for = [&](double size, size_t most) { return lines_of(g, at, room, size, most); };
  const double dy = d.dy;
  double size = d.da.size;
  if (!(size > 0)) {
    // The largest whole size from 20 down at which the lines fit the box's height.
    for (size = 20; size > 1; --size) {
      const size_t fit = static_cast<size_t>(std::clamp((dy - 3 - 0.33 * size) / size, 0.0, 1e7));
      if (lines_for(size, fit + 1).size() <= fit) break;
    }
  }
  const size_t shown = static_cast<size_t>(std::max(0.0, std::min(1e7, (dy - 3) / size + 1)));
  d.c += d.da.colour + "\n";
  double y = dy - 3 - size;
  for (const auto& [b, e] : lines_for(size, shown)) {
    d.c += d.vf.show(g, b, e, d.x_of((at[e] - at[b]) * size), y, size, d.dx);
    y -= size;
  }
}

// A comb field: one character to a cell.
void draw_comb(WidgetDrawing& d, const std::vector<Glyph>& g, long long max_len) {
  const double cell = (d.dx - 2 * d.bw) / static_cast<double>(max_len);
  const size_t count = std::min(g.size(), static_cast<size_t>(max_len));
  const double size = d.da.size > 0 ? d.da.size : std::max(1.0, std::floor(std::min(d.dy - 2 * d.bw, cell)));
  const double start = d.bw + (d.q == 1   ? (static_cast<double>(max_len) - static_cast<double>(count)) / 2 * cell
                               : d.q == 2 ? (static_cast<double>(max_len) - static_cast<double>(count)) * cell
                                          : 0);
  for (size_t k = 0; k < count; ++k)
    d.c += d.vf.show(g, k, k + 1, start + cell * static_cast<double>(k) + (cell - g[k].width * size) / 2,
                     0.5 * d.dy - 0.4 * size, size, d.dx);
}

// A one-line text or a combo box's value.
void draw_line(WidgetDrawing& d, const std::vector<Glyph>& g) {
  double wide = 0;
  for (const Glyph& glyph : g) wide += glyph.width;
  const double size = d.da.size > 0 ? d.da.size : d.fitted(wide);
  d.c += d.vf.show(g, 0, g.size(), d.x_of(wide * size), 0.5 * d.dy - 0.4 * size, size, d.dx);
}

// A push button: its caption (/MK /CA) on one line, centred as viewers centre it.
void draw_caption(WidgetDrawing& d) {
  QPDFObjectHandle ca = d.mk.getKey("/CA");
  if (!ca.isString()) return;
  const std::vector<Glyph> g = d.vf.glyphs(text_of(ca), false);
  if (g.empty()) return;
  d.q = 1;
  d.c += "BT\n" + d.da.colour + "\n";
  draw_line(d, g);
  d.c += "ET\n";
}

// A text or choice field: its value's text (a choice as viewers show it: by its display text where
// /Opt gives one), as its kind shows it.
// A text or choice field's value as viewers show it: a choice by its display text where /Opt gives
// one.
struct FieldValue {
  Options options;
  std::set<std::u32string> chosen;  // the values chosen (a choice), as /V gives them
  std::u32string text;              // what shows
};

// Bytes with their byte order marks and zero bytes dropped, as hyperref's choice values become
// their option ("Coated 135" written as two marks and the characters with zero bytes between).
std::u32string without_marks(const std::string& bytes) {
  std::string kept;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    const unsigned char next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    if ((b == 0xFE && next == 0xFF) || (b == 0xFF && next == 0xFE)) {
      ++i;
      continue;
    }
    if (b != 0) kept += static_cast<char>(b);
  }
  return pdfimpl::viewer_text(kept);
}

FieldValue field_value(QPDFObjectHandle w, bool choice, uint32_t ff) {
  FieldValue fv;
  if (choice)
    if (QPDFObjectHandle opt = inherited(w, "/Opt"); opt.isArray())
      for (QPDFObjectHandle o : opt.getArrayAsVector()) {
        QPDFObjectHandle shown = o.isArray() && o.getArrayNItems() >= 2 ? o.getArrayItem(1) : o;
        QPDFObjectHandle value = o.isArray() && o.getArrayNItems() >= 1 ? o.getArrayItem(0) : o;
        if (shown.isString()) fv.options.emplace_back(text_of(value), text_of(shown));
      }
  std::map<std::u32string, std::u32string> display;
  for (const auto& [value, shown] : fv.options) display.emplace(value, shown);
  auto is_option = [&](const std::u32string& s) {
    if (display.count(s)) return true;
    for (const auto& [value, shown] : fv.options)
      if (shown == s) return true;
    return false;
  };
  std::vector<std::u32string> values;
  auto add = [&](QPDFObjectHandle item) {
    std::u32string s = text_of(item);
    // A choice written as no option is the option its bytes become without marks and zero bytes.
    if (item.isString() && !fv.options.empty() && !is_option(s))
      if (std::u32string bare = without_marks(item.getStringValue()); !bare.empty() && is_option(bare)) s = bare;
    values.push_back(std::move(s));
  };
  QPDFObjectHandle v = inherited(w, "/V");
  if (v.isArray()) {
    for (QPDFObjectHandle item : v.getArrayAsVector())
      if (item.isString() || item.isName()) add(item);
  } else if (v.isString() || v.isName()) {
    add(v);
  }
  fv.chosen.insert(values.begin(), values.end());
  for (std::u32string& s : values)
    if (auto it = display.find(s); it != display.end()) s = it->second;
  for (const std::u32string& s : values) fv.text += (fv.text.empty() ? U"" : U", ") + s;
  if (!choice && (ff & kPassword)) fv.text.assign(fv.text.size(), U'*');
  return fv;
}

void draw_text_field(WidgetDrawing& d, bool choice) {
  QPDFObjectHandle w = d.w;
  const FieldValue fv = field_value(w, choice, d.ff);
  const Options& options = fv.options;
  const std::u32string& text = fv.text;
  d.c += "BT\n";
  if (choice && !(d.ff & kCombo) && !options.empty()) {
    draw_list_box(d, options, fv.chosen);
  } else if (!choice && (d.ff & kMultiline)) {
    draw_multiline(d, text);
  } else if (!text.empty()) {
    std::vector<Glyph> g = d.vf.glyphs(text, false);
    const long long max_len = std::clamp<long long>(whole(inherited(w, "/MaxLen"), 0), 0, 1 << 20);
    d.c += d.da.colour + "\n";
    if (!choice && (d.ff & kComb) && max_len > 0)
      draw_comb(d, g, max_len);
    else
      draw_line(d, g);
  }
  d.c += "ET\nQ\nEMC\n";
}

// A font of file f's forms as read for drawing text: its tables (its embedded program too) read
// once for every text drawn with it.
pdfimpl::FormFont read_font(Impl::ImportFile& f, QPDFObjectHandle font) {
  if (!font.isIndirect()) return pdfimpl::FormFont(font);
  if (!f.form_fonts) f.form_fonts = std::make_shared<pdfimpl::FormFontCache>();
  auto at = f.form_fonts->find(font.getObjGen());
  if (at == f.form_fonts->end()) at = f.form_fonts->emplace(font.getObjGen(), pdfimpl::FormFont(font)).first;
  return at->second;
}

// The installed family and style that stand for the standard font a /DA font name names: the
// abbreviations forms use (/Helv, /HeBo, /TiRo, /TiBI, /Cour, /CoOb ...), a standard font's name or
// a usual alias ("Times-Bold", "Arial,Italic"); Helvetica for any other name.
std::pair<QString, int64_t> standard_family(const std::string& name) {
  std::string low;
  for (char c : name)
    if (c != '/') low += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto starts = [&](const char* s) { return low.rfind(s, 0) == 0; };
  QString family = QStringLiteral("Helvetica");
  bool bold = false, italic = false;
  const std::string tail = name.size() == 5 && name[0] == '/' ? name.substr(3) : std::string();
  if (!tail.empty() && (starts("he") || starts("ti") || starts("co"))) {
    family = starts("he") ? QStringLiteral("Helvetica") : starts("ti") ? QStringLiteral("Times") : QStringLiteral("Courier");
    bold = tail == "Bo" || tail == "BO" || tail == "BI";
    italic = tail == "Ob" || tail == "It" || tail == "BO" || tail == "BI";
  } else {
    if (starts("times")) family = QStringLiteral("Times");
    else if (starts("cour")) family = QStringLiteral("Courier");
    else if (starts("symb")) family = QStringLiteral("Symbol");
    else if (starts("zapfdingbats") || low == "zadb") family = QStringLiteral("ZapfDingbats");
    bold = low.find("bold") != std::string::npos;
    italic = low.find("italic") != std::string::npos || low.find("oblique") != std::string::npos;
  }
  return {family, bold && italic ? PdfLib::kStyleBoldItalic
                  : bold         ? PdfLib::kStyleBold
                  : italic       ? PdfLib::kStyleItalic
                                 : PdfLib::kStyleNormal};
}

}  // namespace

QPDFObjectHandle PdfLib::Impl::sheet_appearance(ImportFile& f, QPDFObjectHandle w) {
  if (!w.isDictionary() || !w.getKey("/Subtype").isNameAndEquals("/Widget")) return QPDFObjectHandle();
  QPDFObjectHandle type = inherited(w, "/FT");
  // The widget's own appearance, read only where it decides: QPDF keeps what it reads until the job
  // ends, and a value the layer draws needs none.
  auto own = [&] { return normal_appearance(w); };
  if (type.isNameAndEquals("/Btn")) {
    // A button shows its own appearance (a check box or radio button its state's) where it has one;
    // else what viewers draw for it: a check box's or radio button's mark, a push button's caption.
    if (own().isStream()) return QPDFObjectHandle();
    bool complete = true;
    return drawn_appearance(f, w, complete);
  }
  if (!type.isNameAndEquals("/Tx") && !type.isNameAndEquals("/Ch")) return QPDFObjectHandle();
  QPDFObjectHandle form = f.qpdf().getRoot().getKey("/AcroForm");
  QPDFObjectHandle need = form.isDictionary() ? form.getKey("/NeedAppearances") : QPDFObjectHandle();
  if (!(need.isBool() && need.getBoolValue()) && own().isStream()) return QPDFObjectHandle();
  bool complete = true;
  QPDFObjectHandle drawn = drawn_appearance(f, w, complete);
  // Where the layer would show a character as "?", an appearance its producer drew keeps the value,
  // but only where what it shows is the value (not one the form was filled with before).
  if (!complete && own().isStream()) {
    const std::u32string value = said(field_value(w, type.isNameAndEquals("/Ch"), flags_of(inherited(w, "/Ff"))).text);
    if (!f.form_fonts) f.form_fonts = std::make_shared<pdfimpl::FormFontCache>();
    if (!value.empty() && said(shown_text(own(), *f.form_fonts, out->newStream())) == value) return QPDFObjectHandle();
  }
  return drawn;
}

QPDFObjectHandle PdfLib::Impl::drawn_appearance(ImportFile& f, QPDFObjectHandle w, bool& complete) {
  QPDFObjectHandle rect = w.getKey("/Rect");
  if (!rect.isRectangle()) return QPDFObjectHandle();
  const QPDFObjectHandle::Rectangle r = rect.getArrayAsRectangle();
  const double width = std::fabs(r.urx - r.llx), height = std::fabs(r.ury - r.lly);
  if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return QPDFObjectHandle();
  QPDFObjectHandle form = f.qpdf().getRoot().getKey("/AcroForm");
  if (!form.isDictionary()) form = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle mk = w.getKey("/MK");
  if (!mk.isDictionary()) mk = QPDFObjectHandle::newDictionary();
  // Turned by /MK /R: drawn upright in a box of the turned size, the form's matrix turning it back.
  const long long turn = ((whole(mk.getKey("/R"), 0) % 360) + 360) % 360;
  const bool across = turn == 90 || turn == 270;
  const double dx = across ? height : width, dy = across ? width : height;
  const uint32_t ff = flags_of(inherited(w, "/Ff"));
  QPDFObjectHandle type = inherited(w, "/FT");
  const bool button = type.isNameAndEquals("/Btn"), choice = type.isNameAndEquals("/Ch");
  // A push button's caption is text in the /DA font; the other buttons' marks are dingbats.
  const bool push = button && (ff & kPushButton), dingbat = button && !push;

  // The font, size and colour /DA gives (its own, inherited, else the form's).
  QPDFObjectHandle da_value = inherited(w, "/DA");
  if (!da_value.isString()) da_value = form.getKey("/DA");
  Appearance da = pdfimpl::parse_da(da_value.isString() ? da_value.getStringValue() : std::string());
  if (dingbat) da.font = "/ZaDb";  // a check box's or radio button's mark is a dingbat, whatever /DA names
  if (da.font.empty()) da.font = "/Helv";
  QPDFObjectHandle dr = w.getKey("/DR");
  if (!dr.isDictionary()) dr = form.getKey("/DR");
  QPDFObjectHandle fonts = dr.isDictionary() ? dr.getKey("/Font") : QPDFObjectHandle();
  QPDFObjectHandle font = fonts.isDictionary() ? fonts.getKey(da.font) : QPDFObjectHandle();
  QPDFObjectHandle font_ref;
  const bool own_font = font.isDictionary();  // the input's, not one the layer made
  if (!own_font) {
    // A font the form does not have: the one viewers take.
    QPDFObjectHandle& standard = dingbat ? standard_dingbats : standard_font;
    if (!standard.isInitialized())
      standard = out->makeIndirectObject(QPDFObjectHandle::parse(
          dingbat ? "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"
                 : "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    font_ref = standard;
    font = standard;
  }
  // A font's tables (its embedded program too) are read once for every value drawn with it. One
  // that cannot be used (unreadable, or data past any font's) draws nothing of a value, and is not
  // carried: every glyph is an installed font's.
  pdfimpl::FormFont shows = own_font ? read_font(f, font) : pdfimpl::FormFont(font);
  if (own_font && shows.usable()) font_ref = import_object(f, font);
  ValueFont vf(*this, written_name(da.font), font_ref, std::move(shows));
  WidgetDrawing d{w, mk, dx, dy, ff, da, vf.name, vf, 0, 0, {}};

  // The border: its width as the widget's /BS or /Border gives it.
  double bw = 0;
  if (QPDFObjectHandle bs = w.getKey("/BS"); bs.isDictionary())
    bw = real(bs.getKey("/W"), 1);
  else if (QPDFObjectHandle b = w.getKey("/Border"); b.isArray() && b.getArrayNItems() >= 3)
    bw = real(b.getArrayItem(2), 0);
  d.bw = std::clamp(bw, 0.0, std::min(dx, dy) / 2);
  d.q = whole(inherited(w, "/Q"), -1);
  if (d.q < 0 || d.q > 2) d.q = whole(form.getKey("/Q"), 0);
  if (d.q < 0 || d.q > 2) d.q = 0;

  d.c = button ? "q\n" : "/Tx BMC\nq\n";
  const std::string bg = colour_ops(mk.getKey("/BG"), false);
  if (!bg.empty()) d.c += bg + " 0 0 " + num(dx) + " " + num(dy) + " re f\n";
  const std::string bc = colour_ops(mk.getKey("/BC"), true);
  if (!bc.empty() && d.bw > 0)
    d.c += num(d.bw) + " w " + bc + " " + num(d.bw / 2) + " " + num(d.bw / 2) + " " + num(dx - d.bw) + " " +
           num(dy - d.bw) + " re S\n";
  if (push) {
    draw_caption(d);
    d.c += "Q\n";
  } else if (button) {
    draw_button(d);
    d.c += "Q\n";
  } else {
    draw_text_field(d, choice);
  }
  complete = vf.complete;
  QPDFObjectHandle stream = pdfimpl::content_stream(*out, d.c);
  QPDFObjectHandle dict = stream.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  // Numbers put as they are, never through text (a box of any size stays a number).
  auto numbers = [](std::initializer_list<double> v) {
    std::vector<QPDFObjectHandle> items;
    for (double x : v) items.push_back(QPDFObjectHandle::newReal(num(x)));
    return QPDFObjectHandle::newArray(items);
  };
  dict.replaceKey("/BBox", numbers({0, 0, dx, dy}));
  if (turn == 90) dict.replaceKey("/Matrix", numbers({0, 1, -1, 0, width, 0}));
  if (turn == 180) dict.replaceKey("/Matrix", numbers({-1, 0, 0, -1, width, height}));
  if (turn == 270) dict.replaceKey("/Matrix", numbers({0, -1, 1, 0, 0, height}));
  QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle res_fonts = QPDFObjectHandle::newDictionary();
  if (font_ref.isInitialized()) res_fonts.replaceKey(da.font, font_ref);
  for (const auto& [name, installed] : vf.used) res_fonts.replaceKey(name, installed);
  res.replaceKey("/Font", res_fonts);
  dict.replaceKey("/Resources", res);
  return stream;
}

pdfimpl::MarkupTextShown PdfLib::Impl::markup_text(ImportFile& f, const pdfimpl::MarkupText& t, QPDFObjectHandle fonts) {
  pdfimpl::MarkupTextShown out;
  const double size = t.da.size > 0 ? t.da.size : 10;
  QPDFObjectHandle font;
  if (t.file_font && !t.da.font.empty()) {
    QPDFObjectHandle form = f.qpdf().getRoot().getKey("/AcroForm");
    QPDFObjectHandle dr = form.isDictionary() ? form.getKey("/DR") : QPDFObjectHandle();
    QPDFObjectHandle list = dr.isDictionary() ? dr.getKey("/Font") : QPDFObjectHandle();
    if (list.isDictionary()) font = list.getKey(t.da.font);
  }
  const bool own = font.isDictionary();
  // A font the file does not have, or one that cannot be used, shows nothing of itself: every glyph
  // is the installed font's.
  pdfimpl::FormFont shows = own ? read_font(f, font) : pdfimpl::FormFont(QPDFObjectHandle::newNull());
  const bool carried = own && shows.usable();
  ValueFont vf(*this, own ? written_name(t.da.font) : std::string("/Vs"), carried ? import_object(f, font) : QPDFObjectHandle(),
               std::move(shows));
  if (!own) std::tie(vf.family, vf.style) = standard_family(t.da.font.empty() ? std::string("/Helv") : t.da.font);
  const std::vector<Glyph> g = vf.glyphs(t.text, true);
  const std::vector<double> at = advances(g);
  // The lines that may show: those whose baseline lies above a size below the box.
  const size_t rows = static_cast<size_t>(std::clamp(std::floor(t.height / size) + 1, 1.0, 1e7));
  std::string c = "BT\n" + t.da.colour + "\n";
  double y = t.height - size;
  for (const auto& [b, e] : lines_of(g, at, t.width, size, rows)) {
    if (out.glyphs + (e - b) > t.most) break;
    const double wide = (at[e] - at[b]) * size;
    c += vf.show(g, b, e, t.q == 1 ? (t.width - wide) / 2 : t.q == 2 ? t.width - wide : 0, y, size, t.width);
    out.widest = std::max(out.widest, wide);
    out.glyphs += e - b;
    y -= size;
  }
  out.content = c + "ET\n";
  if (carried) fonts.replaceKey(t.da.font, vf.ref);
  for (const auto& [name, installed] : vf.used) fonts.replaceKey(name, installed);
  return out;
}

QPDFObjectHandle PdfLib::Impl::normal_appearance(QPDFObjectHandle annot) {
  QPDFObjectHandle ap = annot.getKey("/AP");
  QPDFObjectHandle n = ap.isDictionary() ? ap.getKey("/N") : QPDFObjectHandle::newNull();
  if (n.isStream()) return n;
  QPDFObjectHandle as = annot.getKey("/AS");
  if (n.isDictionary() && as.isName())
    if (QPDFObjectHandle state = n.getKey(as.getName()); state.isStream()) return state;
  return QPDFObjectHandle::newNull();
}

std::string PdfLib::Impl::appearance_placement(QPDFObjectHandle annot, QPDFObjectHandle ap, const std::string& name,
                                               int rotate, int required_flags, int forbidden_flags) {
  if (!ap.isStream()) return {};
  QPDFAnnotationObjectHelper helper(annot);
  const int flags = helper.getFlags();
  if ((flags & forbidden_flags) || (flags & required_flags) != required_flags) return {};
  QPDFMatrix aa;
  if (!appearance_matrix(annot, ap.getDict(), rotate, aa)) return {};
  return "q\n" + aa.unparse() + " cm\n" + name + " Do\nQ\n";
}

bool PdfLib::Impl::appearance_matrix(QPDFObjectHandle annot, QPDFObjectHandle dict, int rotate, QPDFMatrix& aa) {
  QPDFAnnotationObjectHelper helper(annot);
  const int flags = helper.getFlags();
  QPDFObjectHandle bbox = dict.getKey("/BBox");
  if (!bbox.isRectangle()) return false;
  QPDFMatrix matrix;
  if (QPDFObjectHandle m = dict.getKey("/Matrix"); m.isMatrix()) matrix = QPDFMatrix(m.getArrayAsMatrix());
  QPDFObjectHandle::Rectangle rect = helper.getRect();
  // A NoRotate annotation on a turned page is turned back about its upper left corner, so that it
  // stays upright as the page is shown.
  const bool turned = rotate && (flags & an_no_rotate);
  if (turned) {
    QPDFMatrix mr;
    mr.rotatex90(rotate);
    mr.concat(matrix);
    matrix = mr;
    const double w = rect.urx - rect.llx, h = rect.ury - rect.lly;
    switch (rotate) {
      case 90: rect = QPDFObjectHandle::Rectangle(rect.llx, rect.ury, rect.llx + h, rect.ury + w); break;
      case 180: rect = QPDFObjectHandle::Rectangle(rect.llx - w, rect.ury, rect.llx, rect.ury + h); break;
      case 270: rect = QPDFObjectHandle::Rectangle(rect.llx - h, rect.ury - w, rect.llx, rect.ury); break;
      default: break;
    }
  }
  // The appearance's box, as its matrix puts it, stretched onto the annotation's rectangle.
  const QPDFObjectHandle::Rectangle t = matrix.transformRectangle(bbox.getArrayAsRectangle());
  if (t.urx == t.llx || t.ury == t.lly) return false;
  aa = QPDFMatrix();
  aa.translate(rect.llx, rect.lly);
  aa.scale((rect.urx - rect.llx) / (t.urx - t.llx), (rect.ury - rect.lly) / (t.ury - t.lly));
  aa.translate(-t.llx, -t.lly);
  if (turned) aa.rotatex90(rotate);
  return true;
}

QPDFObjectHandle PdfLib::Impl::appearance_form(ImportFile& f, QPDFObjectHandle ap) {
  QPDFObjectHandle dict = ap.getDict();
  if (!ap.isIndirect() ||
      (dict.getKey("/Type").isNameAndEquals("/XObject") && dict.getKey("/Subtype").isNameAndEquals("/Form")))
    return import_object(f, ap);
  // Viewers draw with Do only what says it is a form: the copy says so.
  QPDFObjectHandle copy = stream_copy(f, ap.getObjGen());
  if (!copy.isStream()) return copy;
  copy.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  copy.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  return copy;
}

QPDFObjectHandle PdfLib::Impl::form_object(ImportFile& f, QPDFObjGen og) {
  QPDFObjectHandle o = f.qpdf().getObject(og);
  if (!o.isNull() || (f.mend_packed(og) && !(o = f.qpdf().getObject(og)).isNull())) return o;
  // QPDF reads as null an object holding a whole number no integer holds (a widget's /Rect run out
  // to 1e19); viewers read the number as a real, and the layer reads the object so from its bytes.
  const char* b = nullptr;
  const char* e = nullptr;
  QPDFObjectHandle v;
  bool stream = false;
  if (object_bytes(f, og, b, e) &&
      pdfimpl::parse_top_object(b, e, v, [&](QPDFObjGen r) { return f.qpdf().getObject(r); }, &stream) && !stream &&
      v.isDictionary())
    return v;
  return o;
}

std::string PdfLib::Impl::top_field_name(const ImportFile& f, int pass, const std::string& title,
                                         const std::vector<std::string>& below) {
  if (title.empty()) return title;
  const FieldOwner me{&f, pass};
  auto claim = [&](const std::string& name) {
    for (const std::string& b : below) field_owners.try_emplace(name + b, me);
  };
  auto [given, added] = field_given.try_emplace(std::make_tuple(&f, pass, title));
  if (!added) {
    claim(given->second);
    return given->second;
  }
  auto free_for_me = [&](const std::string& name) {
    for (const std::string& b : below) {
      auto at = field_owners.find(name + b);
      if (at != field_owners.end() && !(at->second == me)) return false;
    }
    return true;
  };
  std::string name = title;
  if (!free_for_me(name)) {
    // Counted on from the last suffix this title was given, so a page copied a thousand times does
    // not try each earlier suffix again.
    int& k = field_suffix[title];
    do name = title + "+" + std::to_string(++k);
    while (!free_for_me(name));
  }
  claim(name);
  given->second = name;
  return name;
}

namespace {
// A /DA with the font resource of each Tf that renames holds (as QPDF keys it) named anew, the
// rest as written; read by QPDF's tokenizer, as parse_da reads it.
std::string renamed_da(const std::string& da, const std::map<std::string, std::string>& renames) {
  using T = QPDFTokenizer;
  auto input = std::make_shared<BufferInputSource>("/DA", da);
  T tokenizer;
  tokenizer.allowEOF();
  struct Read {
    T::Token token;
    qpdf_offset_t begin, end;
  };
  std::vector<Read> operands;
  std::string out;
  qpdf_offset_t copied = 0;  // da is written up to here
  for (;;) {
    const qpdf_offset_t at = input->tell();
    const T::Token t = tokenizer.readToken(input, "/DA", true);
    if (t.getType() == T::tt_eof || input->tell() <= at) break;
    if (t.getType() != T::tt_word) {
      operands.push_back({t, input->getLastOffset(), input->tell()});
      continue;
    }
    const size_t k = operands.size();
    if (t.getValue() == "Tf" && k >= 2 && operands[k - 2].token.getType() == T::tt_name) {
      auto to = renames.find(operands[k - 2].token.getValue());
      if (to != renames.end()) {
        const Read& name = operands[k - 2];
        out.append(da, size_t(copied), size_t(name.begin - copied));
        std::string written;
        pdfimpl::put_name(written, to->second);
        out.append(written, 0, written.size() - 1);  // without the space put_name ends it with
        copied = name.end;
      }
    }
    operands.clear();
  }
  out.append(da, size_t(copied), std::string::npos);
  return out;
}
}  // namespace

void PdfLib::Impl::rename_da_fonts(const ImportFile& f, QPDFObjectHandle dict) {
  auto renames = field_fonts.find(&f);
  if (renames == field_fonts.end() || !dict.isDictionary()) return;
  QPDFObjectHandle da = dict.getKey("/DA");
  if (!da.isString()) return;
  const std::string was = da.getStringValue(), now = renamed_da(was, renames->second);
  if (now != was) dict.replaceKey("/DA", QPDFObjectHandle::newString(now));
}

namespace {
// No node of a field-tree walk.
constexpr size_t kNoNode = static_cast<size_t>(-1);

// A field's name as text: most are printable ASCII, the same in PDFDocEncoding and UTF-8.
std::string field_title(QPDFObjectHandle t) {
  std::string raw = t.getStringValue();
  for (const char c : raw)
    if (c < 0x20 || c > 0x7e) return t.getUTF8Value();
  return raw;
}
}  // namespace

void PdfLib::Impl::own_widget(const Source& o, uint32_t slot, QPDFObjGen og, QPDFObjectHandle v,
                              QPDFObjectHandle self, bool own_copy) {
  if (!v.isDictionary() || !v.getKey("/Subtype").isNameAndEquals("/Widget")) return;
  ImportFile& f = *o.file;
  const int pass = o.copy > 0 ? o.copy : -1 - static_cast<int>(slot);
  if (!acroform.isInitialized()) return;
  rename_da_fonts(f, v);
  if (!value_drawings.empty())
    if (auto drawn = value_drawings.find(InputKey{&f, og}); drawn != value_drawings.end() && drawn->second.isInitialized())
      v.replaceKey("/AP", drawn->second.shallowCopy());
  if (!own_copy) {
    // The input widget itself, a field of the output: what carrying the fields changed of it.
    auto change = field_changes.find(InputKey{&f, og});
    if (change != field_changes.end()) {
      if (!change->second.title.empty()) v.replaceKey("/T", QPDFObjectHandle::newUnicodeString(change->second.title));
      if (change->second.da.isInitialized()) v.replaceKey("/DA", change->second.da);
    }
    return;
  }
  // A copy of its own (a second copy of its page): a field of its own, under a name no other has,
  // its parent fields copied for the copy of the file it belongs to.
  QPDFObjectHandle fields = acroform.getKey("/Fields");
  if (!fields.isArray()) return;
  QPDFObjectHandle in = form_object(f, og);  // the widget as the input has it
  QPDFObjectHandle child = self, child_value = v, up = in.getKey("/Parent");
  std::vector<std::string> titles;  // of the fields below the one reached, from the widget up
  // Up the field's parents, each entered once (a parent that leads back is no tree above it), as
  // deep as the fields carried are.
  pdfimpl::ObjectWalk<QPDFObjectHandle> climb(32);
  climb.enter(og);
  for (climb.push(up); climb.next(up);) {
    if (!up.isDictionary() || !up.isIndirect() || !climb.enter(up.getObjGen())) {
      // The top of the field's tree: renamed where its names meet another file's or copy's, listed.
      if (child_value.getKey("/T").isString()) {
        std::vector<std::string> below{""};
        for (auto t = titles.rbegin(); t != titles.rend(); ++t) below.push_back(below.back() + "." + *t);
        child_value.replaceKey("/T", QPDFObjectHandle::newUnicodeString(
                                         top_field_name(f, pass, field_title(child_value.getKey("/T")), below)));
      }
      if (!child_value.hasKey("/DA") && field_da.count(&f)) child_value.replaceKey("/DA", field_da[&f]);
      fields.appendItem(child);
      return;
    }
    auto [at, added] = field_copies.try_emplace(std::make_tuple(static_cast<const ImportFile*>(&f), pass, up.getObjGen()));
    if (!added) {
      at->second.getKey("/Kids").appendItem(child);
      child_value.replaceKey("/Parent", at->second);
      return;
    }
    QPDFObjectHandle value = input_value(f, up.getObjGen());
    if (!value.isDictionary()) return;
    if (child_value.getKey("/T").isString()) titles.push_back(field_title(child_value.getKey("/T")));
    rename_da_fonts(f, value);
    value.replaceKey("/Kids", QPDFObjectHandle::newArray({child}));
    at->second = out->makeIndirectObject(value);
    child_value.replaceKey("/Parent", at->second);
    child = child_value = at->second;
    climb.push(up.getKey("/Parent"));
  }
}

void PdfLib::Impl::draw_value(ImportFile& f, QPDFObjGen og) {
  auto [at, added] = value_drawings.try_emplace(InputKey{&f, og});
  if (!added) return;
  // What a sheet shows of the widget: nothing of the layer's where its own appearance shows.
  QPDFObjectHandle w = form_object(f, og);
  QPDFObjectHandle drawn = sheet_appearance(f, w);
  if (!drawn.isInitialized()) return;
  // A text or choice shows the one drawn. A button keeps its other states' appearances (it still
  // turns on and off), the one /AS names drawn; without /AS it shows the one drawn.
  QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle as = w.getKey("/AS");
  if (!inherited(w, "/FT").isNameAndEquals("/Btn") || !as.isName()) {
    ap.replaceKey("/N", drawn);
  } else {
    QPDFObjectHandle own = w.getKey("/AP");
    QPDFObjectHandle states = QPDFObjectHandle::newDictionary();
    if (own.isDictionary()) {
      for (auto& [key, value] : own.getDictAsMap())
        if (key != "/N") ap.replaceKey(key, import_object(f, value));
      if (QPDFObjectHandle n = own.getKey("/N"); n.isDictionary())
        for (auto& [key, value] : n.getDictAsMap()) states.replaceKey(key, import_object(f, value));
    }
    states.replaceKey(as.getName(), drawn);
    ap.replaceKey("/N", states);
  }
  at->second = ap;
}

namespace {
// Whether two /DR fonts are one: the same object of one file, or dictionaries of equal direct values.
bool same_font(const PdfLib::Impl::ImportFile& fa, QPDFObjectHandle a, const PdfLib::Impl::ImportFile& fb,
               QPDFObjectHandle b) {
  if (&fa == &fb && a.isIndirect() && b.isIndirect()) return a.getObjGen() == b.getObjGen();
  if (!a.isDictionary() || !b.isDictionary()) return false;
  std::map<std::string, QPDFObjectHandle> ka = a.getDictAsMap(), kb = b.getDictAsMap();
  if (ka.size() != kb.size()) return false;
  for (auto& [key, value] : ka) {
    auto other = kb.find(key);
    if (other == kb.end() || value.isIndirect() || other->second.isIndirect() ||
        value.unparse() != other->second.unparse())
      return false;
  }
  return true;
}
}  // namespace

std::vector<QPDFObjGen> PdfLib::Impl::annotations_of(const Source& s) {
  ImportFile& f = *s.file;
  std::vector<QPDFObjGen> refs;
  if (!f.index || !pdfimpl::refs_of(*f.index, s.og, "/Annots", refs)) {
    refs.clear();
    if (QPDFObjectHandle annots = f.qpdf().getObject(s.og).getKey("/Annots"); annots.isArray())
      for (QPDFObjectHandle a : annots.getArrayAsVector())
        if (a.isIndirect()) refs.push_back(a.getObjGen());
  }
  return refs;
}

void PdfLib::Impl::carry_form_fields() {
  if (!out || !has_annotations || out->getRoot().hasKey("/AcroForm")) return;
  // The widgets on each file's copied pages, the files in the order their pages come.
  std::vector<ImportFile*> files;
  std::map<ImportFile*, std::set<QPDFObjGen>> widgets;
  std::set<ImportFile*> formless;
  std::set<ImportFile*> copied_widgets;  // files with widgets on further copies of their pages
  for (const uint32_t pg : pages.order()) {
    const Source* s = pages.source(pg);
    if (!s || (s->kind != Source::kPage && s->kind != Source::kShell)) continue;
    ImportFile& f = *s->file;
    if (formless.count(&f)) continue;
    if (!widgets.count(&f)) {
      // Most files have no form: told from the catalog's bytes.
      if ((f.index && f.root.isIndirect() && pdfimpl::has_key(*f.index, f.root, "/AcroForm") == 0) ||
          !f.qpdf().getRoot().getKey("/AcroForm").isDictionary()) {
        formless.insert(&f);
        continue;
      }
      files.push_back(&f);
    }
    std::set<QPDFObjGen>& on_pages = widgets[&f];
    const std::vector<QPDFObjGen> refs = annotations_of(*s);
    if (s->copy == 0) {
      on_pages.insert(refs.begin(), refs.end());
    } else if (!copied_widgets.count(&f)) {
      // A further copy's widgets are fields of its own (see own_widget), never the input's: the
      // input's fields go along only with a first copy still in the output.
      for (const QPDFObjGen& og : refs) {
        static const std::string_view subtype_key[] = {"/Subtype"};
        std::string subtype;
        const bool widget = f.index && pdfimpl::raw_values(*f.index, og, subtype_key, &subtype, 1)
                                ? pdfimpl::trimmed(subtype) == "/Widget"
                                : form_object(f, og).getKey("/Subtype").isNameAndEquals("/Widget");
        if (widget) {
          copied_widgets.insert(&f);
          break;
        }
      }
    }
  }
  QPDFObjectHandle fields = QPDFObjectHandle::newArray();
  QPDFObjectHandle acro = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
  std::map<std::string, std::pair<ImportFile*, QPDFObjectHandle>> font_from;  // the input font each name holds
  // The first file's /DR as it came (an indirect one stays one object), while no other adds to it.
  ImportFile* dr_file = nullptr;
  QPDFObjectHandle dr_as_came;
  bool dr_added = false;
  // The files whose values viewers are asked to draw, and whether a file drew its own.
  std::vector<const ImportFile*> asking;
  bool drawn_by_producer = false;
  for (ImportFile* file : files) {
    std::set<QPDFObjGen>& on_pages = widgets[file];
    if (on_pages.empty() && !copied_widgets.count(file)) continue;
    ImportFile& f = *file;
    QPDFObjectHandle form = f.qpdf().getRoot().getKey("/AcroForm");
    QPDFObjectHandle list = form.getKey("/Fields");
    if (!list.isArray()) continue;
    // Fonts of a later file's /DR under a name the output holds for another font go in under a new
    // name, and its fields' /DA name that (as QPDF's own page copying does); the same font shares
    // the name.
    QPDFObjectHandle dr = form.getKey("/DR");
    QPDFObjectHandle dr_fonts = dr.isDictionary() ? dr.getKey("/Font") : QPDFObjectHandle();
    std::map<std::string, std::string> renames;
    if (dr_fonts.isDictionary()) {
      for (auto& [name, font] : dr_fonts.getDictAsMap()) {
        auto held = font_from.find(name);
        if (held == font_from.end() || same_font(*held->second.first, held->second.second, f, font)) continue;
        std::string fresh;
        int k = 0;
        do fresh = name + "_" + std::to_string(++k);
        while (fonts.hasKey(fresh) || font_from.count(fresh) || dr_fonts.hasKey(fresh));
        renames[name] = fresh;
      }
    }
    if (!renames.empty()) field_fonts[&f] = renames;
    // The document's /DA (the first file's): a field of another file that took its own file's
    // default is given that default, so that it is drawn as it was.
    QPDFObjectHandle da = form.getKey("/DA");
    if (da.isString()) {
      da = da.shallowCopy();
      if (!renames.empty()) da = QPDFObjectHandle::newString(renamed_da(da.getStringValue(), renames));
    }
    if (acro.hasKey("/DA") && da.isString() && acro.getKey("/DA").getStringValue() != da.getStringValue())
      field_da[&f] = da;
    // A field goes along with the widgets of it that are on copied pages (the field itself, or
    // ones below it): one whose widgets are all left behind stays behind, and a field some of
    // whose widgets stay behind is written with only the others.
    // below: the full names of the fields carried under a top-level one, after its title.
    std::vector<std::string> below;
    // The field tree is walked depth first, a node entered when it is reached (so that a node listed
    // twice goes along where the first path reaches it) and finished after its kids: a step is a
    // node to look at, or one whose kids have all been looked at.
    struct Step {
      QPDFObjectHandle node;
      int depth = 0;
      size_t parent = kNoNode;  // the node's place in nodes, or kNoNode for the top one
      size_t finish = kNoNode;  // the node whose kids are done, else kNoNode
    };
    struct Node {
      QPDFObjGen og;
      QPDFObjectHandle value;  // the input field as QPDF reads it
      std::string name;        // its full name below the top-level field's title
      size_t parent = kNoNode;
      size_t kids = 0;                      // how many it lists
      std::vector<QPDFObjectHandle> kept;  // what of them goes along, in their order
    };
    std::vector<Node> nodes;
    pdfimpl::ObjectWalk<Step> walk;
    auto carry = [&](QPDFObjectHandle top) {
      nodes.clear();
      QPDFObjectHandle carried_top;
      auto give = [&](size_t parent, QPDFObjectHandle c) {
        if (!c.isInitialized()) return;
        if (parent == kNoNode)
          carried_top = c;
        else
          nodes[parent].kept.push_back(c);
      };
      walk.push(Step{top, 0, kNoNode, kNoNode});
      for (Step step; walk.next(step);) {
        if (step.finish != kNoNode) {
          // A field whose kids are done: it goes along with the ones kept, written with only those
          // where some stay behind.
          Node& n = nodes[step.finish];
          if (n.kept.empty()) continue;
          below.push_back(n.name);
          QPDFObjectHandle da = n.value.getKey("/DA");
          const bool da_renamed = da.isString() && renamed_da(da.getStringValue(), renames) != da.getStringValue();
          if (n.kept.size() == n.kids && !da_renamed) {
            give(n.parent, stand_in(f, n.og));
            continue;
          }
          QPDFObjectHandle value = input_value(f, n.og);
          if (!value.isDictionary()) continue;
          value.replaceKey("/Kids", QPDFObjectHandle::newArray(n.kept));
          rename_da_fonts(f, value);
          // What the field's kids name as their /Parent leads to this one.
          QPDFObjectHandle own = out->makeIndirectObject(value);
          made[InputKey{&f, n.og}] = own;
          give(n.parent, own);
          continue;
        }
        QPDFObjectHandle node = step.node;
        if (!node.isIndirect() || step.depth > 32 || !walk.enter(node.getObjGen())) continue;
        const QPDFObjGen og = node.getObjGen();
        node = form_object(f, og);
        if (!node.isDictionary()) continue;
        std::string name = step.parent == kNoNode ? std::string() : nodes[step.parent].name;
        if (step.depth > 0 && node.getKey("/T").isString()) name += "." + field_title(node.getKey("/T"));
        if (on_pages.count(og)) {
          // A widget: printed as its page's annotation, with the appearance it came with (or the
          // one drawn for it, see draw_value).
          below.push_back(name);
          give(step.parent, stand_in(f, og));
          continue;
        }
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (!kids.isArray()) continue;
        const std::vector<QPDFObjectHandle> all = kids.getArrayAsVector();
        const size_t at = nodes.size();
        nodes.push_back(Node{og, node, std::move(name), step.parent, all.size(), {}});
        if (!walk.push(Step{QPDFObjectHandle(), step.depth, kNoNode, at})) continue;
        // Taken last in, first out: the first kid is looked at first.
        for (auto kid = all.rbegin(); kid != all.rend(); ++kid)
          if (!walk.push(Step{*kid, step.depth + 1, at, kNoNode})) break;
      }
      return carried_top;
    };
    bool carried = false;
    for (QPDFObjectHandle item : list.getArrayAsVector()) {
      below.clear();
      QPDFObjectHandle c = carry(item);
      if (!c.isInitialized()) continue;
      QPDFObjectHandle field = form_object(f, item.getObjGen());
      // A name another file's field has already: renamed (as QPDF's own page copying does), so
      // that form-aware viewers keep the two fields apart; a file's own same-named fields stay one.
      QPDFObjectHandle title = field.getKey("/T");
      const std::string name = title.isString() ? field_title(title) : std::string();
      const std::string unique = top_field_name(f, 0, name, below);
      QPDFObjectHandle own_da = field_da.count(&f) && !field.hasKey("/DA") ? field_da[&f] : QPDFObjectHandle();
      if (unique != name || own_da.isInitialized()) {
        if (is_stand_in(c) && on_pages.count(item.getObjGen())) {
          // A field that is its page's widget takes the change where the widget is written.
          FieldChange& change = field_changes[InputKey{&f, item.getObjGen()}];
          if (unique != name) change.title = unique;
          change.da = own_da;
        } else {
          if (is_stand_in(c)) {
            // Made an object of the output, which what leads to the field leads to.
            QPDFObjectHandle value = input_value(f, item.getObjGen());
            if (!value.isDictionary()) continue;
            c = out->makeIndirectObject(value);
            made[InputKey{&f, item.getObjGen()}] = c;
          }
          if (unique != name) c.replaceKey("/T", QPDFObjectHandle::newUnicodeString(unique));
          if (own_da.isInitialized()) c.replaceKey("/DA", own_da);
        }
      }
      fields.appendItem(c);
      carried = true;
    }
    if (!carried && !copied_widgets.count(&f)) continue;
    if (QPDFObjectHandle need = form.getKey("/NeedAppearances"); need.isBool() && need.getBoolValue())
      asking.push_back(&f);
    else
      drawn_by_producer = true;
    for (const char* key : {"/DA", "/Q"})
      if (!acro.hasKey(key) && (form.getKey(key).isString() || form.getKey(key).isInteger()))
        acro.replaceKey(key, form.getKey(key).shallowCopy());
    // Resources the fields' appearances are made with: the first file's, and what the others add.
    if (!dr.isDictionary()) continue;
    if (!dr_file) {
      dr_file = &f;
      dr_as_came = dr;
    }
    for (auto& [key, value] : dr.getDictAsMap()) {
      if (key != "/Font") {
        if (resources.hasKey(key)) continue;
        resources.replaceKey(key, import_object(f, value));
        dr_added |= dr_file != &f;
      } else if (value.isDictionary()) {
        for (auto& [name, font] : value.getDictAsMap()) {
          auto renamed = renames.find(name);
          const std::string own = renamed == renames.end() ? name : renamed->second;
          if (fonts.hasKey(own)) continue;
          fonts.replaceKey(own, import_object(f, font));
          font_from[own] = {&f, font};
          dr_added |= dr_file != &f;
        }
      }
    }
  }
  if (fields.getArrayNItems() == 0 && copied_widgets.empty()) return;
  acro.replaceKey("/Fields", fields);
  // The form has one /NeedAppearances for all its files. Where every file asks viewers to draw its
  // values, the output asks them too; where some file drew its own, viewers asked would redraw
  // those (a check box as theirs, a list's chosen rows, every value in their style), so the output
  // does not ask, and the widgets of the files that asked are given what a sheet shows of them,
  // drawn now (before the installed fonts they may take are built), written with them (own_widget).
  if (!asking.empty() && !drawn_by_producer) {
    acro.replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));
  } else if (!asking.empty()) {
    for (const uint32_t pg : pages.order()) {
      const Source* s = pages.source(pg);
      if (!s || (s->kind != Source::kPage && s->kind != Source::kShell) ||
          std::find(asking.begin(), asking.end(), s->file) == asking.end())
        continue;
      for (const QPDFObjGen& og : annotations_of(*s)) draw_value(*s->file, og);
    }
  }
  if (!fonts.getKeys().empty()) resources.replaceKey("/Font", fonts);
  if (dr_file && !dr_added) {
    acro.replaceKey("/DR", import_object(*dr_file, dr_as_came));
  } else if (!resources.getKeys().empty()) {
    acro.replaceKey("/DR", dr_as_came.isIndirect() ? out->makeIndirectObject(resources) : resources);
  }
  // Written after the pages, whose annotations the fields are (see OutputWriter::number_of).
  acroform = out->makeIndirectObject(acro);
  out->getRoot().replaceKey("/AcroForm", acroform);
}
