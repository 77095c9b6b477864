// vorante_bench_deck: slide decks as presentation suites write them (every slide naming the one
// resource dictionary of the whole deck, which lists every slide's picture and chart) through the
// placing jobs, as whole programs.
//   vorante_bench_deck [--dir FOLDER] [--runs N] [--keep] [--no-callgrind]
// Decks of 400, 1,000 and 1,600 slides are written in FOLDER (default a new folder under /tmp).
//   - N-up (four A4 a sheet, cut marks) and tile under callgrind (whole process) on 400 and 1,600
//     slides, from the bytes and through QPDF: the work grows with the slides, not with slides x
//     the deck's size (1,600 slides at most 4.6 x the instructions of 400);
//   - tile of 1,000 slides (each slide onto two A4 sheets) beside `mutool poster -x 2`, alternating,
//     fastest of N runs each: at most the poster tool's time;
//   - every output `qpdf --check` clean, and the deck's dictionary in it once.
#include "bench/bench_run.h"
#include "bench/child_jobs.h"

#include "support/deck_pdfs.h"

#include <qpdf/QPDF.hh>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using bench::local;

QString deck(const QString& dir, int slides) {
  const QString path = QDir(dir).filePath(QStringLiteral("deck_%1.pdf").arg(slides));
  if (!QFileInfo::exists(path)) {
    DeckOptions o;
    o.slides = slides;
    const QByteArray bytes = presentation_deck(o);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
  }
  return path;
}

using bench::which;

// The output a child job named on the first line of its log.
QString answer(const QString& log) {
  QFile f(log);
  return f.open(QIODevice::ReadOnly) ? QFile::decodeName(f.readLine().trimmed()) : QString();
}

struct Output {
  bool clean = false;
  int pages = 0;
  int deck_copies = 0;
};

Output look_at(const QString& path, int slides) {
  Output o;
  QProcess check;
  check.setStandardOutputFile(QProcess::nullDevice());
  check.setStandardErrorFile(QProcess::nullDevice());
  check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
  o.clean = check.waitForFinished(-1) && check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
  QPDF q;
  q.processFile(local(path).c_str());
  o.pages = static_cast<int>(q.getAllPages().size());
  o.deck_copies = deck_dictionaries(path, slides);
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::ChildJobBench start(argc, argv, QStringLiteral("vorante_deck"), 3);
  const bool callgrind = !start.args.contains(QStringLiteral("--no-callgrind"));
  const std::string mutool = which("mutool");
  if (mutool.empty() || which("qpdf").empty()) {
    std::printf("peers missing: run bench/install_peers.sh (qpdf, mupdf-tools)\n");
    return 1;
  }
  const QString log = QDir(start.dir).filePath(QStringLiteral("job.log"));
  bool within = true;

  // Growth: instructions at 400 and 1,600 slides, in both readings.
  if (callgrind) {
    const QString small = deck(start.dir, 400), large = deck(start.dir, 1600);
    for (const char* reading : {"", "qpdf"}) {
      qputenv("VORANTE_PDF_READER", reading);
      for (const char* job : {"nup", "tile"}) {
        const double a = bench::instructions({start.self, "--job", job, local(small)});
        const double b = bench::instructions({start.self, "--job", job, local(large)});
        const double ratio = a > 0 ? b / a : 0;
        const bool ok = a > 0 && b > 0 && ratio <= 4.6;
        within = within && ok;
        std::printf("%-5s %-13s instructions: 400 slides %.0f (%.0f a slide), 1,600 slides %.0f (%.0f a slide): "
                    "%.2fx (at most 4.6x: %s)\n",
                    job, *reading ? "through QPDF" : "from the bytes", a, a / 400, b, b / 1600, ratio, ok ? "yes" : "NO");
        std::fflush(stdout);
      }
    }
    qunsetenv("VORANTE_PDF_READER");
  }

  // Tile of 1,000 slides beside the poster tool, alternating.
  constexpr int kSlides = 1000;
  const QString in = deck(start.dir, kSlides);
  const std::string peer_out = local(QDir(start.dir).filePath(QStringLiteral("peer_poster.pdf")));
  bench::Run ours{1e9, 0, true}, peer{1e9, 0, true};
  QString out;
  for (int r = 0; r < start.runs; ++r) {
    const bench::Run o = bench::spawn({start.self, "--job", "tile", local(in)}, log);
    out = answer(log);
    ours.ok = ours.ok && o.ok && bench::made(out.toLocal8Bit());
    ours.seconds = std::min(ours.seconds, o.seconds);
    ours.peak_mb = std::max(ours.peak_mb, o.peak_mb);
    const bench::Run p = bench::spawn({mutool, "poster", "-x", "2", local(in), peer_out}, log);
    peer.ok = peer.ok && p.ok;
    peer.seconds = std::min(peer.seconds, p.seconds);
    peer.peak_mb = std::max(peer.peak_mb, p.peak_mb);
  }
  const double ratio = ours.seconds / peer.seconds;
  const bool time_ok = ours.ok && peer.ok && ratio <= 1;
  within = within && time_ok;
  std::printf("tile  %d slides: ours %.3f s, %.1f MB; mutool poster -x 2 %.3f s, %.1f MB: %.2fx the time (at most "
              "1x: %s)%s\n",
              kSlides, ours.seconds, ours.peak_mb, peer.seconds, peer.peak_mb, ratio, time_ok ? "yes" : "NO",
              ours.ok ? "" : "  (ours FAILED)");
  if (ours.ok) {
    const Output o = look_at(out, kSlides);
    const bool ok = o.clean && o.pages == 2 * kSlides && o.deck_copies == 1;
    within = within && ok;
    std::printf("      output: %d sheets (%d expected), qpdf --check %s, the deck's dictionary %d time(s) (once: %s)\n",
                o.pages, 2 * kSlides, o.clean ? "clean" : "NOT clean", o.deck_copies, o.deck_copies == 1 ? "yes" : "NO");
  }
  std::fflush(stdout);
  return within ? 0 : 1;
}
