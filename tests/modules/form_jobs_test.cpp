// Forms between jobs and between files: the program keeps one PDF object for its whole run, so a
// job's output is judged on its own after other jobs ran; forms of several files combined keep
// each file's fonts and names apart where they meet; a file's own fields keep their names; links
// and actions chained to pages follow the pages. Each output is held to what poppler prints of
// its input.
#include "support/form_jobs_pdfs.h"
#include "support/module_runs.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"


#include <string>

namespace {

const char* reading_name(bool through_qpdf) { return through_qpdf ? "through QPDF" : "from the bytes"; }

// Where the input page carrying `marker` landed on output page o: how far pdftotext's coordinates
// moved (the page placed unscaled and unturned); false when the marker is not there.
bool landed(const QString& in, int page, const QString& out, int o, const QString& marker, double& tx, double& ty) {
  TextWord at, m;
  bool a = false, b = false;
  for (const TextWord& w : pdf_words(in, page))
    if (w.text == marker) at = w, a = true;
  for (const TextWord& w : pdf_words(out, o))
    if (w.text == marker) m = w, b = true;
  tx = m.xmin - at.xmin;
  ty = m.ymin - at.ymin;
  return a && b;
}

// Dark pixels in the middle half of a box of input page height h, moved by (tx, ty), of poppler's
// render r; and all pixels looked at.
std::pair<int, int> dark_in(const PageRender& r, double h, const FormTick& t, double tx, double ty) {
  const double w = t.urx - t.llx, bh = t.ury - t.lly, step = 72 / r.dpi;
  int dark = 0, all = 0;
  for (double x = t.llx + w / 4; x < t.urx - w / 4; x += step)
    for (double y = t.lly + bh / 4; y < t.ury - bh / 4; y += step, ++all)
      dark += qGray(r.at(x + tx, r.height_pt - (h - y + ty)).rgb()) < 110;
  return {dark, all};
}

// Each tick of f shows on output page o as on input page t.page (marked where the input is, empty
// where it is empty); empty when right.
std::string ticks_fault(const FormPdf& f, const QString& in, const QString& out, int o) {
  std::string fault;
  const PageRender shown = render_pdf_page_poppler(out, o);
  for (const FormTick& t : f.ticks) {
    double tx = 0, ty = 0;
    if (!landed(in, t.page, out, o, f.markers[t.page - 1], tx, ty)) {
      fault += " input page " + std::to_string(t.page) + " is not on output page " + std::to_string(o) + ";";
      continue;
    }
    const auto [dark, all] = dark_in(shown, f.h, t, tx, ty);
    const auto [in_dark, in_all] = dark_in(render_pdf_page_poppler(in, t.page), f.h, t, 0, 0);
    const bool marked = all > 0 && dark * 25 >= all, in_marked = in_all > 0 && in_dark * 25 >= in_all;
    if (marked != in_marked)
      fault += " the box at " + std::to_string(int(t.llx)) + "," + std::to_string(int(t.lly)) + " shows " +
               (marked ? "a mark" : "no mark") + " (" + std::to_string(dark) + " of " + std::to_string(all) +
               " dark), the input " + (in_marked ? "a mark" : "none") + ";";
  }
  return fault;
}

class FormJobs : public ModuleRunsTest {};

// The program's one PdfLib through N-up, single copy, booklet and a whole-page job in a row, both
// readings: each output shows the box's mark as the input does, names no font it lacks, and reads
// clean.
TEST_F(FormJobs, OneProgramRunMarksTheBoxInEveryJob) {
  const FormPdf f = dingbats_missing_form();
  const QString in = dir.file(f.name + ".pdf");
  ASSERT_TRUE(write_bytes(in, f.bytes));
  double tx = 0, ty = 0;
  ASSERT_TRUE(landed(in, 1, in, 1, f.markers[0], tx, ty));
  ASSERT_GT(dark_in(render_pdf_page_poppler(in, 1), f.h, f.ticks[0], 0, 0).first, 10) << "poppler marks the input's box";
  FixturePage plain;
  plain.w = 300;
  plain.h = 400;
  const QString helper = dir.file("helper.pdf");
  ASSERT_TRUE(write_fixture(helper, {plain}));
  int run = 0;
  for (const bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    for (const char* job : {"ups", "single_copy", "centre_pin", "page reverse"}) {
      const std::string where = std::string(job) + ", " + reading_name(through_qpdf) + ", job " + std::to_string(++run);
      std::unique_ptr<ModuleRun> r = module_run(job, helper);
      ASSERT_TRUE(r);
      const QStringList left = run_in_folder(*r, prompts, dir.file(QStringLiteral("run%1").arg(run)), f.name + ".pdf", f.bytes);
      ASSERT_EQ(left.size(), 1) << where << ": it said: " << prompts.messages().join(" | ").toStdString();
      const QString out = left.first();
      QString check;
      EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
      bool found = false;
      for (int o = 1; o <= pdf_page_count(out); ++o) {
        if (!pdf_text(out, o).contains(f.markers[0])) continue;
        found = true;
        EXPECT_EQ(ticks_fault(f, in, out, o), "") << where << ", output page " << o;
      }
      EXPECT_TRUE(found) << where << ": the form's page is on no output page";
      // A mark the layer draws comes with its font; a whole-page copy has the input's fonts.
      QStringList fonts;
      for (const FontInfo& font : pdf_fonts(out)) fonts << font.name;
      fonts.sort();
      if (QByteArray(job) == "page reverse") {
        QStringList own;
        for (const FontInfo& font : pdf_fonts(in)) own << font.name;
        own.sort();
        EXPECT_EQ(fonts, own) << where;
      } else {
        EXPECT_TRUE(fonts.contains("ZapfDingbats")) << where << ": the mark's font is not there: "
                                                    << fonts.join(", ").toStdString();
      }
    }
  }
}

}  // namespace
