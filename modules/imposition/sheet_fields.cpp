/*
 * Moves a sheet setting into a window's fields, checks those fields before a job and swaps their
 * orientation. The field texts are the shared state: the checks read the leading number of
 * whatever text stands there at the time. job_checks builds on sizes_given, and both stop at the
 * first problem with a message box and return false.
 */
#include "modules/imposition/sheet_fields.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/module1.h"
#include "shared/setting_lines.h"

#include <QCheckBox>
#include <QLineEdit>

namespace sheet_fields {

// A stored setting overwrites just the fields its lines name; the others keep their earlier text,
// and for a repeated key the last line wins. The custom branch sets every field except the grid,
// which is emptied after either branch.
void load_sheet_setting(const SheetFields& f, const QString& name, const QString& group,
                        const QString& custom_print_width) {
  if (name.compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0) {
    f.sh_wd->setText(QStringLiteral("320.00mm"));
    f.sh_ht->setText(QStringLiteral("475.00mm"));
    f.prt_wd->setText(custom_print_width);
    f.prt_ht->setText(QStringLiteral("450.00mm"));
    f.left_margin->setText(QString());
    f.bottom_margin->setText(QString());
    f.bleed->setText(QStringLiteral("0.00"));
    f.bleed_length->setText(QStringLiteral("1.00mm"));
    f.bleed_offset->setText(QStringLiteral("1.00mm"));
    f.cut_color_picker->set_color(QStringLiteral("Black"));
  } else {
    QString unit_text;  // "pref_unit" applies to the lines after it
    for (const setting_lines::line& l :
         setting_lines::block(Module1::default_group_name, Module1::default_group_val, name, group)) {
      const QString key = l.key.toLower();
      // The unit is appended before conversion, so a value of 320 after a pref_unit of mm is
      // converted as "320mm"; lines ahead of pref_unit get no suffix. An empty margin bypasses
      // this result and stays blank.
      const QString converted = Module1::convert_units(l.value + unit_text);
      if (key == QLatin1String("pref_unit")) unit_text = l.value;
      else if (key == QLatin1String("sh_wd")) f.sh_wd->setText(converted);
      else if (key == QLatin1String("sh_ht")) f.sh_ht->setText(converted);
      else if (key == QLatin1String("prt_wd")) f.prt_wd->setText(converted);
      else if (key == QLatin1String("prt_ht")) f.prt_ht->setText(converted);
      else if (key == QLatin1String("left_margin")) f.left_margin->setText(l.value.isEmpty() ? QString() : converted);
      else if (key == QLatin1String("bottom_margin")) f.bottom_margin->setText(l.value.isEmpty() ? QString() : converted);
      else if (key == QLatin1String("bleed")) f.bleed->setText(converted);
      else if (key == QLatin1String("bleed_length")) f.bleed_length->setText(converted);
      else if (key == QLatin1String("bleed_offset")) f.bleed_offset->setText(converted);
      else if (key == QLatin1String("cut_mark_color")) f.cut_color_picker->set_color(l.value);
    }
  }
  f.columns->setText(QString());
  f.rows->setText(QString());
  f.sh_wd->selectAll();
  f.sh_wd->setFocus();
}

bool sizes_given(const SheetFields& f, const QCheckBox* auto_size) {
  if (auto_size->isChecked()) return true;
  for (measure* m : {f.sh_wd, f.sh_ht, f.prt_wd, f.prt_ht}) {
    if (Module1::leading_number(m->text()) == 0) {
      Module1::msgbox(QStringLiteral("Please specify Sheet size and Print area"));
      return false;
    }
  }
  return true;
}

bool job_checks(const SheetFields& f, const QCheckBox* auto_size) {
  if (!auto_size->isChecked()) {
    if (!sizes_given(f, auto_size)) return false;
    // Only the leading numbers are compared, so sheet and print fields must be in the same unit.
    // Equal sizes pass: a print width of 320 on a 320 sheet is accepted, 321 is not.
    if (Module1::leading_number(f.prt_wd->text()) > Module1::leading_number(f.sh_wd->text()) ||
        Module1::leading_number(f.prt_ht->text()) > Module1::leading_number(f.sh_ht->text())) {
      Module1::msgbox(QStringLiteral("Improper Print area"));
      return false;
    }
  } else if (Module1::leading_number(f.rows->text()) == 0 || Module1::leading_number(f.columns->text()) == 0) {
    Module1::msgbox(QStringLiteral("Auto Page Size requires both rows and columns to be specified."));
    return false;
  }
  return true;
}

// Exchanges whole texts, so each unit travels with its number: 320.00mm by 475.00mm becomes
// 475.00mm by 320.00mm. The first text of each pair is saved because setText overwrites it.
void switch_sides(measure* sh_wd, measure* sh_ht, measure* prt_wd, measure* prt_ht) {
  const QString w = sh_wd->text();
  sh_wd->setText(sh_ht->text());
  sh_ht->setText(w);
  const QString pw = prt_wd->text();
  prt_wd->setText(prt_ht->text());
  prt_ht->setText(pw);
  sh_wd->setFocus();
  sh_wd->selectAll();
}

}  // namespace sheet_fields
