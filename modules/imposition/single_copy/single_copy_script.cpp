// The single-copy window's script step: the 52 recorded settings (and three the replay needs to
// give the recorded job: cut_stack, sheet_centre, opa_dia) written after a job, applied on replay.
#include "modules/imposition/single_copy/single_copy.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/module1.h"
#include "shared/script_step.h"

#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <optional>
#include <variant>

namespace {

// What one key records: a pop-up (colour choosers included), a check box, a length field (recorded
// with its unit), a gutter field (a list of lengths, the unit once at its end), a scale field
// (a length while "%" is unticked) or a plain text field.
struct gutter_field { QLineEdit* f; };
struct scale_field { QLineEdit* f; };
using control = std::variant<QComboBox*, QCheckBox*, measure*, gutter_field, scale_field, QLineEdit*>;

struct entry {
  const char* key;
  control c;
};

QList<entry> step_controls(single_copy* w) {
  return {
      {"plate_names", w->plate_names},
      {"set_names", w->set_names},
      {"unit", w->unit},
      {"auto", w->auto_},
      {"sh_wd", w->sh_wd},
      {"sh_ht", w->sh_ht},
      {"prt_wd", w->prt_wd},
      {"prt_ht", w->prt_ht},
      {"bleed", w->bleed},
      {"fold_h", w->fold_h},
      {"fold_v", w->fold_v},
      {"bleed_length", w->bleed_length},
      {"bleed_offset", static_cast<measure*>(w->bleed_offset)},
      {"cut_color_picker", static_cast<QComboBox*>(w->cut_color_picker)},
      {"cut_mark_color", w->cut_mark_color},
      {"job_color_picker", static_cast<QComboBox*>(w->job_color_picker)},
      {"job_color", w->job_color},
      {"rows", w->rows},
      {"columns", w->columns},
      {"fit_page", w->fit_page},
      {"fit_to_page", w->fit_to_page},
      {"no_pg", w->no_pg},
      {"centre_page", w->centre_page},
      {"equal_margins", w->equal_margins},
      {"scale_x", scale_field{w->scale_x}},
      {"scale_y", scale_field{w->scale_y}},
      {"percent", w->percent},
      {"xg", gutter_field{w->xg}},
      {"yg", gutter_field{w->yg}},
      {"left_margin", w->left_margin},
      {"bottom_margin", w->bottom_margin},
      {"r_mark", w->r_mark},
      {"r_offset", w->r_offset},
      {"top_strip", w->top_strip},
      {"plate_desc", w->plate_desc},
      {"plate_desc_size", w->plate_desc_size},
      {"job_desc", w->job_desc},
      {"job_desc_size", w->job_desc_size},
      {"job_location", w->job_location},
      {"repeat", w->repeat},
      {"flip_back", w->flip_back},
      {"auto_rotate", w->auto_rotate},
      {"duplex", w->duplex},
      {"cut_marks", w->cut_marks},
      {"inner", w->inner},
      {"opa", w->opa},
      {"lmark", w->lmark},
      {"s_margin", w->s_margin},
      {"t_margin", w->t_margin},
      {"w_margin", w->w_margin},
      {"side_lay", w->side_lay},
      {"sheet_outline", w->sheet_outline},
      // Read by the writer but not in the original 52: recorded so that a replay gives the
      // recorded job. Older steps without them keep the opening values.
      {"cut_stack", w->cut_stack},
      {"sheet_centre", w->sheet_centre},
      {"opa_dia", w->opa_dia},
  };
}

using script_step::length_value;

QString recorded_value(const control& c, bool percent) {
  if (auto* const* p = std::get_if<QComboBox*>(&c)) return QString::number((*p)->currentIndex());
  if (auto* const* b = std::get_if<QCheckBox*>(&c)) return Module1::one_zero((*b)->isChecked());
  if (auto* const* m = std::get_if<measure*>(&c)) return length_value((*m)->text());
  if (auto* g = std::get_if<gutter_field>(&c)) return length_value(g->f->text());
  if (auto* s = std::get_if<scale_field>(&c)) return percent ? s->f->text() : length_value(s->f->text());
  return std::get<QLineEdit*>(c)->text();
}

// Lengths are shown in the unit in force (as written when that is their unit) and keep their
// recorded size for the job; a gutter list "10,20mm" has the unit once, for every item.
void apply_value(const control& c, const QString& value) {
  if (auto* const* p = std::get_if<QComboBox*>(&c)) {
    // A row the pop-up does not hold (settings removed since the recording, a hand-edited step)
    // keeps the selection. Range first: a huge number must not reach the integer conversion.
    const double n = Module1::leading_number(value);
    if (n > -1 && n < (*p)->count()) (*p)->setCurrentIndex(int(n));
    (*p)->update();
  } else if (auto* const* b = std::get_if<QCheckBox*>(&c)) {
    (*b)->setChecked(Module1::true_false(value));
    (*b)->update();
  } else if (auto* const* m = std::get_if<measure*>(&c)) {
    script_step::set_length(*m, value, {2, false, true});
    (*m)->update();
  } else if (auto* g = std::get_if<gutter_field>(&c)) {
    script_step::set_length(g->f, value, {2, true, true});
    g->f->update();
  } else if (auto* s = std::get_if<scale_field>(&c)) {
    script_step::set_length(s->f, value, {2, false, true});
    s->f->update();
  } else {
    std::get<QLineEdit*>(c)->setText(value);
    std::get<QLineEdit*>(c)->update();
  }
}

}  // namespace

void single_copy::write_script() {
  QList<script_step::item> items;
  for (const entry& e : step_controls(this))
    items.append({QString::fromLatin1(e.key), recorded_value(e.c, percent->isChecked())});
  script_step::write_step(QStringLiteral("single_copy"), items, true);
}

void single_copy::load_script() {
  const QList<entry> table = step_controls(this);
  QStringList keys;
  for (const entry& e : table) keys << QString::fromLatin1(e.key);
  auto find = [&table](const QString& key) -> const entry* {
    for (const entry& e : table)
      if (key == QLatin1String(e.key)) return &e;
    return nullptr;
  };

  // "auto" waits for the end: its handler needs the recorded rows and columns, which follow it.
  // "flip_back" is applied again at the end: the duplex handler, later in the line, clears it.
  std::optional<QString> auto_value, flip_value;
  for (const script_step::item& it : script_step::read_parameters(keys)) {
    const entry* e = find(it.key);
    if (!e) continue;
    if (it.key == QLatin1String("auto")) {
      auto_value = it.value;
      continue;
    }
    if (it.key == QLatin1String("flip_back")) flip_value = it.value;
    apply_value(e->c, it.value);
  }

  if (flip_value && flip_back->isEnabled()) apply_value(control(flip_back), *flip_value);
  if (auto_value) {
    const bool tick = Module1::true_false(*auto_value);
    // Without usable counts Auto Sheet Size could not have been recorded from a job: it stays
    // unticked, without the message.
    if (!tick || (Module1::leading_number(rows->text()) > 0 && Module1::leading_number(columns->text()) > 0)) {
      if (tick) auto_->setEnabled(true);
      auto_->setChecked(tick);
    }
  }
}
