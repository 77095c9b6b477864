// A Type 3 font without resources of its own draws its glyphs with the resources of the page it is
// used on (the older rule, which viewers and Ghostscript follow on the page). Placed as a form on a
// sheet, its page's glyphs still print: the font reaches the output as a copy that carries the
// page's resources, the input untouched; a Type 3 font with resources of its own stays as it was.
#include "support/module_runs.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/placed_pages.h"
#include "support/reader_switch.h"

#include "modules/imposition/tile/tile.h"
#include "modules/imposition/ups/ups.h"
#include "modules/pages/resize/resize.h"
#include "shared/controls/color_picker.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"

#include <QCheckBox>
#include <QFile>

#include <qpdf/QPDF.hh>

#include <functional>
#include <set>

namespace {

// Three 200 x 200 pages as an older producer writes them, each showing one glyph of two Type 3
// fonts: /T3p has no resources and paints a magenta image the page's resources name (/ImM); /T3o
// paints a cyan image from its own resources (/ImC, which the page does not name). The first page
// gives its resources in place; the other two share one resource dictionary by reference.
QByteArray type3_pages() {
  const std::string page_res = "<< /ProcSet [/PDF /ImageC] /Font << /T3p 5 0 R /T3o 6 0 R >> /XObject << /ImM 7 0 R >> >>";
  auto font = [](const std::string& proc, const std::string& more) {
    return "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /a " +
           proc + " >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1000]" +
           more + " >>";
  };
  auto image = [](const char* hex) {
    return stream(std::string(hex) + ">",
                  "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceCMYK /BitsPerComponent 8"
                  " /Filter /ASCIIHexDecode");
  };
  return raw_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 8 0 R 9 0 R] /Count 3 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources " + page_res + " >>",
      stream("BT /T3p 60 Tf 1 0 0 1 20 70 Tm (a) Tj /T3o 60 Tf 1 0 0 1 120 70 Tm (a) Tj ET\n"),
      font("10 0 R", ""),
      font("12 0 R", " /Resources << /XObject << /ImC 11 0 R >> >>"),
      image("00FF0000"),
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources 13 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources 13 0 R >>",
      stream("1000 0 d0 q 1000 0 0 1000 0 0 cm /ImM Do Q\n"),
      image("FF000000"),
      stream("1000 0 d0 q 1000 0 0 1000 0 0 cm /ImC Do Q\n"),
      page_res,
  });
}

// Square points of all the pages of a file where Ghostscript's plate of ink (0 cyan, 1 magenta) is
// more than half full: every page in one run, at 18 dpi.
double ink_area(const QString& path, int ink) {
  const std::vector<CmykPlates> pages = gs_plates(path, 18);
  if (pages.empty()) return -1;
  double area = 0;
  for (const CmykPlates& p : pages)
    for (qsizetype k = 0; k < qsizetype(p.w) * p.h; ++k) area += uchar(p.data[k * 4 + ink]) > 128 ? 16.0 : 0.0;
  return area;
}

// The keys of the /XObject resources of every Type 3 font of a file.
std::vector<std::set<std::string>> type3_images(const QString& path) {
  std::vector<std::set<std::string>> out;
  QPDF q;
  q.processFile(QFile::encodeName(path).constData());
  for (QPDFObjectHandle o : q.getAllObjects()) {
    if (!o.isDictionary() || !o.getKey("/Subtype").isNameAndEquals("/Type3")) continue;
    std::set<std::string> names;
    QPDFObjectHandle xo = o.getKey("/Resources").isDictionary() ? o.getKey("/Resources").getKey("/XObject")
                                                                 : QPDFObjectHandle::newNull();
    if (xo.isDictionary())
      for (const std::string& k : xo.getKeys()) names.insert(k);
    out.push_back(names);
  }
  return out;
}

class Type3PageResources : public ModuleRunsTest {};

}  // namespace

TEST_F(Type3PageResources, GlyphsDrawnWithThePageResourcesPrintOnceThePageIsAForm) {
  const QByteArray input = type3_pages();
  const QString own = dir.file("own.pdf");
  ASSERT_TRUE(write_bytes(own, input));
  const double magenta = ink_area(own, 1), cyan = ink_area(own, 0);
  // Three glyphs of 60 x 60 points each.
  ASSERT_GT(magenta, 3 * 3000) << "Ghostscript does not print the page's own glyphs";
  ASSERT_GT(cyan, 3 * 3000);
  struct Job {
    const char* run;
    std::function<void(QWidget*)> extra;
  };
  const Job jobs[] = {
      {"ups", with<ups>([](ups* w) { w->cut_marks->setChecked(true); })},
      {"resize", with<resize>([](resize* w) {
         for (measure_n* m : {w->topm, w->bottomm, w->leftm, w->rightm}) m->setText("20");
         w->fill_color_picker->set_color("White");
       })},
      {"tile", with<tile>([](tile* w) {
         for (measure* m : {w->sh_wd, w->sh_ht}) m->setText("150");
         for (measure* m : {w->prt_wd, w->prt_ht}) m->setText("130");
       })},
      {"join", nullptr},
  };
  for (const char* reading : {"bytes", "qpdf"}) {
    ReaderSwitch reader(QByteArray(reading) == "qpdf" ? QByteArray("qpdf") : QByteArray());
    for (const Job& job : jobs) {
      const std::string where = std::string(job.run) + ", read from " + reading;
      auto run = job.extra ? module_run(QString::fromLatin1(job.run), own, job.extra)
                           : module_run(QString::fromLatin1(job.run), own);
      ASSERT_TRUE(run) << where;
      const QStringList left = run_in_folder(*run, prompts, dir.file("job"), "page.pdf", input);
      double got_magenta = 0, got_cyan = 0;
      int outputs = 0;
      for (const QString& out : left) {
        if (!out.endsWith(".pdf")) continue;
        ++outputs;
        EXPECT_TRUE(qpdf_check(out)) << where;
        got_magenta += ink_area(out, 1);
        got_cyan += ink_area(out, 0);
        // Every Type 3 font draws with resources of its own: the one that had none with the page's
        // (the magenta image), the one that had some with just those.
        bool page_rule = false, own_rule = false;
        for (const std::set<std::string>& names : type3_images(out)) {
          EXPECT_FALSE(names.empty()) << where << ": a Type 3 font draws with no resources";
          page_rule = page_rule || names == std::set<std::string>{"/ImM"};
          own_rule = own_rule || names == std::set<std::string>{"/ImC"};
        }
        EXPECT_TRUE(page_rule && own_rule) << where;
      }
      QFile f(dir.file("job") + "/page.pdf");
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << where;
      EXPECT_EQ(f.readAll(), input) << where << ": the input changed";
      ASSERT_GE(outputs, 1) << where << ": no output (" << prompts.log.join(" | ").toStdString() << ")";
      EXPECT_GT(got_magenta, 0.8 * magenta) << where << ": the glyphs drawn with the page's resources do not print";
      EXPECT_GT(got_cyan, 0.8 * cyan) << where << ": the glyphs drawn with their own resources do not print";
    }
  }
}
