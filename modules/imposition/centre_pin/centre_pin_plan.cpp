/*
 * Computes a booklet's page plan in one pass: it validates the pages and section fields, lays the
 * pages out in a 1-based sequence, splits that into sections, pairs the pages of each sheet side
 * and derives the sheet sizes. Custom sections take precedence over a pages-per-section value, and
 * without either the book is one saddle-stitched section. Any failure returns a fresh plan holding
 * just the message, so callers must look at `stop` before reading anything else, then at
 * `question`, because the blanks are already in the sequence when it is asked.
 */
#include "modules/imposition/centre_pin/centre_pin_plan.h"

#include "shared/module1.h"

#include <algorithm>
#include <cmath>

namespace centre_pin_fields {

double number(const QString& text) { return Module1::leading_number(text); }

// Empty items are kept, so "8x16," yields a second item of 0 x 0 and an empty text yields one such
// item. In "2x8x3" the count is 2, the pages are 8 and the rest is ignored.
QList<custom_item> custom_items(const QString& text) {
  QList<custom_item> out;
  for (const QString& item : text.split(QLatin1Char(','))) {
    custom_item c;
    const qsizetype x = item.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
    if (x < 0) {
      c.count = number(item);
    } else {
      c.count = number(item.left(x));
      const qsizetype next = item.indexOf(QLatin1Char('x'), x + 1, Qt::CaseInsensitive);
      c.pages = number(next < 0 ? item.mid(x + 1) : item.mid(x + 1, next - x - 1));
    }
    out << c;
  }
  return out;
}

// An empty field is not tested. 16.9 counts as 16 and passes, while 18 leaves 2 and fails. A
// custom item without pages reads as 0 and passes here; the plan refuses it later.
QString section_check(const QString& sec_pages, const QString& min_pages, const QString& custom_sec) {
  // Truncated first; a negative remainder fails the first two tests and passes the third.
  auto remainder = [](double v) { return std::fmod(std::trunc(v), 4.0); };
  if (!sec_pages.isEmpty() && remainder(number(sec_pages)) != 0)
    return QStringLiteral("Pages per section should be in multiples of 4.");
  if (!min_pages.isEmpty() && remainder(number(min_pages)) != 0)
    return QStringLiteral("Minimum pages per section should be in multiples of 4.");
  if (!custom_sec.isEmpty()) {
    for (const custom_item& c : custom_items(custom_sec))
      if (remainder(c.pages) > 0) return QStringLiteral("Pages/Section should be in multiples of 4.");
  }
  return QString();
}

}  // namespace centre_pin_fields

namespace {

using centre_pin_fields::number;

BookletPlan refused(const QString& message) {
  BookletPlan p;
  p.stop = message;
  return p;
}

// A whole number read from a field, truncated toward zero.
double whole(const QString& text) { return std::trunc(number(text)); }

QString n_text(qint64 n) { return QString::number(n); }

}  // namespace

QString centre_pin_blank_question(int blanks) {
  if (blanks == 1) return QStringLiteral("Add a blank page at the end and proceed ?");
  return QStringLiteral("Add ") + QString::number(blanks) + QStringLiteral(" blank pages at the end and proceed ?");
}

BookletPlan centre_pin_plan(const BookletPlanInput& in) {
  const int n_in = int(in.pages.size());
  if (n_in < 1) return refused(QStringLiteral("The file has no pages."));

  // Every page must have the first page's size.
  const BookletPage& first = in.pages.front();
  for (int i = 1; i < n_in; ++i) {
    // Each page is compared with the first, not with its neighbour, so small differences cannot
    // add up along the file.
    if (std::abs(in.pages[i].w - first.w) > in.size_tol || std::abs(in.pages[i].h - first.h) > in.size_tol)
      return refused(QStringLiteral(
          "Cannot impose files with different page sizes. Use Resize module to make all pages the same size."));
  }
  if (!(first.w > 0) || !(first.h > 0)) return refused(QStringLiteral("The pages of this file have no size."));

  // The sections must pair pages four to a sheet, whoever calls the plan.
  const QString check = centre_pin_fields::section_check(in.sec_pages, in.min_pages, in.custom_sec);
  if (!check.isEmpty()) return refused(check);

  BookletPlan p;
  // The four lists must grow together, and the placeholder at index 0 lets a position serve
  // directly as an index.
  p.p_p = {0};
  p.p_w = {0};
  p.p_h = {0};
  p.p_r = {0};
  for (int i = 0; i < n_in; ++i) {
    p.p_p << (i + 1);
    p.p_w << in.pages[i].w;
    p.p_h << in.pages[i].h;
    p.p_r << in.pages[i].rotation;
  }
  const double last_w = in.pages.back().w, last_h = in.pages.back().h;
  auto add_blanks_at_end = [&](int b) {
    for (int k = 0; k < b; ++k) {
      p.p_p << 0;
      p.p_w << last_w;
      p.p_h << last_h;
      p.p_r << 0;
    }
  };

  int n = n_in;
  if (!in.custom_sec.isEmpty()) {
    // Custom sections: exactly the file's pages, no blanks added.
    p.sec_details = in.custom_sec;
    double held = 0;
    for (const auto& c : centre_pin_fields::custom_items(in.custom_sec)) {
      const double pages = std::trunc(c.pages);
      if (pages < 4) return refused(QStringLiteral("Pages/Section should be 4 or more."));
      const double count = std::trunc(c.count);
      if (count > 0) held += count * pages;
    }
    // The total is kept as a double so that a huge count cannot overflow. Only a match with the
    // file's page count makes the int conversions below safe. "8x16,1x8" needs exactly 136 pages.
    if (held != n)
      return refused(QStringLiteral("The custom sections hold ") + QString::number(held, 'g', 15) +
                     QStringLiteral(" pages; the file has ") + n_text(n) + QStringLiteral("."));
    for (const auto& c : centre_pin_fields::custom_items(in.custom_sec)) {
      const int count = c.count > 0 ? int(std::trunc(c.count)) : 0;
      for (int k = 0; k < count; ++k) p.sec_sizes << int(std::trunc(c.pages));
    }
  } else if (whole(in.sec_pages) <= 0) {
    // Saddle stitch: one section of every page, completed to a multiple of 4.
    const int r = n % 4;
    if (r != 0) {
      p.blanks = 4 - r;
      if (!in.before_last && !in.add_blanks) p.question = centre_pin_blank_question(p.blanks);
      if (in.before_last) {
        // The last input page stays last; the blanks stand just before it.
        for (int k = 0; k < p.blanks; ++k) {
          // The index is taken afresh because each insertion moves the last page one place on. Six
          // pages become 1,2,3,4,5,0,0,6. This option wins when both are ticked.
          const qsizetype at = p.p_p.size() - 1;
          p.p_p.insert(at, 0);
          p.p_w.insert(at, last_w);
          p.p_h.insert(at, last_h);
          p.p_r.insert(at, 0);
        }
      } else {
        add_blanks_at_end(p.blanks);
      }
      n += p.blanks;
    }
    p.sec_sizes << n;
  } else {
    // Sections of S pages; the pages left over go into smaller sections of M pages, placed before
    // the last `odd` full sections.
    const double s_read = whole(in.sec_pages);
    const double m_read = whole(in.min_pages);
    // Both limits are tested on the doubles, before the conversion to int could overflow.
    if (s_read > kBookletMaxSection)
      return refused(QStringLiteral("Pages per section should be no more than ") + n_text(kBookletMaxSection) +
                     QStringLiteral("."));
    if (m_read > kBookletMaxSection)
      return refused(QStringLiteral("Minimum pages per section should be no more than ") +
                     n_text(kBookletMaxSection) + QStringLiteral("."));
    const int S = int(s_read);
    const int M = m_read >= 4 ? int(m_read) : 0;  // below 4 no smaller section can be made
    const int rem = n % S;
    const int r2 = M > 0 ? rem % M : 0;
    // Blanks round the leftover pages up to a multiple of M: 70 pages with S 16 and M 4 leave 6,
    // so 2 blanks are added. They go at the end whatever the blank-page options say.
    if (r2 != 0) {
      p.blanks = M - r2;
      p.question = centre_pin_blank_question(p.blanks);  // always asked for sections
      add_blanks_at_end(p.blanks);
      n += p.blanks;
    }
    // Counted after the blanks, as they can complete a full section: 62 pages with S 16 and M 8
    // become 64, which is 4 full sections and no remainder.
    const int F = n / S;
    const int rem2 = n - S * F;
    if (rem2 > 0 && M == 0)
      return refused(QStringLiteral("Minimum pages per section should be 4 or more for the ") + n_text(rem2) +
                     QStringLiteral(" pages after the full sections."));
    // The odd sections cannot stand outside the list of full sections.
    const int odd = int(std::clamp(whole(in.odd_sec_no), 0.0, double(F)));
    const int K = M > 0 ? rem2 / M : 0;
    for (int k = 0; k < F; ++k) p.sec_sizes << S;
    // `odd` is the number of full sections that follow the smaller ones. For 72 pages with S 16, M
    // 4 and odd 1, the sizes are 16,16,16,4,4,16 and the summary reads "3x16,2x4,1x16".
    for (int k = 0; k < K; ++k) p.sec_sizes.insert(F - odd, M);
    if (rem2 == 0) {
      p.sec_details = n_text(F) + QStringLiteral("x") + n_text(S);
    } else {
      QStringList parts;
      if (F - odd > 0) parts << n_text(F - odd) + QStringLiteral("x") + n_text(S);
      if (K > 0) parts << n_text(K) + QStringLiteral("x") + n_text(M);
      if (odd > 0) parts << n_text(odd) + QStringLiteral("x") + n_text(S);
      p.sec_details = parts.join(QLatin1Char(','));
    }
  }
  p.total_pages = n;

  // Pairs: each section from its outermost sheet to its centre; fronts at odd positions.
  int pos = 0;
  for (int size : p.sec_sizes) {
    const int first_pos = pos + 1, last_pos = pos + size;
    p.sec_start << first_pos;
    p.first_side << int(p.pairs.size());
    // Walks inward from both ends of the section. Eight pages give "8,1", "2,7", "6,3", "4,5"
    // under "Hor" and "1,8", "7,2", "3,6", "5,4" under "Ver". Section sizes are multiples of 4, so
    // every section starts at an odd position and the front/back alternation holds across
    // sections.
    for (int j = first_pos, k = last_pos; k >= j; ++j, --k) {
      const QString pj = n_text(p.p_p[j]), pk = n_text(p.p_p[k]);
      const bool odd_pos = (j % 2) == 1;
      const bool j_first = in.hor ? !odd_pos : odd_pos;
      p.pairs << (j_first ? pj + QLatin1Char(',') + pk : pk + QLatin1Char(',') + pj);
    }
    pos = last_pos;
  }

  // Sheet values.
  p.page_w = p.p_w[1];
  p.page_h = p.p_h[1];
  p.bleed_pt = in.bleed_pt;
  p.extra_pt = in.extra_pt;
  p.thick_pt = in.thick_pt;
  p.mark_space = in.cut_marks ? 11.0 : 0.0;
  // The larger of the two margins is used, not their sum: with cut marks on, an extra of 5 gives
  // 11 and an extra of 20 gives 20.
  if (in.extra_pt > p.mark_space) p.mark_space = in.extra_pt;
  const double centre = in.centre_bleed ? in.bleed_pt : 0.0;
  if (in.hor) {
    p.spread_w = 2 * p.page_w - 2 * centre;
    p.spread_h = p.page_h;
    p.place_w = p.page_w - centre;
    p.place_h = p.page_h;
  } else {
    p.spread_w = p.page_w;
    p.spread_h = 2 * p.page_h - 2 * centre;
    p.place_w = p.page_w;
    p.place_h = p.page_h - centre;
  }
  if (!(p.place_w > 0) || !(p.place_h > 0)) return refused(QStringLiteral("Bleed is too large for the page size."));
  if (in.thick_pt > 0) {
    // A section of 32 pages has 8 sheets, so its innermost one is 7 steps from the outermost. The
    // largest section decides whether the accumulated creep would use up the page.
    int innermost = 0;
    for (int size : p.sec_sizes) innermost = std::max(innermost, size / 4 - 1);
    if (innermost * in.thick_pt >= (in.hor ? p.page_w : p.page_h))
      return refused(QStringLiteral("Creep Value is too large for the page size."));
  }
  p.sheet_w = p.spread_w + 2 * p.mark_space;
  p.sheet_h = p.spread_h + 2 * p.mark_space;
  // Divides the page's height ("Hor") or width ("Ver") evenly among the sections: 842 points and 4
  // sections give 210.5.
  if (in.sec_mark && !p.sec_sizes.isEmpty()) p.sec_mark_step = (in.hor ? p.page_h : p.page_w) / p.sec_sizes.size();
  return p;
}

// `index` counts sheet sides from 0, not pages: sections of 16 and 8 pages open at sides 0 and 8.
bool centre_pin_opens_section(const BookletPlan& plan, int index) { return plan.first_side.contains(index); }
