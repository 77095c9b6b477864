// The resize window's script step: sixteen items recorded after a completed job and applied, in
// the line's order, on replay; each applied value runs its control's handler as a user's change does.
#include "modules/pages/resize/resize.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/controls/page_list.h"
#include "shared/module1.h"
#include "shared/script_step.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

const QStringList& step_keys() {
  static const QStringList keys = {"as_bleed", "set_size", "max",  "min",   "topm",  "leftm",
                                   "rightm",   "bottomm",  "cut_mark_length", "fill_color_picker",
                                   "fill_col", "font_size", "desc", "anchor", "sides", "pg_no"};
  return keys;
}

bool is_size_word(const QString& text) {
  return text.compare(QLatin1String("max"), Qt::CaseInsensitive) == 0 ||
         text.compare(QLatin1String("min"), Qt::CaseInsensitive) == 0;
}

// A length with the unit it is written in ("12.50mm"; an empty field as the unit alone). The
// words "max" and "min" that the size options leave in the size fields are recorded as they stand.
QString length_value(const QString& text) {
  if (is_size_word(text)) return text;
  return text + Module1::pref_unit;
}

QString states(const QList<QRadioButton*>& buttons) {
  QStringList s;
  for (QRadioButton* b : buttons) s << Module1::one_zero(b->isChecked());
  return s.join(QLatin1Char(','));
}

// Entries past the set's last member name no button and are left out.
void apply_states(const QList<QRadioButton*>& buttons, const QString& value) {
  const QStringList entries = value.split(QLatin1Char(','));
  for (qsizetype k = 0; k < entries.size() && k < buttons.size(); ++k)
    buttons[k]->setChecked(Module1::true_false(entries[k]));
}

} // namespace

void resize::write_script() {
  QList<QRadioButton*> anchors, side_buttons;
  for (int i = 0; i < 9; ++i) anchors << anchor(i);
  for (int i = 0; i < 4; ++i) side_buttons << sides(i);
  const QList<script_step::item> items = {
      {"as_bleed", Module1::one_zero(as_bleed->isChecked())},
      {"set_size", Module1::one_zero(set_size->isChecked())},
      {"max", Module1::one_zero(max->isChecked())},
      {"min", Module1::one_zero(min->isChecked())},
      {"topm", length_value(topm->text())},
      {"leftm", length_value(leftm->text())},
      {"rightm", length_value(rightm->text())},
      {"bottomm", length_value(bottomm->text())},
      {"cut_mark_length", length_value(cut_mark_length->text())},
      {"fill_color_picker", QString::number(fill_color_picker->currentIndex())},
      {"fill_col", fill_col->text()},
      {"font_size", font_size->text()},
      {"desc", desc->text()},
      {"anchor", states(anchors)},
      {"sides", states(side_buttons)},
      {"pg_no", pg_no->text()},
  };
  script_step::write_step(QStringLiteral("resize"), items, false);
}

void resize::load_script() {
  QList<QRadioButton*> anchors, side_buttons;
  for (int i = 0; i < 9; ++i) anchors << anchor(i);
  for (int i = 0; i < 4; ++i) side_buttons << sides(i);
  const QList<QPair<QString, QCheckBox*>> boxes = {
      {"as_bleed", as_bleed}, {"set_size", set_size}, {"max", max}, {"min", min}};
  const QList<QPair<QString, measure*>> lengths = {
      {"topm", topm}, {"leftm", leftm}, {"rightm", rightm}, {"bottomm", bottomm}, {"cut_mark_length", cut_mark_length}};
  const QList<QPair<QString, QLineEdit*>> texts = {
      {"fill_col", fill_col}, {"font_size", font_size}, {"desc", desc}, {"pg_no", pg_no}};

  for (const script_step::item& it : script_step::read_parameters(step_keys())) {
    bool done = false;
    for (const auto& [key, box] : boxes)
      if (!done && it.key == key) {
        box->setChecked(Module1::true_false(it.value));
        done = true;
      }
    for (const auto& [key, field] : lengths)
      if (!done && it.key == key) {
        // A length with its unit keeps its size; older plain numbers read in the unit in force.
        if (script_step::recorded_points(it.value))
          script_step::set_length(field, it.value);
        else
          field->setText(is_size_word(it.value) ? it.value : Module1::convert_units(it.value));
        done = true;
      }
    for (const auto& [key, field] : texts)
      if (!done && it.key == key) {
        field->setText(it.value);
        done = true;
      }
    if (done) continue;
    if (it.key == QLatin1String("fill_color_picker")) {
      // A row the chooser does not hold keeps the row it has.
      const double n = Module1::leading_number(it.value);
      if (n > -1 && n < fill_color_picker->count()) fill_color_picker->setCurrentIndex(int(n));
    } else if (it.key == QLatin1String("anchor")) {
      apply_states(anchors, it.value);
    } else if (it.key == QLatin1String("sides")) {
      apply_states(side_buttons, it.value);
    }
  }
}
