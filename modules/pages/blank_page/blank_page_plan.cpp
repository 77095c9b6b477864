#include "modules/pages/blank_page/blank_page_plan.h"

#include "shared/controls/page_list.h"
#include "shared/module1.h"
#include "shared/output_file.h"

#include <QSet>
#include <QStringList>
#include <climits>
#include <cmath>

namespace blank_page_plan {

int count_of(const QString& text) {
  const double v = std::trunc(Module1::leading_number(text));
  if (!(v >= 1)) return 0;
  return v > INT_MAX ? INT_MAX : int(v);
}

QString settings_refusal(const settings& s) {
  if (count_of(s.vblanks) > 0 && count_of(s.vpage) < 1)
    return QStringLiteral("Cannot add blank pages after every ") + s.vpage +
           QStringLiteral(" pages. Enter a whole number of pages of 1 or more.");
  return QString();
}

plan make_plan(const settings& s, int page_count) {
  plan out;
  out.refusal = settings_refusal(s);
  if (!out.refusal.isEmpty()) return out;
  // The interval is checked whenever it holds a positive number, whether or not blanks are asked for.
  const int n = count_of(s.vpage);
  if (Module1::leading_number(s.vpage) > 0 && n >= 1 && page_count % n != 0) {
    out.refusal = QStringLiteral("Number of pages not multiples of ") + s.vpage;
    return out;
  }
  auto blanks = [&out](int count) {
    for (int i = 0; i < count; ++i) out.pages << 0;
  };
  const int after = count_of(s.ablanks);
  const int every = count_of(s.vblanks);
  // Page p is selected when the expanded list holds "," p ","; its items, as written, say the same.
  const QStringList items = after > 0 ? page_list::expand(s.pg_after, page_count).split(u',', Qt::SkipEmptyParts)
                                      : QStringList();
  const QSet<QString> selected(items.begin(), items.end());
  // The size of the output is known before a page is planned: counts typed in the billions are
  // refused, not run until memory fails.
  double total = double(count_of(s.fblanks)) + count_of(s.lblanks) + page_count;
  if (after > 0) {
    qint64 chosen = 0;
    for (int p = 1; p <= page_count; ++p) chosen += selected.contains(QString::number(p)) ? 1 : 0;
    if (chosen == 0) {
      out.refusal = page_list::nothing_selected(s.pg_after);
      return out;
    }
    total += double(after) * double(chosen);
  } else if (every > 0) {
    total += double(every) * std::ceil(double(page_count) / n);
  }
  if (total > double(max_output_pages)) {
    out.refusal = QStringLiteral("Please enter numbers of blank pages that keep the file to %1 pages or fewer.")
                      .arg(max_output_pages);
    return out;
  }
  blanks(count_of(s.fblanks));
  if (after > 0) {
    for (int p = 1; p <= page_count; ++p) {
      out.pages << p;
      if (selected.contains(QString::number(p))) blanks(after);
    }
  } else if (every > 0) {
    for (int p = 1; p <= page_count;) {
      for (int k = 0; k < n && p <= page_count; ++k) out.pages << p++;
      blanks(every);
    }
  } else {
    out.whole_file = true;
    for (int p = 1; p <= page_count; ++p) out.pages << p;
  }
  blanks(count_of(s.lblanks));
  return out;
}

}  // namespace blank_page_plan
