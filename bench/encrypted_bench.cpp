// vorante_bench_encrypted: jobs on long documents locked as publishers lock them (an owner password
// only), each beside the same writer's rewrite of the document in the clear and the tools a user
// would pick instead, as whole programs.
//   vorante_bench_encrypted [--dir FOLDER] [--runs N] [--cpu N] [--only JOB[,JOB...]]
//                           [--inputs linked,book,manual] [--forms FORM[,FORM...]] [--before DIR]
//                           [--no-callgrind] [--callgrinds N] [--keep]
// Inputs (generated in FOLDER, default a new folder under /tmp; kept and reused with --dir):
//   linked.pdf  2,407 pages as pdfTeX writes a book with hyperref links (bench_inputs.h: twenty
//               links a page), objects in object streams; book.pdf the same without links;
//   manual.pdf  the page-jobs benchmark's 2,400-page manual (embedded subset fonts, a figure and ten
//               links a page, outlines, object streams);
//   each written again and locked by the writers users' files come from, each locked form beside its
//   writer's plain rewrite (its twin): qpdf (the file itself; `--encrypt "" owner` AES-256, AES-128,
//   RC4-128: aes256, aes128, rc4), mutool (`clean`; `clean -E aes-256|rc4-128 -O owner`: mutool,
//   mutool-aes256, mutool-rc4; no object streams), pdftk (`output`; `owner_pw owner encrypt_128bit |
//   encrypt_aes128`: pdftk, pdftk-rc4, pdftk-aes128), Ghostscript (pdfwrite; `-sOwnerPassword=owner
//   -dEncryptionR=3 -dKeyLength=128`: gs, gs-rc4); --forms picks some (their twins come along).
//   numbers_N.pdf, N pages of "Page k of N" (what the overlay and stamping tools stamp with), and the
//   plan podofoimpose places four pages a sheet by.
// Jobs, each the window's writer in a child of this binary ("--job JOB FILE", child_jobs.h), each
// beside its peers on the same locked file: reverse (`mutool merge ... N-1`), rotate 90 (`qpdf
// --rotate=+90`, `pdftk cat 1-endeast`), combine the file with itself (`mutool merge F F`), N-up four
// A4 pages on a 450 x 640 mm sheet (`podofoimpose`), booklet (the booklet window's side-by-side
// writer; no peer lays a booklet out so), tile onto four A4 sheets (`mutool poster -x 2 -y 2`), split
// each page in two (`mutool poster -x 2`) and page numbers (`qpdf --overlay`, `pdftk multistamp`;
// pdftk is given the owner password, as it asks for it). A job's runs on each form and the peers'
// alternate, N of each (--runs, default 5), pinned to one processor (--cpu, default 2) under
// /usr/bin/time; printed are each side's median time and highest peak (resident), the locked file's
// against its twin's and ours against the fastest peer's as the median of the ratios of the runs
// made one after the other (the machine may be shared: a busy moment falls on both), and our own
// share (ours less a one-page job's peak: the program, Qt, fonts) against that peer's peak. With
// --before, the jobs of another build (its vorante_bench_tile and vorante_bench_page_jobs in DIR) run
// beside ours, as "before". Under callgrind (whole process, --callgrinds N at a time, default 4) the
// instructions of ours (and before's), and the locked file's against its twin's.
// Targets: a locked file's job within 1.15 x its twin's time and instructions (AES; RC4 1.25 x), its
// peak within 1.1 x; time under half the fastest peer's, own share at most that peer's peak. Every
// output of a locked file has the pages of its twin's, renders alike (first and last page), is not
// encrypted and `qpdf --check` clean.
#include "bench/bench_inputs.h"
#include "bench/bench_run.h"
#include "bench/child_jobs.h"
#include "shared/pdf/pdflib_drawn.h"

#include <qpdf/QPDF.hh>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::local;

constexpr double kAesShare = 1.15, kRc4Share = 1.25, kPeakShare = 1.1, kPeerShare = 0.5;

using bench::which;

using bench::median;

bool run_program(const QString& program, const QStringList& args) {
  QProcess p;
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  p.start(program, args);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && (p.exitCode() == 0 || p.exitCode() == 3);
}

// The forms of an input: written again (or not) and locked by a writer with an owner password only,
// each beside its writer's rewrite in the clear (twin: the index of that form; -1 for the twins).
struct Form {
  const char* name;
  const char* program;  // qpdf, mutool, pdftk, gs
  QStringList args;     // IN and OUT stand for the files; empty: the input itself
  int twin;
  bool rc4;
};
const QStringList kGs = {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite"};
const Form kForms[] = {
    {"plain", "qpdf", {}, -1, false},
    {"aes256", "qpdf", {"--encrypt", "", "owner", "256", "--", "IN", "OUT"}, 0, false},
    {"aes128", "qpdf", {"--encrypt", "", "owner", "128", "--use-aes=y", "--", "IN", "OUT"}, 0, false},
    {"rc4", "qpdf", {"--allow-weak-crypto", "--encrypt", "", "owner", "128", "--use-aes=n", "--", "IN", "OUT"}, 0, true},
    {"mutool", "mutool", {"clean", "IN", "OUT"}, -1, false},
    {"mutool-aes256", "mutool", {"clean", "-E", "aes-256", "-O", "owner", "IN", "OUT"}, 4, false},
    {"mutool-rc4", "mutool", {"clean", "-E", "rc4-128", "-O", "owner", "IN", "OUT"}, 4, true},
    {"pdftk", "pdftk", {"IN", "output", "OUT"}, -1, false},
    {"pdftk-rc4", "pdftk", {"IN", "output", "OUT", "owner_pw", "owner", "encrypt_128bit"}, 7, true},
    {"pdftk-aes128", "pdftk", {"IN", "output", "OUT", "owner_pw", "owner", "encrypt_aes128"}, 7, false},
    {"gs", "gs", kGs + QStringList{"-sOutputFile=OUT", "IN"}, -1, false},
    {"gs-rc4", "gs", kGs + QStringList{"-sOwnerPassword=owner", "-dEncryptionR=3", "-dKeyLength=128", "-sOutputFile=OUT", "IN"}, 10, true},
};
constexpr size_t kFormCount = sizeof kForms / sizeof kForms[0];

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
  const std::unique_ptr<pdfimpl::DrawnFile> doc = pdfimpl::open_drawn(path);
  auto render = [&](int page) {
    const QSizeF pt = doc->page_size(page);
    return doc->render(page, QSize(std::max(1, int(pt.width() / 8)), std::max(1, int(pt.height() / 8))));
  };
  if (doc && doc->page_count() > 0) {
    o.first = render(0);
    o.last = render(doc->page_count() - 1);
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

// The median of the ratios of a's runs to b's, run by run.
double paired(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (b[i] > 0) r.push_back(a[i] / b[i]);
  return median(r);
}

// Instructions of whole jobs under callgrind, `at_once` of them at a time; 0 for one that failed.
std::vector<double> instructions(const std::vector<std::vector<std::string>>& commands, int at_once) {
  std::vector<double> counts(commands.size(), 0);
  std::vector<std::unique_ptr<QProcess>> running(commands.size());
  size_t next = 0, done = 0;
  auto finish = [&](size_t i) {
    QProcess& p = *running[i];
    p.waitForFinished(-1);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Collected : ([0-9]+)")).match(err);
    if (p.exitCode() == 0 && bench::made(p.readLine().trimmed()) && m.hasMatch()) counts[i] = m.captured(1).toDouble();
    running[i].reset();
    ++done;
  };
  while (done < commands.size()) {
    while (next < commands.size() && next - done < size_t(std::max(1, at_once))) {
      QStringList args{QStringLiteral("--tool=callgrind"), QStringLiteral("--callgrind-out-file=/dev/null")};
      for (const std::string& a : commands[next]) args << QString::fromStdString(a);
      running[next] = std::make_unique<QProcess>();
      running[next]->start(QStringLiteral("valgrind"), args);
      ++next;
    }
    finish(done);
  }
  return counts;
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
      bench::option(start.args, QStringLiteral("--inputs"), QStringLiteral("linked")).split(QLatin1Char(','));
  const QStringList form_names = bench::option(start.args, QStringLiteral("--forms"), QString())
                                     .split(QLatin1Char(','), Qt::SkipEmptyParts);
  const QString before_dir = bench::option(start.args, QStringLiteral("--before"), QString());
  const bool callgrind = !start.args.contains(QStringLiteral("--no-callgrind"));
  const int callgrinds = bench::option(start.args, QStringLiteral("--callgrinds"), QStringLiteral("4")).toInt();
  const std::string cpu = bench::option(start.args, QStringLiteral("--cpu"), QStringLiteral("2")).toStdString();
  const std::string mutool = which("mutool"), qpdf = which("qpdf"), pdftk = which("pdftk"), gs = which("gs"),
                    podofo = which("podofoimpose"), taskset = which("taskset");
  if (mutool.empty() || qpdf.empty() || pdftk.empty() || gs.empty() || podofo.empty() || taskset.empty() ||
      which("time").empty()) {
    std::printf("peers missing: mupdf-tools, qpdf, pdftk-java, ghostscript, libpodofo-utils, time (taskset from "
                "util-linux); bench/install_peers.sh installs them\n");
    return 1;
  }
  // The forms asked for and their twins, in the table's order.
  std::vector<size_t> picked;
  for (size_t f = 0; f < kFormCount; ++f) {
    bool want = form_names.isEmpty() || form_names.contains(QLatin1String(kForms[f].name));
    for (size_t g = 0; g < kFormCount && !want; ++g)
      want = kForms[g].twin == int(f) && form_names.contains(QLatin1String(kForms[g].name));
    if (want) picked.push_back(f);
  }
  auto file = [&](const QString& name) { return QDir(start.dir).filePath(name); };
  const QString log = file(QStringLiteral("job.log")), peer_log = file(QStringLiteral("peer.log"));
  auto pinned = [&](std::vector<std::string> command) {
    command.insert(command.begin(), {taskset, "-c", cpu});
    return command;
  };
  // The jobs of the build before: child_jobs.h's in its tile benchmark, combining, rotating and
  // splitting in its page-jobs one (booklet: none).
  auto before_command = [&](const std::string& job, const QString& in) -> std::vector<std::string> {
    if (before_dir.isEmpty() || job == "booklet") return {};
    const std::string page_jobs = local(QDir(before_dir).filePath(QStringLiteral("vorante_bench_page_jobs")));
    if (job == "combine") return {page_jobs, "--job", job, local(in), local(in)};
    if (job == "rotate" || job == "split") return {page_jobs, "--job", job, local(in)};
    return {local(QDir(before_dir).filePath(QStringLiteral("vorante_bench_tile"))), "--job", job, local(in)};
  };

  // A form copied into the folder's "before" folder (once, or again where it changed).
  auto own_copy = [&](const QString& in) {
    QDir(start.dir).mkpath(QStringLiteral("before"));
    const QString copy = QDir(file(QStringLiteral("before"))).filePath(QFileInfo(in).fileName());
    const QFileInfo a(in), b(copy);
    if (!b.exists() || b.size() != a.size() || b.lastModified() < a.lastModified()) {
      QFile::remove(copy);
      if (!QFile::copy(in, copy)) return in;
    }
    return copy;
  };

  const double fixed_mb = bench::fixed_share_mb(start.self, file(QStringLiteral("blank.pdf")), log, pinned);
  std::printf("%d runs each, pinned to processor %s; fixed share (a one-page job's peak) %.1f MB\n", start.runs,
              cpu.c_str(), fixed_mb);

  const char* const jobs[] = {"reverse", "rotate", "combine", "nup", "booklet", "tile", "split", "numbers"};
  for (const QString& input : inputs) {
    const QString plain = file(input + QStringLiteral(".pdf"));
    if (!QFileInfo::exists(plain)) {
      if (input == QLatin1String("book")) bench::make_book(plain, false);
      else if (input == QLatin1String("linked"))
        bench::make_linked_book(plain, false, bench::Writer::kPdfTeX, bench::kBookPages);
      else if (input == QLatin1String("manual") && !bench::make_manual(plain)) return 1;
      else if (input != QLatin1String("manual")) continue;
    }
    const int pages = input == QLatin1String("manual") ? bench::kManualPages : bench::kBookPages;
    // Each form written from the input (a locked one from the input too: the writer's own rewrite
    // and lock in one go, as a user's file comes).
    std::vector<QString> forms(kFormCount);
    for (size_t f : picked) {
      const Form& form = kForms[f];
      if (form.args.isEmpty()) {
        forms[f] = plain;
        continue;
      }
      const QString path = file(input + QLatin1Char('_') + QString::fromLatin1(form.name) + ".pdf");
      QStringList args = form.args;
      for (QString& a : args) {
        if (a == QLatin1String("IN")) a = plain;
        else if (a == QLatin1String("OUT")) a = path;
        else if (a == QLatin1String("-sOutputFile=OUT")) a = QStringLiteral("-sOutputFile=") + path;
      }
      const std::string program = form.program == std::string("qpdf")     ? qpdf
                                  : form.program == std::string("mutool") ? mutool
                                  : form.program == std::string("pdftk")  ? pdftk
                                                                          : gs;
      if (!QFileInfo::exists(path) && !run_program(QString::fromStdString(program), args)) {
        std::printf("could not write %s (%s)\n", local(plain).c_str(), form.name);
        return 1;
      }
      forms[f] = path;
    }
    const QString numbers = file(QStringLiteral("numbers_%1.pdf").arg(pages)), plan = file(QStringLiteral("nup_%1.plan").arg(pages));
    if (!QFileInfo::exists(numbers) && !bench::make_numbers(numbers, pages)) return 1;
    if (!QFileInfo::exists(plan) && !write_plan(plan, pages)) return 1;
    std::printf("\n%s: %d pages\n", local(input).c_str(), pages);
    for (size_t f : picked) std::printf("  %-14s %7.2f MiB\n", kForms[f].name, bench::mib(forms[f]));
    std::printf("%-8s %-13s | %7s %7s | %6s %6s %6s | %7s %7s | %-22s %7s %7s | %6s %6s | %9s %9s | %s\n", "job",
                "form", "ours s", "ours MB", "xtwin", "xtwin", "xtwin", "bef. s", "bef. MB", "fastest peer", "peer s",
                "peer MB", "time", "own", "ours M", "before M", "within target");
    for (const char* job : jobs) {
      if (!only.isEmpty() && !only.split(QLatin1Char(',')).contains(QLatin1String(job))) continue;
      const std::string j = job;
      std::vector<Side> ours(kFormCount), before(kFormCount);
      std::vector<std::vector<Side>> peers(kFormCount);
      std::vector<std::vector<Peer>> peer_list(kFormCount);
      std::vector<QString> outputs(kFormCount);
      for (size_t f : picked) {
        const std::string in = local(forms[f]);
        const std::string out = local(file(QStringLiteral("peer_out.pdf")));
        // pdftk asks for the owner password of a locked file.
        std::vector<std::string> tk_in = {pdftk, in};
        if (kForms[f].twin >= 0) tk_in.insert(tk_in.end(), {"input_pw", "owner"});
        auto tk = [&](std::vector<std::string> rest) {
          std::vector<std::string> c = tk_in;
          c.insert(c.end(), rest.begin(), rest.end());
          return c;
        };
        std::vector<Peer>& list = peer_list[f];
        if (j == "reverse") list.push_back({"mutool merge N-1", {mutool, "merge", "-o", out, in, "N-1"}});
        if (j == "rotate") {
          list.push_back({"qpdf --rotate=+90", {qpdf, in, "--rotate=+90", "--", out}});
          list.push_back({"pdftk cat 1-endeast", tk({"cat", "1-endeast", "output", out})});
        }
        if (j == "combine") list.push_back({"mutool merge F F", {mutool, "merge", "-o", out, in, in}});
        if (j == "nup") list.push_back({"podofoimpose", {podofo, in, out, local(plan)}});
        if (j == "tile") list.push_back({"mutool poster -x 2 -y 2", {mutool, "poster", "-x", "2", "-y", "2", in, out}});
        if (j == "split") list.push_back({"mutool poster -x 2", {mutool, "poster", "-x", "2", in, out}});
        if (j == "numbers") {
          list.push_back({"qpdf --overlay", {qpdf, in, "--overlay", local(numbers), "--", out}});
          // pdftk reads no AES-256 file.
          if (std::string(kForms[f].name).find("aes256") == std::string::npos)
            list.push_back({"pdftk multistamp", tk({"multistamp", local(numbers), "output", out})});
        }
        peers[f].resize(list.size());
      }
      for (int i = 0; i < start.runs; ++i)
        for (size_t f : picked) {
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
      if (callgrind) {
        std::vector<std::vector<std::string>> commands;
        std::vector<double*> into;
        for (size_t f : picked) {
          commands.push_back({start.self, "--job", job, local(forms[f])});
          into.push_back(&ours[f].instructions);
          // The build before's job reads a copy of its own: the counts run side by side, and two
          // jobs on one file would write the same output at once.
          if (const auto b = before_command(j, own_copy(forms[f])); !b.empty()) {
            commands.push_back(b);
            into.push_back(&before[f].instructions);
          }
        }
        const std::vector<double> counts = instructions(commands, callgrinds);
        for (size_t i = 0; i < counts.size(); ++i) *into[i] = counts[i];
      }
      for (size_t f : picked) {
        const size_t twin = kForms[f].twin >= 0 ? size_t(kForms[f].twin) : f;
        // The fastest peer that read the file; where none did (podofoimpose refuses RC4 and AES-128
        // files), the fastest on its twin, as a user would have to unlock it first.
        auto fastest_of = [&](size_t form) {
          int best = -1;
          for (size_t p = 0; p < peers[form].size(); ++p)
            if (peers[form][p].ok && (best < 0 || median(peers[form][p].seconds) < median(peers[form][size_t(best)].seconds)))
              best = int(p);
          return best;
        };
        const bool no_peer = peer_list[f].empty();
        const bool refused = !no_peer && fastest_of(f) < 0;
        const size_t peer_form = refused ? twin : f;
        const int fastest = no_peer ? -1 : std::max(0, fastest_of(peer_form));
        const double t = median(ours[f].seconds), twin_ratio = paired(ours[f].seconds, ours[twin].seconds);
        const double m = ours[f].instructions, twin_m = ours[twin].instructions;
        const double share = kForms[f].rc4 ? kRc4Share : kAesShare;
        const double own = ours[f].peak - fixed_mb;
        const bool locked_ok = f == twin || (twin_ratio <= share && (m == 0 || m <= share * twin_m) &&
                                             ours[f].peak <= kPeakShare * ours[twin].peak);
        double peer_t = 0, peer_mb = 0, peer_ratio = 0;
        std::string peer_name = "(no peer)";
        if (fastest >= 0) {
          const Side& peer = peers[peer_form][size_t(fastest)];
          peer_t = median(peer.seconds);
          // Ours against the peer's runs on the same file; where the peer refused it, on its twin.
          peer_ratio = paired(ours[f].seconds, peer.seconds);
          peer_mb = peer.peak;
          peer_name = peer_list[peer_form][size_t(fastest)].name;
        }
        const bool peer_ok = fastest < 0 || (peer_ratio <= kPeerShare && own <= peer_mb);
        char before_s[16] = "-", before_mb[16] = "-", before_m[16] = "-";
        if (!before[f].seconds.empty()) {
          std::snprintf(before_s, sizeof before_s, "%.3f", median(before[f].seconds));
          std::snprintf(before_mb, sizeof before_mb, "%.1f", before[f].peak);
          std::snprintf(before_m, sizeof before_m, "%.0f", before[f].instructions / 1e6);
        }
        std::printf("%-8s %-13s | %7.3f %7.1f | %5.2fx %5.2fx %5.2fx | %7s %7s | %-22s %7.3f %7.1f | %5.2fx %5.2fx | "
                    "%9.0f %9s | %s%s%s\n",
                    job, kForms[f].name, t, ours[f].peak, twin_ratio, ours[f].peak / ours[twin].peak,
                    twin_m > 0 ? m / twin_m : 0.0, before_s, before_mb, peer_name.c_str(), peer_t, peer_mb,
                    peer_ratio, peer_mb > 0 ? own / peer_mb : 0.0, m / 1e6, before_m,
                    f == twin ? "" : locked_ok ? "x twin yes, " : "x twin NO, ",
                    fastest < 0 ? "no peer" : peer_ok ? "beside the peer yes" : "beside the peer NO",
                    !ours[f].ok ? "  (a run of ours FAILED)"
                    : fastest >= 0 && !peers[peer_form][size_t(fastest)].ok ? "  (a peer's run FAILED)"
                    : refused ? "  (every peer refused this file: their figures on its twin)" : "");
        for (size_t p = 0; p < peers[f].size(); ++p)
          if (refused || int(p) != fastest)
            std::printf("%-22s   also %-22s %7.3f s %7.1f MB%s\n", "", peer_list[f][p].name.c_str(),
                        median(peers[f][p].seconds), peers[f][p].peak, peers[f][p].ok ? "" : " (FAILED)");
        const Output o = read_output(qpdf, outputs[f]);
        const Output want = read_output(qpdf, outputs[twin]);
        std::printf("%-22s   output: %d pages, %s, qpdf --check %s%s\n", "", o.pages,
                    o.encrypted ? "ENCRYPTED" : "not encrypted", o.clean ? "clean" : "NOT clean",
                    f == twin ? ""
                    : o.pages == want.pages && alike(o.first, want.first) && alike(o.last, want.last)
                        ? "; its pages and first and last renders its twin's"
                        : "; NOT as its twin's output");
      }
      std::fflush(stdout);
    }
  }
  return 0;
}
