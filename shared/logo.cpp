#include "shared/logo.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace {

// A press sheet seen from above: a cyan, magenta and yellow plate fanned out under a black
// one that carries a registration mark; the product's four process colours in one emblem.
QPixmap draw_emblem() {
  const int size = 50;
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);

  const QColor plates[] = {QColor(0, 174, 239), QColor(236, 0, 140), QColor(255, 221, 0)};
  for (int i = 0; i < 3; ++i) {
    p.save();
    p.translate(25, 25);
    p.rotate(-24 + 12 * i);
    p.setPen(Qt::NoPen);
    p.setBrush(plates[i]);
    p.drawRoundedRect(QRectF(-15, -19, 30, 38), 3, 3);
    p.restore();
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(35, 31, 32));
  p.drawRoundedRect(QRectF(12, 8, 26, 34), 3, 3);

  // Registration mark: circle and cross hair.
  QPen pen(Qt::white, 1.6);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(25, 25), 6.5, 6.5);
  p.drawLine(QPointF(25, 15), QPointF(25, 35));
  p.drawLine(QPointF(15, 25), QPointF(35, 25));
  p.end();
  return pixmap;
}

} // namespace

QPixmap VORANTESmall() {
  static QPixmap cached;
  // Drawing needs the GUI application; without one there is no picture, and the next use tries again.
  if (cached.isNull() && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    cached = draw_emblem();
  return cached;
}
