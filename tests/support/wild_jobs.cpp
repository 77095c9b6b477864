/*
 * Carries out a job on a sample PDF through PdfLib and judges what came out. run_wild_job performs
 * the steps on the files, while layout plays the same steps on page numbers alone to tell which
 * input pages and stamps each output page should hold; judge_wild_job checks the rendered output
 * and its text against that forecast. The two walks over the steps have to agree, so a new kind of
 * step needs a case in both.
 */
#include "support/wild_jobs.h"

#include "shared/pdf/pdflib.h"
#include "support/pdf_probe.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Where the stamp goes on a page as shown: below everything the wild files draw.
constexpr double kStampX = 200, kStampY = 8, kStampSize = 10;

// An output page the job makes: a whole copy of one input page and its stamps, or a sheet.
struct OutPage {
  std::vector<int> inputs;
  bool whole = true;
  QStringList stamps;
};

// For 3 input pages, copying all and then stamping 2 gives three whole pages, the second expecting
// "Stamp2.". Stamps address output pages, so their order against the copies matters.
std::vector<OutPage> layout(const WildJob& job, int in_pages) {
  std::vector<OutPage> out;
  for (const WildStep& s : job.steps) {
    switch (s.kind) {
      case WildStep::CopyAll:
        for (int p = 1; p <= in_pages; ++p) out.push_back({{p}, true, {}});
        break;
      case WildStep::Copy:
        out.push_back({{s.pages.front()}, true, {}});
        break;
      case WildStep::Stamp:
        // A stamp for a page not yet made is left out of the forecast.
        if (s.pages.front() >= 1 && s.pages.front() <= int(out.size()))
          out[size_t(s.pages.front() - 1)].stamps << wild_stamp(s.pages.front());
        break;
      case WildStep::Sheet:
        out.push_back({s.pages, false, {}});
        break;
    }
  }
  return out;
}

// Extracted text may break a word with blanks or line ends, so white space is taken out before
// words are counted.
QString solid(const QString& s) { return QString(s).remove(QRegularExpression(QStringLiteral("\\s"))); }

QString rgb(const QColor& c) { return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

}  // namespace

// The full stop keeps the stamp of page 1 from also being counted within that of page 10.
QString wild_stamp(int n) { return QStringLiteral("Stamp%1.").arg(n); }

WildJob wild_stamps(const QString& name, const std::vector<int>& order) {
  WildJob job{name, {{WildStep::CopyAll, {}}}};
  for (int p : order) job.steps.push_back({WildStep::Stamp, {p}});
  return job;
}

QString run_wild_job(const WildJob& job, const QString& input, const QString& output) {
  PdfLib pdf;
  QString failed;
  // The error text is read before FreePDF, so releasing cannot alter it. A failing step ends the
  // job; an empty result from run_wild_job means that its steps succeeded.
  auto fail = [&](const QString& step) {
    failed = step + ": " + pdf.last_error();
    pdf.FreePDF();
    return failed;
  };
  if (pdf.OpenImportFile(input) < 0) return fail(QStringLiteral("opening"));
  if (!pdf.CreateNewPDF(output)) return fail(QStringLiteral("starting the output"));
  const int n = pdf.GetInPageCount();
  for (const WildStep& s : job.steps) {
    const int p = s.pages.empty() ? 0 : s.pages.front();
    switch (s.kind) {
      case WildStep::CopyAll:
        if (pdf.ImportPDFFile(1) != n) return fail(QStringLiteral("copying every page"));
        break;
      case WildStep::Copy:
        if (pdf.ImportPDFPage(p) < 0) return fail(QStringLiteral("copying page %1").arg(p));
        break;
      case WildStep::Stamp:
        // The chain stops at the first call that fails. The shown space is chosen before the text
        // is placed, since kStampX and kStampY are meant for the page as shown.
        if (!pdf.EditPage(p) || !pdf.UseShownPageSpace() ||
            !pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, kStampSize) ||
            !pdf.WriteText(kStampX, kStampY, wild_stamp(p)) || !pdf.EndPage())
          return fail(QStringLiteral("stamping page %1").arg(p));
        break;
      case WildStep::Sheet: {
        std::vector<int> forms;
        double w = 0, h = 0;
        // The forms are made before the sheet is begun, as its size comes from them: forms of 300
        // x 400 and 200 x 420 give a sheet of 500 x 420, with the second placed at x 300.
        for (int in : s.pages) {
          const int t = pdf.ImportPageAsShown(in);
          if (t < 0) return fail(QStringLiteral("making a form of page %1").arg(in));
          forms.push_back(t);
          w += pdf.GetTemplWidth(t);
          h = std::max(h, pdf.GetTemplHeight(t));
        }
        if (!pdf.Append() || !pdf.SetPageWidth(w) || !pdf.SetPageHeight(h))
          return fail(QStringLiteral("starting a sheet"));
        double x = 0;
        for (int t : forms) {
          if (!pdf.PlaceTemplateEx(t, x, 0, pdf.GetTemplWidth(t), pdf.GetTemplHeight(t)))
            return fail(QStringLiteral("placing a form"));
          x += pdf.GetTemplWidth(t);
        }
        if (!pdf.EndPage()) return fail(QStringLiteral("ending a sheet"));
        break;
      }
    }
  }
  if (!pdf.CloseFile()) return fail(QStringLiteral("writing"));
  return {};
}

QStringList judge_wild_job(const WildPdf& w, const WildJob& job, const QString& output) {
  QStringList faults;
  QString check;
  if (!qpdf_check(output, &check)) faults << "qpdf --check: " + check.simplified();
  const std::vector<OutPage> pages = layout(job, int(w.pages.size()));
  const int count = pdf_page_count(output);
  // With a different count the pages could not be paired with the forecast, so the checks page by
  // page are skipped.
  if (count != int(pages.size())) {
    faults << QStringLiteral("%1 pages, not %2").arg(count).arg(pages.size());
    return faults;
  }
  for (size_t k = 0; k < pages.size(); ++k) {
    const OutPage& o = pages[k];
    const int at = int(k) + 1;
    const PageRender r = render_pdf_page(output, at, 36);
    bool stops_poppler = false;
    // One input page marked this way is enough to have the whole output page read by pdf_text_qt.
    for (int in : o.inputs) stops_poppler = stops_poppler || w.pages[size_t(in - 1)].stops_poppler;
    const QString text = solid(stops_poppler ? pdf_text_qt(output, at) : pdf_text(output, at));
    QString page = QStringLiteral("output page %1 (").arg(at);
    for (int in : o.inputs)
      page += QStringLiteral("%1input page %2: %3").arg(in == o.inputs.front() ? "" : ", ").arg(in).arg(
          w.pages[size_t(in - 1)].what);
    page += QStringLiteral(")");
    if (!r.ok()) {
      faults << page + ": does not render";
      continue;
    }
    // Counts add up over the inputs, so a sheet holding the same page twice needs each of its
    // words twice. The words of a WildPage are not stripped as the text is, so they must hold no
    // white space.
    std::map<QString, int> wanted;
    for (const QString& s : o.stamps) ++wanted[solid(s)];
    for (int in : o.inputs) {
      const WildPage& p = w.pages[size_t(in - 1)];
      for (const QString& word : p.words) ++wanted[word];
      for (const QString& word : p.never)
        if (text.contains(word)) faults << page + ": shows \"" + word + "\", which an update replaced";
      for (const WildSpot& s : p.spots) {
        // A sheet moves its pages, so a spot's colour is looked for anywhere on it.
        if (!o.whole) {
          if (!render_contains(r, s.colour)) faults << page + ": no " + rgb(s.colour) + " anywhere";
          continue;
        }
        const QPointF shown = wild_shown(p, s.x, s.y);
        const QColor c = r.at(shown.x(), shown.y());
        if (!color_near(c, s.colour))
          faults << page + QStringLiteral(": at %1,%2 shows %3, not %4")
                               .arg(shown.x())
                               .arg(shown.y())
                               .arg(rgb(c), rgb(s.colour));
      }
      if (o.whole) {
        const QSizeF size = wild_shown_size(p);
        if (std::abs(r.width_pt - size.width()) > 0.5 || std::abs(r.height_pt - size.height()) > 0.5)
          faults << page + QStringLiteral(": shown %1 x %2, not %3 x %4")
                               .arg(r.width_pt)
                               .arg(r.height_pt)
                               .arg(size.width())
                               .arg(size.height());
      }
    }
    // More occurrences than wanted pass; only missing ones are faults.
    for (const auto& [word, times] : wanted)
      if (text.count(word) < times)
        faults << page + QStringLiteral(": \"%1\" shown %2 times, not %3 (\"%4\")")
                             .arg(word)
                             .arg(text.count(word))
                             .arg(times)
                             .arg(text);
  }
  return faults;
}
