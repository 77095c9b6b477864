#include "modules/imposition/ss_perfect/ss_perfect_plan.h"

#include "shared/module1.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace ss_perfect_plan {

QList<section_group> read_breakup(const QString& text) {
  QList<section_group> groups;
  for (const QString& item : text.split(u',')) {
    const QStringList parts = item.split(u'x', Qt::KeepEmptyParts, Qt::CaseInsensitive);
    section_group g;
    g.count = std::trunc(Module1::leading_number(parts.value(0)));
    g.size = parts.size() > 1 ? Module1::leading_number(parts.value(1)) : 0;
    groups << g;
  }
  return groups;
}

namespace {

// The pair (k, l) in the order the spread carries it: odd k stands right in a horizontal spread and
// lower in a vertical one; even k the other way round.
void append_pair(QList<int>& ipage, int k, int l, bool horizontal) {
  const bool k_first = (k % 2 != 0) != horizontal;
  ipage << (k_first ? k : l) << (k_first ? l : k);
}

}  // namespace

plan pair_list(bool saddle, const QString& breakup, bool horizontal, int spreads) {
  plan out;
  QList<section_group> groups;
  if (saddle)
    groups << section_group{1, 2.0 * spreads};
  else
    groups = read_breakup(breakup);

  double d = 0;
  bool any = false;
  for (const section_group& g : groups) {
    // Sections of less than a page hold nothing; skipping them also keeps a huge count from
    // running without adding a pair.
    if (g.count < 1 || !(g.size >= 1)) continue;
    for (double c = 0; c < g.count; ++c) {
      any = true;
      const double first = d + 1;
      const double last = first + g.size - 1;
      int k = int(std::trunc(first));
      int l = int(std::trunc(std::min(last, 2e9)));
      while (l >= k) {
        append_pair(out.ipage, k, l, horizontal);
        ++k;
        --l;
        if (out.ipage.size() / 2 > spreads) {
          out.refusal = QStringLiteral("The section breakup needs more spreads than the file has (%1). "
                                       "Check the section breakup.")
                            .arg(spreads);
          out.ipage.clear();
          return out;
        }
      }
      d = last;
    }
  }
  if (!any) {
    out.refusal = saddle ? QStringLiteral("The file has no spreads.")
                         : QStringLiteral("The section breakup gives no section. "
                                          "Enter it as for example 8x16,1x8+4,1x8.");
    out.ipage.clear();
  }
  return out;
}

QList<source> page_sources(const QList<int>& ipage) {
  QList<source> out(ipage.size());
  for (qsizetype p = 0; p < ipage.size(); ++p) {
    const int page = ipage[p];
    if (page < 1 || page > ipage.size() || out[page - 1].spread != 0) continue;
    const qsizetype q = p + 1;
    out[page - 1] = {int((q + 1) / 2), q % 2 == 0};
  }
  return out;
}

}  // namespace ss_perfect_plan
