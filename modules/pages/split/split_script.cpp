// The split window's script step: twelve items recorded after a job and applied on replay in the
// order of the line. A replay gives the recorded job: recorded rows are kept as recorded (the
// count rule does not rebuild them), a recorded margin stays, and lengths carry their unit.
#include "modules/pages/split/split.h"

#include "shared/controls/measure.h"
#include "shared/controls/page_list.h"
#include "shared/module1.h"
#include "shared/script_step.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

#include <functional>

namespace {

const QStringList kKeys = {"hor_ver", "direction", "val_type_button", "parts",  "cover", "olap",
                           "font_size", "margin",  "desc",            "sides", "pg_no", "ignore_other_pages"};

QString flags(std::initializer_list<QAbstractButton*> members) {
  QStringList f;
  for (QAbstractButton* b : members) f << Module1::one_zero(b->isChecked());
  return f.join(QLatin1Char(','));
}

} // namespace

void split::write_script() {
  QStringList rows = part_rows();
  if (val_type_button(2)->isChecked())
    for (QString& r : rows) r = script_step::length_value(r);
  QList<script_step::item> items;
  auto add = [&items](const char* key, const QString& value) { items.append({QString::fromLatin1(key), value}); };
  add("hor_ver", flags({hor_ver(0), hor_ver(1)}));
  add("direction", flags({direction(0), direction(1)}));
  add("val_type_button", flags({val_type_button(0), val_type_button(1), val_type_button(2)}));
  add("parts", rows.join(QLatin1Char(',')));
  add("cover", Module1::one_zero(cover->isChecked()));
  add("olap", script_step::length_value(olap->text()));
  add("font_size", font_size->text());
  add("margin", script_step::length_value(margin->text()));
  add("desc", desc->text());
  add("sides", flags({sides(0), sides(1), sides(2), sides(3)}));
  add("pg_no", pg_no->text());
  add("ignore_other_pages", Module1::one_zero(ignore_other_pages->isChecked()));
  script_step::write_step(QStringLiteral("split"), items, false);
}

void split::load_script() {
  loading_ = true;
  for (const script_step::item& it : script_step::read_parameters(kKeys)) {
    const QString& k = it.key;
    const QStringList f = it.value.split(QLatin1Char(','));
    auto set_group = [&f](const std::function<QAbstractButton*(int)>& member, int count) {
      // Extra flags address members the group does not have: ignored.
      for (int j = 0; j < count && j < f.size(); ++j) member(j)->setChecked(Module1::true_false(f[j]));
    };
    if (k == QLatin1String("hor_ver")) {
      set_group([this](int j) { return hor_ver(j); }, 2);
    } else if (k == QLatin1String("direction")) {
      set_group([this](int j) { return direction(j); }, 2);
    } else if (k == QLatin1String("val_type_button")) {
      set_group([this](int j) { return val_type_button(j); }, 3);
    } else if (k == QLatin1String("sides")) {
      set_group([this](int j) { return sides(j); }, 4);
    } else if (k == QLatin1String("parts")) {
      clear_rows();
      const QStringList rows = it.value.isEmpty() ? QStringList() : f;  // empty: no rows
      for (const QString& r : rows) {
        if (val_type == 2)
          add_replayed_row(r);
        else
          add_row(r);
      }
      {
        // The rows stay as recorded: the count follows them without rebuilding them.
        const QSignalBlocker block(split_into);
        split_into->setText(QString::number(rows.size()));
      }
      cover_rule();
    } else if (k == QLatin1String("cover")) {
      cover->setChecked(Module1::true_false(it.value));
    } else if (k == QLatin1String("ignore_other_pages")) {
      ignore_other_pages->setChecked(Module1::true_false(it.value));
    } else if (k == QLatin1String("olap")) {
      script_step::set_length(olap, it.value, {2, false, true});
    } else if (k == QLatin1String("margin")) {
      script_step::set_length(margin, it.value, {2, false, true});
    } else if (k == QLatin1String("font_size")) {
      font_size->setText(it.value);
    } else if (k == QLatin1String("desc")) {
      desc->setText(it.value);
    } else if (k == QLatin1String("pg_no")) {
      pg_no->setText(it.value);
    }
  }
  loading_ = false;
}
