/*
 * Draws text with Qt and measures how well two drawings agree. Images are reduced to a mask of
 * dark pixels and cut to the box around them, so comparisons work on shape and not on the place in
 * the page. The two engine_ink overloads choose a font and share draw_ink, whose result passes
 * through the same ink_of as a page image; ink_agreement then compares two such results. Drawing
 * needs a QGuiApplication to exist.
 */
#include "support/text_engine.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The box starts inside out, so the first ink pixel sets all four sides. They are inclusive, hence
// the + 1: ink in columns 3 to 7 is 5 wide. Without ink the mask is a null image and count is 0.
Ink crop(const QImage& mask) {
  int x0 = mask.width(), y0 = mask.height(), x1 = -1, y1 = -1, n = 0;
  for (int y = 0; y < mask.height(); ++y) {
    const uchar* row = mask.constScanLine(y);
    for (int x = 0; x < mask.width(); ++x)
      if (row[x]) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        ++n;
      }
  }
  Ink ink;
  ink.count = n;
  ink.mask = n ? mask.copy(x0, y0, x1 - x0 + 1, y1 - y0 + 1) : QImage();
  return ink;
}

QImage dark_mask(const QImage& image, QRect area) {
  const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
  if (area.isEmpty()) area = g.rect();
  area &= g.rect();
  QImage m(area.size(), QImage::Format_Grayscale8);
  for (int y = 0; y < area.height(); ++y) {
    const uchar* in = g.constScanLine(area.top() + y) + area.left();
    uchar* out = m.scanLine(y);
    for (int x = 0; x < area.width(); ++x) out[x] = in[x] < 128 ? 255 : 0;
  }
  return m;
}

// mask grown by radius pixels (a square), size kept.
std::vector<uchar> grown(const Ink& a, int radius) {
  const int w = a.width(), h = a.height();
  // Rows are packed at w bytes each, without the padding a QImage may have at a row's end, so
  // covered can index by width alone.
  std::vector<uchar> out(size_t(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    const uchar* row = a.mask.constScanLine(y);
    for (int x = 0; x < w; ++x)
      if (row[x])
        for (int yy = std::max(0, y - radius); yy <= std::min(h - 1, y + radius); ++yy)
          std::fill(out.begin() + yy * w + std::max(0, x - radius), out.begin() + yy * w + std::min(w - 1, x + radius) + 1, 1);
  }
  return out;
}

// The share of a's ink over b's grown ink, b's lower left corner shifted by (dx, dy) from a's.
double covered(const Ink& a, const Ink& b, const std::vector<uchar>& b_grown, int dx, int dy) {
  if (a.count == 0) return 0;
  int in = 0;
  // With a 20 rows high, b 18 and dy 0, oy is 2 and a's last row 19 meets b's last row 17.
  const int oy = (a.height() - b.height()) + dy;  // b's row 0 in a's rows, bottoms aligned
  for (int y = 0; y < a.height(); ++y) {
    const uchar* row = a.mask.constScanLine(y);
    const int by = y - oy;
    for (int x = 0; x < a.width(); ++x) {
      if (!row[x]) continue;
      const int bx = x - dx;
      if (by >= 0 && by < b.height() && bx >= 0 && bx < b.width() && b_grown[size_t(by) * b.width() + bx]) ++in;
    }
  }
  return double(in) / a.count;
}

}  // namespace

Ink ink_of(const QImage& image, QRect area) { return crop(dark_mask(image, area)); }

Ink added_ink(const QImage& with, const QImage& without, QRect area) {
  QImage a = dark_mask(with, area);
  const QImage b = dark_mask(without, area);
  for (int y = 0; y < a.height() && y < b.height(); ++y) {
    uchar* ra = a.scanLine(y);
    const uchar* rb = b.constScanLine(y);
    for (int x = 0; x < a.width() && x < b.width(); ++x)
      if (rb[x]) ra[x] = 0;
  }
  return crop(a);
}

namespace {

// text drawn by Qt's layout in font (see engine_ink); merge: characters it lacks from the families after it.
Ink draw_ink(QFont font, int pixels, const QString& text, double degrees, bool per_character, bool merge = false) {
  font.setPixelSize(pixels);
  font.setHintingPreference(QFont::PreferNoHinting);
  if (!merge) font.setStyleStrategy(QFont::NoFontMerging);
  // The line turns about the centre of the square: 5 characters at 20 pixels give a side of 360,
  // and the line starts 90 to the left of the centre.
  const int side = pixels * (text.size() + 4) * 2;
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.translate(side / 2.0, side / 2.0);
  p.rotate(-degrees);
  p.setPen(Qt::black);
  auto draw = [&](const QString& t, double x) {
    QTextLayout layout(t, font);
    QTextOption o;
    o.setTextDirection(Qt::LayoutDirectionAuto);
    // Without AlignAbsolute a right-to-left line would be set against the far end of the very wide
    // line below, outside the image.
    o.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    o.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(o);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    // Taking off the ascent puts the baseline, not the top of the line, on the centre.
    layout.draw(&p, QPointF(x - side / 4.0, -line.ascent()));
    return line.naturalTextWidth();
  };
  if (!per_character) {
    draw(text, 0);
  } else {
    double x = 0;
    for (const QChar c : text) x += draw(QString(c), x);
  }
  p.end();
  return ink_of(image);
}

// The family a font file gives Qt (registered once).
QString file_family(const QString& font_file) {
  static QHash<QString, QString> families;
  if (!families.contains(font_file)) {
    // A file that fails is remembered as an empty name, so it is not tried again.
    const int id = QFontDatabase::addApplicationFont(font_file);
    families[font_file] = id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
  }
  return families[font_file];
}

}  // namespace

Ink engine_ink(const QString& font_file, int pixels, const QString& text, double degrees, bool per_character) {
  return draw_ink(QFont(file_family(font_file)), pixels, text, degrees, per_character);
}

Ink engine_ink(const EngineFace& face, int pixels, const QString& text, double degrees) {
  // Registered even when face.family names the face, as Qt knows a file's families only after
  // that.
  const QString family = file_family(face.file);
  QFont font(face.family.isEmpty() ? family : face.family);
  if (!face.first.isEmpty()) font.setFamilies({face.first, font.family()});
  font.setBold(face.bold);
  font.setItalic(face.italic);
  return draw_ink(font, pixels, text, degrees, false, !face.first.isEmpty());
}

double ink_agreement(const Ink& a, const Ink& b, int radius, int shift) {
  if (a.count == 0 || b.count == 0) return 0;
  const std::vector<uchar> ga = grown(a, radius), gb = grown(b, radius);
  double best = 0;
  // The smaller share counts, so a drawing that merely lies within a fuller one does not pass for
  // equal. The second call reverses the shift, as it looks from b towards a; a shift of 3 tries 49
  // placements.
  for (int dy = -shift; dy <= shift; ++dy)
    for (int dx = -shift; dx <= shift; ++dx)
      best = std::max(best, std::min(covered(a, b, gb, dx, dy), covered(b, a, ga, -dx, -dy)));
  return best;
}
