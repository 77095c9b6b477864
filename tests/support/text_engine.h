// Text as a text engine lays it out, to hold the layer's drawing against: Qt's own layout (HarfBuzz
// shapes it, Qt's bidirectional algorithm orders it) of the same text in the same font file, and
// how far the ink of two drawings agrees.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

// Ink: the pixels darker than mid grey, cut to their box.
struct Ink {
  QImage mask;  // Format_Grayscale8, 255 where there is ink
  int count = 0;
  int width() const { return mask.width(); }
  int height() const { return mask.height(); }
};
// The ink of image within area (all of it when area is empty).
Ink ink_of(const QImage& image, QRect area = QRect());
// The ink two drawings of the same page differ by: what `with` has that `without` has not (the
// text a job adds), within area.
Ink added_ink(const QImage& with, const QImage& without, QRect area = QRect());
// text laid out in one line by Qt in the font file at `pixels` pixels to the em, the paragraph's
// direction from its first strong character, turned by degrees counterclockwise; per_character:
// each character drawn on its own from the left in the order typed (what the program drew before
// it shaped text), for a test to show that the agreement below tells the two apart.
Ink engine_ink(const QString& font_file, int pixels, const QString& text, double degrees = 0,
               bool per_character = false);
// The same in one face of a file: the family of a collection's face, bold or italic where the family
// has other faces; with first, each character that family has drawn from it (a line in a font that
// lacks its script keeps that font's spaces).
struct EngineFace {
  QString file, family;
  bool bold = false, italic = false;
  QString first = {};
};
Ink engine_ink(const EngineFace& face, int pixels, const QString& text, double degrees = 0);
// How far two drawings of a text agree: the share of each one's ink within radius pixels of the
// other's (the smaller share), at the best of the shifts of up to `shift` pixels between their
// boxes' lower left corners. Joined and reversed text fall well below what the same text drawn
// twice reaches.
double ink_agreement(const Ink& a, const Ink& b, int radius = 2, int shift = 3);
