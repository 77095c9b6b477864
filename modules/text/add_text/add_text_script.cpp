// The text stamping window's script step: 34 settings and the font by name, recorded after a job
// and applied on replay, item by item in line order, so that each control's handler runs as it
// would for the user.
#include "modules/text/add_text/add_text.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/page_list.h"
#include "shared/module1.h"
#include "shared/script_step.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <cmath>

namespace {

enum class kind { text, length, tick, position, gradient, page_choice, family };

struct entry {
  const char* key;
  kind k;
  QWidget* control;
};

QList<entry> step_controls(add_text* w) {
  return {
      {"field", kind::text, w->field},
      {"d_page", kind::text, w->d_page},
      {"num_start", kind::text, w->num_start},
      {"of_pages", kind::tick, w->of_pages},
      {"digits", kind::text, w->digits},
      {"only_selected", kind::tick, w->only_selected},
      {"prefix_text", kind::text, w->prefix_text},
      {"suffix_text", kind::text, w->suffix_text},
      {"p_x", kind::length, w->p_x},
      {"p_y", kind::length, w->p_y},
      {"text_align", kind::position, w->text_align},
      {"rot", kind::text, w->rot},
      {"p_lead", kind::length, w->p_lead},
      {"p_kern", kind::length, w->p_kern},
      {"kern_align", kind::position, w->kern_align},
      {"font_name", kind::position, w->font_name},
      {"text_size", kind::text, w->text_size},
      {"increase_by", kind::text, w->increase_by},
      {"text_color_picker", kind::position, w->text_color_picker},
      {"text_col", kind::text, w->text_col},
      {"fill_opacity", kind::text, w->fill_opacity},
      {"stroke_color_picker", kind::position, w->stroke_color_picker},
      {"stroke_col", kind::text, w->stroke_col},
      {"stroke_opacity", kind::text, w->stroke_opacity},
      {"stroke_width", kind::text, w->stroke_width},
      {"linear", kind::tick, w->linear},
      {"radial", kind::tick, w->Radial},
      {"ang_menu", kind::position, w->ang_menu},
      {"ang_rad", kind::text, w->ang_rad},
      {"gradient_box", kind::gradient, w->gradient_box},
      {"odd_even", kind::page_choice, nullptr},
      {"first_page", kind::tick, w->first_page},
      {"pg_no", kind::text, w->pg_no},
      {"pg_qty", kind::text, w->pg_qty},
      // After the 34: the font by name and its style, so that another font list or a style
      // other than "Normal" replays the recorded font.
      {"font_family", kind::family, w->font_name},
      {"font_type", kind::position, w->font_type},
  };
}

// A length is recorded with the unit it is written in, so that a replay under another preferred
// unit keeps it. Zero is zero in any unit and stands as it is: "-0" (the far edge) keeps its sign.
QString length_value(const QString& text) {
  if (!text.isEmpty() && text.back().isDigit() && Module1::leading_number(text) == 0) return text;
  return script_step::length_value(text);
}

QString recorded_value(add_text* w, const entry& e) {
  switch (e.k) {
    case kind::text: return static_cast<QLineEdit*>(e.control)->text();
    case kind::length: return length_value(static_cast<QLineEdit*>(e.control)->text());
    case kind::tick: return Module1::one_zero(static_cast<QCheckBox*>(e.control)->isChecked());
    case kind::position: return QString::number(static_cast<QComboBox*>(e.control)->currentIndex());
    case kind::family: return static_cast<QComboBox*>(e.control)->currentText();
    case kind::gradient: {
      auto* box = static_cast<QTreeWidget*>(e.control);
      QStringList rows;
      for (int i = 0; i < box->topLevelItemCount(); ++i)
        rows << box->topLevelItem(i)->text(0) + QLatin1Char(',') + box->topLevelItem(i)->text(1);
      return rows.join(QLatin1Char('^'));
    }
    case kind::page_choice: {
      QStringList parts;
      for (int i = 0; i < 4; ++i) parts << Module1::one_zero(w->odd_even(i)->isChecked());
      return parts.join(QLatin1Char(','));
    }
  }
  return QString();
}

} // namespace

double add_text::length_points(const QLineEdit* f, bool distance) const {
  const double pts = script_step::length_points(f);
  return distance ? std::fabs(pts) : pts;
}

void add_text::write_script() {
  QList<script_step::item> items;
  for (const entry& e : step_controls(this)) items.append({QString::fromLatin1(e.key), recorded_value(this, e)});
  script_step::write_step(QStringLiteral("add_text"), items, false);
}

void add_text::load_script() {
  const QList<entry> table = step_controls(this);
  QStringList keys;
  for (const entry& e : table) keys << QString::fromLatin1(e.key);
  for (const script_step::item& it : script_step::read_parameters(keys)) {
    const entry* e = nullptr;
    for (const entry& t : table)
      if (it.key == QLatin1String(t.key)) e = &t;
    if (!e) continue;
    switch (e->k) {
      case kind::text: static_cast<QLineEdit*>(e->control)->setText(it.value); break;
      case kind::length: script_step::set_length(static_cast<QLineEdit*>(e->control), it.value); break;
      case kind::tick: static_cast<QCheckBox*>(e->control)->setChecked(Module1::true_false(it.value)); break;
      case kind::position: {
        // A position the pop-up does not hold keeps the opening selection; -1 chooses none.
        auto* c = static_cast<QComboBox*>(e->control);
        const double n = std::trunc(Module1::leading_number(it.value));
        if (n >= -1 && n < c->count()) c->setCurrentIndex(int(n));
        break;
      }
      case kind::family: {
        // The recorded name wins over the position when this system has the font.
        auto* c = static_cast<QComboBox*>(e->control);
        const int i = c->findText(it.value, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (!it.value.isEmpty() && i >= 0) c->setCurrentIndex(i);
        break;
      }
      case kind::gradient: {
        if (it.value.isEmpty()) break;
        for (const QString& part : it.value.split(QLatin1Char('^'))) {
          const QStringList cells = part.split(QLatin1Char(','));
          new QTreeWidgetItem(gradient_box, {cells.value(0), cells.value(1)});
        }
        break;
      }
      case kind::page_choice: {
        if (it.value.isEmpty()) break;  // no value: the page choice stays
        const QStringList parts = it.value.split(QLatin1Char(','));
        // A fifth part and beyond name no button.
        for (int j = 0; j < 4 && j < parts.size(); ++j) odd_even(j)->setChecked(Module1::true_false(parts[j]));
        break;
      }
    }
    if (e->control) e->control->update();
  }
}
