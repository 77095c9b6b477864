/*
 * Creates labels and check boxes and prepares entry fields. Each new control is handed to its
 * parent, which then deletes it; with a null parent the caller owns it.
 */
#include "shared/frame/window_widgets.h"

#include <QFont>

namespace window_widgets {

QLabel* make_label(const QString& text, QWidget* parent, Qt::Alignment align, int point_size) {
  auto* l = new QLabel(text, parent);
  l->setAlignment(align);
  // The label's font is copied, resized and set back, so family and weight stay; zero or less
  // leaves it alone.
  if (point_size > 0) {
    QFont f = l->font();
    f.setPointSize(point_size);
    l->setFont(f);
  }
  return l;
}

QLabel* make_label(const QString& text, QWidget* parent, const QRect& r, Qt::Alignment align, int point_size) {
  QLabel* l = make_label(text, parent, align, point_size);
  l->setGeometry(r);
  return l;
}

QCheckBox* make_box(const QString& caption, QWidget* parent, bool ticked) {
  auto* b = new QCheckBox(caption, parent);
  b->setChecked(ticked);
  return b;
}

QCheckBox* make_box(const QString& caption, QWidget* parent, const QRect& r) {
  auto* b = new QCheckBox(caption, parent);
  b->setGeometry(r);
  return b;
}

void set_up_field(QLineEdit* field, const QString& text, bool right, int width) {
  field->setText(text);
  if (right) field->setAlignment(Qt::AlignRight);
  // Without a positive width the field stays free to be sized by its layout.
  if (width > 0) field->setFixedWidth(width);
}

}  // namespace window_widgets
