/*
 * Lets tests name a window's controls in short strings. sc_control does the lookup; sc_state
 * passes the control it finds straight on, while sc_check and sc_clicks hand the shared helpers a
 * lookup bound to the window, so those helpers need no knowledge of single_copy. Nothing is kept
 * between calls.
 */
#include "single_copy_test_support.h"

#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"

#include <QCheckBox>
#include <QLineEdit>

QWidget* sc_control(single_copy* w, const QString& name) {
  // Built anew on each call because the pointers belong to the window passed in. A control has to
  // be listed here before a state or click string can use it.
  const std::pair<const char*, QWidget*> table[] = {
      {"centre_page", w->centre_page}, {"equal_margins", w->equal_margins}, {"inner", w->inner},
      {"sheet_centre", w->sheet_centre}, {"auto_rotate", w->auto_rotate}, {"duplex", w->duplex},
      {"cut_stack", w->cut_stack}, {"flip_back", w->flip_back}, {"cut_marks", w->cut_marks}, {"opa", w->opa},
      {"lmark", w->lmark}, {"auto", w->auto_}, {"fit_page", w->fit_page}, {"fit_to_page", w->fit_to_page},
      {"r_mark", w->r_mark}, {"side_lay", w->side_lay}, {"sheet_outline", w->sheet_outline},
      {"percent", w->percent}, {"top_strip", w->top_strip}, {"xg", w->xg}, {"yg", w->yg},
      {"left_margin", w->left_margin}, {"bottom_margin", w->bottom_margin}, {"w_margin", w->w_margin},
      {"plate_desc", w->plate_desc}, {"plate_desc_size", w->plate_desc_size}, {"sh_wd", w->sh_wd},
      {"sh_ht", w->sh_ht}, {"prt_wd", w->prt_wd}, {"prt_ht", w->prt_ht}, {"rows", w->rows},
      {"columns", w->columns}, {"no_pg", w->no_pg}, {"pages_per_stack", w->pages_per_stack},
      {"layout", w->layout}, {"opa_dia", w->opa_dia}, {"s_margin", w->s_margin}, {"t_margin", w->t_margin},
      {"r_offset", w->r_offset}, {"scale_x", w->scale_x}, {"scale_y", w->scale_y}, {"job_desc", w->job_desc},
  };
  for (const auto& [key, widget] : table)
    if (name == QLatin1String(key)) return widget;
  // An unknown or misspelt name ends here, so callers must allow for a null control.
  return nullptr;
}

QString sc_state(single_copy* w, const QString& name) { return control_state(sc_control(w, name)); }

QString sc_check(single_copy* w, const QString& expected) {
  return check_control_states([w](const QString& n) { return sc_control(w, n); }, expected);
}

void sc_clicks(single_copy* w, const QString& clicks) {
  click_boxes([w](const QString& n) { return sc_control(w, n); }, clicks);
}
