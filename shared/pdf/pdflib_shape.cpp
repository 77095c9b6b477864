// Lines of text laid out as text engines lay them out: the Unicode Bidirectional Algorithm orders
// each line (FriBidi: its runs, the numbers in them, the paragraph's direction from its first
// strong character), HarfBuzz shapes each run in its script (joining forms, ligatures, marks placed
// by the font's anchors, Indic and Thai clusters), and a cluster the chosen font cannot show takes,
// whole, a font that can (a mark stays in its letter's font, a syllable in one font).
#include "shared/pdf/pdflib_shape.h"

#include "shared/pdf/pdflib_library.h"

#include <fribidi.h>

#include <QTextBoundaryFinder>

#include <algorithm>
#include <map>
#include <new>
#include <tuple>

namespace pdfimpl {

namespace {

// FriBidi, opened the first time a line holds a character past the Latin and Greek marks (see
// pdflib_library.h). Null where it cannot be opened (a line is then ordered left to right as typed).
struct Bidi {
  decltype(&::fribidi_get_bidi_types) bidi_types = nullptr;
  decltype(&::fribidi_get_bracket_types) bracket_types = nullptr;
  decltype(&::fribidi_get_par_embedding_levels_ex) levels = nullptr;
  decltype(&::fribidi_reorder_line) reorder = nullptr;
  decltype(&::fribidi_get_bidi_type) bidi_type = nullptr;
};

const Bidi* bidi() {
  static const Bidi* loaded = []() -> const Bidi* {
    void* lib = open_library({"libfribidi.so.0", "libfribidi.so"});
    static Bidi b;
    const bool all = lib && bind_function(lib, b.bidi_types, "fribidi_get_bidi_types") &&
                     bind_function(lib, b.bracket_types, "fribidi_get_bracket_types") &&
                     bind_function(lib, b.levels, "fribidi_get_par_embedding_levels_ex") &&
                     bind_function(lib, b.reorder, "fribidi_reorder_line") &&
                     bind_function(lib, b.bidi_type, "fribidi_get_bidi_type");
    return all ? &b : nullptr;
  }();
  return loaded;
}

hb_unicode_funcs_t* unicode_funcs() {
  static hb_unicode_funcs_t* f = hb_unicode_funcs_get_default();
  return f;
}

// Scripts drawn glyph for glyph: each letter keeps its form whatever stands beside it.
bool plain_script(hb_script_t s) {
  switch (s) {
    case HB_SCRIPT_COMMON:
    case HB_SCRIPT_UNKNOWN:
    case HB_SCRIPT_LATIN:
    case HB_SCRIPT_GREEK:
    case HB_SCRIPT_CYRILLIC:
    case HB_SCRIPT_ARMENIAN:
    case HB_SCRIPT_GEORGIAN:
    case HB_SCRIPT_HAN:
    case HB_SCRIPT_HIRAGANA:
    case HB_SCRIPT_KATAKANA:
    case HB_SCRIPT_BOPOMOFO:
    case HB_SCRIPT_HANGUL:
    case HB_SCRIPT_YI:
    case HB_SCRIPT_ETHIOPIC:
    case HB_SCRIPT_CHEROKEE:
    case HB_SCRIPT_CANADIAN_SYLLABICS:
      return true;
    default:
      return false;
  }
}

bool is_mark(hb_unicode_general_category_t c) {
  return c == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK || c == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
         c == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

// Characters that show nothing of their own (format characters, variation selectors, the
// grapheme joiner): a font need not have them for a cluster to be its.
bool invisible(char32_t c) {
  return hb_unicode_general_category(unicode_funcs(), c) == HB_UNICODE_GENERAL_CATEGORY_FORMAT || c == 0x34F ||
         (c >= 0x180B && c <= 0x180F) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

bool rtl_level(FriBidiLevel l) { return (l & 1) != 0; }

// A stretch of the line shaped at once: one level, one script, one font.
struct Item {
  uint32_t start, end;
  FriBidiLevel level;
  hb_script_t script;
  uint32_t face;
};

struct Shaper {
  const std::u32string& chars;
  hb_buffer_t* buf;
  explicit Shaper(const std::u32string& c) : chars(c), buf(hb_buffer_create()) {
    if (!hb_buffer_allocation_successful(buf)) throw std::bad_alloc();
  }
  ~Shaper() { hb_buffer_destroy(buf); }

  // The item shaped in face, the whole line its context (joining across a change of font), its
  // clusters at level (marks apart from their letters, or with them).
  void shape(const Item& it, const FontFace& face,
             hb_buffer_cluster_level_t level = HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS) {
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf32(buf, reinterpret_cast<const uint32_t*>(chars.data()), static_cast<int>(chars.size()),
                        it.start, static_cast<int>(it.end - it.start));
    hb_buffer_set_direction(buf, rtl_level(it.level) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buf, it.script);
    hb_buffer_set_language(buf, hb_language_get_default());
    hb_buffer_set_cluster_level(buf, level);
    unsigned flags = HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES;
    if (it.start == 0) flags |= HB_BUFFER_FLAG_BOT;
    if (it.end == chars.size()) flags |= HB_BUFFER_FLAG_EOT;
    hb_buffer_set_flags(buf, static_cast<hb_buffer_flags_t>(flags));
    // A script drawn glyph for glyph elsewhere is drawn so here too: no pair kerning, no optional
    // ligatures or alternates (its marks are still composed or placed).
    static const hb_feature_t plain[] = {
        {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('c', 'a', 'l', 't'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END}};
    const bool is_plain = plain_script(it.script);
    hb_shape(face.shaper(), buf, is_plain ? plain : nullptr, is_plain ? 4 : 0);
    if (!hb_buffer_allocation_successful(buf)) throw std::bad_alloc();
  }
  unsigned length() const { return hb_buffer_get_length(buf); }
  const hb_glyph_info_t* infos() const { return hb_buffer_get_glyph_infos(buf, nullptr); }
  const hb_glyph_position_t* positions() const { return hb_buffer_get_glyph_positions(buf, nullptr); }
};

// The cluster starts of a shaped item, in typed order.
std::vector<uint32_t> cluster_starts(const hb_glyph_info_t* info, unsigned n) {
  std::vector<uint32_t> starts;
  starts.reserve(n);
  for (unsigned i = 0; i < n; ++i) starts.push_back(info[i].cluster);
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  return starts;
}

std::shared_ptr<ShapedLine> lay_out(const std::shared_ptr<FontFace>& base, int64_t style, const QString& text) {
  auto line = std::make_shared<ShapedLine>();
  std::u32string& chars = line->chars;
  std::vector<int> at16;  // each character's UTF-16 index in text
  chars.reserve(static_cast<size_t>(text.size()));
  at16.reserve(static_cast<size_t>(text.size()) + 1);
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t cp = text[i].unicode();
    const qsizetype from = i;
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
      ++i;
    }
    if (cp < 0x20 || cp == 0x7F) continue;  // control characters draw nothing
    chars += cp;
    at16.push_back(static_cast<int>(from));
  }
  at16.push_back(static_cast<int>(text.size()));
  const uint32_t n = static_cast<uint32_t>(chars.size());
  line->faces.push_back(base);
  if (n == 0) return line;

  // The order: embedding levels of the line as one paragraph, its direction from its first strong
  // character (left to right where it has none), trailing white space at the paragraph's level.
  std::vector<FriBidiCharType> types(n);
  std::vector<FriBidiBracketType> brackets(n);
  std::vector<FriBidiLevel> levels(n);
  const auto* fchars = reinterpret_cast<const FriBidiChar*>(chars.data());
  if (const Bidi* b = bidi()) {
    b->bidi_types(fchars, static_cast<FriBidiStrIndex>(n), types.data());
    b->bracket_types(fchars, static_cast<FriBidiStrIndex>(n), types.data(), brackets.data());
    FriBidiParType dir = FRIBIDI_PAR_ON;
    if (b->levels(types.data(), brackets.data(), static_cast<FriBidiStrIndex>(n), &dir, levels.data()) == 0 ||
        b->reorder(0, types.data(), static_cast<FriBidiStrIndex>(n), 0, dir, levels.data(), nullptr, nullptr) == 0)
      throw std::bad_alloc();  // FriBidi fails only when memory runs out
  } else {
    std::fill(types.begin(), types.end(), FRIBIDI_TYPE_LTR);
  }

  // Scripts: a character of every script (spaces, digits, punctuation) and a mark take the script
  // of what stands before them, or at the start of what follows.
  std::vector<hb_script_t> scripts(n);
  hb_script_t last = HB_SCRIPT_INVALID;
  for (uint32_t i = 0; i < n; ++i) {
    hb_script_t s = hb_unicode_script(unicode_funcs(), chars[i]);
    if (s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN) s = last;
    scripts[i] = s;
    if (s != HB_SCRIPT_INVALID) last = s;
  }
  hb_script_t next = last == HB_SCRIPT_INVALID ? HB_SCRIPT_COMMON : last;
  for (uint32_t i = n; i-- > 0;) {
    if (scripts[i] == HB_SCRIPT_INVALID)
      scripts[i] = next;
    else if (i == 0 || scripts[i - 1] == HB_SCRIPT_INVALID)
      next = scripts[i];
  }

  // Grapheme clusters (a letter with its marks): what a fallback font takes whole.
  std::vector<char> grapheme_start(n + 1, 0);
  {
    const QString laid = QString::fromUcs4(chars.data(), static_cast<qsizetype>(n));
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, laid);
    uint32_t ci = 0;
    qsizetype pos16 = 0;
    for (qsizetype b = graphemes.toNextBoundary(); b != -1 && ci < n; b = graphemes.toNextBoundary()) {
      grapheme_start[ci] = 1;
      while (ci < n && pos16 < b) pos16 += chars[ci++] > 0xFFFF ? 2 : 1;
    }
    grapheme_start[0] = 1;
    grapheme_start[n] = 1;
  }

  // Items of one level and script, shaped in the chosen font first.
  std::vector<Item> items;
  for (uint32_t i = 0; i < n; ++i)
    if (items.empty() || levels[i] != items.back().level || scripts[i] != items.back().script)
      items.push_back({i, i + 1, levels[i], scripts[i], 0});
    else
      items.back().end = i + 1;

  Shaper shaper(chars);
  // The font of each character: the chosen one, or for a cluster it cannot show, one that has
  // every character of it; where none has them all, each character in a font that has it.
  std::vector<uint32_t> face_of(n, 0);
  std::map<const FontFace*, uint32_t> face_index{{base.get(), 0}};
  auto index_of = [&](const std::shared_ptr<FontFace>& f) {
    auto [it, fresh] = face_index.emplace(f.get(), static_cast<uint32_t>(line->faces.size()));
    if (fresh) line->faces.push_back(f);
    return it->second;
  };
  bool any_fallback = false;
  for (const Item& it : items) {
    // Clusters as the shaper forms them in the chosen font: a letter with its marks, a syllable
    // (a consonant with its medials and its asat, a vowel drawn before its letter), an invisible
    // character with the letter it falls beside. A boundary finder parts some of them, and an
    // invisible character no font need have would decide nothing.
    shaper.shape(it, *base, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
    const hb_glyph_info_t* info = shaper.infos();
    const unsigned count = shaper.length();
    if (std::none_of(info, info + count, [](const hb_glyph_info_t& g) { return g.codepoint == 0; })) continue;
    const std::vector<uint32_t> starts = cluster_starts(info, count);
    std::vector<char> failed(starts.size(), 0);
    for (unsigned g = 0; g < count; ++g)
      if (info[g].codepoint == 0)
        failed[static_cast<size_t>(std::lower_bound(starts.begin(), starts.end(), info[g].cluster) - starts.begin())] = 1;
    for (size_t c = 0; c < starts.size(); ++c) {
      if (!failed[c]) continue;
      const uint32_t i = starts[c], e = c + 1 < starts.size() ? starts[c + 1] : it.end;
      std::u32string need;
      for (uint32_t k = i; k < e; ++k)
        if (!invisible(chars[k])) need += chars[k];
      if (auto fb = need.empty() ? nullptr : fallback_for(*base, style, need)) {
        std::fill(face_of.begin() + i, face_of.begin() + e, index_of(fb));
        any_fallback = true;
      } else {
        for (uint32_t k = i; k < e; ++k) {
          if (invisible(chars[k]) || base->glyph_id(chars[k]) != 0) continue;
          if (auto one = fallback_for(*base, style, std::u32string(1, chars[k]))) {
            face_of[k] = index_of(one);
            any_fallback = true;
          }
        }
      }
    }
  }
  if (any_fallback) {
    std::vector<Item> split;
    for (const Item& it : items)
      for (uint32_t i = it.start; i < it.end; ++i)
        if (i == it.start || face_of[i] != split.back().face)
          split.push_back({i, i + 1, it.level, it.script, face_of[i]});
        else
          split.back().end = i + 1;
    items.swap(split);
  }

  // Items in the order they are drawn, from the left (rule L2: from the highest level down to the
  // lowest odd one, each sequence at that level or above reversed).
  int highest = 0, lowest_odd = 1000;
  for (const Item& it : items) {
    highest = std::max(highest, int(it.level));
    if (rtl_level(it.level)) lowest_odd = std::min(lowest_odd, int(it.level));
  }
  for (int lev = highest; lev >= lowest_odd && lev > 0; --lev)
    for (size_t i = 0; i < items.size();) {
      if (items[i].level < lev) {
        ++i;
        continue;
      }
      size_t e = i;
      while (e < items.size() && items[e].level >= lev) ++e;
      std::reverse(items.begin() + static_cast<std::ptrdiff_t>(i), items.begin() + static_cast<std::ptrdiff_t>(e));
      i = e;
    }

  double pen = 0;
  for (const Item& it : items) {
    const FontFace& face = *line->faces[it.face];
    shaper.shape(it, face);
    const unsigned count = shaper.length();
    const hb_glyph_info_t* info = shaper.infos();
    const hb_glyph_position_t* pos = shaper.positions();
    const double k = 1.0 / face.upem;
    const bool rtl = rtl_level(it.level);
    const uint32_t first = static_cast<uint32_t>(line->glyphs.size());
    const std::vector<uint32_t> starts = cluster_starts(info, count);
    auto cluster_end = [&](uint32_t c) {
      auto nx = std::upper_bound(starts.begin(), starts.end(), c);
      return nx == starts.end() ? it.end : *nx;
    };
    std::vector<double> pen_at(count);
    for (unsigned g = 0; g < count; ++g) {
      ShapedLine::Glyph gl{it.face, info[g].codepoint, pen + pos[g].x_offset * k, pos[g].y_offset * k,
                           pos[g].x_advance * k, {}};
      if (gl.gid == 0)
        for (uint32_t ch = info[g].cluster; ch < cluster_end(info[g].cluster); ++ch)
          if (!invisible(chars[ch]) && line->missing.find(chars[ch]) == std::u32string::npos) line->missing += chars[ch];
      pen_at[g] = pen;
      line->glyphs.push_back(std::move(gl));
      pen += pos[g].x_advance * k;
    }
    // What each glyph stands for, for copying text out: a cluster of one glyph all its characters
    // (a ligature); of several, each glyph the character whose own glyph it is, the rest with the
    // first (in typed order) that has none. Viewers reverse what a right-to-left run shows,
    // character by character: there a glyph's characters are given from the last.
    for (unsigned g = 0; g < count;) {
      unsigned e = g + 1;
      while (e < count && info[e].cluster == info[g].cluster) ++e;
      const uint32_t c = info[g].cluster, ce = cluster_end(c);
      std::vector<unsigned> order;  // the cluster's glyphs in typed order
      for (unsigned q = g; q < e; ++q) order.push_back(q);
      if (rtl) std::reverse(order.begin(), order.end());
      std::vector<int> owner(ce - c, -1);
      if (e - g > 1)
        for (unsigned q : order)
          for (uint32_t ch = c; ch < ce; ++ch)
            if (owner[ch - c] < 0 && face.glyph_id(chars[ch]) == info[q].codepoint && info[q].codepoint != 0) {
              owner[ch - c] = static_cast<int>(q);
              break;
            }
      unsigned rest = order.front();
      for (unsigned q : order)
        if (std::find(owner.begin(), owner.end(), static_cast<int>(q)) == owner.end()) {
          rest = q;
          break;
        }
      for (uint32_t ch = c; ch < ce; ++ch) {
        std::u32string& t = line->glyphs[first + (owner[ch - c] < 0 ? rest : unsigned(owner[ch - c]))].text;
        if (rtl)
          t.insert(t.begin(), chars[ch]);
        else
          t += chars[ch];
      }
      g = e;
    }
    // Pieces: boundaries where a grapheme starts a cluster.
    for (unsigned g = 0; g < count;) {
      // Two glyphs drawn side by side part where the one typed later starts its cluster and a grapheme.
      unsigned e = g + 1;
      while (e < count && (info[e].cluster == info[e - 1].cluster ||
                           !grapheme_start[rtl ? info[e - 1].cluster : info[e].cluster]))
        ++e;
      uint32_t lo = it.end, hi = it.start;
      for (unsigned q = g; q < e; ++q) {
        lo = std::min(lo, info[q].cluster);
        hi = std::max(hi, cluster_end(info[q].cluster));
      }
      double adv = 0;
      for (unsigned q = g; q < e; ++q) adv += line->glyphs[first + q].advance;
      line->pieces.push_back({at16[lo], at16[hi] - at16[lo], first + g, e - g, pen_at[g], adv, lo, hi - lo, rtl});
      g = e;
    }
  }
  line->advance = pen;
  return line;
}

}  // namespace

bool shaped_character(char32_t cp) {
  if (cp < 0x300) return false;
  hb_unicode_funcs_t* uf = unicode_funcs();
  const hb_unicode_general_category_t cat = hb_unicode_general_category(uf, cp);
  if (is_mark(cat) || cat == HB_UNICODE_GENERAL_CATEGORY_FORMAT) return true;
  const Bidi* b = bidi();
  const FriBidiCharType bt = b ? b->bidi_type(cp) : FRIBIDI_TYPE_LTR;
  if (FRIBIDI_IS_RTL(bt) || bt == FRIBIDI_TYPE_AN) return true;
  const hb_script_t s = hb_unicode_script(uf, cp);
  // Conjoining Hangul jamo build their syllables in the font.
  if (s == HB_SCRIPT_HANGUL && ((cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0xA960 && cp <= 0xA97F) ||
                                (cp >= 0xD7B0 && cp <= 0xD7FF)))
    return true;
  return !plain_script(s);
}

std::shared_ptr<const ShapedLine> shape_line(const std::shared_ptr<FontFace>& base, int64_t style, const QString& text) {
  static std::map<std::tuple<const FontFace*, int64_t, QString>, std::shared_ptr<const ShapedLine>> kept;
  auto key = std::make_tuple(base.get(), style, text);
  auto it = kept.find(key);
  if (it != kept.end()) return it->second;
  std::shared_ptr<const ShapedLine> line = lay_out(base, style, text);
  // A few hundred lines at most: numbered pages would each add one.
  if (kept.size() >= 256) kept.clear();
  kept.emplace(std::move(key), line);
  return line;
}

}  // namespace pdfimpl
