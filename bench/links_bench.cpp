// vorante_bench_links: the jobs that relink every link of long linked documents (reverse, rotate,
// combine, split) and tiling, beside `mutool merge` and `mutool poster`, paired whole programs.
//   vorante_bench_links [--dir FOLDER] [--runs N] [--cpu N] [--only JOB[,JOB...]]
//                       [--inputs book,letter,manual,named,office,cairo] [--locked] [--before DIR]
//                       [--no-callgrind]
//                       [--keep]
// Inputs (generated in FOLDER, default a new folder under /tmp; kept and reused with --dir):
//   book.pdf    2,407 pages as pdfTeX writes a book with hyperref (tex_pdfs.h: 49,745 links to
//               names in a /Dests name tree, in object streams with the pages);
//   letter.pdf  a 2,415-page reference manual on letter paper as TeX writes it (tex_pdfs.h: links on
//               every page to sections, pages, tables and the bibliography by name, an index of page
//               links, embedded Type 1 fonts, the outline);
//   manual.pdf  the page-jobs benchmark's 2,400-page manual (ten links a page to pages and web
//               addresses, outlines, object streams);
//   named.pdf   the same manual linked as LaTeX links it (named destinations in a name tree);
//   office.pdf, cairo.pdf  books with links as office suites (2,000 pages, ten links a page in the
//               file's body) and cairo (600 pages, twelve a page to names) write them (asked for only);
//   with --locked, each also locked with an owner password only (`qpdf --encrypt "" owner 256`).
// Jobs, each a page window's writer in a child process (the page-jobs benchmark beside this one,
// "--job JOB FILE"): reverse (`mutool merge -o out in N-1`), rotate by 90 (`mutool merge -o out
// in`), combine, the file with itself (`mutool merge -o out in in`), split every page in two
// (`mutool poster -x 2`), tile onto four A4 sheets (`mutool poster -x 2 -y 2`). Ours and the peer
// run in turn, N pairs (default 7), pinned to one processor (--cpu, default 2) under /usr/bin/time;
// printed are the median of the pairs' time ratios and each side's median time. With --before,
// another build's page-jobs benchmark (in DIR) runs as a third in each round, its ratio to the
// same peer beside ours. Under callgrind (whole process) the instructions of ours and before's.
// Target: each job at most 0.3 x its peer's time. Every output must be `qpdf --check` clean.
#include "bench/bench_inputs.h"
#include "bench/bench_run.h"
#include "bench/named_manual.h"
#include "bench/tex_pdfs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using bench::local;
using bench::median;
using bench::which;

constexpr double kTarget = 0.3;

bool run_program(const std::string& program, const std::vector<std::string>& args) {
  QProcess p;
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  QStringList a;
  for (const std::string& s : args) a << QString::fromStdString(s);
  p.start(QString::fromStdString(program), a);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The output a child job printed as the first line of its log.
QString job_output(const QString& log) {
  QFile f(log);
  return f.open(QIODevice::ReadOnly) ? QFile::decodeName(f.readLine().trimmed()) : QString();
}

struct Side {
  std::vector<double> seconds, ratios;
  double peak_mb = 0;
  bool ok = true;
  void add(const bench::Run& r, double peer_seconds) {
    seconds.push_back(r.seconds);
    ratios.push_back(r.seconds / peer_seconds);
    peak_mb = std::max(peak_mb, r.peak_mb);
    ok = ok && r.ok;
  }
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/vorante_links_XXXXXX"));
  tmp.setAutoRemove(!args.contains(QStringLiteral("--keep")));
  const QString dir = QDir(bench::option(args, QStringLiteral("--dir"), tmp.path())).absolutePath();
  QDir().mkpath(dir);
  const int runs = std::max(1, bench::option(args, QStringLiteral("--runs"), QStringLiteral("7")).toInt());
  const QString only = bench::option(args, QStringLiteral("--only"), QString());
  const QStringList inputs =
      bench::option(args, QStringLiteral("--inputs"), QStringLiteral("book,letter")).split(QLatin1Char(','));
  const QString before_dir = bench::option(args, QStringLiteral("--before"), QString());
  const bool callgrind = !args.contains(QStringLiteral("--no-callgrind"));
  const bool locked = args.contains(QStringLiteral("--locked"));
  const std::string cpu = bench::option(args, QStringLiteral("--cpu"), QStringLiteral("2")).toStdString();
  const std::string mutool = which("mutool"), qpdf = which("qpdf"), taskset = which("taskset");
  if (mutool.empty() || qpdf.empty() || taskset.empty() || which("time").empty()) {
    std::printf("peers missing: run bench/install_peers.sh (mupdf-tools, qpdf, time; taskset from util-linux)\n");
    return 1;
  }
  const std::string ours_bin =
      local(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vorante_bench_page_jobs")));
  const std::string before_bin =
      before_dir.isEmpty() ? std::string() : local(QDir(before_dir).filePath(QStringLiteral("vorante_bench_page_jobs")));
  auto file = [&](const QString& name) { return QDir(dir).filePath(name); };
  const QString log = file(QStringLiteral("job.log")), peer_log = file(QStringLiteral("peer.log"));
  auto pinned = [&](std::vector<std::string> command) {
    command.insert(command.begin(), {taskset, "-c", cpu});
    return command;
  };

  std::vector<QString> files;
  for (const QString& input : inputs) {
    const QString plain = file(input + QStringLiteral(".pdf"));
    if (!QFileInfo::exists(plain)) {
      if (input == QLatin1String("book")) {
        bench::make_linked_book(plain, false, bench::Writer::kPdfTeX, bench::kBookPages);
      } else if (input == QLatin1String("letter")) {
        if (!bench::make_letter_manual(plain)) return 1;
      } else if (input == QLatin1String("manual")) {
        if (!bench::make_manual(plain)) return 1;
      } else if (input == QLatin1String("office")) {
        bench::make_linked_book(plain, false, bench::Writer::kOffice, 2000);
      } else if (input == QLatin1String("cairo")) {
        bench::make_linked_book(plain, false, bench::Writer::kCairo, 600);
      } else if (input == QLatin1String("named")) {
        const QString drawing = file(QStringLiteral("manual.pdf"));
        if (!QFileInfo::exists(drawing) && !bench::make_manual(drawing)) return 1;
        if (!bench::make_named_manual(drawing, plain, bench::kManualPages)) return 1;
      } else {
        continue;
      }
    }
    files.push_back(plain);
    if (!locked) continue;
    const QString lock = file(input + QStringLiteral("_aes256.pdf"));
    if (!QFileInfo::exists(lock) && !run_program(qpdf, {"--encrypt", "", "owner", "256", "--", local(plain), local(lock)})) {
      std::printf("could not lock %s\n", local(plain).c_str());
      return 1;
    }
    files.push_back(lock);
  }

  std::printf("%d pairs each, pinned to processor %s; ratios are medians of the pairs' ratios\n", runs, cpu.c_str());
  std::printf("%-8s %-18s | %7s %7s %7s | %7s %7s | %7s %7s | %9s %9s %6s | %s\n", "job", "input", "ours s", "peer s",
              "ratio", "bef. s", "ratio", "ours MB", "peer MB", "ours M", "before M", "ratio", "within target");
  const char* const jobs[] = {"reverse", "rotate", "combine", "split", "tile"};
  for (const QString& in_path : files) {
    const std::string in = local(in_path);
    const std::string name = local(QFileInfo(in_path).completeBaseName());
    for (const char* job : jobs) {
      if (!only.isEmpty() && !only.split(QLatin1Char(',')).contains(QLatin1String(job))) continue;
      const std::string j = job;
      const std::string out = local(file(QStringLiteral("peer_out.pdf")));
      std::vector<std::string> peer;
      if (j == "reverse") peer = {mutool, "merge", "-o", out, in, "N-1"};
      if (j == "rotate") peer = {mutool, "merge", "-o", out, in};
      if (j == "combine") peer = {mutool, "merge", "-o", out, in, in};
      if (j == "split") peer = {mutool, "poster", "-x", "2", in, out};
      if (j == "tile") peer = {mutool, "poster", "-x", "2", "-y", "2", in, out};
      auto child = [&](const std::string& bin) {
        std::vector<std::string> c{bin, "--job", j, in};
        if (j == "combine") c.push_back(in);
        return c;
      };
      Side ours, before;
      std::vector<double> peer_s;
      double peer_mb = 0;
      QString ours_out;
      for (int i = 0; i < runs; ++i) {
        const bench::Run p = bench::spawn(pinned(peer), peer_log);
        peer_s.push_back(p.seconds);
        peer_mb = std::max(peer_mb, p.peak_mb);
        ours.add(bench::spawn(pinned(child(ours_bin)), log), p.seconds);
        ours_out = job_output(log);
        if (!before_bin.empty()) before.add(bench::spawn(pinned(child(before_bin)), log), p.seconds);
      }
      const bool clean = run_program(qpdf, {"--check", local(ours_out)});
      double ins[2] = {0, 0};
      if (callgrind) {
        ins[0] = bench::instructions(child(ours_bin));
        if (!before_bin.empty()) ins[1] = bench::instructions(child(before_bin));
      }
      const double ratio = median(ours.ratios);
      std::printf("%-8s %-18s | %7.3f %7.3f %6.3fx | %7.3f %6.3fx | %7.1f %7.1f | %9.0f %9.0f %5.3fx | %s%s%s\n", job,
                  name.c_str(), median(ours.seconds), median(peer_s), ratio, median(before.seconds),
                  median(before.ratios), ours.peak_mb, peer_mb, ins[0] / 1e6, ins[1] / 1e6,
                  ins[1] > 0 ? ins[0] / ins[1] : 0.0, ratio <= kTarget ? "yes" : "NO",
                  clean ? "" : "  (output NOT clean)", ours.ok ? "" : "  (a run FAILED)");
      std::fflush(stdout);
    }
  }
  return 0;
}
