// Sheet and plate presets, the unit change and the Switch of the N-up window.
#include "modules/imposition/ups/ups.h"

#include "modules/imposition/sheet_fields.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/frame/unit_label.h"
#include "shared/module1.h"
#include "shared/setting_lines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

// A length written in `unit` ("mm", "in", "cm", "pt"; empty: the preferred unit) in points, exactly.
double length_in_points(double value, const QString& unit) {
  const QString u = (unit.isEmpty() ? Module1::pref_unit : unit).toLower();
  if (u == QLatin1String("mm")) return value / 25.4 * 72;
  if (u == QLatin1String("cm")) return value / 2.54 * 72;
  if (u == QLatin1String("in")) return value * 72;
  if (u == QLatin1String("pt")) return value;
  return 0;
}

} // namespace

void ups::init_defaults() {
  {
    const QSignalBlocker b1(set_names);
    const QSignalBlocker b2(plate_names);
    set_names->clear();
    set_names->addItem(QStringLiteral("Custom"));
    plate_names->clear();
    plate_names->addItem(QStringLiteral("None"));
    set_names->addItems(Module1::default_group_name);
    plate_names->addItems(Module1::default_plate_name);
    // No row selected yet, so that the selections below run the change handlers.
    set_names->setCurrentIndex(-1);
    plate_names->setCurrentIndex(-1);
  }
  set_names->setCurrentIndex(set_names->count() > 1 ? 1 : 0);
  plate_names->setCurrentIndex(0);
}

sheet_fields::SheetFields ups::sheet_controls() const {
  return {sh_wd, sh_ht, prt_wd, prt_ht, left_margin, bottom_margin, bleed, bleed_length, bleed_offset,
          cut_color_picker, columns, rows};
}

void ups::load_defaults(const QString& name) {
  sheet_fields::load_sheet_setting(sheet_controls(), name, set_names->currentText(), QStringLiteral("310.00mm"));
}

void ups::load_plate(const QString& name) {
  if (name.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0) {
    plate_label->setText(QString());
    return;
  }
  QString unit_text;
  QString width_text;
  for (const setting_lines::line& l : setting_lines::block(Module1::default_plate_name, Module1::default_plate_val,
                                                           name, plate_names->currentText())) {
    const QString key = l.key.toLower();
    // The label shows the converted text; the properties keep the exact length in points, so a
    // later change of unit cannot make the writers read them in the wrong unit.
    const QString converted = Module1::convert_units(l.value + unit_text);
    const double pts = length_in_points(Module1::leading_number(l.value), unit_text);
    if (key == QLatin1String("pref_unit")) {
      unit_text = l.value;
    } else if (key == QLatin1String("pl_wd")) {
      pl_x = pts;
      width_text = converted;
    } else if (key == QLatin1String("pl_ht")) {
      pl_y = pts;
      plate_label->setText(width_text + QStringLiteral("x") + converted);
    } else if (key == QLatin1String("pl_o")) {
      pl_o = pts;
    } else if (key == QLatin1String("pl_g")) {
      pl_g = pts;
    }
  }
}

void ups::load_units() {
  // The fields are written in the unit in force, which is the preferred unit (the labels may
  // still show their design text while a step is replayed).
  const QString old_unit = Module1::pref_unit;
  const QString new_unit = unit->currentText();
  for (int i = 0; unit_label(i); ++i) unit_label(i)->setText(new_unit);
  Module1::pref_unit = new_unit;
  auto convert = [&old_unit](measure* f) {
    // "Auto" (Auto Sheet Size) is no length: it stays.
    if (f->text() == QLatin1String("Auto")) return;
    f->setText(Module1::convert_units(f->text() + old_unit));
  };
  for (measure* f : {sh_wd, sh_ht, prt_wd, prt_ht}) convert(f);
  for (measure* f : {left_margin, bottom_margin})
    if (!f->text().isEmpty()) convert(f);
  for (measure* f : {bleed, bleed_length}) convert(f);
  convert(bleed_offset);
  for (measure* f : {xg, yg}) convert(f);
  if (percent->isChecked()) {
    if (auto* l = unit_label(6)) l->setText(QStringLiteral("%"));
  }
}

void ups::do_switch() { sheet_fields::switch_sides(sh_wd, sh_ht, prt_wd, prt_ht); }

void ups::BevelButton1_Action() { do_switch(); }

void ups::set_names_Change() {
  const int row = set_names->currentIndex();
  if (row < 0) return;
  const QString name = set_names->itemText(row);
  load_defaults(name);
  if (name.compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0) {
    auto_->setEnabled(true);
  } else {
    auto_->setChecked(false);
    auto_->setEnabled(false);
  }
}

void ups::plate_names_Change() {
  const int row = plate_names->currentIndex();
  if (row < 0) return;
  const QString name = plate_names->itemText(row);
  if (name.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0) {
    plate_label->setText(QString());
    plate_desc->setText(QString());
    plate_desc->setEnabled(false);
    plate_desc_size->setEnabled(false);
    side_lay->setChecked(false);
    side_lay->setEnabled(false);
    sheet_outline->setChecked(false);
    sheet_outline->setEnabled(false);
    return;
  }
  load_plate(name);
  r_mark->setChecked(true);
  plate_desc->setEnabled(true);
  plate_desc_size->setEnabled(true);
  side_lay->setChecked(true);
  side_lay->setEnabled(true);
  sheet_outline->setChecked(true);
  sheet_outline->setEnabled(true);
}

void ups::unit_Change() {
  const int row = unit->currentIndex();
  if (row < 1) return;
  load_units();
  unit->setCurrentIndex(0);
}
