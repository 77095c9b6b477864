// vorante_bench_transparency: what telling whether a page uses transparency costs placed jobs, on
// pages as producers write them, each input made twice: every page with a transparency group, and
// the same pages without one (the walk runs only for a page with a group).
//   vorante_bench_transparency [--dir FOLDER] [--runs N] [--only CASE[,CASE...]] [--no-callgrind] [--keep]
// Cases (inputs generated in FOLDER, default a new folder under /tmp, kept and reused with --dir):
//   book     2,407 pages as pdfTeX writes a book: a resource dictionary a page naming four shared
//            Type 1 fonts (and a shared figure every fifth page), objects in object streams; the
//            group an RGB /Group in the page attributes, nothing transparent. N-up: instructions
//            with groups at most 1.03 x those without; page numbers at 50 % opacity (the page's
//            group told and taken out of the page): at most 1.05 x.
//   office   2,000 pages as an office suite exports them: resources written in each page, six
//            shared TrueType fonts with 224 /Widths each, no object streams, an RGB group on every
//            page, nothing transparent. N-up and page numbers at 50 %: at most 1.10 x.
//   cairo    500 pages as cairo writes them: a resource dictionary a page whose ExtGState sets
//            /ca 0.5, a shared TrueType font, an RGB group; the same pages with their groups
//            removed. N-up, tile, N-up with the sheet's centre lines on the copies' shared
//            edges (the paper beneath each copy but under the lines) and page numbers at 50 %
//            (the page's group kept): at most 1.3 x; and the
//            white-paper form of each page written once, whatever the placements of it (tile
//            places each page four times), over the centre lines once a placement.
//   fonts    1,000 pages whose resources, written in each page, name one shared dictionary of
//            20,000 fonts. N-up: time at most 2 x.
//   images   40 pages whose resources, written in each page, name one shared dictionary of
//            120,000 images. N-up: peak memory at most 1.5 x.
// Instruction counts are callgrind's (whole process, the job run as a child of this binary with
// --job); time is the fastest of N runs, memory the highest peak (from /usr/bin/time). The plain
// book's own figures (per page) are printed beside the ratios.
#include "bench/bench_inputs.h"
#include "bench/bench_run.h"
#include "bench/child_jobs.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using bench::local;

// ---- Inputs ------------------------------------------------------------------------------------

using bench::dict;
using bench::kRgbGroup;
using bench::make_book;
using bench::make_cairo;
using bench::make_office;
using bench::write_pages;

// pages pages whose resources, written in each page, name one dictionary of `shared` objects made
// by member(pdf, k) under key category.
void make_shared(const QString& path, bool groups, int pages, int shared, const char* category, bool object_streams,
                 const std::function<QPDFObjectHandle(QPDF&, int)>& member, const std::string& draws) {
  QPDF* owner = nullptr;
  QPDFObjectHandle all;
  write_pages(path, pages, object_streams, [&](QPDF& pdf, int i) {
    if (owner != &pdf) {
      owner = &pdf;
      QPDFObjectHandle d = QPDFObjectHandle::newDictionary();
      for (int k = 0; k < shared; ++k) d.replaceKey("/R" + std::to_string(k), member(pdf, k));
      all = pdf.makeIndirectObject(d);
    }
    QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
    res.replaceKey(category, all);
    QPDFObjectHandle p = QPDFObjectHandle::newDictionary();
    p.replaceKey("/Resources", res);
    p.replaceKey("/Contents", pdf.newStream(draws + " % page " + std::to_string(i + 1) + "\n"));
    if (groups) p.replaceKey("/Group", dict(kRgbGroup));
    return p;
  });
}

void make_fonts(const QString& path, bool groups) {
  make_shared(path, groups, 1000, 20000, "/Font", true,
              [](QPDF& pdf, int k) {
                return pdf.makeIndirectObject(dict("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Name /R" +
                                                   std::to_string(k) + " >>"));
              },
              "BT /R0 12 Tf 72 720 Td (shared fonts) Tj /R19999 12 Tf (and the last) Tj ET");
}

void make_images(const QString& path, bool groups) {
  make_shared(path, groups, 40, 120000, "/XObject", false,
              [](QPDF& pdf, int k) {
                QPDFObjectHandle im = pdf.newStream(std::string(1, char(k % 251)));
                im.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
                im.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
                for (const char* key : {"/Width", "/Height"}) im.getDict().replaceKey(key, QPDFObjectHandle::newInteger(1));
                im.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
                im.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
                return im;
              },
              "q 100 0 0 100 72 600 cm /R0 Do Q");
}

// ---- Measuring ---------------------------------------------------------------------------------

// The forms of a job's output that place a page over the white paper (a group of their own whose
// content paints the paper first, then the page as /P0), and the placements of them on its sheets.
struct PaperForms {
  int forms = 0;
  int placements = 0;
};
PaperForms paper_forms(const QString& path) {
  PaperForms r;
  QPDF q;
  q.processFile(local(path).c_str());
  std::map<QPDFObjGen, bool> paper;
  for (QPDFObjectHandle o : q.getAllObjects()) {
    if (!o.isStream() || !o.getDict().getKey("/Group").isDictionary()) continue;
    const auto buf = o.getStreamData(qpdf_dl_generalized);
    const std::string data(reinterpret_cast<const char*>(buf->getBuffer()), buf->getSize());
    if (data.rfind("q 1 g ", 0) == 0 && data.find("/P0 Do") != std::string::npos) {
      paper[o.getObjGen()] = true;
      ++r.forms;
    }
  }
  // Placements: names in the sheets' and the placing forms' resources that lead to one of them.
  for (QPDFObjectHandle o : q.getAllObjects()) {
    QPDFObjectHandle d = o.isStream() ? o.getDict() : o;
    if (!d.isDictionary()) continue;
    QPDFObjectHandle res = d.getKey("/Resources");
    if (!res.isDictionary()) continue;
    QPDFObjectHandle xo = res.getKey("/XObject");
    if (!xo.isDictionary()) continue;
    for (const std::string& k : xo.getKeys())
      if (xo.getKey(k).isIndirect() && paper.count(xo.getKey(k).getObjGen())) ++r.placements;
  }
  return r;
}

struct Case {
  const char* name;
  const char* what;
  std::function<void(const QString&, bool)> make;
  std::vector<const char*> jobs;
  enum Measure { kInstructions, kTime, kMemory } measure;
  double target;  // with groups against without, at most
  int pages;
  // The same for page numbers at 50 % (0: target): an opaque page's group is told and taken out
  // of the page, which a page without one does not pay.
  double stamped = 0;
};

bool selected(const QString& only, const char* name) {
  if (only.isEmpty()) return true;
  for (const QString& o : only.split(QLatin1Char(',')))
    if (o == QLatin1String(name)) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::ChildJobBench start(argc, argv, QStringLiteral("vorante_transparency"), 3);
  const QString only = bench::option(start.args, QStringLiteral("--only"), QString());
  const bool callgrind = !start.args.contains(QStringLiteral("--no-callgrind"));

  const std::vector<Case> cases = {
      {"book", "2,407 pdfTeX pages, RGB group, opaque", make_book, {"nup", "numbers-50"}, Case::kInstructions, 1.03, 2407,
       1.05},
      {"office", "2,000 office pages, resources in each page", make_office, {"nup", "numbers-50"}, Case::kInstructions,
       1.10, 2000},
      {"cairo", "500 cairo pages with /ca 0.5", make_cairo, {"nup", "tile", "nup-centre", "numbers-50"},
       Case::kInstructions, 1.3, 500},
      {"fonts", "1,000 pages, one 20,000-font dictionary", make_fonts, {"nup"}, Case::kTime, 2.0, 1000},
      {"images", "40 pages, one 120,000-image dictionary", make_images, {"nup"}, Case::kMemory, 1.5, 40},
  };
  std::printf("%-7s %-44s %-5s | %12s %12s %6s | %8s %8s %6s | %7s %7s %6s | %s\n", "case", "", "job", "instr, groups",
              "without", "ratio", "s groups", "without", "ratio", "MB grp", "without", "ratio", "within target");
  for (const Case& c : cases) {
    if (!selected(only, c.name)) continue;
    const QString with = QDir(start.dir).filePath(QString::fromLatin1(c.name) + QStringLiteral("_groups.pdf"));
    const QString without = QDir(start.dir).filePath(QString::fromLatin1(c.name) + QStringLiteral("_plain.pdf"));
    if (!QFileInfo::exists(with)) c.make(with, true);
    if (!QFileInfo::exists(without)) c.make(without, false);
    for (const char* job : c.jobs) {
      const QString log = QDir(start.dir).filePath(QStringLiteral("job.log"));
      auto command = [&](const QString& in) { return std::vector<std::string>{start.self, "--job", job, local(in)}; };
      bench::Run best[2] = {{1e9, 0, true}, {1e9, 0, true}};
      QString outputs[2];
      // The shared-image pages take minutes a run whatever their groups: their peak is one run's.
      const int job_runs = c.measure == Case::kMemory ? 1 : start.runs;
      for (int r = 0; r < job_runs; ++r)
        for (int k = 0; k < 2; ++k) {
          const bench::Run o = bench::spawn(command(k ? without : with), log);
          QFile f(log);
          const QByteArray answer = f.open(QIODevice::ReadOnly) ? f.readLine().trimmed() : QByteArray();
          outputs[k] = QFile::decodeName(answer);
          best[k].ok = best[k].ok && o.ok && bench::made(answer);
          best[k].seconds = std::min(best[k].seconds, o.seconds);
          best[k].peak_mb = std::max(best[k].peak_mb, o.peak_mb);
        }
      double ins[2] = {0, 0};
      if (callgrind && c.measure == Case::kInstructions)
        for (int k = 0; k < 2; ++k) ins[k] = bench::instructions(command(k ? without : with));
      const double ins_ratio = ins[1] > 0 ? ins[0] / ins[1] : 0;
      const double time_ratio = best[0].seconds / best[1].seconds, mem_ratio = best[0].peak_mb / best[1].peak_mb;
      const double judged = c.measure == Case::kInstructions ? ins_ratio : c.measure == Case::kTime ? time_ratio : mem_ratio;
      const bool known = judged > 0;
      const double target = std::string(job) == "numbers-50" && c.stamped > 0 ? c.stamped : c.target;
      std::printf("%-7s %-44s %-5s | %12.0f %12.0f %5.3fx | %8.3f %8.3f %5.2fx | %7.1f %7.1f %5.2fx | %s at most %.2fx: %s%s\n",
                  c.name, c.what, job, ins[0], ins[1], ins_ratio, best[0].seconds, best[1].seconds, time_ratio,
                  best[0].peak_mb, best[1].peak_mb, mem_ratio,
                  c.measure == Case::kInstructions ? "instructions" : c.measure == Case::kTime ? "time" : "memory",
                  target, known ? (judged <= target ? "yes" : "NO") : "not measured",
                  best[0].ok && best[1].ok ? "" : "  (a job FAILED)");
      if (ins[1] > 0)
        std::printf("        %.0f instructions a page without groups, %.0f with (%+.0f a page)\n", ins[1] / c.pages,
                    ins[0] / c.pages, (ins[0] - ins[1]) / c.pages);
      if (std::string(c.name) == "cairo" && std::string(job) != "numbers-50" && best[0].ok) {
        // Over the sheet's lines each copy has paper of its own: a form a placement.
        const PaperForms p = paper_forms(outputs[0]);
        const bool each = std::string(job) == "nup-centre";
        std::printf("        white-paper forms: %d for %d pages, placed %d times (once a %s: %s)\n", p.forms, c.pages,
                    p.placements, each ? "placement" : "page", p.forms == (each ? p.placements : c.pages) ? "yes" : "NO");
      }
      std::fflush(stdout);
    }
  }
  return 0;
}
