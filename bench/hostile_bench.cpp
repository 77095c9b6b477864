// Hostile files through whole jobs: each shape a damaged or crafted file takes (a layer order that
// lists itself, a hundred thousand usage entries, link actions chained back into themselves, page
// trees that list a node again, a hundred thousand catalog words, markup a million points wide, a
// book behind a mail message's text) put through N-up and page reverse as whole programs, with the
// time and peak memory each takes. Every run must answer (a file made or a plain refusal) in
// seconds and under 1 GB.
//
//   vorante_bench_hostile [--dir FOLDER] [--runs N] [--keep]
#include "bench/bench_run.h"
#include "bench/child_jobs.h"

#include "support/layer_pdfs.h"
#include "support/link_chains.h"
#include "support/markup_pdfs.h"
#include "support/page_trees.h"
#include "support/recovery_pdfs.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using bench::local;

struct Shape {
  const char* name;
  std::function<bool(const QString&)> write;
};

bool write_bytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

std::vector<Shape> shapes() {
  auto bytes = [](std::function<QByteArray()> make) {
    return [make](const QString& path) { return write_bytes(path, make()); };
  };
  return {
      {"layer /Order listing itself twice (1 KB)", bytes(self_listing_order_pdf)},
      {"10^5 layer usage entries and intents", bytes([] { return many_usage_entries_pdf(100000); })},
      {"link /Next chain of 9,000 actions", bytes([] { return long_link_chain_pdf(9000); })},
      {"link /Next [the same action x 1000]", bytes([] { return repeated_next_pdf(1000); })},
      {"link actions looping URI -> GoTo -> back", bytes([] { return link_chain_pdf(LinkChain::kBackAndForth); })},
      {"page tree: 30 levels listing the next twice, /Count 4", bytes([] { return doubled_page_tree(30, 4); })},
      {"page tree: a node listed 10^4 times in one /Kids", bytes([] { return node_listed_many_times(10000, 10000); })},
      {"page tree: 100 pages listed 10^4 times, /Count 10^6", bytes([] { return node_listed_many_times(10000, 1000000, 100); })},
      {"page tree: 100 pages listed 10^4 times, /Count 0", bytes([] { return node_listed_many_times(10000, 0, 100); })},
      {"10^5 /Type /Catalog words, no trailer (1.5 MB)", bytes([] { return catalog_words_pdf(100000); })},
      {"200 squiggly annotations 9e6 pt wide", bytes(hostile_squiggly_pdf)},
      {"2,400-page book behind 490 bytes of mail", [](const QString& path) { return write_mailed_book(path, 2400, 490); }},
  };
}

}  // namespace

int main(int argc, char** argv) {
  const bench::ChildJobBench start(argc, argv, QStringLiteral("vorante_hostile"), 1);

  std::printf("%-52s %-8s %9s %9s  %s\n", "file", "job", "s", "peak MB", "answer");
  bool all_within = true;
  int n = 0;
  for (const Shape& s : shapes()) {
    const QString in = QDir(start.dir).filePath(QStringLiteral("hostile%1.pdf").arg(++n));
    if (!s.write(in)) {
      std::printf("%-52s could not be written\n", s.name);
      all_within = false;
      continue;
    }
    for (const char* job : {"nup", "reverse"}) {
      bench::Run best;
      QString answer;
      for (int r = 0; r < start.runs; ++r) {
        const QString log = QDir(start.dir).filePath(QStringLiteral("job.log"));
        const bench::Run run = bench::spawn({start.self, "--job", job, local(in)}, log);
        QFile f(log);
        answer = f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).trimmed().section('\n', -1) : QString();
        if (r == 0 || run.seconds < best.seconds) best = run;
        // Outputs are removed between runs: a second run would refuse to write over the first.
        if (answer != QLatin1String("refused")) QFile::remove(answer);
      }
      const bool within = best.ok && best.seconds < 30 && best.peak_mb < 1024;
      all_within = all_within && within;
      std::printf("%-52s %-8s %9.2f %9.1f  %s%s\n", s.name, job, best.seconds, best.peak_mb,
                  answer == QLatin1String("refused") ? "refused" : "made",
                  within ? "" : "  (NOT within seconds and 1 GB)");
      std::fflush(stdout);
    }
  }
  std::printf("%s\n", all_within ? "every run answered within seconds and 1 GB" : "some run did not answer in time");
  return all_within ? 0 : 1;
}
