// The rotation window's script step "rotate": the mode, the direction, the angle, the six page
// choices (in index order) and the page field.
#include "modules/pages/rotate/rotate.h"

#include "shared/controls/page_list.h"
#include "shared/module1.h"
#include "shared/script_step.h"

#include <QComboBox>
#include <QRadioButton>

#include <cmath>

namespace {

template <size_t N>
QString states(const std::array<QRadioButton*, N>& set) {
  QStringList v;
  for (QRadioButton* b : set) v << Module1::one_zero(b->isChecked());
  return v.join(u',');
}

} // namespace

void rotate::write_script() {
  const QList<script_step::item> items = {
      {QStringLiteral("rotate_flip"), states(rotate_flip_)},
      {QStringLiteral("hor_ver"), states(hor_ver_)},
      {QStringLiteral("rot"), QString::number(rot->currentIndex())},
      {QStringLiteral("sides"), states(sides_)},
      {QStringLiteral("ex_pages"), ex_pages->text()},
  };
  script_step::write_step(QStringLiteral("rotate"), items, false);
}

void rotate::load_script() {
  const QStringList keys = {QStringLiteral("rotate_flip"), QStringLiteral("hor_ver"), QStringLiteral("rot"),
                            QStringLiteral("sides"), QStringLiteral("ex_pages")};
  // The recorded angle is applied once the page choices are set: choosing Landscape or Portrait
  // sets the angle to 270, which would otherwise replace the recorded one.
  int angle = -1;
  for (const script_step::item& it : script_step::read_parameters(keys)) {
    if (it.key == QLatin1String("rot")) {
      const double n = Module1::leading_number(it.value);
      angle = (n > -1 && n < rot->count()) ? int(n) : -1;  // toward zero; outside the items: kept as it is
    } else if (it.key == QLatin1String("ex_pages")) {
      ex_pages->setText(it.value);
      ex_pages->update();
    } else {
      const QStringList values = it.value.split(u',');
      const int members = it.key == QLatin1String("sides") ? 6 : 2;
      // Values past the set's last member are ignored.
      for (int k = 0; k < values.size() && k < members; ++k) set_member(it.key, k, Module1::true_false(values[k]));
    }
  }
  if (angle >= 0) {
    rot->setCurrentIndex(angle);
    rot->update();
  }
}
