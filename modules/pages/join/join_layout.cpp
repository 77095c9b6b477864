/*
 * Turns the window's options or the typed layout into a list of output sheets, then computes where
 * each page of a sheet goes, all without opening a PDF. The option rules are tried first; the
 * typed text decides only when they give no sheet, and it is read as a repeating pattern, a blank,
 * a count or an explicit list. One parser reads every typed slot, so the early check and the real
 * planning agree on what is well formed. Problems come back as message text, and an empty text
 * means success. The check that needs no page count can run before any file is read, while the
 * placing step takes one finished sheet together with the page sizes.
 */
#include "modules/pages/join/join_layout.h"

#include "shared/controls/page_list.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Page numbers beyond any file are kept at this size, so a mistyped 10,000-digit number costs no
// more than a short one and never overflows.
constexpr qint64 number_cap = qint64(1) << 50;

const QString prefix = QStringLiteral("Join pages: ");

// What is shown of a typed text in a message: long texts are cut.
QString shown(const QString& text) {
  const QString t = text.trimmed();
  return t.size() > 24 ? t.left(24) + QStringLiteral("...") : t;
}

QString bad_slot_message(const QString& slot) {
  return prefix + QLatin1Char('"') + shown(slot) +
         QStringLiteral("\" is not a page number, 0 (an empty place) or ^ (a new row). "
                        "A page is turned by R, R90, R180 or R270 after its number.");
}

// A negative page_count means the count is not known, and the message then leaves it out.
QString missing_page_message(const QString& slot, qint64 page_count) {
  QString m = prefix + QLatin1Char('"') + shown(slot) + QStringLiteral("\" names no page of the file");
  if (page_count >= 0)
    m += QStringLiteral(" (") + QString::number(page_count) +
         (page_count == 1 ? QStringLiteral(" page).") : QStringLiteral(" pages)."));
  else
    m += QLatin1Char('.');
  return m;
}

QString repeat_message() {
  return prefix + QStringLiteral("a repeating layout (\"...\") needs a page number above 0.");
}

QString count_message(const QString& text) {
  return prefix + QLatin1Char('"') + shown(text) +
         QStringLiteral("\" is not a number of pages to join (a whole number of 1 or more).");
}

// Only ASCII digits count, because the parser subtracts '0' from the code; digits of other scripts
// would give wrong values.
bool is_digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool is_blank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// A typed slot, read.
struct Item {
  // Stays false until the whole text has been read, so every early return of read_item is a
  // rejection.
  bool ok = false;          // well formed
  JoinSlot::Kind kind = JoinSlot::Empty;
  bool negative = false;
  qint64 whole = 0;         // the number's whole part (capped)
  bool fraction = false;    // a non-zero fraction follows
  int turn = 0;
  // A number that names a page no file has (0.5, -2).
  bool no_page() const { return kind == JoinSlot::Page && (negative || whole == 0); }
};

// Reads an optional minus, a number with an optional fraction, then an optional R with an optional
// signed angle. A blank text is a valid empty place. "3R" is page 3 turned by 180, "3R-90" is
// turned by 270, and "3x" is rejected for the rest after the number.
Item read_item(const QString& text) {
  Item it;
  const QString t = text.trimmed();
  if (t.isEmpty()) {
    it.ok = true;
    return it;
  }
  if (t == QLatin1String("^")) {
    it.ok = true;
    it.kind = JoinSlot::RowBreak;
    return it;
  }
  qsizetype i = 0;
  const qsizetype n = t.size();
  if (t[i] == QLatin1Char('-')) {
    it.negative = true;
    ++i;
  }
  qsizetype digits = 0;
  while (i < n && is_digit(t[i])) {
    // The cap is applied after each digit, so the product stays near 10 times 2^50, well inside 64
    // bits, and a capped number stays at the cap.
    it.whole = std::min(number_cap, it.whole * 10 + (t[i].unicode() - '0'));
    ++i;
    ++digits;
  }
  if (i < n && t[i] == QLatin1Char('.')) {
    ++i;
    while (i < n && is_digit(t[i])) {
      // Only a non-zero digit makes a fraction: "2.0" is the same as "2", while "2.5" keeps whole
      // 2 with the fraction noted.
      if (t[i] != QLatin1Char('0')) it.fraction = true;
      ++i;
      ++digits;
    }
  }
  // Texts such as "-", "." or "R90" have no number and are rejected.
  if (digits == 0) return it;
  while (i < n && is_blank(t[i])) ++i;
  if (i < n && (t[i] == QLatin1Char('R') || t[i] == QLatin1Char('r'))) {
    ++i;
    while (i < n && is_blank(t[i])) ++i;
    // R without an angle is a half turn.
    if (i == n) {
      it.turn = 180;
    } else {
      bool neg = false;
      if (t[i] == QLatin1Char('-')) {
        neg = true;
        ++i;
      } else if (t[i] == QLatin1Char('+')) {
        ++i;
      }
      int mod = 0;  // the angle modulo 360, however long it is typed
      qsizetype angle_digits = 0;
      while (i < n && is_digit(t[i])) {
        // Reducing at each digit keeps the value small: 450 runs through 4, 45 and 450, which
        // becomes 90 and is accepted as a quarter turn.
        mod = (mod * 10 + (t[i].unicode() - '0')) % 360;
        ++i;
        ++angle_digits;
      }
      while (i < n && is_blank(t[i])) ++i;
      // Rejects a sign without digits, text after the angle, and angles that are not a multiple of
      // 90.
      if (angle_digits == 0 || i != n || mod % 90 != 0) return it;
      // The outer modulo turns the 360 that a typed -0 or -360 would give back into 0.
      it.turn = neg ? (360 - mod) % 360 : mod;
    }
  }
  if (i != n) return it;
  it.ok = true;
  // Zero is an empty place, but 0.5 stays a page with whole 0, so that no_page() can report it
  // instead of leaving a gap.
  it.kind = (it.whole == 0 && !it.fraction) ? JoinSlot::Empty : JoinSlot::Page;
  return it;
}

// The offset shifts page slots only; empty places and row breaks are the same in every pass of a
// repeating layout.
JoinSlot slot_of(const Item& it, qint64 offset = 0) {
  JoinSlot s;
  s.kind = it.kind;
  s.turn = it.turn;
  if (it.kind == JoinSlot::Page) s.page = it.whole + offset;
  return s;
}

// The dots must be the very last characters; even a blank after them makes the text an ordinary
// layout.
bool ends_repeating(const QString& jpages) { return jpages.endsWith(QLatin1String("...")); }

// Sheet limits are dropped here because the checks look at each slot alone; repeating() splits the
// pattern again with its groups kept.
QStringList pattern_items(const QString& jpages) {
  const QString pattern = jpages.left(jpages.indexOf(QLatin1String("...")));
  QStringList items;
  for (const QString& group : pattern.split(QLatin1Char(';')))
    items += group.split(QLatin1Char(','));
  return items;
}

QStringList all_slots(const QString& jpages) {
  QStringList items;
  for (const QString& group : jpages.split(QLatin1Char(';')))
    items += group.split(QLatin1Char(','));
  return items;
}

// A join count: a plain number, its whole part 1 or more.
bool read_count(const QString& text, qint64* k) {
  // The separate search for R is needed because "2R0" and "2R360" have a turn of 0 and would
  // otherwise pass as counts. "2.7" counts as 2, and "0.5" is refused.
  const Item it = read_item(text);
  if (!it.ok || it.turn != 0 || it.negative || it.whole < 1 || text.contains(QLatin1Char('R'), Qt::CaseInsensitive))
    return false;
  *k = it.whole;
  return true;
}

// Syntax and page-0 errors of a list of typed slots.
QString items_error(const QStringList& items) {
  // Two passes, so a malformed slot is reported before a page that cannot exist: "0.5,x" complains
  // about x.
  for (const QString& s : items) {
    const Item it = read_item(s);
    if (!it.ok) return bad_slot_message(s);
  }
  for (const QString& s : items) {
    const Item it = read_item(s);
    if (it.no_page()) return missing_page_message(s, -1);
  }
  return QString();
}

// When the typed layout decides (no option applies): its errors whatever the file holds.
QString typed_error(const QString& jpages) {
  const QString t = jpages.trimmed();
  if (t.isEmpty()) return QString();
  if (ends_repeating(jpages)) {
    const QStringList items = pattern_items(jpages);
    const QString e = items_error(items);
    if (!e.isEmpty()) return e;
    // At least one real page number is needed; a pattern of empty places and row breaks alone has
    // nothing that could rise from pass to pass.
    for (const QString& s : items)
      if (read_item(s).kind == JoinSlot::Page) return QString();
    return repeat_message();
  }
  // A comma or semicolon makes the text a list of pages. Without either, a lone number is a count:
  // "3" means three pages to a sheet, not page 3.
  if (jpages.contains(QLatin1Char(',')) || jpages.contains(QLatin1Char(';'))) return items_error(all_slots(jpages));
  qint64 k = 0;
  if (!read_count(jpages, &k)) return count_message(jpages);
  return QString();
}

JoinSlot page_slot(qint64 p) {
  JoinSlot s;
  s.kind = JoinSlot::Page;
  s.page = p;
  return s;
}

JoinSlot empty_slot() { return JoinSlot{}; }

// A page the rules name beyond the file (N + 1) is an empty place.
JoinSlot rule_slot(qint64 p, qint64 n) { return p >= 1 && p <= n ? page_slot(p) : empty_slot(); }

JoinEntry pair(qint64 a, qint64 b, qint64 n) { return {rule_slot(a, n), rule_slot(b, n)}; }

// These conditions must match those in option_rules(); if they drift apart, a typed text that is
// not used could be refused. An option that applies may still give no sheet, so join_sheet_list()
// checks the typed text again.
bool option_rule_applies(const JoinLayoutOptions& o) {
  return o.facing || (o.jpages == QLatin1String("2") && (o.left_right || o.right_left)) || o.constant_start ||
         o.constant_end || o.template_oe || o.template_oe_f || o.template_bg || o.template_f;
}

// The options, in their order: facing pages, alternating pairs, constant pages, templates. The first
// that gives any entry decides the whole list.
// `nothing_selected` is set when the template rule applies but its selection holds none of the
// pages the template goes with.
QList<JoinEntry> option_rules(qint64 n, const JoinLayoutOptions& o, bool* nothing_selected) {
  QList<JoinEntry> list;
  if (o.facing) {
    // Every page once: the first (or the cover pair) alone, then pairs; a single page left over
    // stands alone.
    if (o.cover && n > 1) {
      // With 6 pages this gives [6,1] [2,3] [4,5], and with 5 pages [5,1] [2,3] [4]. Vertical
      // layouts swap each pair because the first slot is placed at the bottom.
      list.append(o.vertical ? pair(1, n, n) : pair(n, 1, n));
      qint64 i = 2;
      for (; i + 1 <= n - 1; i += 2) list.append(o.vertical ? pair(i + 1, i, n) : pair(i, i + 1, n));
      if (i == n - 1) list.append({page_slot(i)});
    } else if (n >= 1) {
      // Without a cover pair, 5 pages give [1] [2,3] [4,5] and 4 pages give [1] [2,3] [4].
      list.append({page_slot(1)});
      qint64 i = 2;
      for (; i + 1 <= n; i += 2) list.append(o.vertical ? pair(i + 1, i, n) : pair(i, i + 1, n));
      if (i == n) list.append({page_slot(n)});
    }
    if (!list.isEmpty()) return list;
  }
  if (o.jpages == QLatin1String("2") && (o.left_right || o.right_left)) {
    // The order flips with each pair: 4 pages with left_right give [1,2] [4,3]. When both options
    // are set, left_right decides the start.
    bool left_first = o.left_right;
    for (qint64 i = 1; i <= n; i += 2) {
      list.append(left_first ? pair(i, i + 1, n) : pair(i + 1, i, n));
      left_first = !left_first;
    }
    if (!list.isEmpty()) return list;
  }
  if (o.constant_start) {
    // The last page goes first beside each other page: [3,1] [3,2] for 3 pages. A one-page file
    // gives no sheet and falls through to the later rules.
    for (qint64 i = 1; i <= n - 1; ++i) list.append(pair(n, i, n));
    if (!list.isEmpty()) return list;
  }
  if (o.constant_end) {
    for (qint64 i = 1; i <= n - 1; ++i) list.append(pair(i, n, n));
    if (!list.isEmpty()) return list;
  }
  // The last two pages serve as templates for odd and even pages. With 6 pages the background form
  // gives [5,1] [6,2] [5,3] [6,4]; the other form puts the template second.
  for (bool background : {true, false}) {
    if (!(background ? o.template_oe : o.template_oe_f)) continue;
    for (qint64 i = 1; i <= n - 2; i += 2) {
      if (background) {
        list.append(pair(n - 1, i, n));
        list.append(pair(n, i + 1, n));
      } else {
        list.append(pair(i, n - 1, n));
        list.append(pair(i + 1, n, n));
      }
    }
    if (!list.isEmpty()) return list;
  }
  for (bool background : {true, false}) {
    if (!(background ? o.template_bg : o.template_f)) continue;
    const QString selection = page_list::expand(o.mpages, n);
    bool any = false;
    for (qint64 i = 1; i <= n - 1; ++i) {
      // The commas on both sides keep page 1 from matching inside 11 or 21. Pages not selected
      // stand alone, without the template.
      if (selection.contains(QLatin1Char(',') + QString::number(i) + QLatin1Char(','))) {
        list.append(background ? pair(n, i, n) : pair(i, n, n));
        any = true;
      } else {
        list.append({page_slot(i)});
      }
    }
    if (!list.isEmpty() && !any) *nothing_selected = true;
    if (!list.isEmpty()) return list;
  }
  return list;
}

// A repeating layout: the pattern repeated with rising page numbers. Empty when no number of it fits
// the file.
QList<JoinEntry> repeating(qint64 n, const QString& jpages) {
  const QString pattern = jpages.left(jpages.indexOf(QLatin1String("...")));
  QList<QList<Item>> groups;
  qint64 period = 0;
  for (const QString& g : pattern.split(QLatin1Char(';'))) {
    QList<Item> items;
    for (const QString& s : g.split(QLatin1Char(','))) {
      const Item it = read_item(s);
      // The highest page number in the pattern is the step by which each pass rises.
      if (it.kind == JoinSlot::Page) period = std::max(period, it.whole);
      items.append(it);
    }
    groups.append(items);
  }
  QList<JoinEntry> list;
  if (period < 1) return list;
  // For "1,2..." and 5 pages the offsets are 0, 2 and 4, giving [1,2] [3,4] [5].
  for (qint64 offset = 0; offset <= n; offset += period) {
    for (const QList<Item>& group : groups) {
      JoinEntry e;
      for (const Item& it : group) {
        if (it.kind != JoinSlot::Page) {
          e.append(slot_of(it));
          continue;
        }
        const qint64 p = it.whole + offset;
        // A page beyond the file is left out rather than kept as an empty place. On the last page
        // a fraction also counts as beyond: 5.5 does not fit 5 pages.
        if (p > n || (p == n && it.fraction)) continue;
        e.append(slot_of(it, offset));
      }
      // A group whose pages all fell away, or that has only a row break left, makes no sheet.
      if (e.isEmpty() || (e.size() == 1 && e[0].kind == JoinSlot::RowBreak)) continue;
      list.append(e);
    }
    if (n - offset < period) break;  // the next pass would start beyond the file
  }
  return list;
}

// The first typed page beyond the file, as an error; empty when every page is in it.
QString pages_error(const QStringList& items, qint64 n) {
  for (const QString& s : items) {
    const Item it = read_item(s);
    if (it.kind == JoinSlot::Page && it.whole > n) return missing_page_message(s, n);
  }
  return QString();
}

} // namespace

// When an option applies, the typed text is not judged here. A page beyond the file is not found
// either, since that needs the page count.
QString join_layout_error(const JoinLayoutOptions& options) {
  if (option_rule_applies(options)) return QString();
  return typed_error(options.jpages);
}

// Gives either entries or an error for a file of n pages; a file without pages can give neither.
JoinSheetList join_sheet_list(qint64 n, const JoinLayoutOptions& o) {
  JoinSheetList result;
  if (n < 0) n = 0;
  bool nothing_selected = false;
  result.entries = option_rules(n, o, &nothing_selected);
  if (nothing_selected) {
    // The template would go on no page: the file would come back page by page, as if joined.
    result.entries.clear();
    result.error = page_list::nothing_selected(o.mpages);
  }
  if (!result.entries.isEmpty() || nothing_selected) return result;

  // The typed layout decides.
  result.error = typed_error(o.jpages);
  if (!result.error.isEmpty()) return result;
  const QString& t = o.jpages;
  if (ends_repeating(t)) {
    result.entries = repeating(n, t);
    // When nothing of the pattern fits, the first page beyond the file is named as the reason.
    if (result.entries.isEmpty()) result.error = pages_error(pattern_items(t), n);
    return result;
  }
  if (t.trimmed().isEmpty()) {
    // A blank layout puts every page of the file on one sheet.
    JoinEntry e;
    for (qint64 p = 1; p <= n; ++p) e.append(page_slot(p));
    if (!e.isEmpty()) result.entries.append(e);
    return result;
  }
  if (!t.contains(QLatin1Char(',')) && !t.contains(QLatin1Char(';'))) {
    qint64 k = 1;
    // typed_error() has already accepted the count, so the result needs no test.
    read_count(t, &k);
    JoinEntry e;
    for (qint64 p = 1; p <= n; ++p) {
      // A full sheet is stored only when another page follows, so the last one is never empty. A
      // count of 2 with 5 pages gives [1,2] [3,4] [5]; vertical layouts build each sheet in
      // reverse, [2,1] [4,3] [5].
      if (e.size() == k) {
        result.entries.append(e);
        e.clear();
      }
      if (o.vertical)
        e.prepend(page_slot(p));
      else
        e.append(page_slot(p));
    }
    if (!e.isEmpty()) result.entries.append(e);
    return result;
  }
  // Unlike a repeating layout, an explicit list is refused as a whole when one of its pages is
  // beyond the file.
  result.error = pages_error(all_slots(t), n);
  if (!result.error.isEmpty()) return result;
  for (const QString& piece : t.split(QLatin1Char(';'))) {
    JoinEntry e;
    // A blank between commas becomes an empty place, so "1,,2" has three slots.
    for (const QString& s : piece.split(QLatin1Char(','))) e.append(slot_of(read_item(s)));
    result.entries.append(e);
  }
  return result;
}

// Writes the form read_item() accepts, with the angle always spelled out: page 3 turned by 90 and
// an empty place give "3R90,0".
QString join_entry_text(const JoinEntry& entry) {
  QStringList parts;
  for (const JoinSlot& s : entry) {
    switch (s.kind) {
      case JoinSlot::RowBreak:
        parts << QStringLiteral("^");
        break;
      case JoinSlot::Empty:
        parts << (s.turn ? QStringLiteral("0R") + QString::number(s.turn) : QStringLiteral("0"));
        break;
      case JoinSlot::Page:
        parts << (s.turn ? QString::number(s.page) + QStringLiteral("R") + QString::number(s.turn)
                         : QString::number(s.page));
        break;
    }
  }
  return parts.join(QLatin1Char(','));
}

QString join_list_text(const QList<JoinEntry>& entries) {
  QStringList parts;
  for (const JoinEntry& e : entries) parts << QLatin1Char('[') + join_entry_text(e) + QLatin1Char(']');
  return parts.join(QLatin1Char(' '));
}

// Measures the sheet first, then walks the slots again to place the pages. Both walks must advance
// by the same extents, or pages would leave the measured area.
JoinPage join_place(const JoinEntry& entry, const QList<double>& width, const QList<double>& height,
                    JoinLayout layout, double gutter, double margin) {
  JoinPage out;
  auto size_of = [&](qint64 p, double* w, double* h) {
    // The size lists are indexed by page number; entry 0 holds the size used for empty places and
    // for pages outside the lists.
    const qsizetype i = (p >= 1 && p < width.size() && p < height.size()) ? qsizetype(p) : 0;
    *w = width.value(i);
    *h = height.value(i);
  };
  // The place a slot takes: its page (page N for an empty place), sides exchanged for a quarter turn.
  auto extent = [&](const JoinSlot& s, double* w, double* h) {
    size_of(s.kind == JoinSlot::Page ? s.page : 0, w, h);
    if (s.turn == 90 || s.turn == 270) std::swap(*w, *h);
  };

  const qsizetype n = entry.size();
  int rows = 1;
  for (const JoinSlot& s : entry)
    if (s.kind == JoinSlot::RowBreak) ++rows;

  double W = 0, H = 0;
  if (layout == JoinLayout::Horizontal) {
    double row = 0;
    for (const JoinSlot& s : entry) {
      if (s.kind == JoinSlot::RowBreak) {
        W = std::max(W, row);
        row = 0;
        continue;
      }
      double w, h;
      extent(s, &w, &h);
      row += w;
      H = std::max(H, h);
    }
    // The widest row sets the width. Two pages of 200 by 300 with gutter 10 and margin 5 give 410
    // by 300, and 420 by 310 with the margins.
    W = std::max(W, row) + double(n - 1) * gutter;
  } else if (layout == JoinLayout::Vertical) {
    for (const JoinSlot& s : entry) {
      double w, h;
      // A row break has no meaning as a break in a vertical layout and takes the room of an empty
      // place.
      extent(s.kind == JoinSlot::RowBreak ? JoinSlot{} : s, &w, &h);
      H += h;
      W = std::max(W, w);
    }
    H += double(n - 1) * gutter;
  } else {
    // Merged slots lie on top of each other, so the sheet is as wide as the widest and as high as
    // the highest, with no gutter.
    for (const JoinSlot& s : entry) {
      double w, h;
      size_of(s.kind == JoinSlot::Page ? s.page : 0, &w, &h);
      W = std::max(W, w);
      H = std::max(H, h);
    }
  }
  // Written as a negated comparison so that a NaN size is refused as well.
  if (!(W > 0) || !(H > 0)) {
    // A gutter too negative, or an entry of row breaks alone ("^").
    out.error = gutter < 0 ? QStringLiteral("Join pages: the gutter leaves the joined page no size.")
                           : QStringLiteral("Join pages: \"") + join_entry_text(entry) +
                                 QStringLiteral("\" places no page and has no size.");
    return out;
  }
  out.width = W + 2 * margin;
  out.height = rows * H + 2 * margin;
  if (!std::isfinite(out.width) || !std::isfinite(out.height)) {
    out.error = QStringLiteral("Join pages: the gutter or the mark length makes the joined page too large.");
    return out;
  }

  double x = margin, y = margin;
  for (qsizetype i = 0; i < n; ++i) {
    const JoinSlot& s = entry[i];
    if (s.kind == JoinSlot::Page) {
      JoinPlaced p;
      // Slots are numbered from 1 and include empty places and row breaks, so the number is the
      // position in the entry, not among the placed pages.
      p.slot = int(i + 1);
      p.page = s.page;
      p.turn = s.turn;
      p.x = x;
      p.y = y;
      // The size is stored unturned beside the turn; only the step to the next slot uses exchanged
      // sides.
      size_of(s.page, &p.w, &p.h);
      out.placed.append(p);
    }
    double w, h;
    if (layout == JoinLayout::Horizontal) {
      if (s.kind == JoinSlot::RowBreak) {
        // A row break returns to the left margin and moves up by the height of the tallest slot.
        x = margin;
        y += H;
      } else {
        extent(s, &w, &h);
        x += w + gutter;
      }
    } else if (layout == JoinLayout::Vertical) {
      extent(s.kind == JoinSlot::RowBreak ? JoinSlot{} : s, &w, &h);
      y += h + gutter;
    }
  }
  return out;
}

// Marks go on outer edges only. In a row of three, slot 1 gets bottom, top and left, slot 2 bottom
// and top, slot 3 bottom, top and right; a single slot gets all four.
int join_mark_sides(JoinLayout layout, int slot, int slot_count) {
  int sides = 0;
  if (layout == JoinLayout::Vertical) {
    sides = JoinLeft | JoinRight;
    if (slot == 1) sides |= JoinBottom;
    if (slot == slot_count) sides |= JoinTop;
  } else {
    sides = JoinBottom | JoinTop;
    if (slot == 1) sides |= JoinLeft;
    if (slot == slot_count) sides |= JoinRight;
  }
  return sides;
}
