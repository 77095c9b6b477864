// Sheet texts beyond the N-up writers' own: text tokens matched without regard to case (with the
// stack tokens), and a job line placed outside the cut marks, up the block's right side or
// along its bottom edge. Drawn in the sheet frame (points, origin at the sheet's lower-left corner).
#pragma once

#include <QString>

class PdfLib;

namespace sheet_marks {

struct SheetTokens {
  QString file_name;   // "[filename]"
  QString date;        // "[date]"
  qint64 page = 0;     // "[page]"; "[pageof]" reads "<page> of <page_count>"
  qint64 page_count = 0;
  QString stack;       // "[stack]"
  QString stack_page;  // "[stackpage]"
};

// Replaces "[filename]", "[date]", "[page]", "[pageof]", "[stack]" and "[stackpage]" in this order,
// letter case ignored, each on the result of the one before.
QString replace_tokens_any_case(const QString& text, const SheetTokens& values);

enum class JobTextPlace {
  RightSide,  // up the block's right side: origin (E + o + l + z − d, B + o + l + z − d), turned 90
  Below,      // along the bottom, ending at E − o − l: origin (E − o − l − W, B − o − l − z + d)
};

// One black line of `size` points in `font`; E = block_right, B = block_bottom, o = the cut-mark
// offset, l = the cut-mark length, d = the font's descent (negative), W = the text's width.
// The font is set before the saved state and stays in force. Empty text or a size of 0 or less
// draws nothing.
void draw_job_text(PdfLib& pdf, const QString& text, const QString& font, double size, double block_right,
                   double block_bottom, double offset, double length, JobTextPlace place);

}  // namespace sheet_marks
