// vorante_bench_stamp: page numbers at 50 % opacity over whole pages, on slide decks as
// presentation suites write them (every slide naming the one resource dictionary of the whole
// deck) and on pages as pdfTeX, office suites and cairo write them, as whole programs.
//   vorante_bench_stamp [--dir FOLDER] [--runs N] [--only CASE[,CASE...]] [--no-callgrind] [--keep]
//                       [--vs BENCH]
// Cases (inputs generated in FOLDER, default a new folder under /tmp, kept and reused with --dir):
//   deck     decks of 400, 1,000 and 1,600 slides, with translucent shadows (each slide keeps its
//            RGB group: the numbers are drawn outside it) and with opaque ones (the group is taken
//            out). Under callgrind, from the bytes and through QPDF: 1,600 slides at most 4.6 x the
//            instructions of 400; 1,000 slides at most 6 x the same deck's N-up. The output of
//            1,000 slides `qpdf --check` clean, the deck's dictionary in it once, its size beside
//            the deck's.
//   book     2,407 pages as pdfTeX writes a book (a resource dictionary a page, four shared fonts),
//            with an RGB group on every page and without: at most 1.05 x the instructions.
//   office   2,000 pages as an office suite exports them, resources in each page, with and
//            without groups: at most 1.10 x.
//   cairo    500 pages as cairo writes them (/ca 0.5, an RGB group: the numbers are drawn outside
//            it), with and without groups: at most 1.3 x.
//   peer     with --vs BENCH (this benchmark as another build made it): Latin page numbers
//            on the plain 2,407-page book and the 1,600-slide deck, this build's instructions at
//            most 1.05 x the other's, and the outputs byte for byte the same (text that needs no
//            shaping is drawn and costs as it was).
//   links    books with links as pdfTeX, office suites and cairo write them, with groups and
//            without, numbered at 50 % and opaque: at most 1.05 x; with --vs, the other build's beside.
//   annotated the cairo pages with two blending Squares a page (each given an appearance that draws
//            the page alone under it, in a group of its own box): numbers at 50 % at most 2.4 x the
//            same pages without them, the output `qpdf --check` clean; with --vs, the other build's
//            on the same pages beside.
// Instruction counts are callgrind's (whole process, the job run as a child of this binary with
// --job); times the fastest of N runs.
#include "bench/bench_run.h"
#include "bench/child_jobs.h"
#include "bench/bench_inputs.h"

#include "support/deck_pdfs.h"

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

QString made_input(const QString& dir, const QString& name, const std::function<QByteArray()>& bytes) {
  const QString path = QDir(dir).filePath(name);
  if (!QFileInfo::exists(path)) {
    const QByteArray b = bytes();
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size()) return {};
  }
  return path;
}

QString deck(const QString& dir, int slides, bool translucent) {
  return made_input(dir, QStringLiteral("deck_%1_%2.pdf").arg(slides).arg(translucent ? "translucent" : "opaque"), [&] {
    DeckOptions o;
    o.slides = slides;
    o.shadow_alpha = translucent ? 0.5 : 1;
    return presentation_deck(o);
  });
}

bool selected(const QString& only, const char* name) {
  if (only.isEmpty()) return true;
  for (const QString& o : only.split(QLatin1Char(',')))
    if (o == QLatin1String(name)) return true;
  return false;
}

// The output a child job named on the first line of its log.
QString answer(const QString& log) {
  QFile f(log);
  return f.open(QIODevice::ReadOnly) ? QFile::decodeName(f.readLine().trimmed()) : QString();
}

bool qpdf_clean(const QString& path) {
  QProcess check;
  check.setStandardOutputFile(QProcess::nullDevice());
  check.setStandardErrorFile(QProcess::nullDevice());
  check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
  return check.waitForFinished(-1) && check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::ChildJobBench start(argc, argv, QStringLiteral("vorante_stamp"), 3);
  const QString only = bench::option(start.args, QStringLiteral("--only"), QString());
  const bool callgrind = !start.args.contains(QStringLiteral("--no-callgrind"));
  const QString log = QDir(start.dir).filePath(QStringLiteral("job.log"));
  auto job = [&](const char* name, const QString& in) { return std::vector<std::string>{start.self, "--job", name, local(in)}; };
  bool within = true;

  if (selected(only, "deck")) {
    for (const bool translucent : {true, false}) {
      const char* kind = translucent ? "translucent shadows (group kept)" : "opaque shadows (group out)";
      if (callgrind) {
        const QString small = deck(start.dir, 400, translucent), large = deck(start.dir, 1600, translucent);
        for (const char* reading : {"", "qpdf"}) {
          qputenv("VORANTE_PDF_READER", reading);
          const double a = bench::instructions(job("numbers-50", small));
          const double b = bench::instructions(job("numbers-50", large));
          const double ratio = a > 0 ? b / a : 0;
          const bool ok = a > 0 && b > 0 && ratio <= 4.6;
          within = within && ok;
          std::printf("deck, %s, %s: numbers at 50 %%, 400 slides %.0f instructions (%.0f a slide), 1,600 slides %.0f "
                      "(%.0f a slide): %.2fx (at most 4.6x: %s)\n",
                      kind, *reading ? "through QPDF" : "from the bytes", a, a / 400, b, b / 1600, ratio, ok ? "yes" : "NO");
          std::fflush(stdout);
        }
        qunsetenv("VORANTE_PDF_READER");
      }
      const QString in = deck(start.dir, 1000, translucent);
      if (callgrind) {
        const double numbers = bench::instructions(job("numbers-50", in));
        const double nup = bench::instructions(job("nup", in));
        const double ratio = nup > 0 ? numbers / nup : 0;
        const bool ok = numbers > 0 && nup > 0 && ratio <= 6;
        within = within && ok;
        std::printf("deck, %s, 1,000 slides: numbers at 50 %% %.0f instructions, N-up %.0f: %.2fx (at most 6x: %s)\n", kind,
                    numbers, nup, ratio, ok ? "yes" : "NO");
      }
      bench::Run best{1e9, 0, true}, nup{1e9, 0, true};
      QString out;
      for (int r = 0; r < start.runs; ++r) {
        const bench::Run o = bench::spawn(job("numbers-50", in), log);
        out = answer(log);
        best.ok = best.ok && o.ok && bench::made(out.toLocal8Bit());
        best.seconds = std::min(best.seconds, o.seconds);
        best.peak_mb = std::max(best.peak_mb, o.peak_mb);
        const bench::Run p = bench::spawn(job("nup", in), log);
        nup.ok = nup.ok && p.ok;
        nup.seconds = std::min(nup.seconds, p.seconds);
      }
      if (best.ok) {
        const int copies = deck_dictionaries(out, 1000);
        const bool ok = qpdf_clean(out) && copies == 1;
        within = within && ok;
        std::printf("      numbers on 1,000 slides: %.3f s, %.1f MB peak (N-up %.3f s); output %.2f MB beside the deck's "
                    "%.2f MB, qpdf --check %s, the deck's dictionary %d time(s) (once: %s)\n",
                    best.seconds, best.peak_mb, nup.seconds, bench::mib(out), bench::mib(in),
                    qpdf_clean(out) ? "clean" : "NOT clean", copies, copies == 1 ? "yes" : "NO");
      } else {
        within = false;
        std::printf("      numbers on 1,000 slides FAILED\n");
      }
      std::fflush(stdout);
    }
  }

  struct Pages {
    const char* name;
    const char* what;
    std::function<void(const QString&, bool)> make;
    double target;
    int pages;
  } cases[] = {
      {"book", "2,407 pdfTeX pages, opaque", bench::make_book, 1.05, 2407},
      {"office", "2,000 office pages, resources in each page", bench::make_office, 1.10, 2000},
      {"cairo", "500 cairo pages with /ca 0.5", bench::make_cairo, 1.3, 500},
  };
  for (const Pages& c : cases) {
    if (!selected(only, c.name) || !callgrind) continue;
    const QString with = QDir(start.dir).filePath(QString::fromLatin1(c.name) + QStringLiteral("_groups.pdf"));
    const QString without = QDir(start.dir).filePath(QString::fromLatin1(c.name) + QStringLiteral("_plain.pdf"));
    if (!QFileInfo::exists(with)) c.make(with, true);
    if (!QFileInfo::exists(without)) c.make(without, false);
    const double g = bench::instructions(job("numbers-50", with));
    const double p = bench::instructions(job("numbers-50", without));
    const double ratio = p > 0 ? g / p : 0;
    const bool ok = g > 0 && p > 0 && ratio <= c.target;
    within = within && ok;
    std::printf("%-6s %s: numbers at 50 %%, with groups %.0f instructions (%.0f a page), without %.0f (%.0f a page): "
                "%.3fx (at most %.2fx: %s)\n",
                c.name, c.what, g, g / c.pages, p, p / c.pages, ratio, c.target, ok ? "yes" : "NO");
    std::fflush(stdout);
  }
  // Annotations that blend on pages drawn over outside their groups: each is given an appearance
  // that draws the page alone under it (and the numbers over that).
  if (selected(only, "annotated") && callgrind) {
    const QString with = QDir(start.dir).filePath(QStringLiteral("cairo_annotated.pdf"));
    const QString without = QDir(start.dir).filePath(QStringLiteral("cairo_groups.pdf"));
    if (!QFileInfo::exists(with)) bench::make_annotated_cairo(with);
    if (!QFileInfo::exists(without)) bench::make_cairo(without, true);
    const double a = bench::instructions(job("numbers-50", with));
    const double p = bench::instructions(job("numbers-50", without));
    const double ratio = p > 0 ? a / p : 0;
    constexpr double kAnnotatedMost = 2.4;
    bench::spawn(job("numbers-50", with), log);
    const QString out = answer(log);
    const bool clean = qpdf_clean(out);
    const bool ok = a > 0 && p > 0 && ratio <= kAnnotatedMost && clean;
    within = within && ok;
    std::printf("annotated 500 cairo pages, two blending Squares a page: numbers at 50 %%, %.0f instructions (%.0f a "
                "page), without the annotations %.0f: %.3fx (at most %.1fx: %s); qpdf --check %s\n",
                a, a / 500, p, ratio, kAnnotatedMost, ratio <= kAnnotatedMost ? "yes" : "NO", clean ? "clean" : "NOT clean");
    const QString other = bench::option(start.args, QStringLiteral("--vs"), QString());
    if (!other.isEmpty()) {
      const double theirs = bench::instructions({local(other), "--job", "numbers-50", local(with)});
      std::printf("          the other build on the same pages: %.0f instructions (ours %.3fx of it)\n", theirs,
                  theirs > 0 ? a / theirs : 0);
    }
    std::fflush(stdout);
  }
  // Another build's benchmark (its job child) beside ours: the same inputs, the same jobs.
  const QString peer = bench::option(start.args, QStringLiteral("--vs"), QString());
  if (selected(only, "peer") && callgrind && !peer.isEmpty()) {
    const QString book = QDir(start.dir).filePath(QStringLiteral("book_plain.pdf"));
    if (!QFileInfo::exists(book)) bench::make_book(book, false);
    const struct {
      const char* what;
      QString in;
    } inputs[] = {{"2,407-page pdfTeX book", book}, {"1,600-slide deck", deck(start.dir, 1600, false)}};
    for (const auto& in : inputs) {
      const double ours = bench::instructions(job("numbers-50", in.in));
      const double theirs = bench::instructions({local(peer), "--job", "numbers-50", local(in.in)});
      const double ratio = theirs > 0 ? ours / theirs : 0;
      // The output itself, byte for byte: the same glyphs, codes and fonts as the peer writes.
      auto output = [&](const std::vector<std::string>& command) {
        bench::spawn(command, log);
        QFile f(answer(log));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
      };
      const QByteArray mine = output(job("numbers-50", in.in));
      const bool same = !mine.isEmpty() && mine == output({local(peer), "--job", "numbers-50", local(in.in)});
      const bool ok = ours > 0 && theirs > 0 && ratio <= 1.05 && same;
      within = within && ok;
      std::printf("peer   %s: numbers at 50 %%, %.0f instructions, the peer's %.0f: %.4fx (at most 1.05x: %s); "
                  "the output byte for byte the peer's: %s\n",
                  in.what, ours, theirs, ratio, ratio <= 1.05 ? "yes" : "NO", same ? "yes" : "NO");
      std::fflush(stdout);
    }
  }

  // Books with links: whether a grouped page uses transparency asks each of its links whether it
  // may print; the book without groups asks nothing.
  struct Linked {
    const char* what;
    bench::Writer writer;
    int pages;
  } linked[] = {
      {"600 pdfTeX pages, hyperref links", bench::Writer::kPdfTeX, 600},
      {"2,407 pdfTeX pages, hyperref links", bench::Writer::kPdfTeX, bench::kBookPages},
      {"2,000 office pages, links", bench::Writer::kOffice, 2000},
      {"600 cairo pages, links", bench::Writer::kCairo, 600},
  };
  for (const Linked& c : linked) {
    if (!selected(only, "links") || !callgrind) continue;
    const QString stem = QDir(start.dir).filePath(QStringLiteral("linked_%1_%2").arg(int(c.writer)).arg(c.pages));
    const QString with = stem + QStringLiteral("_groups.pdf"), without = stem + QStringLiteral("_plain.pdf");
    if (!QFileInfo::exists(with)) bench::make_linked_book(with, true, c.writer, c.pages);
    if (!QFileInfo::exists(without)) bench::make_linked_book(without, false, c.writer, c.pages);
    for (const char* numbers : {"numbers-50", "numbers"}) {
      const double g = bench::instructions(job(numbers, with));
      const double p = bench::instructions(job(numbers, without));
      const double ratio = p > 0 ? g / p : 0;
      const bool ok = g > 0 && p > 0 && ratio <= 1.05;
      within = within && ok;
      std::printf("links  %s, numbers %s: with groups %.0f instructions (%.0f a page), without %.0f: %.3fx (at most "
                  "1.05x: %s)\n",
                  c.what, numbers[7] ? "at 50 %" : "opaque", g, g / c.pages, p, ratio, ok ? "yes" : "NO");
      if (!peer.isEmpty()) {
        const std::string other = local(peer);
        const double pg = bench::instructions({other, "--job", numbers, local(with)});
        const double pp = bench::instructions({other, "--job", numbers, local(without)});
        std::printf("       the other build: with groups %.0f (ours %.3fx of it), without %.0f (ours %.3fx)\n", pg,
                    pg > 0 ? g / pg : 0, pp, pp > 0 ? p / pp : 0);
      }
      std::fflush(stdout);
    }
  }
  return within ? 0 : 1;
}
