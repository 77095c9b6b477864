// The joining writer: reads the input's page sizes, builds the sheet list, sizes and places every
// output page, draws the cut marks and writes the output. Everything that can refuse the file
// (the input, its pages, the layout, the sizes) is settled before an earlier output is deleted,
// so a refused file leaves that output as it was.
#include "modules/pages/join/join.h"

#include "modules/imposition/marks/page_cut_marks.h"
#include "shared/controls/measure.h"
#include "shared/module1.h"
#include "shared/output_file.h"
#include "shared/script_step.h"
#include "shared/page_geometry.h"
#include "shared/pdf/pdflib.h"
#include "shared/random_cmyk.h"

#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <cmath>

namespace {

// A length field in points: its leading number in the preferred unit, converted and rounded (a
// replayed length: its recorded size).
double signed_points(const QLineEdit* field) { return script_step::length_points(field); }
double plain_points(const QLineEdit* field) { return std::fabs(script_step::length_points(field)); }

} // namespace

bool join::write_pdf() {
  PdfLib& pdf = Module1::pdf_object();
  const QString in_name = QFileInfo(pdf_in).fileName();
  pdf_out = output_path(pdf_in, QStringLiteral("_joined.pdf"));
  const QString out_name = QFileInfo(pdf_out).fileName();
  auto fail = [&](const QString& message) {
    mess = message;
    pdf.FreePDF();
    return false;
  };
  if (const QString refusal = output_name_refusal(pdf_out); !refusal.isEmpty()) return fail(refusal);
  auto cannot_open = [&](const QString& reason) {
    return fail(QStringLiteral("Unable to open ") + in_name + QChar(13) + reason);
  };

  // ---- First phase: lengths, the input, its page sizes and the sheet list.
  const double gap = signed_points(gutter);
  bl = plain_points(bleed);
  bll = signed_points(bleed_len);
  const double margin = bll > 0 ? bll : 0;

  show_phase(QStringLiteral("Reading PDF page sizes"));
  if (pdf.OpenImportFile(pdf_in) < 0) return cannot_open(pdf.last_error());
  const int n = pdf.GetInPageCount();
  if (n < 1) return cannot_open(QStringLiteral("The file has no pages."));

  QList<double> width{0}, height{0};
  for (int p = 1; p <= n; ++p) {
    const PageSize s = shown_page_size(pdf, p);
    width.append(s.w);
    height.append(s.h);
  }
  width[0] = width[n];
  height[0] = height[n];

  const JoinSheetList sheets = join_sheet_list(n, layout_options());
  if (!sheets.error.isEmpty()) return fail(QStringLiteral("Unable to join ") + in_name + QChar(13) + sheets.error);
  // Every page the sheets place must have a usable size, before any is laid out.
  for (const JoinEntry& e : sheets.entries)
    for (const JoinSlot& slot : e) {
      if (slot.kind != JoinSlot::Page) continue;
      const QString refusal = page_size_refusal(pdf, int(slot.page), in_name);
      if (!refusal.isEmpty()) return fail(refusal);
    }
  const JoinLayout layout = JoinLayout(std::clamp<qint64>(sindex, 0, 2));
  QList<JoinPage> pages;
  for (const JoinEntry& e : sheets.entries) {
    JoinPage page = join_place(e, width, height, layout, gap, margin);
    if (!page.error.isEmpty()) return fail(QStringLiteral("Unable to join ") + in_name + QChar(13) + page.error);
    pages.append(page);
  }

  // ---- Second phase: clear the way, then write.
  int code = 0;
  if (!remove_output(pdf_out, &code))
    return fail(QStringLiteral("Unable to delete existing ") + out_name + QChar(13) + QStringLiteral("I/O Error Code : ") +
                QString::number(code));
  pdf.CreateNewPDF(pdf_out);
  show_phase(QStringLiteral("Joining PDF pages"));
  show_progress(0, int(pages.size()));

  QHash<qint64, int> forms;  // one form per page, however often it is placed
  for (qsizetype i = 0; i < pages.size(); ++i) {
    show_progress(int(i + 1));
    const JoinPage& page = pages[i];
    const qsizetype entry_slots = sheets.entries[i].size();
    pdf.Append();
    pdf.SetColorSpace(1);
    pdf.SetPageWidth(page.width);
    pdf.SetPageHeight(page.height);
    for (const JoinPlaced& pl : page.placed) {
      int form = forms.value(pl.page, -1);
      if (form < 0) {
        form = pdf.ImportPageAsShown(int(pl.page));
        if (form < 0) return cannot_open(pdf.last_error());
        forms.insert(pl.page, form);
      }
      pdf.SaveGraphicState();
      pdf.TranslateCoords(pl.x, pl.y);
      Module1::page_rotate(pl.turn, pl.w, pl.h);
      pdf.PlaceTemplateEx(form, 0, 0, pl.w, pl.h);
      pdf.RestoreGraphicState();
      if (bll != 0) {
        // Marks go around the place the page takes on the output page, turned or not.
        const bool quarter = pl.turn == 90 || pl.turn == 270;
        draw_cut_marks(pl.slot, int(entry_slots), pl.x, pl.y, quarter ? pl.h : pl.w, quarter ? pl.w : pl.h);
      }
    }
  }
  if (!pdf.CloseFile()) {
    const QString reason = pdf.last_error();
    return fail(QStringLiteral("Unable to write ") + out_name + QChar(13) + reason);
  }
  pdf.FreePDF();
  mess = QStringLiteral("Joined file ") + out_name + QStringLiteral(" created.");
  return true;
}

void join::draw_cut_marks(int slot, int slot_count, double x, double y, double w, double h) {
  const QString colour = stroke_col->text().trimmed();
  if (colour.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0) return;
  sheet_marks::Cmyk c;
  if (colour.compare(QLatin1String("Random"), Qt::CaseInsensitive) == 0) {
    const auto r = random_cmyk::draw(*QRandomGenerator::global());
    c = {r[0], r[1], r[2], r[3]};
  } else if (colour.compare(QLatin1String("Gradient"), Qt::CaseInsensitive) == 0) {
    c = {0, 0, 0, 1};  // a gradient has no meaning for a hairline: black, never an invisible white
  } else {
    c = sheet_marks::parse_cmyk(stroke_col->text());
  }
  const JoinLayout layout = JoinLayout(std::clamp<qint64>(sindex, 0, 2));
  sheet_marks::draw_page_cut_marks(Module1::pdf_object(), x, y, w, h, bl, bll, join_mark_sides(layout, slot, slot_count),
                                   c);
}
