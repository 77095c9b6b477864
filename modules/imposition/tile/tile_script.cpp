// The tiling window's "tile" script step: nine items in a fixed order, lengths recorded with their
// unit so that a replay under another preferred unit keeps the sizes.
#include "modules/imposition/tile/tile.h"

#include "shared/controls/measure.h"
#include "shared/module1.h"
#include "shared/script_step.h"

#include <QCheckBox>
#include <QComboBox>

void tile::write_script() {
  script_step::write_step(QStringLiteral("tile"),
                          {{QStringLiteral("set_names"), QString::number(set_names->currentIndex())},
                           {QStringLiteral("sh_wd"), script_step::length_value(sh_wd->text())},
                           {QStringLiteral("sh_ht"), script_step::length_value(sh_ht->text())},
                           {QStringLiteral("prt_wd"), script_step::length_value(prt_wd->text())},
                           {QStringLiteral("prt_ht"), script_step::length_value(prt_ht->text())},
                           {QStringLiteral("overlap"), script_step::length_value(overlap->text())},
                           {QStringLiteral("info_space"), script_step::length_value(info_space->text())},
                           {QStringLiteral("duplex"), Module1::one_zero(duplex->isChecked())},
                           {QStringLiteral("auto_rotate"), Module1::one_zero(auto_rotate->isChecked())}},
                          false);
}

void tile::load_script() {
  const QStringList keys = {"set_names", "sh_wd", "sh_ht", "prt_wd", "prt_ht", "overlap", "info_space",
                            "duplex", "auto_rotate"};
  for (const script_step::item& it : script_step::read_parameters(keys)) {
    if (it.key == QLatin1String("set_names")) {
      // A row the chooser does not hold (settings changed since the recording, or "-1") selects nothing.
      const double row = Module1::leading_number(it.value);
      set_names->setCurrentIndex(row > -1 && row < set_names->count() ? int(row) : -1);
      set_names->update();
    } else if (it.key == QLatin1String("duplex")) {
      duplex->setChecked(Module1::true_false(it.value));
      duplex->update();
    } else if (it.key == QLatin1String("auto_rotate")) {
      auto_rotate->setChecked(Module1::true_false(it.value));
      auto_rotate->update();
    } else {
      measure* f = it.key == QLatin1String("sh_wd")    ? sh_wd
                   : it.key == QLatin1String("sh_ht")  ? sh_ht
                   : it.key == QLatin1String("prt_wd") ? prt_wd
                   : it.key == QLatin1String("prt_ht") ? prt_ht
                   : it.key == QLatin1String("overlap") ? overlap
                                                        : info_space;
      script_step::set_length(f, it.value);  // shown in the preferred unit, the recorded size kept
      f->update();
    }
  }
}
