// Form fields. A page copied whole keeps its form as it came: its widgets' own appearances and the
// form's /NeedAppearances, for viewers to draw what the producer left to them. Where a page becomes
// a form placed on a sheet, nothing draws its widgets afterwards, so the layer draws what the input's
// viewers would: a value the form leaves viewers to draw (/NeedAppearances, or no appearance), and a
// check box or radio button whose state has no appearance of its own, from the field's /V, /DA, /MK
// and the form's /DR, in the form's own font and encoding (an installed font for what it lacks).
// Fields copied into one output keep their names apart: a later file's field, or a second copy of a
// page's, whose name another field has is renamed ("Name+1") and listed in the output's /AcroForm.
#include "shared/pdf/pdflib_formfont.h"
#include "shared/pdf/pdflib_impl.h"

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QUtil.hh>

#include <cmath>
#include <functional>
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

// What /DA sets, read as the content stream it is (by QPDF's tokenizer): the font resource and size
// of its last Tf and its last fill colour; comments, other operators and what they take are passed
// over.
struct Appearance {
  std::string font;  // a resource name as QPDF keys it, "/Helv"; empty when it sets none
  double size = 0;
  std::string colour = "0 g";
};

Appearance parse_da(const std::string& da) {
  using T = QPDFTokenizer;
  Appearance a;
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

// Whether an appearance stream draws text (a value drawn by its producer): a text-showing operator
// in it, as QPDF parses the stream.
bool draws_text(QPDFObjectHandle ap) {
  if (!ap.isStream()) return false;
  struct Shows : QPDFObjectHandle::ParserCallbacks {
    bool text = false;
    void handleObject(QPDFObjectHandle obj, size_t, size_t) override {
      if (!obj.isOperator()) return;
      const std::string op = obj.getOperatorValue();
      if (op == "Tj" || op == "TJ" || op == "'" || op == "\"") {
        text = true;
        terminateParsing();
      }
    }
    void handleEOF() override {}
  } shows;
  try {
    QPDFObjectHandle::parseContentStream(ap, &shows);
  } catch (const std::exception&) {
  }
  return shows.text;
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
    } else if (Impl::InstalledGlyph ig; d.installed_glyph(family, cp, ig)) {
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

}  // namespace

QPDFObjectHandle PdfLib::Impl::sheet_appearance(ImportFile& f, QPDFObjectHandle w) {
  if (!w.isDictionary() || !w.getKey("/Subtype").isNameAndEquals("/Widget")) return QPDFObjectHandle();
  QPDFObjectHandle type = inherited(w, "/FT");
  // The widget's own appearance, read only where it decides: QPDF keeps what it reads until the job
  // ends, and a value the layer draws needs none.
  auto own = [&] { return QPDFAnnotationObjectHelper(w).getAppearanceStream("/N"); };
  if (type.isNameAndEquals("/Btn")) {
    // A check box or radio button shows its state's own appearance where it has one; a push button
    // only ever shows its own.
    if (own().isStream() || (flags_of(inherited(w, "/Ff")) & kPushButton)) return QPDFObjectHandle();
    bool complete = true;
    return drawn_appearance(f, w, complete);
  }
  if (!type.isNameAndEquals("/Tx") && !type.isNameAndEquals("/Ch")) return QPDFObjectHandle();
  QPDFObjectHandle form = f.qpdf().getRoot().getKey("/AcroForm");
  QPDFObjectHandle need = form.isDictionary() ? form.getKey("/NeedAppearances") : QPDFObjectHandle();
  if (!(need.isBool() && need.getBoolValue()) && own().isStream()) return QPDFObjectHandle();
  bool complete = true;
  QPDFObjectHandle drawn = drawn_appearance(f, w, complete);
  // Where the layer would show a character as "?", an appearance its producer drew keeps the value.
  if (!complete && draws_text(own())) return QPDFObjectHandle();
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

  // The font, size and colour /DA gives (its own, inherited, else the form's).
  QPDFObjectHandle da_value = inherited(w, "/DA");
  if (!da_value.isString()) da_value = form.getKey("/DA");
  Appearance da = parse_da(da_value.isString() ? da_value.getStringValue() : std::string());
  if (button) da.font = "/ZaDb";  // a button's mark is a dingbat, whatever /DA names
  if (da.font.empty()) da.font = "/Helv";
  QPDFObjectHandle dr = w.getKey("/DR");
  if (!dr.isDictionary()) dr = form.getKey("/DR");
  QPDFObjectHandle fonts = dr.isDictionary() ? dr.getKey("/Font") : QPDFObjectHandle();
  QPDFObjectHandle font = fonts.isDictionary() ? fonts.getKey(da.font) : QPDFObjectHandle();
  QPDFObjectHandle font_ref;
  const bool own_font = font.isDictionary();  // the input's, not one the layer made
  if (own_font) {
    font_ref = import_object(f, font);
  } else {
    // A font the form does not have: the one viewers take.
    QPDFObjectHandle& standard = button ? standard_dingbats : standard_font;
    if (!standard.isInitialized())
      standard = out->makeIndirectObject(QPDFObjectHandle::parse(
          button ? "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"
                 : "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    font_ref = standard;
    font = standard;
  }
  // A font's tables (its embedded program too) are read once for every value drawn with it.
  auto read_font = [&]() {
    if (!own_font || !font.isIndirect()) return pdfimpl::FormFont(font);
    auto at = f.form_fonts.find(font.getObjGen());
    if (at == f.form_fonts.end()) at = f.form_fonts.emplace(font.getObjGen(), pdfimpl::FormFont(font)).first;
    return at->second;
  };
  const std::string font_name = written_name(da.font);  // as the content shows it
  ValueFont vf(*this, font_name, font_ref, read_font());

  // The border: its width as the widget's /BS or /Border gives it.
  double bw = 0;
  if (QPDFObjectHandle bs = w.getKey("/BS"); bs.isDictionary())
    bw = real(bs.getKey("/W"), 1);
  else if (QPDFObjectHandle b = w.getKey("/Border"); b.isArray() && b.getArrayNItems() >= 3)
    bw = real(b.getArrayItem(2), 0);
  bw = std::clamp(bw, 0.0, std::min(dx, dy) / 2);
  long long q = whole(inherited(w, "/Q"), -1);
  if (q < 0 || q > 2) q = whole(form.getKey("/Q"), 0);
  if (q < 0 || q > 2) q = 0;
  auto x_of = [&](double wide) { return q == 1 ? (dx - wide) / 2 : q == 2 ? dx - bw - 2 - wide : bw + 2; };

  std::string c = button ? "q\n" : "/Tx BMC\nq\n";
  const std::string bg = colour_ops(mk.getKey("/BG"), false);
  if (!bg.empty()) c += bg + " 0 0 " + num(dx) + " " + num(dy) + " re f\n";
  const std::string bc = colour_ops(mk.getKey("/BC"), true);
  if (!bc.empty() && bw > 0)
    c += num(bw) + " w " + bc + " " + num(bw / 2) + " " + num(bw / 2) + " " + num(dx - bw) + " " + num(dy - bw) +
         " re S\n";
  // A size of 0 fits a line to the box.
  auto fitted = [&](double wide) {
    double size = dy - 2 * bw;
    if (wide > 0) size = std::min(size, (dx - 4 - 2 * bw) / wide);
    return std::max(1.0, std::floor(size));
  };

  if (button) {
    // On where the field's value names this widget's state (or, with no value, its /AS does).
    std::string state;
    QPDFObjectHandle ap = w.getKey("/AP");
    QPDFObjectHandle states = ap.isDictionary() ? ap.getKey("/N") : QPDFObjectHandle();
    if (states.isDictionary())
      for (const std::string& key : states.getKeys())
        if (key != "/Off" && state.empty()) state = key;
    QPDFObjectHandle v = inherited(w, "/V"), as = w.getKey("/AS");
    if (state.empty() && as.isName() && as.getName() != "/Off") state = as.getName();
    const bool on = v.isName() ? v.getName() != "/Off" && (state.empty() || v.getName() == state)
                               : as.isName() && as.getName() != "/Off";
    QPDFObjectHandle ca = mk.getKey("/CA");
    const bool radio = (ff & kRadio) != 0;
    // The caption's bytes are codes of the dingbat font ("4" a check mark, "l" a dot); a check box
    // without one shows the check "3".
    const std::string mark = ca.isString() && !ca.getStringValue().empty() ? ca.getStringValue().substr(0, 64)
                             : radio                                        ? std::string()
                                                                            : std::string("3");
    if (on && !mark.empty()) {
      double wide = 0;
      for (char b : mark) wide += vf.font.width(std::string(1, b));
      const double size = da.size > 0 ? da.size : fitted(wide);
      c += "BT " + da.colour + " " + font_name + " " + num(size) + " Tf " + num((dx - wide * size) / 2) + " " +
           num(0.5 * dy - 0.4 * size) + " Td " + literal(mark) + " Tj ET\n";
    } else if (on && !bc.empty()) {
      // A radio button without a caption: a dot in its border colour.
      const double rr = 0.2 * std::min(dx, dy), cx = dx / 2, cy = dy / 2, k = 0.5523 * rr;
      auto pt = [](double x, double y) { return num(x) + " " + num(y) + " "; };
      c += colour_ops(mk.getKey("/BC"), false) + " " + pt(cx + rr, cy) + "m " + pt(cx + rr, cy + k) +
           pt(cx + k, cy + rr) + pt(cx, cy + rr) + "c " + pt(cx - k, cy + rr) + pt(cx - rr, cy + k) +
           pt(cx - rr, cy) + "c " + pt(cx - rr, cy - k) + pt(cx - k, cy - rr) + pt(cx, cy - rr) + "c " +
           pt(cx + k, cy - rr) + pt(cx + rr, cy - k) + pt(cx + rr, cy) + "c f\n";
    }
    c += "Q\n";
  } else {
    // The value's text (a choice as viewers show it: by its display text where /Opt gives one).
    std::vector<std::u32string> values;
    QPDFObjectHandle v = inherited(w, "/V");
    if (v.isArray()) {
      for (QPDFObjectHandle item : v.getArrayAsVector())
        if (item.isString() || item.isName()) values.push_back(text_of(item));
    } else if (v.isString() || v.isName()) {
      values.push_back(text_of(v));
    }
    std::vector<std::pair<std::u32string, std::u32string>> options;  // export value, display text
    if (choice)
      if (QPDFObjectHandle opt = inherited(w, "/Opt"); opt.isArray())
        for (QPDFObjectHandle o : opt.getArrayAsVector()) {
          QPDFObjectHandle shown = o.isArray() && o.getArrayNItems() >= 2 ? o.getArrayItem(1) : o;
          QPDFObjectHandle value = o.isArray() && o.getArrayNItems() >= 1 ? o.getArrayItem(0) : o;
          if (shown.isString()) options.emplace_back(text_of(value), text_of(shown));
        }
    std::set<std::u32string> chosen(values.begin(), values.end());
    if (!options.empty()) {
      std::map<std::u32string, std::u32string> display;
      for (const auto& [value, shown] : options) display.emplace(value, shown);
      for (std::u32string& s : values)
        if (auto it = display.find(s); it != display.end()) s = it->second;
    }
    std::u32string text;
    for (const std::u32string& s : values) text += (text.empty() ? U"" : U", ") + s;
    if (!choice && (ff & kPassword)) text.assign(text.size(), U'*');
    c += "BT\n";
    if (choice && !(ff & kCombo) && !options.empty()) {
      // A list box: its options from the top one shown, the chosen ones marked as viewers mark them.
      double widest = 0;
      std::vector<std::vector<Glyph>> lines;
      for (const auto& [value, shown] : options) {
        lines.push_back(vf.glyphs(shown, false));
        double wide = 0;
        for (const Glyph& g : lines.back()) wide += g.width;
        widest = std::max(widest, wide);
      }
      const double size = da.size > 0 ? da.size : fitted(widest);
      const long long top = std::clamp<long long>(whole(inherited(w, "/TI"), 0), 0, static_cast<long long>(options.size()));
      double y = dy - 1.1 * size;
      for (size_t i = static_cast<size_t>(top); i < options.size() && y > -size; ++i, y -= 1.1 * size) {
        double wide = 0;
        for (const Glyph& g : lines[i]) wide += g.width * size;
        const bool marked = chosen.count(options[i].first) || chosen.count(options[i].second);
        if (marked)
          c += "ET 0 g " + num(bw) + " " + num(y - 0.2 * size) + " " + num(dx - 2 * bw) + " " + num(1.1 * size) +
               " re f BT\n";
        c += (marked ? std::string("1 g") : da.colour) + "\n";
        c += vf.show(lines[i], 0, lines[i].size(), x_of(wide), y, size, dx);
      }
    } else if (!choice && (ff & kMultiline)) {
      // Lines broken where they do not fit (at a space, else anywhere), found in one pass for a size.
      std::vector<Glyph> g = vf.glyphs(text, true);
      std::vector<double> at(g.size() + 1, 0);  // advance before each glyph, of a size-1 font
      for (size_t i = 0; i < g.size(); ++i) at[i + 1] = at[i] + g[i].width;
      const double room = dx - 2 * bw - 4;
      // Lines [b, e) for a size; stops after `most` lines.
      auto lines_for = [&](double size, size_t most) {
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
      };
      double size = da.size;
      if (!(size > 0)) {
        // The largest whole size from 20 down at which the lines fit the box's height.
        for (size = 20; size > 1; --size) {
          const size_t fit = static_cast<size_t>(std::max(0.0, (dy - 3 - 0.33 * size) / size));
          if (lines_for(size, fit + 1).size() <= fit) break;
        }
      }
      const size_t shown = static_cast<size_t>(std::max(0.0, std::min(1e7, (dy - 3) / size + 1)));
      c += da.colour + "\n";
      double y = dy - 3 - size;
      for (const auto& [b, e] : lines_for(size, shown)) {
        c += vf.show(g, b, e, x_of((at[e] - at[b]) * size), y, size, dx);
        y -= size;
      }
    } else if (!text.empty()) {
      std::vector<Glyph> g = vf.glyphs(text, false);
      const long long max_len = std::clamp<long long>(whole(inherited(w, "/MaxLen"), 0), 0, 1 << 20);
      const double y_of = 0.5 * dy;
      c += da.colour + "\n";
      if (!choice && (ff & kComb) && max_len > 0) {
        // One character to a cell.
        const double cell = (dx - 2 * bw) / static_cast<double>(max_len);
        const size_t count = std::min(g.size(), static_cast<size_t>(max_len));
        const double size = da.size > 0 ? da.size : std::max(1.0, std::floor(std::min(dy - 2 * bw, cell)));
        const double start = bw + (q == 1 ? (static_cast<double>(max_len) - static_cast<double>(count)) / 2 * cell
                                   : q == 2 ? (static_cast<double>(max_len) - static_cast<double>(count)) * cell
                                            : 0);
        for (size_t k = 0; k < count; ++k)
          c += vf.show(g, k, k + 1, start + cell * static_cast<double>(k) + (cell - g[k].width * size) / 2,
                       y_of - 0.4 * size, size, dx);
      } else {
        double wide = 0;
        for (const Glyph& glyph : g) wide += glyph.width;
        const double size = da.size > 0 ? da.size : fitted(wide);
        c += vf.show(g, 0, g.size(), x_of(wide * size), y_of - 0.4 * size, size, dx);
      }
    }
    c += "ET\nQ\nEMC\n";
  }
  complete = vf.complete;
  QPDFObjectHandle stream = pdfimpl::content_stream(*out, c);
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
  res_fonts.replaceKey(da.font, font_ref);
  for (const auto& [name, installed] : vf.used) res_fonts.replaceKey(name, installed);
  res.replaceKey("/Font", res_fonts);
  dict.replaceKey("/Resources", res);
  return stream;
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

std::string PdfLib::Impl::unique_field_name(const std::string& name) {
  if (name.empty()) return name;
  if (field_names.insert(name).second) return name;
  // Counted on from the last suffix this name was given (every one below it is taken), so a page
  // copied a thousand times does not try each earlier suffix again.
  int& k = field_suffix[name];
  for (;;) {
    const std::string candidate = name + "+" + std::to_string(++k);
    if (field_names.insert(candidate).second) return candidate;
  }
}

namespace {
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
  for (int depth = 0; depth < 32; ++depth) {
    if (!up.isDictionary() || !up.isIndirect()) {
      // The top of the field's tree: renamed, listed.
      if (child_value.getKey("/T").isString())
        child_value.replaceKey("/T",
                               QPDFObjectHandle::newUnicodeString(unique_field_name(field_title(child_value.getKey("/T")))));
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
    value.replaceKey("/Kids", QPDFObjectHandle::newArray({child}));
    at->second = out->makeIndirectObject(value);
    child_value.replaceKey("/Parent", at->second);
    child = child_value = at->second;
    up = up.getKey("/Parent");
  }
}

void PdfLib::Impl::carry_form_fields() {
  if (!out || !has_annotations || out->getRoot().hasKey("/AcroForm")) return;
  // The widgets on each file's copied pages, the files in the order their pages come.
  std::vector<ImportFile*> files;
  std::map<ImportFile*, std::set<QPDFObjGen>> widgets;
  std::set<ImportFile*> formless;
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
    std::vector<QPDFObjGen> refs;
    if (f.index && pdfimpl::refs_of(*f.index, s->og, "/Annots", refs)) {
      on_pages.insert(refs.begin(), refs.end());
    } else if (QPDFObjectHandle annots = f.qpdf().getObject(s->og).getKey("/Annots"); annots.isArray()) {
      for (QPDFObjectHandle a : annots.getArrayAsVector())
        if (a.isIndirect()) on_pages.insert(a.getObjGen());
    }
  }
  QPDFObjectHandle fields = QPDFObjectHandle::newArray();
  QPDFObjectHandle acro = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
  bool need_appearances = false;
  for (ImportFile* file : files) {
    std::set<QPDFObjGen>& on_pages = widgets[file];
    if (on_pages.empty()) continue;
    ImportFile& f = *file;
    QPDFObjectHandle form = f.qpdf().getRoot().getKey("/AcroForm");
    QPDFObjectHandle list = form.getKey("/Fields");
    if (!list.isArray()) continue;
    // The document's /DA (the first file's): a field of another file that took its own file's
    // default is given that default, so that it is drawn as it was.
    QPDFObjectHandle da = form.getKey("/DA");
    if (acro.hasKey("/DA") && da.isString() && acro.getKey("/DA").getStringValue() != da.getStringValue())
      field_da[&f] = da.shallowCopy();
    // A field goes along with the widgets of it that are on copied pages (the field itself, or
    // ones below it): one whose widgets are all left behind stays behind, and a field some of
    // whose widgets stay behind is written with only the others.
    std::set<QPDFObjGen> seen;
    std::function<QPDFObjectHandle(QPDFObjectHandle, int)> carry = [&](QPDFObjectHandle node, int depth) {
      if (!node.isIndirect() || depth > 32 || !seen.insert(node.getObjGen()).second) return QPDFObjectHandle();
      const QPDFObjGen og = node.getObjGen();
      node = form_object(f, og);
      if (!node.isDictionary()) return QPDFObjectHandle();
      if (on_pages.count(og)) {
        // A widget: printed as its page's annotation, with the appearance it came with.
        return stand_in(f, og);
      }
      QPDFObjectHandle kids = node.getKey("/Kids");
      if (!kids.isArray()) return QPDFObjectHandle();
      std::vector<QPDFObjectHandle> kept;
      const std::vector<QPDFObjectHandle> all = kids.getArrayAsVector();
      for (QPDFObjectHandle kid : all) {
        QPDFObjectHandle k = carry(kid, depth + 1);
        if (k.isInitialized()) kept.push_back(k);
      }
      if (kept.empty()) return QPDFObjectHandle();
      if (kept.size() == all.size()) return stand_in(f, og);
      QPDFObjectHandle value = input_value(f, og);
      if (!value.isDictionary()) return QPDFObjectHandle();
      value.replaceKey("/Kids", QPDFObjectHandle::newArray(kept));
      // What the field's kids name as their /Parent leads to this one.
      QPDFObjectHandle own = out->makeIndirectObject(value);
      made[InputKey{&f, og}] = own;
      return own;
    };
    bool carried = false;
    for (QPDFObjectHandle item : list.getArrayAsVector()) {
      QPDFObjectHandle c = carry(item, 0);
      if (!c.isInitialized()) continue;
      QPDFObjectHandle field = form_object(f, item.getObjGen());
      // A name another file's field has already: renamed (as QPDF's own page copying does), so
      // that form-aware viewers keep the two fields apart.
      QPDFObjectHandle title = field.getKey("/T");
      const std::string name = title.isString() ? field_title(title) : std::string();
      const std::string unique = unique_field_name(name);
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
    if (!carried) continue;
    // Viewers draw what the producer left to them, in whichever file it came from.
    if (QPDFObjectHandle need = form.getKey("/NeedAppearances"); need.isBool() && need.getBoolValue())
      need_appearances = true;
    for (const char* key : {"/DA", "/Q"})
      if (!acro.hasKey(key) && (form.getKey(key).isString() || form.getKey(key).isInteger()))
        acro.replaceKey(key, form.getKey(key).shallowCopy());
    // Resources the fields' appearances are made with: the first file's, and the fonts the others
    // add under names not taken.
    QPDFObjectHandle dr = form.getKey("/DR");
    if (!dr.isDictionary()) continue;
    for (auto& [key, value] : dr.getDictAsMap()) {
      if (key != "/Font") {
        if (!resources.hasKey(key)) resources.replaceKey(key, import_object(f, value));
      } else if (value.isDictionary()) {
        for (auto& [name, font] : value.getDictAsMap())
          if (!fonts.hasKey(name)) fonts.replaceKey(name, import_object(f, font));
      }
    }
  }
  if (fields.getArrayNItems() == 0) return;
  acro.replaceKey("/Fields", fields);
  if (need_appearances) acro.replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));
  if (!fonts.getKeys().empty()) resources.replaceKey("/Font", fonts);
  if (!resources.getKeys().empty()) acro.replaceKey("/DR", resources);
  // Written after the pages, whose annotations the fields are (see OutputWriter::number_of).
  acroform = out->makeIndirectObject(acro);
  out->getRoot().replaceKey("/AcroForm", acroform);
}
