// Drawing helpers of Module1 that work on the current page of the shared PDF object.
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"

#include <QStringList>

#include <cmath>

namespace {

// The strip's colours, in the order the squares take them outwards from the target.
const char* const kStripColors[12] = {"1 0 0 0", "0 1 0 0", ".65 .57 .5 0", "0 0 0 .7", "0 0 1 0", "0 0 0 1",
                                      ".5 0 0 0", "0 .5 0 0", ".27 .20 .18 0", "0 0 0 .3", "0 0 .5 0", "0 0 0 .5"};
const char* const kRegistration = "1 1 1 1";

// The four fractions of a CMYK string ("c m y k", fields separated by blanks).
void cmyk_values(const char* text, double v[4]) {
  const QStringList f = QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (int i = 0; i < 4; ++i) v[i] = i < f.size() ? Module1::leading_number(f[i]) : 0.0;
}

void fill(PdfLib& p, const char* text) {
  double v[4];
  cmyk_values(text, v);
  p.SetFillColor(v[0], v[1], v[2], v[3]);
}

void stroke(PdfLib& p, const char* text) {
  double v[4];
  cmyk_values(text, v);
  p.SetStrokeColor(v[0], v[1], v[2], v[3]);
}

double pts(const QString& text) { return Module1::leading_number(text); }

}  // namespace

namespace Module1 {

PdfLib& pdf_object() {
  if (!pdfo) pdfo = new PdfLib();
  return *pdfo;
}

void free_pdf_object() {
  delete pdfo;
  pdfo = nullptr;
}


void cmyk_strip(double x, double y, double angle, double margin) {
  if (!pdfo) return;
  PdfLib& p = *pdfo;
  p.SaveGraphicState();
  p.TranslateCoords(x, y);
  double half = x;
  if (angle == 90 || angle == 180) {
    p.RotateCoords(angle, 0, 0);
    half = y;
  }
  const int saved_space = p.GetColorSpace();
  if (saved_space != 1) p.SetColorSpace(1);

  const double radius = pts(mm(1.5));
  const double cross = pts(mm(2));
  const double side = pts(mm(4));
  const double bottom = pts(smm(-2));
  const double first_left = pts(smm(-9));
  const double first_right = pts(smm(5));

  stroke(p, kRegistration);
  p.SetLineWidth(0.25);
  p.DrawCircle(0, 0, radius, PdfLib::kStroke);
  p.MoveTo(-cross, 0);
  p.LineTo(cross, 0);
  p.MoveTo(0, -cross);
  p.LineTo(0, cross);
  p.StrokePath();

  const double reach = half - margin;
  int index = 0;
  for (double u = first_left; std::fabs(u) <= reach; u -= side) {
    fill(p, kStripColors[index]);
    p.Rectangle(u, bottom, side, side, PdfLib::kFill);
    index = (index + 1) % 12;
  }
  index = 0;
  for (double u = first_right; std::fabs(u + side) <= reach; u += side) {
    fill(p, kStripColors[index]);
    p.Rectangle(u, bottom, side, side, PdfLib::kFill);
    index = (index + 1) % 12;
  }

  p.SetColorSpace(saved_space);
  p.RestoreGraphicState();
}

void page_rotate(int angle, double w, double h) {
  if (!pdfo) return;
  switch (angle) {
    case 90: pdfo->RotateCoords(90, h, 0); break;
    case 180: pdfo->RotateCoords(180, w, h); break;
    case 270: pdfo->RotateCoords(270, 0, w); break;
    default: break;
  }
}

}  // namespace Module1
