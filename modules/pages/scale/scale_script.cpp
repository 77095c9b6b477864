// The scaling window's script step: its items recorded after a completed job and applied, in the
// line's order, on replay; each applied value runs its control's handler as a user's change does,
// and every control's item comes after the items whose handlers rewrite it.
#include "modules/pages/scale/scale.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/page_list.h"
#include "shared/module1.h"
#include "shared/script_step.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// The thirteen items of the step in their order, with the percentages after "Percentage" and the
// two one-side options after "stretch_size".
const QStringList& step_keys() {
  static const QStringList keys = {"max",          "min",          "values",       "Percentage",  "p_width",
                                   "p_height",     "s_width",      "s_height",     "exact_size",  "crop_size",
                                   "stretch_size", "repeat_size",  "stretch_side", "fill_color_picker",
                                   "fill_col",     "sides",        "pg_no"};
  return keys;
}

} // namespace

void scale::write_script() {
  // Lengths carry their unit so that a replay under another unit keeps the size; percentages and
  // texts that are no number stand as they are.
  auto length = [this](const QLineEdit* f) {
    return values->isChecked() ? script_step::length_value(f->text()) : f->text();
  };
  QStringList side_states;
  for (int i = 0; i < 4; ++i) side_states << Module1::one_zero(sides(i)->isChecked());
  const QList<script_step::item> items = {
      {"max", Module1::one_zero(max->isChecked())},
      {"min", Module1::one_zero(min->isChecked())},
      {"values", Module1::one_zero(values->isChecked())},
      {"Percentage", Module1::one_zero(Percentage->isChecked())},
      {"p_width", p_width->text()},
      {"p_height", p_height->text()},
      {"s_width", length(s_width)},
      {"s_height", length(s_height)},
      {"exact_size", Module1::one_zero(exact_size->isChecked())},
      {"crop_size", Module1::one_zero(crop_size->isChecked())},
      {"stretch_size", Module1::one_zero(stretch_size->isChecked())},
      {"repeat_size", Module1::one_zero(repeat_size->isChecked())},
      {"stretch_side", Module1::one_zero(stretch_side->isChecked())},
      {"fill_color_picker", QString::number(fill_color_picker->currentIndex())},
      {"fill_col", fill_col->text()},
      {"sides", side_states.join(QLatin1Char(','))},
      {"pg_no", pg_no->text()},
  };
  script_step::write_step(QStringLiteral("scale"), items, false);
}

void scale::load_script() {
  const QList<QPair<QString, QCheckBox*>> boxes = {
      {"max", max},           {"min", min},           {"values", values},
      {"Percentage", Percentage}, {"exact_size", exact_size}, {"crop_size", crop_size},
      {"stretch_size", stretch_size}, {"repeat_size", repeat_size}, {"stretch_side", stretch_side}};
  const QList<QPair<QString, QLineEdit*>> texts = {
      {"p_width", p_width}, {"p_height", p_height}, {"fill_col", fill_col}, {"pg_no", pg_no}};

  bool have_percentages = false;
  QString old_width, old_height;
  for (const script_step::item& it : script_step::read_parameters(step_keys())) {
    bool done = false;
    for (const auto& [key, box] : boxes)
      if (!done && it.key == key) {
        box->setChecked(Module1::true_false(it.value));
        done = true;
      }
    for (const auto& [key, field] : texts)
      if (!done && it.key == key) {
        field->setText(it.value);
        if (field == p_width || field == p_height) have_percentages = true;
        done = true;
      }
    if (done) continue;
    if (it.key == QLatin1String("s_width") || it.key == QLatin1String("s_height")) {
      QLineEdit* f = it.key == QLatin1String("s_width") ? s_width : s_height;
      // The field itself leaves "pt" as typed, so the reader converts every recorded unit.
      script_step::set_length(f, it.value);  // shown in the unit in force, the recorded size kept
      (f == s_width ? old_width : old_height) = it.value;
    } else if (it.key == QLatin1String("fill_color_picker")) {
      // The row read as a number, toward zero; a row the chooser does not hold keeps its row.
      const double n = Module1::leading_number(it.value);
      if (n > -1 && n < fill_color_picker->count()) fill_color_picker->setCurrentIndex(int(n));
    } else if (it.key == QLatin1String("sides")) {
      // Items past the fourth name no button and are left out.
      const QStringList entries = it.value.split(QLatin1Char(','));
      for (int k = 0; k < entries.size() && k < 4; ++k) sides(k)->setChecked(Module1::true_false(entries[k]));
    }
  }
  // Older steps held a percentage job's percentages in the size items only.
  if (Percentage->isChecked() && !have_percentages) {
    p_width->setText(old_width);
    p_height->setText(old_height);
  }
}
