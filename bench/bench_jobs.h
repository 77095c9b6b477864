// Job settings the benchmarks share.
#pragma once

#include "modules/imposition/tile/tile.h"
#include "modules/imposition/ups/ups.h"
#include "shared/controls/measure.h"

#include <QCheckBox>
#include <QLineEdit>

namespace bench {

// A job's window, opened as the user opens it.
template <class W>
W* open_window() {
  W* w = W::instance();
  w->show();
  return w;
}

// Four A4 pages a 450 x 640 mm sheet, with cut marks, no duplex or turning: every page placed as a
// form (the placing path).
inline void four_a4_up(ups* w) {
  w->duplex->setChecked(false);
  w->auto_rotate->setChecked(false);
  w->xg->setText(QStringLiteral("0"));
  w->yg->setText(QStringLiteral("0"));
  for (measure* e : {w->sh_wd, w->prt_wd}) e->setText(QStringLiteral("450"));
  for (measure* e : {w->sh_ht, w->prt_ht}) e->setText(QStringLiteral("640"));
  w->cut_marks->setChecked(true);
}

// Each A4 page onto four A4 sheets (a print area a little smaller than the page), overlapping by
// 10 mm, no duplex or turning.
inline void four_a4_tiles(tile* w) {
  w->sh_wd->setText(QStringLiteral("210"));
  w->sh_ht->setText(QStringLiteral("297"));
  w->prt_wd->setText(QStringLiteral("190"));
  w->prt_ht->setText(QStringLiteral("277"));
  w->overlap->setText(QStringLiteral("10"));
  w->duplex->setChecked(false);
  w->auto_rotate->setChecked(false);
}

}  // namespace bench
