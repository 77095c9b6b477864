// Small builders for the controls that module windows lay out: one place, so that every window
// makes its captions, boxes and fields alike.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QString>

namespace window_widgets {

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignVCenter;

// A caption; a point size above 0 replaces the font's own.
QLabel* make_label(const QString& text, QWidget* parent, Qt::Alignment align = kLeft, int point_size = 0);

// The same, placed at `r` in its parent, for windows laid out by fixed places.
QLabel* make_label(const QString& text, QWidget* parent, const QRect& r, Qt::Alignment align = kLeft,
                   int point_size = 0);

// A check box, ticked or not.
QCheckBox* make_box(const QString& caption, QWidget* parent, bool ticked = false);
// An unticked check box placed at `r`.
QCheckBox* make_box(const QString& caption, QWidget* parent, const QRect& r);

// Gives an entry field its text, right alignment where asked, and a fixed width above 0.
void set_up_field(QLineEdit* field, const QString& text, bool right, int width);

template <typename Field>
Field* make_field(const QString& text, QWidget* parent, bool right, int width) {
  auto* f = new Field(parent);
  set_up_field(f, text, right, width);
  return f;
}

}  // namespace window_widgets
