// Sheet and plate settings, the unit change and the Switch of the single-copy window.
#include "modules/imposition/single_copy/single_copy.h"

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

bool is_named(const QString& text, const char* name) {
  return text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// A gutter field re-expressed from `old_unit` into the preferred unit: every item of a list,
// so "3,5" keeps both gutters. Empty items (a gap of 0) stay empty.
QString converted_gutters(const QString& text, const QString& old_unit) {
  // Each item gets the old unit on its own, because the field holds bare numbers and a conversion
  // takes one length at a time.
  QStringList items = text.split(u',');
  for (QString& item : items)
    if (!item.isEmpty()) item = Module1::convert_units(item + old_unit);
  return items.join(u',');
}

}  // namespace

void single_copy::init_defaults() {
  {
    // Clearing and filling a combo box moves its current row, which would run the change handlers
    // on half-filled lists. The blockers end with this block, before the real selections.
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
    // Qt selects row 0 by itself when the first item is added, and choosing a row that is already
    // current sends no signal.
    plate_names->setCurrentIndex(-1);
  }
  plate_names->setCurrentIndex(0);
  // Prefers the first stored setting, in row 1; with none stored, Custom is the only row left.
  set_names->setCurrentIndex(set_names->count() > 1 ? 1 : 0);
}

// The list is matched by position, so its order must follow the members of SheetFields. The
// checks, the loading of a setting and the job all reach the fields through it.
sheet_fields::SheetFields single_copy::sheet_controls() const {
  return {sh_wd, sh_ht, prt_wd, prt_ht, left_margin, bottom_margin, bleed, bleed_length, bleed_offset,
          cut_color_picker, columns, rows};
}

void single_copy::load_defaults(const QString& name) {
  sheet_fields::load_sheet_setting(sheet_controls(), name, set_names->currentText(), QStringLiteral("315.00mm"));
}

// Reads the plate's lines in stored order, and that order counts: the unit line has to come before
// the sizes, since its text is appended to each value, and the width before the height, since the
// label is put together when the height arrives.
void single_copy::load_plate(const QString& name) {
  if (is_named(name, "None")) {
    plate_label->setText(QString());
    return;
  }
  QString unit_text;
  QString width_text;
  for (const setting_lines::line& l : setting_lines::block(Module1::default_plate_name, Module1::default_plate_val,
                                                           name, plate_names->currentText())) {
    const QString key = l.key.toLower();
    const QString converted = Module1::convert_units(l.value + unit_text);
    const double value = Module1::leading_number(converted);
    if (key == QLatin1String("pref_unit")) {
      unit_text = l.value;
    } else if (key == QLatin1String("pl_wd")) {
      width_text = converted;
      pl_x = value;
    } else if (key == QLatin1String("pl_ht")) {
      plate_label->setText(width_text + QStringLiteral("x") + converted);
      pl_y = value;
    } else if (key == QLatin1String("pl_o")) {
      pl_o = value;
    } else if (key == QLatin1String("pl_g")) {
      pl_g = value;
    }
  }
}

void single_copy::load_units() {
  // Has to be saved before the preferred unit is replaced: the conversions below read the old
  // numbers with this unit and express them in the new one.
  const QString old_unit = Module1::pref_unit;
  const QString new_unit = unit->currentText();
  // Stops at the first index without a label, so the label indexes must run without a gap.
  for (int i = 0; unit_label(i); ++i) unit_label(i)->setText(new_unit);
  Module1::pref_unit = new_unit;
  // The plate sizes are kept as plain numbers, so they pass through text to be given their old
  // unit.
  for (double* p : {&pl_x, &pl_y, &pl_o, &pl_g})
    *p = Module1::leading_number(Module1::convert_units(Module1::format_plain(*p) + old_unit));
  for (measure* f : {sh_wd, sh_ht, prt_wd, prt_ht}) f->setText(Module1::convert_units(f->text() + old_unit));
  // A blank margin must stay blank, because the layout takes blank as a request to centre the
  // block rather than as zero.
  for (measure* f : {left_margin, bottom_margin})
    if (!f->text().isEmpty()) f->setText(Module1::convert_units(f->text() + old_unit));
  for (measure* f : {bleed, bleed_length, static_cast<measure*>(bleed_offset)})
    f->setText(Module1::convert_units(f->text() + old_unit));
  for (QLineEdit* f : {xg, yg}) f->setText(converted_gutters(f->text(), old_unit));
  // The scale fields' unit label follows the new unit unless it shows "%".
  if (percent->isChecked())
    if (auto* l = unit_label(10)) l->setText(QStringLiteral("%"));
}

void single_copy::BevelButton1_Action() { sheet_fields::switch_sides(sh_wd, sh_ht, prt_wd, prt_ht); }

void single_copy::set_names_Change() {
  const int row = set_names->currentIndex();
  // The row is -1 while nothing is selected, and there is then no name to load.
  if (row < 0) return;
  const QString name = set_names->itemText(row);
  load_defaults(name);
  if (is_named(name, "Custom")) {
    auto_->setEnabled(true);
  } else {
    // Auto Sheet Size is offered for Custom only. The tick is cleared before the box is disabled,
    // or it would stay in force where the user cannot change it.
    auto_->setChecked(false);
    auto_->setEnabled(false);
  }
}

// Choosing a plate fills its sizes and ticks the marks that go with it; None clears and locks
// those same options, except r_mark, which keeps its state. Either choice ticks auto_rotate again,
// even if the user had unticked it.
void single_copy::plate_names_Change() {
  const int row = plate_names->currentIndex();
  if (row < 0) return;
  const QString name = plate_names->itemText(row);
  if (is_named(name, "None")) {
    plate_label->setText(QString());
    plate_desc->setText(QString());
    plate_desc->setEnabled(false);
    plate_desc_size->setEnabled(false);
    side_lay->setChecked(false);
    side_lay->setEnabled(false);
    sheet_outline->setChecked(false);
    sheet_outline->setEnabled(false);
  } else {
    load_plate(name);
    plate_desc->setEnabled(true);
    plate_desc_size->setEnabled(true);
    r_mark->setChecked(true);
    side_lay->setEnabled(true);
    side_lay->setChecked(true);
    sheet_outline->setChecked(true);
    sheet_outline->setEnabled(true);
  }
  auto_rotate->setChecked(true);
  auto_rotate->setEnabled(true);
}

// Row 0 is the resting row and counts as no choice. Going back to it at the end lets the same unit
// be picked again, and the handler run this causes stops at the row test. The reset must follow
// load_units, which reads the chosen text from the pop-up.
void single_copy::unit_Change() {
  const int row = unit->currentIndex();
  if (row < 1) return;
  load_units();
  unit->setCurrentIndex(0);
}
