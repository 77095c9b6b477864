// vorante_bench_tile: the tiling window's writer on long documents beside `mutool poster -x 2 -y 2`,
// both run as whole programs on the same input.
//   vorante_bench_tile [--dir FOLDER] [--runs N] [--cpu N] [--only book,manual,letter] [--no-callgrind] [--keep]
// Inputs (generated in FOLDER, default a new folder under /tmp; kept and reused with --dir):
//   book.pdf    2,407 pages as pdfTeX writes a book (bench_inputs.h: four shared Type 1 fonts, a
//               resource dictionary a page, object streams), no page groups;
//   manual.pdf  the page-jobs benchmark's 2,400-page manual (embedded subset fonts, a figure on
//               every page, ten links a page, outlines, object streams);
//   letter.pdf  a 2,415-page reference manual on letter paper as TeX writes it (tex_pdfs.h).
// The job: every page onto four A4 sheets (print area 190 x 277 mm, 10 mm overlap), each sheet with
// the tile's outline, dashed overlap lines and its label; run as a child of this binary
// ("--job tile FILE"). Ours and the peer run in turn, N pairs (--runs, default 9), pinned to one processor
// (--cpu, default 2) under /usr/bin/time; printed are the median of the pairs' time ratios, each
// side's median time and highest peak (resident), and the job's own peak beside the peer's (ours
// less a one-page job's: the program, Qt and the fonts it loads). Under callgrind (whole process)
// the instructions of both. Every output must have four sheets a page and be `qpdf --check` clean.
// Targets: time at most half the peer's; peak memory at most the peer's plus the program's fixed
// share (a one-page job's peak), as the page-jobs benchmark judges it.
#include "bench/bench_inputs.h"
#include "bench/bench_run.h"
#include "bench/child_jobs.h"
#include "bench/tex_pdfs.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using bench::local;

constexpr double kTimeTarget = 0.5;

using bench::which;

using bench::median;

// Instructions of a whole program under callgrind (its exit status 0); 0 when it failed.
double instructions(const std::vector<std::string>& command) {
  QStringList args{QStringLiteral("--tool=callgrind"), QStringLiteral("--callgrind-out-file=/dev/null")};
  for (const std::string& a : command) args << QString::fromStdString(a);
  QProcess p;
  p.start(QStringLiteral("valgrind"), args);
  if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return 0;
  const QString err = QString::fromLocal8Bit(p.readAllStandardError());
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Collected : ([0-9]+)")).match(err);
  return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

// Sheets of a written output, and whether `qpdf --check` finds it clean.
struct Output {
  int sheets = -1;
  bool clean = false;
};
Output read_output(const std::string& qpdf, const QString& path) {
  Output o;
  try {
    QPDF q;
    q.processFile(local(path).c_str());
    o.sheets = static_cast<int>(QPDFPageDocumentHelper(q).getAllPages().size());
  } catch (const std::exception&) {
    return o;
  }
  QProcess p;
  p.start(QString::fromStdString(qpdf), {QStringLiteral("--check"), path});
  o.clean = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  return o;
}

struct Input {
  const char* name;
  const char* what;
  int pages;
};

}  // namespace

int main(int argc, char** argv) {
  const bench::ChildJobBench start(argc, argv, QStringLiteral("vorante_tile"), 9);
  const QString only = bench::option(start.args, QStringLiteral("--only"), QString());
  const bool callgrind = !start.args.contains(QStringLiteral("--no-callgrind"));
  const int pairs = start.runs;
  const std::string cpu = bench::option(start.args, QStringLiteral("--cpu"), QStringLiteral("2")).toStdString();
  const std::string mutool = which("mutool"), qpdf = which("qpdf"), taskset = which("taskset");
  if (mutool.empty() || qpdf.empty() || taskset.empty() || which("time").empty()) {
    std::printf("peers missing: run bench/install_peers.sh (mupdf-tools, qpdf, time; taskset from util-linux)\n");
    return 1;
  }
  auto file = [&](const QString& name) { return QDir(start.dir).filePath(name); };
  const QString log = file(QStringLiteral("job.log")), peer_log = file(QStringLiteral("peer.log"));

  const std::vector<Input> inputs = {
      {"book", "2,407 pdfTeX pages", bench::kBookPages},
      {"manual", "2,400-page manual, ten links a page", bench::kManualPages},
      {"letter", "2,415-page letter manual as TeX writes it", bench::kLetterManualPages},
  };
  auto selected = [&](const char* name) {
    return only.isEmpty() || only.split(QLatin1Char(',')).contains(QString::fromLatin1(name));
  };
  auto pinned = [&](std::vector<std::string> command) {
    command.insert(command.begin(), {taskset, "-c", cpu});
    return command;
  };

  // A blank page tiled is no job (it fits): a one-page job of the same program gives its fixed share.
  const double fixed_mb = bench::fixed_share_mb(start.self, file(QStringLiteral("blank.pdf")), log, pinned);
  std::printf("%d pairs each, pinned to processor %s; fixed share (a one-page job's peak) %.1f MB\n", pairs, cpu.c_str(),
              fixed_mb);
  std::printf("%-7s %-36s | %7s %7s %7s | %7s %7s %6s %6s | %9s %9s %6s | %s\n", "input", "", "ours s", "peer s",
              "ratio", "ours MB", "peer MB", "ratio", "own", "ours M", "peer M", "ratio", "within target");

  for (const Input& in : inputs) {
    if (!selected(in.name)) continue;
    const QString path = file(QString::fromLatin1(in.name) + QStringLiteral(".pdf"));
    if (!QFileInfo::exists(path)) {
      if (std::string(in.name) == "book") bench::make_book(path, false);
      else if (std::string(in.name) == "letter" ? !bench::make_letter_manual(path) : !bench::make_manual(path)) {
        std::printf("could not draw the manual\n");
        return 1;
      }
    }
    const std::vector<std::string> ours{start.self, "--job", "tile", local(path)};
    const QString peer_out = file(QString::fromLatin1(in.name) + QStringLiteral("_poster.pdf"));
    const std::vector<std::string> peer{mutool, "poster", "-x", "2", "-y", "2", local(path), local(peer_out)};
    std::vector<double> ratios, ours_s, peer_s;
    double ours_mb = 0, peer_mb = 0;
    bool ok = true;
    QString out;
    for (int i = 0; i < pairs; ++i) {
      const bench::Run o = bench::spawn(pinned(ours), log);
      QFile f(log);
      const QByteArray answer = f.open(QIODevice::ReadOnly) ? f.readLine().trimmed() : QByteArray();
      ok = ok && o.ok && bench::made(answer);
      out = QFile::decodeName(answer);
      const bench::Run p = bench::spawn(pinned(peer), peer_log);
      ok = ok && p.ok;
      ours_s.push_back(o.seconds);
      peer_s.push_back(p.seconds);
      ratios.push_back(o.seconds / p.seconds);
      ours_mb = std::max(ours_mb, o.peak_mb);
      peer_mb = std::max(peer_mb, p.peak_mb);
    }
    double ins[2] = {0, 0};
    if (callgrind) {
      ins[0] = instructions(ours);
      ins[1] = instructions(peer);
    }
    const double time_ratio = median(ratios);
    const double own_mb = ours_mb - fixed_mb;
    const bool time_ok = time_ratio <= kTimeTarget, memory_ok = own_mb <= peer_mb;
    std::printf("%-7s %-36s | %7.3f %7.3f %6.3fx | %7.1f %7.1f %5.2fx %5.2fx | %9.0f %9.0f %5.3fx | time %s, memory %s%s\n",
                in.name, in.what, median(ours_s), median(peer_s), time_ratio, ours_mb, peer_mb, ours_mb / peer_mb,
                own_mb / peer_mb, ins[0] / 1e6, ins[1] / 1e6, ins[1] > 0 ? ins[0] / ins[1] : 0.0,
                time_ok ? "yes" : "NO", memory_ok ? "yes" : "NO", ok ? "" : "  (a run FAILED)");
    const Output o = read_output(qpdf, out);
    std::printf("        %d sheets for %d pages (four a page: %s); qpdf --check %s\n", o.sheets, in.pages,
                o.sheets == 4 * in.pages ? "yes" : "NO", o.clean ? "clean" : "NOT clean");
    std::fflush(stdout);
  }
  return 0;
}
