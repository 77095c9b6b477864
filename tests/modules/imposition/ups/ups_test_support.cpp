#include "ups_test_support.h"

#include "shared/controls/measure.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

QWidget* find(ups* w, const QString& name) {
  const QString n = name == QLatin1String("auto") ? QStringLiteral("auto_") : name;
  // The controls are public members; reach them through a small table.
  const std::pair<const char*, QWidget*> table[] = {
      {"centre_page", w->centre_page}, {"equal_margins", w->equal_margins}, {"inner", w->inner},
      {"sheet_centre", w->sheet_centre}, {"mixed", w->mixed}, {"turn", w->turn}, {"tumble", w->tumble},
      {"head", w->head}, {"auto_rotate", w->auto_rotate}, {"fill_blanks", w->fill_blanks},
      {"duplex", w->duplex}, {"flip_back", w->flip_back}, {"cut_marks", w->cut_marks}, {"opa", w->opa},
      {"lmark", w->lmark}, {"auto_", w->auto_}, {"fit_page", w->fit_page}, {"r_mark", w->r_mark},
      {"side_lay", w->side_lay}, {"sheet_outline", w->sheet_outline}, {"percent", w->percent},
      {"top_strip", w->top_strip}, {"xg", w->xg}, {"yg", w->yg}, {"left_margin", w->left_margin},
      {"bottom_margin", w->bottom_margin}, {"w_margin", w->w_margin}, {"plate_desc", w->plate_desc},
      {"plate_desc_size", w->plate_desc_size}, {"sh_wd", w->sh_wd}, {"sh_ht", w->sh_ht},
      {"prt_wd", w->prt_wd}, {"prt_ht", w->prt_ht}, {"rows", w->rows}, {"columns", w->columns},
  };
  for (const auto& [key, widget] : table)
    if (n == QLatin1String(key)) return widget;
  return nullptr;
}

} // namespace

void add_sheet(const QString& name, const QStringList& lines) {
  Module1::default_group_name << name;
  QStringList block;
  for (const QString& l : lines) block << name + ":" + l;
  Module1::default_group_val << block.join('\r');
}

void add_plate(const QString& name, const QStringList& lines) {
  Module1::default_plate_name << name;
  QStringList block;
  for (const QString& l : lines) block << name + ":" + l;
  Module1::default_plate_val << block.join('\r');
}

QString control_state(ups* w, const QString& name) {
  QWidget* c = find(w, name);
  if (!c) return QStringLiteral("?");
  QString s;
  if (auto* b = qobject_cast<QCheckBox*>(c)) {
    s += b->isChecked() ? u'+' : u'-';
    s += b->isEnabled() ? u'e' : u'd';
    s += b->isVisible() ? u'v' : u'h';
  } else if (auto* e = qobject_cast<QLineEdit*>(c)) {
    s += e->isEnabled() ? u'e' : u'd';
    if (e->text().isEmpty()) s += u'0';
  }
  return s;
}

QString check_states(ups* w, const QString& expected) {
  QString errors;
  for (const QString& token : expected.split(u' ', Qt::SkipEmptyParts)) {
    const QString name = token.section(u'=', 0, 0);
    const QString flags = token.section(u'=', 1);
    const QString actual = control_state(w, name);
    for (const QChar f : flags) {
      if (!actual.contains(f)) {
        errors += name + QStringLiteral(": wanted ") + flags + QStringLiteral(" got ") + actual + u' ';
        break;
      }
    }
  }
  return errors;
}

void apply_clicks(ups* w, const QString& clicks) {
  for (const QString& c : clicks.split(u' ', Qt::SkipEmptyParts)) {
    auto* b = qobject_cast<QCheckBox*>(find(w, c.chopped(1)));
    ASSERT_NE(b, nullptr) << c.toStdString();
    b->setChecked(c.endsWith(u'+'));
  }
}
