/*
 * Lets table tests address the window's controls by name. One lookup turns a name into a widget
 * pointer, and the functions below hand that pointer, or the lookup itself, to the shared helpers
 * that read states and click boxes. The helpers thus need no knowledge of this window.
 */
#include "ups_test_support.h"

#include "shared/controls/measure.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

QWidget* find(ups* w, const QString& name) {
  // Tests may write "auto" as the script does, although the member is auto_.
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
  // A name missing from the table yields null, so a control needs a row there before a test can
  // name it.
  return nullptr;
}

} // namespace

QString control_state(ups* w, const QString& name) { return control_state(find(w, name)); }

QString check_states(ups* w, const QString& expected) {
  // The lookup captures the window pointer and is used during this call, while w is alive.
  return check_control_states([w](const QString& n) { return find(w, n); }, expected);
}

void apply_clicks(ups* w, const QString& clicks) {
  click_boxes([w](const QString& n) { return find(w, n); }, clicks);
}
