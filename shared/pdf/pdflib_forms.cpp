// Form fields. A filled form prints its values wherever its pages go: where a form asks viewers to
// draw its values (/NeedAppearances), or a text or choice field has no appearance of its own (as
// office suites and TeX leave them), the layer draws the appearance from the field's /V, /DA and the
// form's /DR, as a viewer would, both on a sheet that places the page and on a page copied whole.
// Fields copied into one output keep their names apart: a later file's field, or a second copy of a
// page's, whose name another field has is renamed ("Name+1") and listed in the output's /AcroForm.
#include "shared/pdf/pdflib_impl.h"

#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QUtil.hh>

#include <cmath>
#include <functional>
#include <set>

using Impl = PdfLib::Impl;
using pdfimpl::num;

namespace {

// A field's value for key: its own, or inherited from the fields above it.
QPDFObjectHandle inherited(QPDFObjectHandle field, const char* key) {
  return QPDFFormFieldObjectHelper(field).getInheritableFieldValue(key);
}

int flags_of(QPDFObjectHandle o) {
  return o.isInteger() ? o.getIntValueAsInt() : o.isReal() ? static_cast<int>(o.getNumericValue()) : 0;
}

// Field flags (/Ff) a drawn value depends on.
constexpr int kMultiline = 1 << 12, kPassword = 1 << 13, kCombo = 1 << 17, kComb = 1 << 24;

// A colour of /MK (/BG, /BC) as fill or stroke operators; empty when there is none.
std::string colour_ops(QPDFObjectHandle c, bool stroke) {
  if (!c.isArray()) return {};
  std::vector<double> v;
  for (QPDFObjectHandle item : c.getArrayAsVector())
    if (item.isNumber()) v.push_back(item.getNumericValue());
  std::string s;
  for (double x : v) s += num(x) + " ";
  switch (v.size()) {
    case 1: return s + (stroke ? "G" : "g");
    case 3: return s + (stroke ? "RG" : "rg");
    case 4: return s + (stroke ? "K" : "k");
    default: return {};
  }
}

// Bytes as a PDF literal string.
std::string literal(const std::string& bytes) {
  std::string s = "(";
  for (unsigned char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c < 32 || c > 126) {
      char oct[5];
      std::snprintf(oct, sizeof oct, "\\%03o", c);
      s += oct;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s + ")";
}

// What /DA says: the font resource and size it sets, and its other operators (the colour).
struct Appearance {
  std::string font = "/Helv";
  double size = 0;
  std::string other;
};

Appearance parse_da(const std::string& da) {
  Appearance a;
  std::vector<std::string> t;
  size_t i = 0;
  while (i < da.size()) {
    while (i < da.size() && pdfimpl::is_space(da[i])) ++i;
    size_t j = i;
    while (j < da.size() && !pdfimpl::is_space(da[j])) ++j;
    if (j > i) t.push_back(da.substr(i, j - i));
    i = j;
  }
  std::vector<bool> used(t.size(), false);
  for (size_t k = 2; k < t.size(); ++k) {
    if (t[k] != "Tf" || t[k - 2].empty() || t[k - 2][0] != '/') continue;
    a.font = t[k - 2];
    a.size = std::strtod(t[k - 1].c_str(), nullptr);
    used[k] = used[k - 1] = used[k - 2] = true;
  }
  for (size_t k = 0; k < t.size(); ++k)
    if (!used[k]) a.other += t[k] + " ";
  if (!std::isfinite(a.size) || a.size < 0) a.size = 0;
  return a;
}

// The width of bytes in a simple font, in text space units of a size-1 font: its /Widths where it
// has them, else a typical width (the base fonts have none in the file).
double text_width(const std::string& bytes, QPDFObjectHandle font) {
  QPDFObjectHandle widths = font.isDictionary() ? font.getKey("/Widths") : QPDFObjectHandle();
  const int first = font.isDictionary() && font.getKey("/FirstChar").isInteger() ? font.getKey("/FirstChar").getIntValueAsInt() : 0;
  const bool fixed = font.isDictionary() && font.getKey("/BaseFont").isName() &&
                     font.getKey("/BaseFont").getName().find("Courier") != std::string::npos;
  double w = 0;
  for (unsigned char c : bytes) {
    const int k = static_cast<int>(c) - first;
    if (widths.isArray() && k >= 0 && k < widths.getArrayNItems() && widths.getArrayItem(k).isNumber())
      w += widths.getArrayItem(k).getNumericValue() / 1000;
    else
      w += fixed ? 0.6 : 0.55;
  }
  return w;
}

// The lines of a multiline value, broken where they do not fit the width (at spaces, else anywhere).
std::vector<std::string> wrapped(const std::string& text, double room, double size, QPDFObjectHandle font) {
  std::vector<std::string> lines;
  std::string line;
  auto fits = [&](const std::string& s) { return text_width(s, font) * size <= room; };
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '\n';
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
      continue;
    }
    line += c;
    if (fits(line)) continue;
    const size_t space = line.rfind(' ');
    if (space != std::string::npos && space > 0) {
      lines.push_back(line.substr(0, space));
      line = line.substr(space + 1);
    } else if (line.size() > 1) {
      lines.push_back(line.substr(0, line.size() - 1));
      line = line.substr(line.size() - 1);
    }
  }
  return lines;
}

}  // namespace

bool PdfLib::Impl::needs_appearance(ImportFile& f, QPDFObjectHandle w) {
  if (!w.isDictionary() || !w.getKey("/Subtype").isNameAndEquals("/Widget")) return false;
  QPDFObjectHandle type = inherited(w, "/FT");
  if (!type.isNameAndEquals("/Tx") && !type.isNameAndEquals("/Ch")) return false;
  QPDFObjectHandle form = f.qpdf().getRoot().getKey("/AcroForm");
  QPDFObjectHandle need = form.isDictionary() ? form.getKey("/NeedAppearances") : QPDFObjectHandle();
  if (need.isBool() && need.getBoolValue()) return true;
  QPDFObjectHandle ap = w.getKey("/AP");
  return !(ap.isDictionary() && ap.getKey("/N").isStream());
}

QPDFObjectHandle PdfLib::Impl::drawn_appearance(ImportFile& f, QPDFObjectHandle w) {
  QPDFObjectHandle rect = w.getKey("/Rect");
  if (!rect.isRectangle()) return QPDFObjectHandle();
  const QPDFObjectHandle::Rectangle r = rect.getArrayAsRectangle();
  const double width = std::fabs(r.urx - r.llx), height = std::fabs(r.ury - r.lly);
  if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return QPDFObjectHandle();
  QPDFObjectHandle form = f.qpdf().getRoot().getKey("/AcroForm");
  QPDFObjectHandle mk = w.getKey("/MK");
  // Turned by /MK /R: drawn upright in a box of the turned size, the form's matrix turning it back.
  const int turn = mk.isDictionary() && mk.getKey("/R").isInteger() ? ((mk.getKey("/R").getIntValueAsInt() % 360) + 360) % 360 : 0;
  const bool across = turn == 90 || turn == 270;
  const double W = across ? height : width, H = across ? width : height;
  // What the field holds and how it is drawn.
  const int ff = flags_of(inherited(w, "/Ff"));
  const bool choice = inherited(w, "/FT").isNameAndEquals("/Ch");
  QPDFObjectHandle da_value = inherited(w, "/DA");
  if (!da_value.isString() && form.isDictionary()) da_value = form.getKey("/DA");
  Appearance da = parse_da(da_value.isString() ? da_value.getUTF8Value() : std::string("/Helv 0 Tf 0 g"));
  QPDFObjectHandle dr = w.getKey("/DR");
  if (!dr.isDictionary() && form.isDictionary()) dr = form.getKey("/DR");
  QPDFObjectHandle fonts = dr.isDictionary() ? dr.getKey("/Font") : QPDFObjectHandle();
  QPDFObjectHandle font = fonts.isDictionary() ? fonts.getKey(da.font) : QPDFObjectHandle();
  QPDFObjectHandle font_ref;
  if (font.isDictionary()) {
    font_ref = import_object(f, fonts.getKey(da.font));
  } else {
    // A font the form does not have: the one viewers take.
    if (!standard_font.isInitialized())
      standard_font = out->makeIndirectObject(QPDFObjectHandle::parse(
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    font_ref = standard_font;
    font = QPDFObjectHandle();
  }
  // The value's text (as a viewer shows a choice: by its display text where /Opt gives one).
  std::vector<std::string> values;
  QPDFObjectHandle v = inherited(w, "/V");
  if (v.isString()) values.push_back(v.getUTF8Value());
  else if (v.isName()) values.push_back(v.getName().substr(1));
  else if (v.isArray())
    for (QPDFObjectHandle item : v.getArrayAsVector())
      if (item.isString()) values.push_back(item.getUTF8Value());
  QPDFObjectHandle opt = inherited(w, "/Opt");
  std::vector<std::string> options;  // a list box shows its options
  if (choice && opt.isArray()) {
    for (QPDFObjectHandle o : opt.getArrayAsVector()) {
      QPDFObjectHandle shown = o.isArray() && o.getArrayNItems() >= 2 ? o.getArrayItem(1) : o;
      QPDFObjectHandle value = o.isArray() && o.getArrayNItems() >= 1 ? o.getArrayItem(0) : o;
      if (!shown.isString()) continue;
      for (std::string& s : values)
        if (value.isString() && value.getUTF8Value() == s) s = shown.getUTF8Value();
      options.push_back(shown.getUTF8Value());
    }
  }
  auto encoded = [](const std::string& utf8) { return QUtil::utf8_to_win_ansi(utf8, '?'); };
  std::string text;
  for (const std::string& s : values) text += (text.empty() ? "" : ", ") + s;
  std::string bytes = encoded(text);
  if (ff & kPassword) bytes.assign(bytes.size(), '*');

  std::string c = "/Tx BMC\nq\n";
  const std::string bg = mk.isDictionary() ? colour_ops(mk.getKey("/BG"), false) : std::string();
  if (!bg.empty()) c += bg + " 0 0 " + num(W) + " " + num(H) + " re f\n";
  const std::string bc = mk.isDictionary() ? colour_ops(mk.getKey("/BC"), true) : std::string();
  double border = 1;
  if (QPDFObjectHandle bs = w.getKey("/BS"); bs.isDictionary() && bs.getKey("/W").isNumber())
    border = bs.getKey("/W").getNumericValue();
  else if (QPDFObjectHandle b = w.getKey("/Border"); b.isArray() && b.getArrayNItems() >= 3 && b.getArrayItem(2).isNumber())
    border = b.getArrayItem(2).getNumericValue();
  if (!bc.empty() && border > 0 && border < std::min(W, H) / 2)
    c += num(border) + " w " + bc + " " + num(border / 2) + " " + num(border / 2) + " " + num(W - border) + " " +
         num(H - border) + " re S\n";
  const double pad = std::max(1.0, border) + 1;
  c += num(pad - 1) + " " + num(pad - 1) + " " + num(W - 2 * (pad - 1)) + " " + num(H - 2 * (pad - 1)) + " re W n\n";
  const bool list = choice && !(ff & kCombo) && !options.empty();
  const bool multiline = !choice && (ff & kMultiline);
  double size = da.size;
  const double room = W - 2 * pad;
  if (size <= 0) {
    // Sized to the box, as viewers size a value whose /DA gives no size.
    size = multiline || list ? 12 : std::min(12.0, std::max(4.0, (H - 2 * pad) * 0.75));
    const double wide = text_width(bytes, font);
    if (!multiline && !list && wide * size > room && wide > 0) size = std::max(4.0, room / wide);
  }
  const int q = flags_of(inherited(w, "/Q"));
  auto x_of = [&](const std::string& line) {
    const double wide = text_width(line, font) * size;
    return q == 1 ? (W - wide) / 2 : q == 2 ? W - pad - wide : pad;
  };
  const std::string tf = da.font + " " + num(size) + " Tf ";
  if (list) {
    // The options from the top, the chosen ones marked as viewers mark them.
    double y = H - pad - size;
    for (const std::string& o : options) {
      bool chosen = false;
      for (const std::string& s : values) chosen = chosen || s == o;
      if (chosen)
        c += "q 0.6 0.75 0.9 rg " + num(pad - 1) + " " + num(y - size * 0.25) + " " + num(W - 2 * (pad - 1)) + " " +
             num(size * 1.15) + " re f Q\n";
      c += "BT " + da.other + tf + num(x_of(encoded(o))) + " " + num(y) + " Td " + literal(encoded(o)) + " Tj ET\n";
      y -= size * 1.15;
    }
  } else if (multiline) {
    double y = H - pad - size;
    for (const std::string& line : wrapped(bytes, room, size, font)) {
      c += "BT " + da.other + tf + num(x_of(line)) + " " + num(y) + " Td " + literal(line) + " Tj ET\n";
      y -= size * 1.15;
    }
  } else if (!bytes.empty()) {
    const double y = (H - size) / 2 + size * 0.22;
    QPDFObjectHandle max = inherited(w, "/MaxLen");
    if ((ff & kComb) && max.isInteger() && max.getIntValueAsInt() > 0) {
      // One character to a cell.
      const double cell = W / max.getIntValueAsInt();
      for (size_t k = 0; k < bytes.size() && k < static_cast<size_t>(max.getIntValueAsInt()); ++k) {
        const std::string ch(1, bytes[k]);
        const double x = cell * (static_cast<double>(k) + 0.5) - text_width(ch, font) * size / 2;
        c += "BT " + da.other + tf + num(x) + " " + num(y) + " Td " + literal(ch) + " Tj ET\n";
      }
    } else {
      c += "BT " + da.other + tf + num(x_of(bytes)) + " " + num(y) + " Td " + literal(bytes) + " Tj ET\n";
    }
  }
  c += "Q\nEMC\n";
  QPDFObjectHandle stream = pdfimpl::content_stream(*out, c);
  QPDFObjectHandle dict = stream.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  dict.replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 " + num(W) + " " + num(H) + "]"));
  if (turn == 90) dict.replaceKey("/Matrix", QPDFObjectHandle::parse("[0 1 -1 0 " + num(width) + " 0]"));
  if (turn == 180) dict.replaceKey("/Matrix", QPDFObjectHandle::parse("[-1 0 0 -1 " + num(width) + " " + num(height) + "]"));
  if (turn == 270) dict.replaceKey("/Matrix", QPDFObjectHandle::parse("[0 -1 1 0 0 " + num(height) + "]"));
  QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle res_fonts = QPDFObjectHandle::newDictionary();
  res_fonts.replaceKey(da.font, font_ref);
  res.replaceKey("/Font", res_fonts);
  dict.replaceKey("/Resources", res);
  return stream;
}

std::string PdfLib::Impl::unique_field_name(const std::string& name) {
  if (name.empty()) return name;
  if (field_names.insert(name).second) return name;
  for (int k = 1;; ++k) {
    const std::string candidate = name + "+" + std::to_string(k);
    if (field_names.insert(candidate).second) return candidate;
  }
}

void PdfLib::Impl::own_widget(const Source& o, uint32_t slot, QPDFObjGen og, QPDFObjectHandle v,
                              QPDFObjectHandle self, bool own_copy) {
  if (!v.isDictionary() || !v.getKey("/Subtype").isNameAndEquals("/Widget")) return;
  ImportFile& f = *o.file;
  const int pass = o.copy > 0 ? o.copy : -1 - static_cast<int>(slot);
  QPDFObjectHandle in = f.qpdf().getObject(og);  // the widget as QPDF reads it
  if (needs_appearance(f, in)) {
    QPDFObjectHandle drawn = drawn_appearance(f, in);
    if (drawn.isInitialized()) {
      QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
      ap.replaceKey("/N", drawn);
      v.replaceKey("/AP", ap);
    }
  }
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
  QPDFObjectHandle child = self, child_value = v, up = in.getKey("/Parent");
  for (int depth = 0; depth < 32; ++depth) {
    if (!up.isDictionary() || !up.isIndirect()) {
      // The top of the field's tree: renamed, listed.
      if (child_value.getKey("/T").isString())
        child_value.replaceKey("/T",
                               QPDFObjectHandle::newUnicodeString(unique_field_name(child_value.getKey("/T").getUTF8Value())));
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
    QPDFObjectHandle need = form.getKey("/NeedAppearances");
    const bool asks_viewers = need.isBool() && need.getBoolValue();
    // A field goes along with the widgets of it that are on copied pages (the field itself, or
    // ones below it): one whose widgets are all left behind stays behind, and a field some of
    // whose widgets stay behind is written with only the others.
    std::set<QPDFObjGen> seen;
    std::function<QPDFObjectHandle(QPDFObjectHandle, int)> carry = [&](QPDFObjectHandle node, int depth) {
      if (!node.isIndirect() || !node.isDictionary() || depth > 32 || !seen.insert(node.getObjGen()).second)
        return QPDFObjectHandle();
      const QPDFObjGen og = node.getObjGen();
      if (on_pages.count(og)) {
        // A widget: printed as its page's annotation. Viewers redraw it only where nothing can
        // draw it: a button (its states) without an appearance of its own.
        QPDFObjectHandle ap = node.getKey("/AP");
        if (asks_viewers && !needs_appearance(f, node) && !(ap.isDictionary() && !ap.getKey("/N").isNull()))
          need_appearances = true;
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
    for (QPDFObjectHandle field : list.getArrayAsVector()) {
      QPDFObjectHandle c = carry(field, 0);
      if (!c.isInitialized()) continue;
      // A name another file's field has already: renamed (as QPDF's own page copying does), so
      // that form-aware viewers keep the two fields apart.
      QPDFObjectHandle title = field.getKey("/T");
      const std::string name = title.isString() ? title.getUTF8Value() : std::string();
      const std::string unique = unique_field_name(name);
      QPDFObjectHandle own_da = field_da.count(&f) && !field.hasKey("/DA") ? field_da[&f] : QPDFObjectHandle();
      if (unique != name || own_da.isInitialized()) {
        if (is_stand_in(c) && on_pages.count(field.getObjGen())) {
          // A field that is its page's widget takes the change where the widget is written.
          FieldChange& change = field_changes[InputKey{&f, field.getObjGen()}];
          if (unique != name) change.title = unique;
          change.da = own_da;
        } else {
          if (is_stand_in(c)) {
            // Made an object of the output, which what leads to the field leads to.
            QPDFObjectHandle value = input_value(f, field.getObjGen());
            if (!value.isDictionary()) continue;
            c = out->makeIndirectObject(value);
            made[InputKey{&f, field.getObjGen()}] = c;
          }
          if (unique != name) c.replaceKey("/T", QPDFObjectHandle::newUnicodeString(unique));
          if (own_da.isInitialized()) c.replaceKey("/DA", own_da);
        }
      }
      fields.appendItem(c);
      carried = true;
    }
    if (!carried) continue;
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
  // Every value the layer can draw is drawn: viewers are asked to draw only what it cannot.
  if (need_appearances) acro.replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));
  if (!fonts.getKeys().empty()) resources.replaceKey("/Font", fonts);
  if (!resources.getKeys().empty()) acro.replaceKey("/DR", resources);
  // Written after the pages, whose annotations the fields are (see OutputWriter::number_of).
  acroform = out->makeIndirectObject(acro);
  out->getRoot().replaceKey("/AcroForm", acroform);
}
