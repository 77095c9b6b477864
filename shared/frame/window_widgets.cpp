#include "shared/frame/window_widgets.h"

#include <QFont>

namespace window_widgets {

QLabel* make_label(const QString& text, QWidget* parent, Qt::Alignment align, int point_size) {
  auto* l = new QLabel(text, parent);
  l->setAlignment(align);
  if (point_size > 0) {
    QFont f = l->font();
    f.setPointSize(point_size);
    l->setFont(f);
  }
  return l;
}

QCheckBox* make_box(const QString& caption, QWidget* parent, bool ticked) {
  auto* b = new QCheckBox(caption, parent);
  b->setChecked(ticked);
  return b;
}

void set_up_field(QLineEdit* field, const QString& text, bool right, int width) {
  field->setText(text);
  if (right) field->setAlignment(Qt::AlignRight);
  if (width > 0) field->setFixedWidth(width);
}

}  // namespace window_widgets
