#include "tile_test_support.h"

#include "shared/controls/measure.h"

#include <QCheckBox>

void TileTest::example_settings(tile* w, bool auto_rotate) {
  Module1::pref_unit = QStringLiteral("pt");
  w->sh_wd->setText("300");
  w->sh_ht->setText("400");
  w->prt_wd->setText("250");
  w->prt_ht->setText("350");
  w->overlap->setText("10");
  w->info_space->setText("");
  w->duplex->setChecked(false);
  w->auto_rotate->setChecked(auto_rotate);
}
