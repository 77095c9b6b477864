// The joining window's script step: eighteen items recorded after a completed job and applied on
// replay in the order of the line, so that the recorded values win over what the interlocks set.
#include "modules/pages/join/join.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/page_list.h"
#include "shared/module1.h"
#include "shared/script_step.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// The spelling must match both the keys write_script() adds and the ones load_script() tests; a
// key changed in one place alone would no longer find its control on replay.
const QStringList kKeys = {"jpages",         "left_right",   "right_left", "facing",   "cover",
                           "constant_start", "constant_end", "template_oe", "template_oe_f", "template",
                           "template_f",     "mpages",       "hor_ver",    "gutter",   "bleed",
                           "cut_marks",      "stroke_color_picker", "stroke_col"};

} // namespace

// Values come straight from the controls, hidden and disabled ones included, so the step holds the
// state the interlocks left behind.
void join::write_script() {
  QList<script_step::item> items;
  auto add = [&items](const char* key, const QString& value) { items.append({QString::fromLatin1(key), value}); };
  add("jpages", jpages->text());
  add("left_right", Module1::one_zero(left_right->isChecked()));
  add("right_left", Module1::one_zero(right_left->isChecked()));
  add("facing", Module1::one_zero(facing->isChecked()));
  add("cover", Module1::one_zero(cover->isChecked()));
  add("constant_start", Module1::one_zero(constant_start->isChecked()));
  add("constant_end", Module1::one_zero(constant_end->isChecked()));
  add("template_oe", Module1::one_zero(template_oe->isChecked()));
  add("template_oe_f", Module1::one_zero(template_oe_f->isChecked()));
  add("template", Module1::one_zero(template_->isChecked()));
  add("template_f", Module1::one_zero(template_f->isChecked()));
  add("mpages", mpages->text());
  // One value carries the whole radio group, in index order: with Vertical selected it reads
  // "0,1,0".
  add("hor_ver", Module1::one_zero(hor_ver(0)->isChecked()) + QLatin1Char(',') +
                     Module1::one_zero(hor_ver(1)->isChecked()) + QLatin1Char(',') +
                     Module1::one_zero(hor_ver(2)->isChecked()));
  add("gutter", script_step::length_value(gutter->text()));
  add("bleed", script_step::length_value(bleed->text()));
  // This key holds the mark length from bleed_len; the bleed itself is the item before it.
  add("cut_marks", script_step::length_value(bleed_len->text()));
  // The row goes ahead of stroke_col because selecting a row on replay rewrites that field through
  // stroke_color_picker_Change(); the recorded colour then has the last word.
  add("stroke_color_picker", QString::number(stroke_color_picker->currentIndex()));
  add("stroke_col", stroke_col->text());
  script_step::write_step(QStringLiteral("join"), items, false);
}

// Each setter fires its handler before the next item is applied. With jpages "2" and left_right
// "1", the text first unticks and enables the pair, and only then is left_right ticked; the
// reverse order would lose the tick.
void join::load_script() {
  const QList<script_step::item> items = script_step::read_parameters(kKeys);
  // Returns null for a key that has no checkbox, and the last branch of the loop then skips the
  // item.
  auto box_for = [this](const QString& key) -> QCheckBox* {
    if (key == QLatin1String("left_right")) return left_right;
    if (key == QLatin1String("right_left")) return right_left;
    if (key == QLatin1String("facing")) return facing;
    if (key == QLatin1String("cover")) return cover;
    if (key == QLatin1String("constant_start")) return constant_start;
    if (key == QLatin1String("constant_end")) return constant_end;
    if (key == QLatin1String("template_oe")) return template_oe;
    if (key == QLatin1String("template_oe_f")) return template_oe_f;
    if (key == QLatin1String("template")) return template_;
    if (key == QLatin1String("template_f")) return template_f;
    return nullptr;
  };
  for (const script_step::item& it : items) {
    const QString& k = it.key;
    if (k == QLatin1String("jpages")) {
      jpages->setText(it.value);
    } else if (k == QLatin1String("mpages")) {
      mpages->setText(it.value);
    } else if (k == QLatin1String("gutter")) {
      script_step::set_length(gutter, it.value, {2, false, true});
    } else if (k == QLatin1String("bleed")) {
      script_step::set_length(bleed, it.value, {2, false, true});
    } else if (k == QLatin1String("cut_marks")) {
      script_step::set_length(bleed_len, it.value, {2, false, true});
    } else if (k == QLatin1String("stroke_col")) {
      stroke_col->setText(it.value);
    } else if (k == QLatin1String("stroke_color_picker")) {
      // A row the chooser lacks changes nothing; the range is tested before any conversion.
      const double n = Module1::leading_number(it.value);
      // The conversion cuts toward zero, so "2.7" selects row 2, and anything above -1 but below 0
      // selects row 0.
      if (n > -1 && n < stroke_color_picker->count()) stroke_color_picker->setCurrentIndex(int(n));
    } else if (k == QLatin1String("hor_ver")) {
      const QStringList flags = it.value.split(QLatin1Char(','));
      // Flags beyond the three members are ignored.
      for (int j = 0; j < 3 && j < flags.size(); ++j) {
        // For "0,1,0" the first flag cannot clear Horizontal while it is the selected member; the
        // second selects Vertical, which releases Horizontal and runs hor_ver_Action(1).
        if (flags[j] == QLatin1String("1"))
          hor_ver(j)->setChecked(true);
        else
          hor_ver(j)->setChecked(false);  // the group keeps a selected member selected
      }
    } else if (QCheckBox* b = box_for(k)) {
      // Anything but exactly "1" unticks. A box already in that state emits nothing, so recorded
      // zeros do not set off the interlocks.
      b->setChecked(it.value == QLatin1String("1"));
    }
  }
}
