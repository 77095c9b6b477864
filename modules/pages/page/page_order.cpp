/*
 * Turns the texts and switches of the page window into lists of page numbers counted from 1, or
 * into a reason for refusing them. Each plan is worked out in memory from the page count alone, so
 * a caller looks at the refusal first and starts an output only when it is None. The orientation
 * split takes two calls: the first only reports that page sizes are needed, the second sorts the
 * pages by them. No state is kept between calls.
 */
#include "modules/pages/page/page_order.h"

#include "shared/controls/page_list.h"
#include "shared/module1.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// Whole part of a number, held well inside the integer range (anything that large names no page).
qint64 whole(double v) {
  if (!std::isfinite(v)) return 0;
  // The limit comes before the cast, which is undefined for values beyond qint64, and it leaves
  // room for later sums such as b + per_file - 1.
  v = std::clamp(v, -1e15, 1e15);
  return static_cast<qint64>(std::trunc(v));
}

qint64 whole_of(const QString& text) { return whole(Module1::leading_number(text)); }

bool is_keyword(const QString& t) {
  for (const char* k : {"Odd", "Even", "All", "Others", "Right,Left", "Bottom,Top"})
    if (t.compare(QLatin1String(k), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// A split item that would not stay a plain file name inside the output folder.
bool unsafe_name(const QString& item) {
  for (const QChar c : item)
    if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
  return false;
}

} // namespace

QString page_refusal_message(PageRefusal refusal, const QString& selection) {
  switch (refusal) {
    case PageRefusal::None: return QString();
    case PageRefusal::InsufficientPages: return QStringLiteral("Insufficient number of pages.");
    case PageRefusal::SectionsOneOrTwo: return QStringLiteral("Sectons should be 1 or 2");
    case PageRefusal::InvalidPageNumbers: return QStringLiteral("Invalid page numbers.");
    case PageRefusal::PagesPerFile: return QStringLiteral("Please specify number of pages in each file");
    case PageRefusal::NothingSelected: return page_list::nothing_selected(selection);
  }
  return QString();
}

// Spaces go first, the shorthands are spelled out item by item, and Module1::get_page_list then
// turns the text into a comma-separated list. Keywords skip the middle step because two of them
// hold a comma themselves.
QList<qint64> page_selection(const QString& text, qint64 n) {
  QString t = text;
  t.remove(u' ');
  if (!is_keyword(t)) {
    QStringList parts = t.split(u',');
    for (QString& part : parts) {
      // This runs before the open-range test, because the dash in "L-1" would spoil the count of
      // dashes: with n = 10, "L-1-" becomes "9-" and then "9-10".
      part.replace(QLatin1String("L-1"), QString::number(n - 1), Qt::CaseInsensitive);
      if (part.endsWith(u'-') && part.count(u'-') == 1) part += QString::number(n);
    }
    t = parts.join(u',');
  }
  QList<qint64> pages;
  const QString list = Module1::get_page_list(t, n);
  // Splitting an empty string still gives one empty item, which would turn no selection into one
  // page number.
  if (list.isEmpty()) return pages;
  for (const QString& item : list.split(u',')) pages << whole_of(item);
  return pages;
}

QString page_order_suffix(const QString& mode) {
  const QString m = mode.toLower();
  if (m == QLatin1String("s")) return QStringLiteral("_Selected.pdf");
  if (m == QLatin1String("e")) return QStringLiteral("_Even.pdf");
  if (m == QLatin1String("o")) return QStringLiteral("_Odd.pdf");
  if (m == QLatin1String("r")) return QStringLiteral("_Reverse.pdf");
  if (m == QLatin1String("i")) return QStringLiteral("_Interleave.pdf");
  if (m == QLatin1String("d")) return QStringLiteral("_Deleted.pdf");
  if (m == QLatin1String("c")) return QStringLiteral("_Calendar.pdf");
  return QString();
}

QString page_order_caption(const QString& mode) {
  const QString m = mode.toLower();
  if (m == QLatin1String("s")) return QStringLiteral("Extracting Selected pages");
  if (m == QLatin1String("e")) return QStringLiteral("Extracting Even pages");
  if (m == QLatin1String("o")) return QStringLiteral("Extracting Odd pages");
  if (m == QLatin1String("r")) return QStringLiteral("Reversing Page order");
  if (m == QLatin1String("i")) return QStringLiteral("Interleaving pages");
  if (m == QLatin1String("d")) return QStringLiteral("Deleting Selected pages");
  if (m == QLatin1String("c")) return QStringLiteral("Re-ordering pages in calendar format");
  return QString();
}

// Each mode fills pages in its own order; the shared checks after the branches refuse numbers
// above n, drop those below 1 and derive result. Whenever refusal is set, both lists are empty.
PageOrder page_order(const PageOrderInput& in) {
  PageOrder out;
  const QString mode = in.mode.toLower();
  const qint64 n = in.n;
  QList<qint64>& order = out.pages;

  if (mode == QLatin1String("s")) {
    const QList<qint64> sel = page_selection(in.ex_pages, n);
    if (!in.back) {
      order = sel;
    } else {
      // Each selected page with the other side of its sheet, the odd side first, none twice.
      for (qint64 p : sel) {
        if (order.contains(p)) continue;
        // A negative odd number leaves remainder -1 in C++, so both signs are tested. With n = 8
        // the selection 4,3,7 gives 3,4,7,8: 4 brings its front 3, the later 3 is skipped, and 7
        // brings 8.
        if (p % 2 == 1 || p % 2 == -1) {
          order << p;
          if (!order.contains(p + 1)) order << p + 1;
        } else {
          if (!order.contains(p - 1)) order << p - 1;
          order << p;
        }
      }
    }
  } else if (mode == QLatin1String("e")) {
    for (qint64 p = 2; p <= n; p += 2) order << p;
  } else if (mode == QLatin1String("o")) {
    for (qint64 p = 1; p <= n; p += 2) order << p;
  } else if (mode == QLatin1String("r")) {
    for (qint64 p = n; p >= 1; --p) order << p;
  } else if (mode == QLatin1String("i")) {
    if (in.last_page) {
      for (qint64 p = 1; p < n; ++p) order << p << n;
    } else {
      // A count below 1 would divide by zero or copy nothing: refused like a count that does not divide.
      const qint64 parts = whole_of(in.inter_pages);
      if (parts < 1 || n % parts != 0) {
        out.refusal = PageRefusal::InsufficientPages;
        return out;
      }
      const qint64 per = n / parts;
      // Takes the m-th page of each part in turn: 6 pages in 2 parts of 3 give 1,4,2,5,3,6.
      for (qint64 m = 1; m <= per; ++m)
        for (qint64 k = 1; k <= parts; ++k) order << m + per * (k - 1);
    }
  } else if (mode == QLatin1String("c")) {
    if (n % 2 != 0) {
      out.refusal = PageRefusal::InsufficientPages;
      return out;
    }
    const qint64 s = whole_of(in.inter_pages);
    if (s < 1 || s > 2) {
      out.refusal = PageRefusal::SectionsOneOrTwo;
      return out;
    }
    const qint64 half = n / 2;
    // The first page of the last section not yet taken; sections come alternately from the front
    // and the back. Eight pages give 1,8,2,7,3,6,4,5 with s = 1 and 1,2,7,8,3,4,5,6 with s = 2.
    qint64 back = n - s + 1;
    for (qint64 front = 1; front <= half; front += s) {
      for (qint64 p = front; p <= front + s - 1; ++p) order << p;
      // With an odd number of sections, front and back meet in the middle one, and this test keeps
      // it from being written twice: 6 pages with s = 2 give 1,2,5,6,3,4.
      if (front + s - 1 < back)
        for (qint64 p = back; p <= back + s - 1; ++p) order << p;
      back -= s;
    }
  } else if (mode == QLatin1String("d")) {
    QList<qint64> sel = page_selection(in.ex_pages, n);
    // Deleting no page would hand back the file unchanged as if pages had gone.
    if (std::none_of(sel.begin(), sel.end(), [](qint64 p) { return p >= 1; })) {
      out.refusal = PageRefusal::NothingSelected;
      return out;
    }
    std::sort(sel.begin(), sel.end());
    sel.erase(std::unique(sel.begin(), sel.end()), sel.end());
    for (auto it = sel.rbegin(); it != sel.rend(); ++it) order << *it;
  } else {
    out.refusal = PageRefusal::InvalidPageNumbers;
    return out;
  }

  for (qint64 p : order) {
    if (p > n) {
      out.refusal = PageRefusal::InvalidPageNumbers;
      order.clear();
      return out;
    }
  }

  if (mode == QLatin1String("d")) {
    for (qint64 p = 1; p <= n; ++p)
      if (!order.contains(p)) out.result << p;
    // Entries below 1 delete nothing.
    order.erase(std::remove_if(order.begin(), order.end(), [](qint64 p) { return p < 1; }), order.end());
  } else {
    order.erase(std::remove_if(order.begin(), order.end(), [](qint64 p) { return p < 1; }), order.end());
    out.result = order;
  }

  // No PDF without pages is written.
  if (out.result.isEmpty()) {
    // Reached, for example, by the even pages of a one-page file or by deleting every page.
    out.refusal = mode == QLatin1String("s") ? PageRefusal::InvalidPageNumbers : PageRefusal::InsufficientPages;
    order.clear();
  }
  return out;
}

// The first letter, in either case, picks the rule: P for orientation, S for sections; other text
// is a page count or, with a comma, a list of ranges. The P plan comes back without files, and
// get_split_pages replaces it with the one from orientation_plan.
SplitPlan split_plan(const QString& text, qint64 n) {
  SplitPlan plan;
  const QChar first = text.isEmpty() ? QChar() : text.front().toUpper();
  if (first == u'P') {
    plan.orientation = true;
    return plan;
  }
  if (first == u'S') {
    const qint64 sections = whole_of(text.mid(1));
    if (sections < 1 || n % sections != 0) {
      plan.refusal = PageRefusal::InsufficientPages;
      return plan;
    }
    for (qint64 k = 1; k <= sections; ++k) {
      SplitFile f;
      f.name_part = QString::number(k);
      f.caption = QStringLiteral("Splitting pages");
      // Section k takes every page at a distance of sections from k on: S2 with 6 pages gives
      // 1,3,5 and 2,4,6.
      for (qint64 p = k; p <= n; p += sections) f.pages << p;
      plan.files << f;
    }
    return plan;
  }

  QStringList items;
  if (text.contains(u',')) {
    items = text.split(u',');
  } else {
    const qint64 per_file = whole_of(text);
    if (per_file < 1) {
      plan.refusal = PageRefusal::PagesPerFile;
      return plan;
    }
    // The count is written out as ranges so that both forms pass the same checks; 10 pages at 4
    // per file give 1-4, 5-8 and 9-10.
    for (qint64 b = 1; b <= n; b += per_file)
      items << QString::number(b) + u'-' + QString::number(std::min(b + per_file - 1, n));
  }

  // Every item is checked before any file is planned.
  struct range {
    double first, second;
  };
  QList<range> ranges;
  for (const QString& item : items) {
    if (unsafe_name(item)) {
      plan.refusal = PageRefusal::InvalidPageNumbers;
      return plan;
    }
    const QStringList fields = item.split(u'-');
    const double a = Module1::leading_number(fields.value(0));
    // An item without a dash ends at 0, so a lone number above 0 fails the next test as a
    // backwards range; a single page is written 5-5.
    const double b = fields.size() > 1 ? Module1::leading_number(fields.value(1)) : 0.0;
    if (a > b || a > double(n) || b > double(n)) {
      plan.refusal = PageRefusal::InvalidPageNumbers;
      return plan;
    }
    ranges << range{a, b};
  }
  for (qsizetype i = 0; i < items.size(); ++i) {
    SplitFile f;
    f.name_part = items[i];
    f.caption = QStringLiteral("Splitting pages ") + items[i];
    // A range such as 0-3 starts at page 1; 0-0 gives no pages, so its file is left out.
    for (qint64 p = std::max<qint64>(1, whole(ranges[i].first)); p <= whole(ranges[i].second); ++p) f.pages << p;
    if (!f.pages.isEmpty()) plan.files << f;
  }
  if (plan.files.isEmpty()) plan.refusal = PageRefusal::NothingSelected;
  return plan;
}

SplitPlan orientation_plan(const QList<double>& widths, const QList<double>& heights) {
  SplitPlan plan;
  plan.orientation = true;
  SplitFile portrait{QStringLiteral("Portrait"), QStringLiteral("Splitting pages"), {}};
  SplitFile landscape{QStringLiteral("Landscape"), QStringLiteral("Splitting pages"), {}};
  for (qsizetype i = 0; i < widths.size() && i < heights.size(); ++i)
    (heights[i] >= widths[i] ? portrait : landscape).pages << qint64(i + 1);
  if (!portrait.pages.isEmpty()) plan.files << portrait;
  if (!landscape.pages.isEmpty()) plan.files << landscape;
  return plan;
}

SeparationPlan separation_plan(const QList<bool>& colour, bool back) {
  SeparationPlan plan;
  const qint64 n = colour.size();
  if (!back) {
    for (qint64 p = 1; p <= n; ++p) (colour[p - 1] ? plan.colour : plan.black) << p;
    return plan;
  }
  // p is the front of a sheet, colour[p - 1] its flag and colour[p] that of its back, read only if
  // there is one. With 5 pages and colour on page 4 alone, 3,4 go to colour and 1,2,5 to black.
  for (qint64 p = 1; p <= n; p += 2) {
    const bool has_back = p + 1 <= n;
    const bool any_colour = colour[p - 1] || (has_back && colour[p]);
    QList<qint64>& to = any_colour ? plan.colour : plan.black;
    to << p;
    if (has_back) to << p + 1;
  }
  return plan;
}
