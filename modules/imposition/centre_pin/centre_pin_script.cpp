// The booklet window's script step: the layout choice, blank-page options, section fields,
// description, lengths and marks, recorded after a completed job and applied on replay so that
// the window imposes the same book it did when the job was recorded.
#include "modules/imposition/centre_pin/centre_pin.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/module1.h"
#include "shared/script_step.h"

#include <QCheckBox>
#include <QLineEdit>
#include <variant>

namespace {

// Lengths are recorded with their unit (the shared recorder); zero, the same in every unit and
// the fields' own opening value, is recorded bare so that a default step reads as it always did.
QString length_value(const QString& text) {
  if (Module1::leading_number(text) == 0 && !text.isEmpty() && text.back().isDigit()) return text;
  return script_step::length_value(text);
}

bool ends_in_unit(const QString& text) {
  const QString tail = text.right(2);
  for (const char* u : {"mm", "cm", "in", "pt"})
    if (tail.compare(QLatin1String(u), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// One recorded control. `length` marks the fields recorded with their unit.
using control = std::variant<color_picker*, QCheckBox*, QLineEdit*>;
struct entry {
  const char* key;
  control c;
  bool length = false;
};

// The nineteen items of the step in their order, then the items that carry the custom sections
// and the section marker (steps written before them end at ecut_color).
QList<entry> step_controls(centre_pin* w) {
  return {
      {"hor", static_cast<QCheckBox*>(nullptr)},  // written and read on its own
      {"last_rotate", w->last_rotate},
      {"add_blanks", w->add_blanks},
      {"before_last", w->before_last},
      {"sec_pages", w->sec_pages},
      {"min_pages", w->min_pages},
      {"odd_sec_no", w->odd_sec_no},
      {"desc", w->desc},
      {"bleed", w->bleed, true},
      {"centre_bleed", w->centre_bleed},
      {"extra", static_cast<QLineEdit*>(w->extra), true},
      {"thick", w->thick, true},
      {"creep_scale", w->creep_scale},
      {"cut_marks", w->cut_marks},
      {"cut_color_picker", w->cut_color_picker},
      {"cut_color", w->cut_color},
      {"ecut_marks", w->ecut_marks},
      {"ecut_color_picker", w->ecut_color_picker},
      {"ecut_color", w->ecut_color},
      {"custom_sec", w->custom_sec},
      {"sec_mark", w->sec_mark},
      {"sm_width", static_cast<QLineEdit*>(w->sm_width), true},
      {"scut_color_picker", w->scut_color_picker},
      {"scut_color", w->scut_color},
  };
}

QString recorded_value(const entry& e) {
  if (auto* const* p = std::get_if<color_picker*>(&e.c)) return QString::number((*p)->currentIndex());
  if (auto* const* b = std::get_if<QCheckBox*>(&e.c)) return Module1::one_zero((*b)->isChecked());
  const QString text = std::get<QLineEdit*>(e.c)->text();
  return e.length ? length_value(text) : text;
}

void apply_value(const entry& e, const QString& value) {
  if (auto* const* p = std::get_if<color_picker*>(&e.c)) {
    // A row the pop-up does not hold selects nothing new. Range first: a huge number from a
    // hand-written step must not reach the integer conversion.
    const double n = Module1::leading_number(value);
    if (n > -1 && n < (*p)->count()) (*p)->set_row(qint64(n));  // toward zero
    (*p)->update();
  } else if (auto* const* b = std::get_if<QCheckBox*>(&e.c)) {
    (*b)->setChecked(Module1::true_false(value));
    (*b)->update();
  } else {
    QLineEdit* f = std::get<QLineEdit*>(e.c);
    f->setText(value);
    f->update();
  }
}

}  // namespace

void centre_pin::write_script() {
  QList<script_step::item> items;
  for (const entry& e : step_controls(this)) {
    if (qstrcmp(e.key, "hor") == 0) {
      items.append({QStringLiteral("hor"),
                    Module1::one_zero(hor(0)->isChecked()) + QLatin1Char(',') + Module1::one_zero(hor(1)->isChecked())});
      continue;
    }
    items.append({QString::fromLatin1(e.key), recorded_value(e)});
  }
  script_step::write_step(QStringLiteral("centre_pin"), items, false);
}

void centre_pin::load_script() {
  const QList<entry> table = step_controls(this);
  QStringList keys;
  for (const entry& e : table) keys << QString::fromLatin1(e.key);
  auto find = [&table](const QString& key) -> const entry* {
    for (const entry& e : table)
      if (key == QLatin1String(e.key)) return &e;
    return nullptr;
  };
  const QList<script_step::item> items = script_step::read_parameters(keys);

  // Lengths with a unit are shown in the preferred unit (the creep to three decimals) and keep
  // their recorded size for the job (the bleed and creep fields leave "pt" as typed, so it is
  // converted here too).
  auto apply = [&](const entry& e, const QString& value) {
    if (e.length && ends_in_unit(value)) {
      QLineEdit* f = std::get<QLineEdit*>(e.c);
      script_step::set_length(f, value, {e.c == control(thick) ? 3 : 2});
      f->update();
      return;
    }
    apply_value(e, value);
  };

  // The custom sections follow the pages per section at once; the marker items come last, so the
  // section handlers cannot overwrite them; "Rotate Last Page" is set again after the section
  // fields, whose handlers untick it under "Ver".
  const QStringList marker_keys = {"sec_mark", "sm_width", "scut_color_picker", "scut_color"};
  bool have_sec_pages = false, have_custom = false, have_rotate = false;
  QString custom_value, rotate_value;
  for (const script_step::item& it : items) {
    if (it.key == QLatin1String("sec_pages")) have_sec_pages = true;
    if (it.key == QLatin1String("custom_sec")) {
      have_custom = true;
      custom_value = it.value;
    }
  }
  QList<script_step::item> marker_items;
  for (const script_step::item& it : items) {
    const entry* e = find(it.key);
    if (!e) continue;
    if (it.key == QLatin1String("hor")) {
      const QStringList parts = it.value.split(QLatin1Char(','));
      for (int k = 0; k < parts.size() && hor(k); ++k)
        if (Module1::true_false(parts[k])) hor(k)->setChecked(true);
      continue;
    }
    if (marker_keys.contains(it.key)) {
      marker_items << it;
      continue;
    }
    if (it.key == QLatin1String("custom_sec") && have_sec_pages) continue;  // applied with sec_pages
    if (it.key == QLatin1String("last_rotate")) {
      have_rotate = true;
      rotate_value = it.value;
    }
    apply(*e, it.value);
    if (it.key == QLatin1String("sec_pages") && have_custom) apply(*find(QStringLiteral("custom_sec")), custom_value);
  }
  for (const script_step::item& it : marker_items) apply(*find(it.key), it.value);
  if (have_rotate && last_rotate->isEnabled()) apply(*find(QStringLiteral("last_rotate")), rotate_value);
}
