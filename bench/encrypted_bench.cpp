// vorante_bench_encrypted: jobs on long documents locked as publishers lock them (an owner password
// only, `qpdf --encrypt "" owner ...`), beside the same documents in the clear and the tools a user
// would pick instead, as whole programs.
//   vorante_bench_encrypted [--dir FOLDER] [--runs N] [--cpu N] [--only JOB[,JOB...]]
//                           [--inputs book,manual] [--before DIR] [--no-callgrind] [--keep]
// Inputs (generated in FOLDER, default a new folder under /tmp; kept and reused with --dir):
//   book.pdf    2,407 pages as pdfTeX writes a book (bench_inputs.h), no page groups;
//   manual.pdf  the page-jobs benchmark's 2,400-page manual (embedded subset fonts, a figure and ten
//               links a page, outlines, object streams);
//   each locked by the qpdf program: AES-256 (`256`), AES-128 (`128 --use-aes=y`), RC4 128-bit
//   (`128 --use-aes=n`); numbers_N.pdf, N pages of "Page k of N" (what the overlay and stamping
//   tools stamp with), and the plan podofoimpose places four pages a sheet by.
// Jobs, each the window's writer in a child of this binary ("--job JOB FILE", child_jobs.h), each
// beside its peers on the same input: reverse (`mutool merge ... N-1`), N-up four A4 pages on a
// 450 x 640 mm sheet (`podofoimpose`), combine, the file with itself (`mutool merge F F`), tile onto
// four A4 sheets (`mutool poster -x 2 -y 2`) and page numbers (`qpdf --overlay`, `pdftk
// multistamp`; pdftk reads no AES-256 file). A job's runs on the four forms of an input and the
// peers' alternate, N of each (--runs, default 5), pinned to one processor (--cpu, default 2) under
// /usr/bin/time; printed are each side's median time and highest peak (resident), the locked file's
// against the plain one's, ours against the fastest peer's (time) and our own share (ours less a
// one-page job's peak: the program, Qt, fonts) against that peer's peak. With --before, the jobs of
// another build (its vorante_bench_tile and vorante_bench_page_jobs in DIR) run beside ours, as
// "before". Under callgrind (whole process) the instructions of ours (and before's).
// Targets: a locked file's job within 1.3 x the plain file's time and peak; time under half the
// fastest peer's, own share at most that peer's peak. Every output of a locked file has the pages of
// the plain file's, renders alike (first and last page), is not encrypted and `qpdf --check` clean.
#include "bench/bench_inputs.h"
#include "bench/bench_run.h"
#include "bench/child_jobs.h"

#include <qpdf/QPDF.hh>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPdfDocument>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using bench::local;

constexpr double kLockedShare = 1.3, kPeerShare = 0.5;

using bench::which;

using bench::median;

bool run_program(const QString& program, const QStringList& args) {
  QProcess p;
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  p.start(program, args);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && (p.exitCode() == 0 || p.exitCode() == 3);
}

// The forms of an input: in the clear, and locked by the qpdf program with an owner password only.
struct Form {
  const char* name;
  QStringList lock;  // qpdf's arguments from --encrypt on; empty: the file in the clear
};
const Form kForms[] = {
    {"plain", {}},
    {"AES-256", {"--encrypt", "", "owner", "256", "--"}},
    {"AES-128", {"--encrypt", "", "owner", "128", "--use-aes=y", "--"}},
    {"RC4-128", {"--allow-weak-crypto", "--encrypt", "", "owner", "128", "--use-aes=n", "--"}},
};

// A plan for podofoimpose: four A4 pages a 450 x 640 mm sheet, two by two, as the N-up job lays them.
bool write_plan(const QString& path, int pages) {
  const double w = 595.28, h = 841.89, sheet_w = 1275.59, sheet_h = 1814.17;
  const double x0 = (sheet_w - 2 * w) / 2, y0 = (sheet_h - 2 * h) / 2;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  QByteArray plan = "$PageWidth = " + QByteArray::number(sheet_w) + "\n$PageHeight = " + QByteArray::number(sheet_h) + "\n";
  for (int p = 0; p < pages; ++p) {
    const int k = p % 4;
    plan += QByteArray::number(p + 1) + "; " + QByteArray::number(p / 4 + 1) + "; 0; " +
            QByteArray::number(x0 + (k % 2) * w, 'f', 2) + "; " + QByteArray::number(y0 + (1 - k / 2) * h, 'f', 2) + ";\n";
  }
  return f.write(plan) == plan.size();
}

// What an output is: its pages, whether it is encrypted, `qpdf --check` clean, and its first and
// last pages rendered small.
struct Output {
  int pages = -1;
  bool encrypted = false, clean = false;
  QImage first, last;
};
Output read_output(const std::string& qpdf, const QString& path) {
  Output o;
  try {
    QPDF q;
    q.processFile(local(path).c_str());
    o.encrypted = q.isEncrypted();
    o.pages = static_cast<int>(q.getAllPages().size());
  } catch (const std::exception&) {
    return o;
  }
  o.clean = run_program(QString::fromStdString(qpdf), {QStringLiteral("--check"), path});
  QPdfDocument doc;
  doc.load(path);
  auto render = [&](int page) {
    const QSizeF pt = doc.pagePointSize(page);
    return doc.render(page, QSize(std::max(1, int(pt.width() / 8)), std::max(1, int(pt.height() / 8))));
  };
  if (doc.status() == QPdfDocument::Status::Ready && doc.pageCount() > 0) {
    o.first = render(0);
    o.last = render(doc.pageCount() - 1);
  }
  return o;
}

// Pixels of two renders apart by more than antialiasing.
bool alike(const QImage& a, const QImage& b) {
  if (a.isNull() || a.size() != b.size()) return false;
  int apart = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p(a.pixel(x, y)), q(b.pixel(x, y));
      if (std::abs(p.red() - q.red()) > 24 || std::abs(p.green() - q.green()) > 24 || std::abs(p.blue() - q.blue()) > 24)
        ++apart;
    }
  return apart <= std::max(2, a.width() * a.height() / 500);
}

struct Side {
  std::vector<double> seconds;
  double peak = 0;
  bool ok = true;
  double instructions = 0;
  void add(const bench::Run& r) {
    seconds.push_back(r.seconds);
    peak = std::max(peak, r.peak_mb);
    ok = ok && r.ok;
  }
};

struct Peer {
  std::string name;
  std::vector<std::string> command;
};

}  // namespace

int main(int argc, char** argv) {
  const bench::ChildJobBench start(argc, argv, QStringLiteral("vorante_encrypted"), 5);
  const QString only = bench::option(start.args, QStringLiteral("--only"), QString());
  const QStringList inputs =
      bench::option(start.args, QStringLiteral("--inputs"), QStringLiteral("book,manual")).split(QLatin1Char(','));
  const QString before_dir = bench::option(start.args, QStringLiteral("--before"), QString());
  const bool callgrind = !start.args.contains(QStringLiteral("--no-callgrind"));
  const std::string cpu = bench::option(start.args, QStringLiteral("--cpu"), QStringLiteral("2")).toStdString();
  const std::string mutool = which("mutool"), qpdf = which("qpdf"), pdftk = which("pdftk"),
                    podofo = which("podofoimpose"), taskset = which("taskset");
  if (mutool.empty() || qpdf.empty() || pdftk.empty() || podofo.empty() || taskset.empty() || which("time").empty()) {
    std::printf("peers missing: mupdf-tools, qpdf, pdftk, libpodofo-utils, time (taskset from util-linux)\n");
    return 1;
  }
  auto file = [&](const QString& name) { return QDir(start.dir).filePath(name); };
  const QString log = file(QStringLiteral("job.log")), peer_log = file(QStringLiteral("peer.log"));
  auto pinned = [&](std::vector<std::string> command) {
    command.insert(command.begin(), {taskset, "-c", cpu});
    return command;
  };
  // The jobs of the build before: child_jobs.h's in its tile benchmark, combining in its page-jobs one.
  auto before_command = [&](const std::string& job, const QString& in) -> std::vector<std::string> {
    if (before_dir.isEmpty()) return {};
    if (job == "combine")
      return {local(QDir(before_dir).filePath(QStringLiteral("vorante_bench_page_jobs"))), "--job", "combine", local(in),
              local(in)};
    return {local(QDir(before_dir).filePath(QStringLiteral("vorante_bench_tile"))), "--job", job, local(in)};
  };

  const double fixed_mb = bench::fixed_share_mb(start.self, file(QStringLiteral("blank.pdf")), log, pinned);
  std::printf("%d runs each, pinned to processor %s; fixed share (a one-page job's peak) %.1f MB\n", start.runs,
              cpu.c_str(), fixed_mb);

  const char* const jobs[] = {"reverse", "nup", "combine", "tile", "numbers"};
  for (const QString& input : inputs) {
    const QString plain = file(input + QStringLiteral(".pdf"));
    if (!QFileInfo::exists(plain)) {
      if (input == QLatin1String("book")) bench::make_book(plain, false);
      else if (input == QLatin1String("manual") && !bench::make_manual(plain)) return 1;
      else if (input != QLatin1String("manual")) continue;
    }
    const int pages = input == QLatin1String("book") ? bench::kBookPages : bench::kManualPages;
    std::vector<QString> forms;
    for (const Form& f : kForms) {
      const QString path = f.lock.isEmpty() ? plain : file(input + QLatin1Char('_') + QString::fromLatin1(f.name) + ".pdf");
      if (!QFileInfo::exists(path) && !run_program(QString::fromStdString(qpdf), f.lock + QStringList{plain, path})) {
        std::printf("could not lock %s (%s)\n", local(plain).c_str(), f.name);
        return 1;
      }
      forms.push_back(path);
    }
    const QString numbers = file(QStringLiteral("numbers_%1.pdf").arg(pages)), plan = file(QStringLiteral("nup_%1.plan").arg(pages));
    if (!QFileInfo::exists(numbers) && !bench::make_numbers(numbers, pages)) return 1;
    if (!QFileInfo::exists(plan) && !write_plan(plan, pages)) return 1;
    std::printf("\n%s: %d pages, %.2f MiB (locked %.2f, %.2f, %.2f MiB)\n", local(input).c_str(), pages,
                bench::mib(forms[0]), bench::mib(forms[1]), bench::mib(forms[2]), bench::mib(forms[3]));
    std::printf("%-8s %-8s | %7s %7s | %6s %6s | %7s %7s | %-22s %7s %7s | %6s %6s | %9s %9s | %s\n", "job", "form",
                "ours s", "ours MB", "xplain", "xplain", "bef. s", "bef. MB", "fastest peer", "peer s", "peer MB", "time",
                "own", "ours M", "before M", "within target");
    for (const char* job : jobs) {
      if (!only.isEmpty() && !only.split(QLatin1Char(',')).contains(QLatin1String(job))) continue;
      const std::string j = job;
      std::vector<Side> ours(forms.size()), before(forms.size());
      std::vector<std::vector<Side>> peers(forms.size());
      std::vector<std::vector<Peer>> peer_list(forms.size());
      std::vector<QString> outputs(forms.size());
      for (size_t f = 0; f < forms.size(); ++f) {
        const std::string in = local(forms[f]);
        const std::string out = local(file(QStringLiteral("peer_out.pdf")));
        std::vector<Peer>& list = peer_list[f];
        if (j == "reverse") list.push_back({"mutool merge N-1", {mutool, "merge", "-o", out, in, "N-1"}});
        if (j == "combine") list.push_back({"mutool merge F F", {mutool, "merge", "-o", out, in, in}});
        if (j == "nup") list.push_back({"podofoimpose", {podofo, in, out, local(plan)}});
        if (j == "tile") list.push_back({"mutool poster -x 2 -y 2", {mutool, "poster", "-x", "2", "-y", "2", in, out}});
        if (j == "numbers") {
          list.push_back({"qpdf --overlay", {qpdf, in, "--overlay", local(numbers), "--", out}});
          // pdftk reads no AES-256 file (kForms[1]).
          if (f != 1) list.push_back({"pdftk multistamp", {pdftk, in, "multistamp", local(numbers), "output", out}});
        }
        peers[f].resize(list.size());
      }
      for (int i = 0; i < start.runs; ++i)
        for (size_t f = 0; f < forms.size(); ++f) {
          // Ours, the build before and the peers in turn, so that a busy moment falls on all.
          ours[f].add(bench::spawn(pinned({start.self, "--job", job, local(forms[f])}), log));
          QFile answer(log);
          const QByteArray said = answer.open(QIODevice::ReadOnly) ? answer.readLine().trimmed() : QByteArray();
          ours[f].ok = ours[f].ok && bench::made(said);
          outputs[f] = QFile::decodeName(said);
          // Kept apart: the next form's run writes the same name.
          if (bench::made(said)) {
            const QString kept = file(QStringLiteral("out_%1_%2.pdf").arg(job).arg(f));
            QFile::remove(kept);
            QFile::rename(outputs[f], kept);
            outputs[f] = kept;
          }
          if (const auto b = before_command(j, forms[f]); !b.empty()) before[f].add(bench::spawn(pinned(b), log));
          for (size_t p = 0; p < peer_list[f].size(); ++p)
            peers[f][p].add(bench::spawn(pinned(peer_list[f][p].command), peer_log));
        }
      if (callgrind)
        for (size_t f = 0; f < forms.size(); ++f) {
          ours[f].instructions = bench::instructions({start.self, "--job", job, local(forms[f])});
          if (const auto b = before_command(j, forms[f]); !b.empty()) before[f].instructions = bench::instructions(b);
        }
      const Output want = read_output(qpdf, outputs[0]);
      for (size_t f = 0; f < forms.size(); ++f) {
        // The fastest peer that read the file; where none did (podofoimpose refuses RC4 and AES-128
        // files), the fastest on the file in the clear, as a user would have to unlock it first.
        auto fastest_of = [&](size_t form) {
          int best = -1;
          for (size_t p = 0; p < peers[form].size(); ++p)
            if (peers[form][p].ok && (best < 0 || median(peers[form][p].seconds) < median(peers[form][size_t(best)].seconds)))
              best = int(p);
          return best;
        };
        const bool refused = fastest_of(f) < 0;
        const size_t peer_form = refused ? 0 : f;
        const size_t fastest = size_t(std::max(0, fastest_of(peer_form)));
        const Side& peer = peers[peer_form][fastest];
        const double t = median(ours[f].seconds), plain_t = median(ours[0].seconds);
        const double peer_t = median(peer.seconds), peer_mb = peer.peak;
        const double own = ours[f].peak - fixed_mb;
        const bool locked_ok = f == 0 || (t <= kLockedShare * plain_t && ours[f].peak <= kLockedShare * ours[0].peak);
        const bool peer_ok = t <= kPeerShare * peer_t && own <= peer_mb;
        char before_s[16] = "-", before_mb[16] = "-", before_m[16] = "-";
        if (!before[f].seconds.empty()) {
          std::snprintf(before_s, sizeof before_s, "%.3f", median(before[f].seconds));
          std::snprintf(before_mb, sizeof before_mb, "%.1f", before[f].peak);
          std::snprintf(before_m, sizeof before_m, "%.0f", before[f].instructions / 1e6);
        }
        std::printf("%-8s %-8s | %7.3f %7.1f | %5.2fx %5.2fx | %7s %7s | %-22s %7.3f %7.1f | %5.2fx %5.2fx | %9.0f %9s | %s%s%s\n",
                    job, kForms[f].name, t, ours[f].peak, t / plain_t, ours[f].peak / ours[0].peak, before_s, before_mb,
                    peer_list[peer_form][fastest].name.c_str(), peer_t, peer_mb, t / peer_t, own / peer_mb,
                    ours[f].instructions / 1e6, before_m, f == 0 ? "" : locked_ok ? "x plain yes, " : "x plain NO, ",
                    peer_ok ? "beside the peer yes" : "beside the peer NO",
                    !ours[f].ok ? "  (a run of ours FAILED)" : !peer.ok ? "  (a peer's run FAILED)"
                    : refused ? "  (every peer refused this file: their figures on the plain file)" : "");
        for (size_t p = 0; p < peers[f].size(); ++p)
          if (refused || p != fastest)
            std::printf("%-17s   also %-22s %7.3f s %7.1f MB%s\n", "", peer_list[f][p].name.c_str(),
                        median(peers[f][p].seconds), peers[f][p].peak, peers[f][p].ok ? "" : " (FAILED)");
        const Output o = read_output(qpdf, outputs[f]);
        std::printf("%-17s   output: %d pages, %s, qpdf --check %s%s\n", "", o.pages,
                    o.encrypted ? "ENCRYPTED" : "not encrypted", o.clean ? "clean" : "NOT clean",
                    f == 0 ? ""
                    : o.pages == want.pages && alike(o.first, want.first) && alike(o.last, want.last)
                        ? "; its pages and first and last renders the plain file's"
                        : "; NOT as the plain file's output");
      }
      std::fflush(stdout);
    }
  }
  return 0;
}
