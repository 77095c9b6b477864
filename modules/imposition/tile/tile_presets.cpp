// The tiling window's sheet presets and the Switch of widths and heights.
#include "modules/imposition/tile/tile.h"

#include "modules/imposition/sheet_fields.h"

#include "shared/controls/measure.h"
#include "shared/module1.h"
#include "shared/setting_lines.h"

#include <QComboBox>
#include <QSignalBlocker>

// Fills the preset chooser and turns the chosen preset into sheet and print sizes in the fields.
// Selecting another row, by hand or from code, runs set_names_Change, which hands the row's text
// to load_defaults; with no presets, init_defaults calls load_defaults itself. The list is filled
// with signals blocked and left at -1, so that selecting row 0 afterwards counts as a change and
// fires the handler.
void tile::init_defaults() {
  {
    const QSignalBlocker block(set_names);
    set_names->clear();
    set_names->addItems(Module1::default_group_name);
    set_names->setCurrentIndex(-1);
  }
  if (set_names->count() > 0)
    set_names->setCurrentIndex(0);  // its change handler applies the setting
  else
    load_defaults(QString());
}

void tile::load_defaults(const QString& name) {
  if (name.isEmpty() || name.compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0) {
    sh_wd->setText(QStringLiteral("320.00mm"));
    sh_ht->setText(QStringLiteral("475.00mm"));
    prt_wd->setText(QStringLiteral("315.00mm"));
    prt_ht->setText(QStringLiteral("450.00mm"));
  } else {
    QString unit;  // the setting's own unit, from its "pref_unit" line on
    for (const setting_lines::line& l :
         setting_lines::block(Module1::default_group_name, Module1::default_group_val, name, name)) {
      const QString key = l.key.toLower();
      // With a pref_unit of "in", a later sh_wd of 12 is converted as "12in"; a line standing
      // before pref_unit gets no unit added.
      const QString converted = Module1::convert_units(l.value + unit);
      if (key == QLatin1String("pref_unit")) unit = l.value;
      else if (key == QLatin1String("sh_wd")) sh_wd->setText(converted);
      else if (key == QLatin1String("sh_ht")) sh_ht->setText(converted);
      else if (key == QLatin1String("prt_wd")) prt_wd->setText(converted);
      else if (key == QLatin1String("prt_ht")) prt_ht->setText(converted);
    }
  }
  // Every load puts the overlap back to 10mm, whatever was typed, and leaves info_space alone.
  overlap->setText(QStringLiteral("10mm"));
  sh_wd->selectAll();
  sh_wd->setFocus();
}

void tile::do_switch() { sheet_fields::switch_sides(sh_wd, sh_ht, prt_wd, prt_ht); }

void tile::set_names_Change() {
  const int row = set_names->currentIndex();
  // With no row selected, as after load_script meets an unknown row, the fields keep their values.
  if (row < 0) return;
  load_defaults(set_names->itemText(row));
}

void tile::BevelButton1_Action() { do_switch(); }
