#include "modules/pages/duplicate/duplicate_plan.h"

#include "shared/controls/page_list.h"
#include "shared/module1.h"
#include "shared/output_file.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace duplicate_plan {

int times_of(const QString& text) {
  const double v = std::trunc(Module1::leading_number(text));
  if (!(v > INT_MIN)) return INT_MIN;
  return v > INT_MAX ? INT_MAX : int(v);
}

namespace {

// selected[p] for pages 1 .. page_count (index 0 unused).
std::vector<bool> selected_pages(const settings& s, int page_count) {
  const bool all = s.selection.isEmpty();
  std::vector<bool> selected(size_t(std::max(page_count, 0)) + 1, all);
  if (!all) {
    // Page p is selected when the expanded list holds "," p ","; its items, as written, say the same.
    const QStringList items = page_list::expand(s.selection, page_count).split(u',', Qt::SkipEmptyParts);
    const QSet<QString> named(items.begin(), items.end());
    for (int p = 1; p <= page_count; ++p) selected[size_t(p)] = named.contains(QString::number(p));
  }
  return selected;
}

}  // namespace

QString refusal(const settings& s, int page_count) {
  const std::vector<bool> selected = selected_pages(s, page_count);
  const double chosen = double(std::count(selected.begin() + 1, selected.end(), true));
  if (!s.selection.isEmpty() && chosen == 0) return page_list::nothing_selected(s.selection);
  // Both orders write each selected page N times and each kept unselected page once.
  const double n_times = times_of(s.times);
  const double kept = s.selection.isEmpty() || !s.delete_others ? page_count - chosen : 0;
  if (n_times >= 1 && n_times * chosen + kept > double(max_output_pages))
    return QStringLiteral("Please enter a number of times that keeps the file to %1 pages or fewer.")
        .arg(max_output_pages);
  return QString();
}

QList<int> sequence(const settings& s, int page_count) {
  const int n_times = times_of(s.times);
  const bool all = s.selection.isEmpty();
  const std::vector<bool> selected = selected_pages(s, page_count);
  // Unselected pages are dropped only when a selection was given.
  const bool drop_others = !all && s.delete_others;

  QList<int> out;
  if (s.page_wise) {
    for (int p = 1; p <= page_count; ++p) {
      if (!selected[size_t(p)] && drop_others) continue;
      const int copies = selected[size_t(p)] ? n_times : 1;
      for (int c = 0; c < copies; ++c) out << p;
    }
  } else {
    for (int pass = 1; pass <= n_times; ++pass)
      for (int p = 1; p <= page_count; ++p)
        if (selected[size_t(p)] || (pass == 1 && !drop_others)) out << p;
  }
  return out;
}

}  // namespace duplicate_plan
