// The N-up window's script step: 53 items recorded after a completed job, applied on replay so
// that the window is set as it was when the job was recorded.
#include "modules/imposition/ups/ups.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/module1.h"
#include "shared/script_step.h"

#include <QCheckBox>
#include <QByteArray>
#include <QComboBox>
#include <QLineEdit>
#include <variant>

namespace {

// One recorded control: a pop-up (QComboBox, colour choosers included), a check box, a length
// field (recorded with its unit) or a plain text field.
using control = std::variant<QComboBox*, QCheckBox*, measure*, QLineEdit*>;

struct entry {
  const char* key;
  control c;
};

QList<entry> step_controls(ups* w) {
  return {
      {"plate_names", w->plate_names},       {"set_names", w->set_names},
      {"unit", w->unit},                     {"auto", w->auto_},
      {"sh_wd", w->sh_wd},                   {"sh_ht", w->sh_ht},
      {"prt_wd", w->prt_wd},                 {"prt_ht", w->prt_ht},
      {"bleed", w->bleed},                   {"fold_h", w->fold_h},
      {"fold_v", w->fold_v},                 {"bleed_length", w->bleed_length},
      {"bleed_offset", static_cast<measure*>(w->bleed_offset)},
      {"cut_color_picker", static_cast<QComboBox*>(w->cut_color_picker)},
      {"cut_mark_color", w->cut_mark_color},
      {"job_color_picker", static_cast<QComboBox*>(w->job_color_picker)},
      {"job_color", w->job_color},           {"rows", w->rows},
      {"columns", w->columns},               {"fit_page", w->fit_page},
      {"centre_page", w->centre_page},       {"equal_margins", w->equal_margins},
      {"scale_x", w->scale_x},               {"scale_y", w->scale_y},
      {"percent", w->percent},               {"xg", w->xg},
      {"yg", w->yg},                         {"left_margin", w->left_margin},
      {"bottom_margin", w->bottom_margin},   {"r_mark", w->r_mark},
      {"r_offset", w->r_offset},             {"top_strip", w->top_strip},
      {"plate_desc", w->plate_desc},         {"plate_desc_size", w->plate_desc_size},
      {"job_desc", w->job_desc},             {"job_desc_size", w->job_desc_size},
      {"mixed", w->mixed},                   {"flip_back", w->flip_back},
      {"auto_rotate", w->auto_rotate},       {"duplex", w->duplex},
      {"head", w->head},                     {"turn", w->turn},
      {"tumble", w->tumble},                 {"fill_blanks", w->fill_blanks},
      {"cut_marks", w->cut_marks},           {"inner", w->inner},
      {"opa", w->opa},                       {"lmark", w->lmark},
      {"s_margin", w->s_margin},             {"t_margin", w->t_margin},
      {"w_margin", w->w_margin},             {"side_lay", w->side_lay},
      {"sheet_outline", w->sheet_outline},
  };
}

using script_step::length_value;

// The scale fields are plain text fields, but they hold lengths in the preferred unit while "%"
// is unticked: those are recorded with their unit too, and turned into the unit in force on replay.
bool is_scale_key(const char* key) { return qstrcmp(key, "scale_x") == 0 || qstrcmp(key, "scale_y") == 0; }

bool ends_in_unit(const QString& text) {
  for (const char* u : {"mm", "cm", "in", "pt"})
    if (text.size() > 2 && text.endsWith(QLatin1String(u), Qt::CaseInsensitive)) return true;
  return false;
}

QString recorded_value(const control& c) {
  if (auto* const* p = std::get_if<QComboBox*>(&c)) return QString::number((*p)->currentIndex());
  if (auto* const* b = std::get_if<QCheckBox*>(&c)) return Module1::one_zero((*b)->isChecked());
  if (auto* const* m = std::get_if<measure*>(&c)) return length_value((*m)->text());
  return std::get<QLineEdit*>(c)->text();
}

void apply_value(const control& c, const QString& value) {
  if (auto* const* p = std::get_if<QComboBox*>(&c)) {
    // A row that the pop-up does not hold (settings removed since the recording) selects nothing new.
    // Range first: a huge number from a hand-written step must not reach the integer conversion.
    const double n = Module1::leading_number(value);
    if (n > -1 && n < (*p)->count()) (*p)->setCurrentIndex(int(n));  // toward zero
  } else if (auto* const* b = std::get_if<QCheckBox*>(&c)) {
    (*b)->setChecked(Module1::true_false(value));
  } else if (auto* const* m = std::get_if<measure*>(&c)) {
    script_step::set_length(*m, value);  // shown in the unit in force, the recorded size kept
  } else {
    std::get<QLineEdit*>(c)->setText(value);
  }
  std::visit([](auto* w) { w->update(); }, c);
}

} // namespace

void ups::write_script() {
  QList<script_step::item> items;
  for (const entry& e : step_controls(this)) {
    QString value = recorded_value(e.c);
    if (is_scale_key(e.key) && !percent->isChecked()) value = length_value(value);
    items.append({QString::fromLatin1(e.key), value});
  }
  script_step::write_step(QStringLiteral("ups"), items, true);
}

void ups::load_script() {
  const QList<entry> table = step_controls(this);
  QStringList keys;
  for (const entry& e : table) keys << QString::fromLatin1(e.key);
  auto find = [&table](const QString& key) -> const entry* {
    for (const entry& e : table)
      if (key == QLatin1String(e.key)) return &e;
    return nullptr;
  };

  // "auto" is applied last: its handler needs the recorded rows and columns. The boxes that the
  // turning handlers tick or untick (auto_rotate, head, centre_page and, through centre_page,
  // inner) are applied in their place and once more after the turning boxes, so that the window
  // ends as it was recorded.
  QString auto_value;
  bool have_auto = false;
  const QStringList again_keys = {"auto_rotate", "head", "centre_page", "inner"};
  QStringList again_values(again_keys.size());
  QList<bool> have_again(again_keys.size(), false);

  for (const script_step::item& it : script_step::read_parameters(keys)) {
    const entry* e = find(it.key);
    if (!e) continue;
    if (it.key == QLatin1String("auto")) {
      have_auto = true;
      auto_value = it.value;
      continue;
    }
    if (is_scale_key(e->key) && ends_in_unit(it.value)) {
      QLineEdit* f = std::get<QLineEdit*>(e->c);
      script_step::set_length(f, it.value);
      f->update();
      continue;
    }
    const qsizetype k = again_keys.indexOf(it.key);
    if (k >= 0) {
      have_again[k] = true;
      again_values[k] = it.value;
    }
    apply_value(e->c, it.value);
  }

  for (qsizetype k = 0; k < again_keys.size(); ++k) {
    if (!have_again[k]) continue;
    auto* box = std::get<QCheckBox*>(find(again_keys[k])->c);
    // A box a turning rule keeps disabled stays as the rule left it.
    if (box->isEnabled()) apply_value(control(box), again_values[k]);
  }
  if (have_auto) {
    const bool tick = Module1::true_false(auto_value);
    // A step that ticks Auto Sheet Size without usable counts could not have been recorded from
    // a job; it is left unticked, without the message.
    if (!tick || (Module1::leading_number(rows->text()) > 0 && Module1::leading_number(columns->text()) > 0)) {
      if (tick) auto_->setEnabled(true);
      auto_->setChecked(tick);
    }
  }
}
