// vorante_bench_cad_stamp: page numbers at 50 % opacity over heavy pages (CAD drawings and maps) and
// over a long book, as whole programs beside the tools a user would stamp with.
//   vorante_bench_cad_stamp [--dir FOLDER] [--runs N] [--only CASE[,CASE...]] [--before PROGRAM]
//                           [--no-callgrind] [--keep]
// Cases (inputs generated in FOLDER, default a new folder under /tmp, kept and reused with --dir):
//   cad     200 A3 pages as CAD and map programs export them (6,000 path objects a page, area fills
//           at 40 % through an ExtGState, ~320 KB of Flate content a page, 64 MB): page numbers at
//           50 % beside `pdftk multistamp` and `qpdf --overlay` stamping a file of the same numbers
//           (200 A3 pages, "Page N" at 50 %); at most half pdftk's time. Under callgrind: the
//           instructions of the numbers and of N-up of the same file (and the build before's).
//   joined  the pdfTeX book of vorante_bench_stamp joined 1, 4 and 16 times (2,407, 9,628 and
//           38,512 pages): page numbers at 50 %, time and peak memory; with --before, at most the
//           build before's peak at every size.
//   plain   (with --before) the ordinary pages beside the build before, under callgrind: 2,000
//           office pages, 500 cairo pages and the 2,407-page pdfTeX book, page numbers at 50 %.
// --before PROGRAM: a benchmark binary of the build before that runs "--job numbers-50 FILE" (its
// vorante_bench_stamp): its figures beside ours, in the same run, run by run in turn.
// Times are the fastest of N runs (default 3), memory the highest peak (from /usr/bin/time).
#include "bench/bench_inputs.h"
#include "bench/bench_run.h"
#include "bench/child_jobs.h"

#include "shared/pdf/pdflib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using bench::local;

bool selected(const QString& only, const char* name) {
  if (only.isEmpty()) return true;
  for (const QString& o : only.split(QLatin1Char(',')))
    if (o == QLatin1String(name)) return true;
  return false;
}

// The numbers the peers stamp with: "Page N" at 50 %, 9 points, on pages the size of the drawings.
bool make_numbers(const QString& path, int pages, double w, double h) {
  PdfLib pdf;
  if (!pdf.CreateNewPDF(path)) return false;
  PdfExtGState half;
  half.FillAlpha = 0.5;
  const int gs = pdf.CreateExtGState(half);
  for (int p = 1; p <= pages; ++p) {
    pdf.Append();
    pdf.SetPageWidth(w);
    pdf.SetPageHeight(h);
    pdf.SetExtGState(gs);
    pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, 9, true);
    const QString text = QStringLiteral("Page %1").arg(p);
    pdf.WriteText((w - pdf.GetTextWidth(text)) / 2, 20, text);
  }
  return pdf.CloseFile();
}

bool run_ok(const std::vector<std::string>& command, const QString& out) {
  QStringList args;
  for (size_t i = 1; i < command.size(); ++i) args << QString::fromStdString(command[i]);
  QProcess p;
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  p.start(QString::fromStdString(command[0]), args);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
         (out.isEmpty() || QFileInfo::exists(out));
}

bool qpdf_clean(const QString& path) { return run_ok({"qpdf", "--check", local(path)}, QString()); }

// The output a child job named on the first line of its log.
QString answer(const QString& log) {
  QFile f(log);
  return f.open(QIODevice::ReadOnly) ? QFile::decodeName(f.readLine().trimmed()) : QString();
}

// Fastest time and highest peak of a command over runs (its output checked where given).
struct Best {
  bench::Run run{1e9, 0, true};
  void add(const bench::Run& r, bool made) {
    run.ok = run.ok && r.ok && made;
    run.seconds = std::min(run.seconds, r.seconds);
    run.peak_mb = std::max(run.peak_mb, r.peak_mb);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bench::ChildJobBench start(argc, argv, QStringLiteral("vorante_cad_stamp"), 3);
  const QString only = bench::option(start.args, QStringLiteral("--only"), QString());
  const std::string before = local(bench::option(start.args, QStringLiteral("--before"), QString()));
  const bool callgrind = !start.args.contains(QStringLiteral("--no-callgrind"));
  const QString log = QDir(start.dir).filePath(QStringLiteral("job.log"));
  auto file = [&](const QString& name) { return QDir(start.dir).filePath(name); };
  auto job = [&](const std::string& program, const char* name, const QString& in) {
    return std::vector<std::string>{program, "--job", name, local(in)};
  };
  // A child job run and its answer checked.
  auto ours = [&](const std::string& program, const char* name, const QString& in, Best& best) {
    const bench::Run r = bench::spawn(job(program, name, in), log);
    const QString out = answer(log);
    best.add(r, bench::made(out.toLocal8Bit()));
    return out;
  };
  auto peer = [&](const std::vector<std::string>& command, const QString& out, Best& best) {
    QFile::remove(out);
    const bench::Run r = bench::spawn(command, log);
    best.add(r, QFileInfo::exists(out));
  };
  bool within = true;

  if (selected(only, "cad")) {
    const QString in = file(QStringLiteral("cad.pdf")), numbers = file(QStringLiteral("cad_numbers.pdf"));
    if (!QFileInfo::exists(in)) bench::make_cad(in);
    if (!QFileInfo::exists(numbers) && !make_numbers(numbers, bench::kCadPages, 841.89, 1190.55)) {
      std::printf("cad: the numbers for the peers could not be made\n");
      return 1;
    }
    std::printf("cad: %d A3 pages, %d path objects a page, %.1f MB\n", bench::kCadPages, bench::kCadObjects,
                bench::mib(in));
    if (callgrind) {
      const double numbers50 = bench::instructions(job(start.self, "numbers-50", in));
      const double nup = bench::instructions(job(start.self, "nup", in));
      std::printf("  callgrind: numbers at 50 %% %.0f M instructions, N-up %.0f M: %.2fx", numbers50 / 1e6, nup / 1e6,
                  nup > 0 ? numbers50 / nup : 0);
      if (!before.empty()) {
        const double was = bench::instructions(job(before, "numbers-50", in));
        std::printf("; the build before %.0f M (now %.3fx)", was / 1e6, was > 0 ? numbers50 / was : 0);
      }
      std::printf("\n");
      std::fflush(stdout);
    }
    const QString pdftk_out = file(QStringLiteral("peer_pdftk.pdf")), qpdf_out = file(QStringLiteral("peer_qpdf.pdf"));
    const std::vector<std::string> pdftk{"pdftk", local(in), "multistamp", local(numbers), "output", local(pdftk_out)};
    const std::vector<std::string> qpdf{"qpdf", local(in), "--overlay", local(numbers), "--", local(qpdf_out)};
    Best now, was, tk, qp;
    QString out;
    for (int r = 0; r < start.runs; ++r) {
      out = ours(start.self, "numbers-50", in, now);
      if (!before.empty()) ours(before, "numbers-50", in, was);
      peer(pdftk, pdftk_out, tk);
      peer(qpdf, qpdf_out, qp);
    }
    const double ratio = tk.run.ok && tk.run.seconds > 0 ? now.run.seconds / tk.run.seconds : 0;
    const bool clean = now.run.ok && qpdf_clean(out);
    const bool ok = clean && ratio > 0 && ratio < 0.5;
    within = within && ok;
    std::printf("  numbers at 50 %%: %.3f s, %.1f MB; pdftk multistamp %.3f s, %.1f MB; qpdf --overlay %.3f s, %.1f MB\n",
                now.run.seconds, now.run.peak_mb, tk.run.seconds, tk.run.peak_mb, qp.run.seconds, qp.run.peak_mb);
    if (!before.empty())
      std::printf("  the build before: %.3f s, %.1f MB (%.2fx pdftk's time)\n", was.run.seconds, was.run.peak_mb,
                  tk.run.seconds > 0 ? was.run.seconds / tk.run.seconds : 0);
    std::printf("  %.2fx pdftk multistamp's time, %.2fx qpdf --overlay's (under 0.5x pdftk's: %s); output %.1f MB, "
                "qpdf --check %s\n",
                ratio, qp.run.seconds > 0 ? now.run.seconds / qp.run.seconds : 0, ok ? "yes" : "NO", bench::mib(out),
                clean ? "clean" : "NOT clean");
    std::fflush(stdout);
  }

  if (selected(only, "joined")) {
    const QString book = file(QStringLiteral("book_plain.pdf"));
    if (!QFileInfo::exists(book)) bench::make_book(book, false);
    for (const int times : {1, 4, 16}) {
      QString in = book;
      if (times > 1) {
        in = file(QStringLiteral("book_x%1.pdf").arg(times));
        std::vector<std::string> join{"qpdf", "--empty", "--pages"};
        for (int t = 0; t < times; ++t) join.push_back(local(book));
        join.insert(join.end(), {"--", local(in)});
        if (!QFileInfo::exists(in) && !run_ok(join, in)) {
          std::printf("joined: the book could not be joined %d times\n", times);
          return 1;
        }
      }
      Best now, was;
      QString out;
      for (int r = 0; r < start.runs; ++r) {
        out = ours(start.self, "numbers-50", in, now);
        if (!before.empty()) ours(before, "numbers-50", in, was);
      }
      const bool clean = now.run.ok && (times > 1 || qpdf_clean(out));
      const bool ok = clean && (before.empty() || (was.run.ok && now.run.peak_mb <= was.run.peak_mb));
      within = within && ok;
      std::printf("joined: the book %2d times (%6d pages): numbers at 50 %% %.3f s, %.1f MB", times,
                  times * bench::kBookPages, now.run.seconds, now.run.peak_mb);
      if (!before.empty())
        std::printf("; the build before %.3f s, %.1f MB (peak at most the build before's: %s)", was.run.seconds,
                    was.run.peak_mb, ok ? "yes" : "NO");
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  if (selected(only, "plain") && !before.empty()) {
    // What the heavy pages are spared must cost the ordinary ones nothing.
    struct Plain {
      const char* name;
      std::function<void(const QString&)> make;
    };
    const Plain plain[] = {
        {"office", [](const QString& p) { bench::make_office(p, false); }},
        {"cairo", [](const QString& p) { bench::make_cairo(p, true); }},
        {"book", [](const QString& p) { bench::make_book(p, false); }},
    };
    for (const Plain& p : plain) {
      const QString in = file(QStringLiteral("plain_%1.pdf").arg(QLatin1String(p.name)));
      if (!QFileInfo::exists(in)) p.make(in);
      const double now = bench::instructions(job(start.self, "numbers-50", in));
      const double was = bench::instructions(job(before, "numbers-50", in));
      std::printf("plain %-6s: numbers at 50 %% %.0f M instructions, the build before %.0f M: %.3fx\n", p.name,
                  now / 1e6, was / 1e6, was > 0 ? now / was : 0);
      std::fflush(stdout);
    }
  }
  return within ? 0 : 1;
}
