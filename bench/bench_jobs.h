// Job settings the benchmarks share.
#pragma once

#include "modules/imposition/ups/ups.h"
#include "shared/controls/measure.h"

#include <QCheckBox>
#include <QLineEdit>

namespace bench {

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

}  // namespace bench
