// The scale writer: every selected page brought to the target and drawn as a viewer shows it;
// pages outside the selection copied at their own size.
#include "modules/pages/scale/scale.h"
#include "modules/pages/scale/scale_geometry.h"

#include "modules/pages/resize/resize_layout.h"
#include "shared/controls/color_picker.h"
#include "shared/controls/page_list.h"
#include "shared/module1.h"
#include "shared/output_file.h"
#include "shared/script_step.h"
#include "shared/page_geometry.h"
#include "shared/pdf/pdflib.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSignalBlocker>

namespace {

using script_step::length_points;

// Writes a size field without running its handler: the job's options were taken when it started.
void show_in(QLineEdit* field, const QString& text) {
  const QSignalBlocker block(field);
  field->setText(text);
  field->repaint();
}

} // namespace

bool scale::write_pdf() {
  pdf_out = output_path(pdf_in, QStringLiteral("_scaled.pdf"));
  if (!output_name_fits(pdf_out)) return false;
  const QString in_name = QFileInfo(pdf_in).fileName();
  const QString out_name = QFileInfo(pdf_out).fileName();
  PdfLib& pdf = Module1::pdf_object();
  // An earlier output is only replaced when this run writes its file; a stop leaves it as it was.
  auto stop = [&](const QString& message) {
    Module1::msgbox(message);
    pdf.FreePDF();
    return false;
  };

  // The settings as the job starts: nothing the writer shows in the fields changes them.
  const bool percent = Percentage->isChecked();
  const bool largest = max->isChecked(), smallest = min->isChecked();
  ScaleOptions options;
  options.exact_size = exact_size->isChecked();
  options.crop_size = crop_size->isChecked();
  options.stretch_size = stretch_size->isChecked();
  options.repeat_size = repeat_size->isChecked();
  options.stretch_side = stretch_side->isChecked();
  const QString shown = fill_color_picker->currentText();
  options.bands = shown.compare(QLatin1String("None"), Qt::CaseInsensitive) != 0 &&
                  shown.compare(QLatin1String("White"), Qt::CaseInsensitive) != 0;
  const QString fill_text = fill_col->text();
  const QString width_percent = p_width->text(), height_percent = p_height->text();
  ScaleTarget typed;
  if (!s_width->text().isEmpty()) typed.width = length_points(s_width);
  if (!s_height->text().isEmpty()) typed.height = length_points(s_height);

  pdf.CreateNewPDF(pdf_out);
  if (pdf.OpenImportFile(pdf_in, 0, QString()) < 0)
    return stop(QStringLiteral("Unable to open ") + in_name + QStringLiteral("\r") + pdf.last_error());
  const int n = pdf.GetInPageCount();
  if (n < 1) return stop(QStringLiteral("Unable to open ") + in_name + QStringLiteral("\rThe file has no pages."));
  // A selection without a page of the file would hand it back unscaled as a success.
  if (!sides(0)->isChecked() && !page_list::selects_any(pg_no->text(), n))
    return stop(page_list::nothing_selected(pg_no->text()));

  // The largest or smallest page: the target is the exact size measured; the fields show it rounded.
  ScaleTarget extreme;
  if (!percent && (largest || smallest)) {
    for (int p = 1; p <= n; ++p) {
      PageSize s;
      const QString refusal = page_size_refusal(pdf, p, in_name, &s);
      if (!refusal.isEmpty()) return stop(refusal);
      if (p == 1) {
        max_wd = min_wd = s.w;
        max_ht = min_ht = s.h;
      } else {
        max_wd = qMax(max_wd, s.w);
        max_ht = qMax(max_ht, s.h);
        min_wd = qMin(min_wd, s.w);
        min_ht = qMin(min_ht, s.h);
      }
    }
    extreme.width = largest ? max_wd : min_wd;
    extreme.height = largest ? max_ht : min_ht;
    show_in(s_width, QString::number(Module1::pref_units(*extreme.width), 'f', 3));
    show_in(s_height, QString::number(Module1::pref_units(*extreme.height), 'f', 3));
  }

  const QString list = pg_no->pages(n);
  show_phase(QStringLiteral("Scaling PDF pages"));
  for (int p = 1; p <= n; ++p) {
    const bool selected = sides(0)->isChecked() || list.contains(QLatin1Char(',') + QString::number(p) + QLatin1Char(','));
    PageSize s;
    const QString refusal = page_size_refusal(pdf, p, in_name, &s);
    if (!refusal.isEmpty()) return stop(refusal);
    const int templ = pdf.ImportPageAsShown(p);
    if (templ < 0) return stop(QStringLiteral("Unable to open ") + in_name + QStringLiteral("\r") + pdf.last_error());

    ScalePage page;
    if (!selected) {
      page = scale_unselected_page(s.w, s.h);
    } else {
      ScaleTarget target = typed;
      if (percent) {
        // Percentages of the page's own size, in points as computed.
        target = {};
        if (!width_percent.isEmpty()) target.width = s.w * Module1::leading_number(width_percent) / 100;
        if (!height_percent.isEmpty()) target.height = s.h * Module1::leading_number(height_percent) / 100;
      } else if (largest || smallest) {
        target = extreme;
      }
      page = scale_page(s.w, s.h, target, options);
    }
    if (page.too_many_copies)
      return stop(QStringLiteral("Unable to process ") + in_name + QStringLiteral("\rPage ") + QString::number(p) +
                  QStringLiteral(" would need more than %1 copies.").arg(kScaleMaxCopies));
    if (!(page.w > 0) || !(page.h > 0))
      return stop(QStringLiteral("Unable to process ") + in_name + QStringLiteral("\rPage ") + QString::number(p) +
                  QStringLiteral(" would have no width or height."));

    pdf.Append();
    pdf.SetColorSpace(1);
    pdf.SetPageWidth(page.w);
    pdf.SetPageHeight(page.h);
    if (!page.bands.isEmpty()) {
      const auto draw = [](int lo, int hi) { return int(QRandomGenerator::global()->bounded(lo, hi + 1)); };
      // "None" and "White" were ruled out above; the fill text itself decides the colour.
      const auto colour = resize_fill(fill_text.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0
                                          ? QStringLiteral("0 0 0 0") : fill_text,
                                      draw);
      if (colour) {
        pdf.SetFillColor((*colour)[0], (*colour)[1], (*colour)[2], (*colour)[3]);
        for (const ScaleBox& b : page.bands) pdf.Rectangle(b.x, b.y, b.w, b.h, PdfLib::kFill);
      }
    }
    for (const ScaleBox& b : page.placements) pdf.PlaceTemplateEx(templ, b.x, b.y, b.w, b.h);
  }

  if (percent) {
    show_in(s_width, width_percent);
    show_in(s_height, height_percent);
  }
  show_phase(QStringLiteral("Writing scaled PDF"));
  if (!pdf.CloseFile()) {
    const QString reason = pdf.last_error();
    return stop(QStringLiteral("Unable to write ") + out_name + QStringLiteral("\r") + reason);
  }
  pdf.FreePDF();
  return true;
}
