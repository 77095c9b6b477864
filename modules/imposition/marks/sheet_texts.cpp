/*
 * Fills bracketed tokens into a sheet text and draws one finished line outside the cut marks. The
 * two functions share no state: drawing writes its text as given, so tokens have to be replaced
 * beforehand.
 */
#include "modules/imposition/marks/sheet_texts.h"

#include "shared/pdf/pdflib.h"

namespace sheet_marks {

QString replace_tokens_any_case(const QString& text, const SheetTokens& v) {
  QString t = text;
  const auto ci = Qt::CaseInsensitive;
  // A file name that itself contains "[date]" is expanded by the next step, so the order matters.
  t.replace(QLatin1String("[filename]"), v.file_name, ci);
  t.replace(QLatin1String("[date]"), v.date, ci);
  t.replace(QLatin1String("[page]"), QString::number(v.page), ci);
  t.replace(QLatin1String("[pageof]"), QString::number(v.page) + QLatin1String(" of ") + QString::number(v.page_count), ci);
  t.replace(QLatin1String("[stack]"), v.stack, ci);
  t.replace(QLatin1String("[stackpage]"), v.stack_page, ci);
  return t;
}

void draw_job_text(PdfLib& pdf, const QString& text, const QString& font, double size, double block_right,
                   double block_bottom, double offset, double length, JobTextPlace place) {
  if (text.isEmpty() || !(size > 0)) return;
  pdf.SetFont(font, PdfLib::kStyleNormal, size, true, 0x27);
  pdf.SaveGraphicState();
  const double d = pdf.GetDescent();
  const double o = offset, l = length, z = size, E = block_right, B = block_bottom;
  if (place == JobTextPlace::RightSide) {
    pdf.TranslateCoords(E + o + l + z - d, B + o + l + z - d);
    pdf.RotateCoords(90, 0, 0);
  } else {
    // The width is measured in the font set above; with E 500, o 5, l 10 and width 100 the line
    // runs from 385 to 485.
    pdf.TranslateCoords(E - o - l - pdf.GetTextWidth(text), B - o - l - z + d);
  }
  pdf.SetFillColor(0, 0, 0, 1);
  pdf.WriteText(0, 0, text);
  pdf.RestoreGraphicState();
}

}  // namespace sheet_marks
