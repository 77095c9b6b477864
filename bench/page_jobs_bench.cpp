// vorante_bench_page_jobs: the page windows' writers on large documents, each job run as a whole
// program beside the common tools that do the same work, in the same run.
//   vorante_bench_page_jobs [--dir FOLDER] [--runs N] [--only JOB[,JOB...]] [--keep]
//   vorante_bench_page_jobs --growth [--dir FOLDER] [--runs N] [--only JOB] [--peers-upto PAGES]
// Generates in FOLDER (default: a new folder under /tmp; kept and reused with --dir):
//   manual.pdf   2,400 A4 pages set like a reference manual: four embedded subset fonts, a figure
//                on every page, about ten links a page (to pages and to web addresses), outlines
//                for 100 chapters and 600 sections, objects in object streams (~15 MB);
//   manual_named.pdf  the same pages as LaTeX with hyperref links them: nine links a page to
//                named destinations (/A GoTo (name) mostly, /Dest (name)), one to a web address,
//                ~6.5 names a page in a /Dests name tree of /Kids and /Limits (six a node, as
//                pdfTeX writes it), an outline to names, pages under a tree of six kids a node;
//   numbers.pdf  2,400 pages holding only "Page N of 2400" (what the overlay peer stamps with);
//   spreads.pdf  576 spreads, each two pages of the manual side by side;
//   blank.pdf    one blank A4 page;
//   parts/       100 files of 100 pages, the manual's chapters.
// Each job runs through its window's writer in a child process (this binary started again with
// --job), and every peer command runs right after it on the same input; the fastest of N runs of
// each is kept, and the table gives our time and peak memory (resident high-water mark, from
// /usr/bin/time) as ratios to each peer's, and whether they are within target: time at most the
// fastest peer's (tiling: 0.8 of it, the poster tool doing the same cutting; reverse, rotation and
// combining: half of `mutool merge`'s, which copies the pages whole and drops their links), memory
// at most the peer's plus the program's fixed share (a one-page job's peak)
// and, on the 2,400-page input, at most 120 MB. On the named manual (rows ending in -n) the time
// is held against the fastest peer whose output keeps the links (nearly every link still leads to a
// page), and where every output's links lead is read: ours must give every link an explicit
// destination on a page of the output, the page the input's link leads to where it now is.
// --growth: the named manual made at 2,400, 12,000, 24,000 and 48,000 pages (names from the whole
// file's page numbers, so each size has a tree of unique names); reverse, page numbers, rotation
// and combining (the manual of half the size with itself) at each size beside the peers (only up to
// --peers-upto pages, default 24,000), time and peak memory per page, and whether peak memory at
// the largest size is at most twice that at the smallest and time per page flat (within 0.8-1.25
// of the smallest size's; the time a one-page job takes, starting the program, taken off first).
// bench/install_peers.sh installs the peers.
#include "modules/imposition/single_copy/single_copy.h"
#include "modules/imposition/ups/ups.h"
#include "modules/imposition/ss_perfect/ss_perfect.h"
#include "modules/imposition/tile/tile.h"
#include "modules/pages/blank_page/blank_page.h"
#include "modules/pages/combine/combine.h"
#include "modules/pages/join/join.h"
#include "modules/pages/page/page.h"
#include "modules/pages/rotate/rotate.h"
#include "modules/pages/split/split.h"
#include "modules/text/add_text/add_text.h"
#include "shared/controls/page_list.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_drawn.h"
#include "shared/prompter.h"
#include "bench/bench_inputs.h"
#include "bench/bench_jobs.h"
#include "bench/bench_run.h"
#include "bench/named_manual.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>


#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using bench::local;
using bench::mib;
using bench::open_window;
using bench::Run;
using bench::spawn;

using bench::kManualPages;
constexpr int kSpreads = 576;
constexpr int kParts = 100;

void write_qpdf(QPDF& pdf, const QString& path, bool object_streams) {
  const QByteArray name = QFile::encodeName(path);  // QPDFWriter keeps the pointer
  QPDFWriter w(pdf, name.constData());
  w.setStreamDataMode(qpdf_s_compress);
  if (object_streams) w.setObjectStreamMode(qpdf_o_generate);
  w.write();
}

// ---- Inputs ---------------------------------------------------------------------------------

bool make_numbers(const QString& path, int pages = kManualPages) { return bench::make_numbers(path, pages); }

// Spreads as an imposition program leaves them: two pages side by side, each drawn through a form.
bool make_spreads(const QString& manual, const QString& path) {
  PdfLib pdf;
  if (!pdf.CreateNewPDF(path) || pdf.OpenImportFile(manual) < 0) return false;
  for (int s = 0; s < kSpreads; ++s) {
    pdf.Append();
    pdf.SetPageWidth(2 * 595.28);
    pdf.SetPageHeight(841.89);
    for (int half = 0; half < 2; ++half) {
      const int t = pdf.ImportPage(2 * s + half + 1);
      pdf.PlaceTemplateEx(t, half * 595.28, 0, 595.28, 841.89);
    }
  }
  return pdf.CloseFile();
}

bool make_blank(const QString& path) {
  PdfLib pdf;
  if (!pdf.CreateNewPDF(path)) return false;
  pdf.Append();
  pdf.SetPageWidth(595.28);
  pdf.SetPageHeight(841.89);
  return pdf.CloseFile();
}

// The manual's first 10,000 pages... it has 2,400: parts are its 24-page chapters, each file
// holding 100 pages from chapter k on.
void make_parts(const QString& manual, const QString& dir) {
  QDir().mkpath(dir);
  QPDF in;
  in.processFile(local(manual).c_str());
  const auto all = QPDFPageDocumentHelper(in).getAllPages();
  for (int k = 0; k < kParts; ++k) {
    QPDF out;
    out.emptyPDF();
    QPDFPageDocumentHelper doc(out);
    for (int i = 0; i < 100; ++i) doc.addPage(all[(k * 24 + i) % all.size()], true);
    write_qpdf(out, QDir(dir).filePath(QStringLiteral("part%1.pdf").arg(k + 1, 3, 10, QLatin1Char('0'))), true);
  }
}

// ---- The jobs, run in a child process -------------------------------------------------------

int run_job(const QString& job, const QStringList& in) {
  bench::ConsolePrompter console(true);
  set_prompter(&console);
  PdfLib pdf;
  bench::set_job_defaults(pdf);
  Module1::fonts = QStringList{Module1::default_font};  // the font chosen, not a scan of the system's
  Module1::run_mode.clear();
  bool ok = false;
  QString out;
  if (job == QLatin1String("reverse")) {
    page* w = open_window<page>();
    w->pdf_in = in[0];
    ok = w->get_select_pages(QStringLiteral("r"));
    out = w->pdf_out;
  } else if (job == QLatin1String("numbers")) {
    add_text* w = open_window<add_text>();
    w->pdf_in = in[0];
    w->prefix_text->setText(QStringLiteral("Page "));
    w->of_pages->setChecked(true);
    w->text_size->setText(QStringLiteral("9"));
    w->p_x->setText(QString());
    w->p_y->setText(QStringLiteral("7"));
    w->text_align->setCurrentText(QStringLiteral("Centre"));
    w->font_name->setCurrentText(QStringLiteral("Helvetica"));
    ok = w->write_text();
    out = w->pdf_out;
  } else if (job == QLatin1String("split")) {
    split* w = open_window<split>();
    w->pdf_in = in[0];
    w->hor_ver(0)->setChecked(true);
    w->split_into->setText(QStringLiteral("2"));
    ok = w->write_pdf();
    out = w->pdf_out;
  } else if (job == QLatin1String("tile")) {
    // Four A4 sheets a page, with the tiles' outlines, dashed overlap lines and labels.
    tile* w = open_window<tile>();
    w->pdf_in = in[0];
    bench::four_a4_tiles(w);
    ok = w->write_pdf();
    out = w->pdf_out;
  } else if (job == QLatin1String("spreads")) {
    ss_perfect* w = open_window<ss_perfect>();
    w->pdf_in = in[0];
    w->ss_or_perfect(0)->setChecked(true);
    w->hor_ver(0)->setChecked(true);
    w->ex_pages->setText(QString());
    ok = w->split_objects_hor();
    out = w->pdf_out;
  } else if (job == QLatin1String("combine")) {
    combine* w = open_window<combine>();
    for (const QString& f : in) w->add_file_row(f);
    ok = w->do_combine();
    out = w->pdf_out;
  } else if (job == QLatin1String("rotate")) {
    rotate* w = open_window<rotate>();
    w->pdf_in = in[0];
    w->sides(2)->setChecked(true);
    w->rot->setCurrentText(QStringLiteral("90"));
    ok = w->write_pdf();
    out = w->pdf_out;
  } else if (job == QLatin1String("nup")) {
    // Four A4 pages a sheet with cut marks: every page placed as a form (the placing path).
    ups* w = open_window<ups>();
    bench::four_a4_up(w);
    Module1::files = in;
    w->do_action();
    out = w->pdf_out;
    ok = QFileInfo::exists(out);
  } else if (job == QLatin1String("single")) {
    // Runs of pages filling sheets as large as the N-up job's, with cut marks.
    single_copy* w = open_window<single_copy>();
    w->duplex->setChecked(false);
    w->auto_rotate->setChecked(false);
    for (measure* e : {w->sh_wd, w->prt_wd}) e->setText(QStringLiteral("450"));
    for (measure* e : {w->sh_ht, w->prt_ht}) e->setText(QStringLiteral("640"));
    w->cut_marks->setChecked(true);
    Module1::files = in;
    w->do_action();
    out = w->pdf_out;
    ok = QFileInfo::exists(out);
  } else if (job == QLatin1String("join")) {
    // Pages joined two by two, side by side.
    join* w = open_window<join>();
    w->jpages->setText(QStringLiteral("2"));
    Module1::files = in;
    w->do_action();
    out = w->pdf_out;
    ok = QFileInfo::exists(out);
  } else if (job == QLatin1String("blanks")) {
    blank_page* w = open_window<blank_page>();
    w->fblanks->setText(QStringLiteral("1"));
    w->lblanks->setText(QStringLiteral("1"));
    Module1::files = in;
    w->do_action();
    out = w->pdf_out;
    ok = QFileInfo::exists(out);
  }
  std::printf("%s\n", local(out).c_str());
  std::fflush(stdout);
  Module1::pdfo = nullptr;
  set_prompter(nullptr);
  // The process ends here: what the job built is not freed piece by piece.
  std::_Exit(ok ? 0 : 1);
}

struct Peer {
  std::string name;
  std::vector<std::string> command;
  QString out{};  // what it writes, where links are read
};

struct Job {
  const char* name;
  const char* what;
  QStringList inputs;
  std::vector<Peer> peers;
  bool bounded = true;  // on the 2,400-page input: peak memory at most kBoundMb
  // On the named manual: how the output's pages come from the input's, to read where links lead;
  // the time is then held against the fastest peer whose output keeps the links.
  std::optional<bench::PageOrder> links{};
  const char* writer = nullptr;  // the job run in the child process, when it is not name
  double time_target = 1;        // our time at most this share of the fastest peer's
  // The peer the time target is held to, whatever its output keeps (else the fastest peer that
  // keeps the links).
  const char* against = nullptr;
};

// Targets: time at most the fastest peer's (a job's time_target of it); peak memory at most each
// peer's plus the program's fixed share (Qt, fonts: a one-page job's peak), and at most kBoundMb on
// the 2,400-page input.
constexpr double kBoundMb = 120;
// Whole-page jobs (reverse, rotate, combine) are held to this share of `mutool merge`'s time, the
// pages copied whole by the fastest tool (its output keeps no link: ours relinks every one).
constexpr double kWholePageShare = 0.5;
// A peer keeps the links when this share of the input's links to its pages still leads to a page.
constexpr double kLinksKept = 0.99;

// Where the links of a job's outputs lead, printed after the table.
struct LinkRow {
  std::string job;
  QString ours_out;
  long expected = 0;  // the input's links to its own pages, times the copies combined
  bench::LinkCheck ours;
  std::vector<std::pair<std::string, bench::LinkCheck>> peers;
};

// The output a job printed as the first line of its log.
QString job_output(const QString& log) {
  QFile f(log);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QFile::decodeName(f.readLine().trimmed());
}

// Links of a file to its own pages, counted once a file.
long internal_links(const QString& path) {
  static std::map<QString, long> known;
  auto it = known.find(path);
  if (it != known.end()) return it->second;
  const bench::LinkCheck c = bench::check_links(path, path, bench::PageOrder{1 << 30, false}, 1 << 30);
  return known[path] = c.internal;
}

void run_table(const std::string& self, const std::vector<Job>& jobs, const QString& dir, int runs, double fixed_mb,
               std::vector<LinkRow>& link_rows) {
  std::printf("%-10s %-38s %8s %8s | %-24s %8s %8s | %6s %6s | %s\n", "job", "", "ours s", "ours MB", "peer",
              "peer s", "peer MB", "time", "memory", "within target");
  const QString log = QDir(dir).filePath(QStringLiteral("job.log"));
  for (const Job& job : jobs) {
    std::vector<std::string> ours{self, "--job", job.writer ? job.writer : job.name};
    for (const QString& f : job.inputs) ours.push_back(local(f));
    Run best_ours{1e9, 0, true};
    std::vector<Run> best_peer(job.peers.size(), Run{1e9, 0, true});
    bool ok = true;
    for (int i = 0; i < runs; ++i) {
      // Ours and each peer in turn, so that a busy moment of the machine falls on both.
      const Run o = spawn(ours, log);
      ok = ok && o.ok;
      best_ours.seconds = std::min(best_ours.seconds, o.seconds);
      best_ours.peak_mb = std::max(best_ours.peak_mb, o.peak_mb);
      for (size_t p = 0; p < job.peers.size(); ++p) {
        const Run r = spawn(job.peers[p].command, QDir(dir).filePath(QStringLiteral("peer.log")));
        best_peer[p].ok = best_peer[p].ok && r.ok;
        best_peer[p].seconds = std::min(best_peer[p].seconds, r.seconds);
        best_peer[p].peak_mb = std::max(best_peer[p].peak_mb, r.peak_mb);
      }
    }
    // Which peers keep the links (all of them, where links are not read).
    std::vector<bool> keeps(job.peers.size(), true);
    if (job.links) {
      LinkRow row{job.name, job_output(log), internal_links(job.inputs[0]) * job.inputs.size(), {}, {}};
      row.ours = bench::check_links(job.inputs[0], row.ours_out, *job.links);
      for (size_t p = 0; p < job.peers.size(); ++p) {
        const bench::LinkCheck c = bench::check_links(job.inputs[0], job.peers[p].out, *job.links);
        keeps[p] = c.read && c.reaches() >= kLinksKept * row.expected;
        row.peers.emplace_back(job.peers[p].name, c);
      }
      link_rows.push_back(std::move(row));
    }
    double fastest = 1e9;
    for (size_t p = 0; p < job.peers.size(); ++p)
      if (keeps[p]) fastest = std::min(fastest, best_peer[p].seconds);
    if (fastest == 1e9)  // no peer keeps them: held against them all
      for (const Run& r : best_peer) fastest = std::min(fastest, r.seconds);
    for (size_t p = 0; job.against && p < job.peers.size(); ++p)
      if (job.peers[p].name == job.against) fastest = best_peer[p].seconds;
    for (size_t p = 0; p < job.peers.size(); ++p) {
      const bool time_ok = best_ours.seconds <= fastest * job.time_target;
      const bool memory_ok = best_ours.peak_mb <= best_peer[p].peak_mb + fixed_mb &&
                             (!job.bounded || best_ours.peak_mb <= kBoundMb);
      const std::string peer = job.peers[p].name + (keeps[p] ? "" : " *");
      std::printf("%-10s %-38s %8.3f %8.1f | %-24s %8.3f %8.1f | %5.2fx %5.2fx | time %s, memory %s%s%s\n",
                  p ? "" : job.name, p ? "" : job.what, best_ours.seconds, best_ours.peak_mb, peer.c_str(),
                  best_peer[p].seconds, best_peer[p].peak_mb, best_ours.seconds / best_peer[p].seconds,
                  best_ours.peak_mb / best_peer[p].peak_mb, time_ok ? "yes" : "NO", memory_ok ? "yes" : "NO",
                  ok ? "" : "  (ours FAILED)", best_peer[p].ok ? "" : "  (peer failed)");
    }
    std::fflush(stdout);
  }
  if (!link_rows.empty())
    std::printf("* its output does not keep the links (fewer than %.0f%% lead to a page): not a time target\n",
                kLinksKept * 100);
}

// The machine's load average over 1, 5 and 15 minutes, as the run's figures depend on it.
std::string load_average() {
  QFile f(QStringLiteral("/proc/loadavg"));
  if (!f.open(QIODevice::ReadOnly)) return "unknown";
  const QList<QByteArray> parts = f.readAll().split(' ');
  return parts.size() >= 3 ? (parts[0] + " " + parts[1] + " " + parts[2]).toStdString() : "unknown";
}

using bench::which;

// ---- What the outputs show ---------------------------------------------------------------------

// A page rendered at a low resolution on white paper; the region (fractions of the page, y down)
// cropped. Null when it cannot be rendered.
QImage render(pdfimpl::DrawnFile& doc, int index, QRectF part = QRectF(0, 0, 1, 1)) {
  const QSizeF pts = doc.page_size(index);
  if (pts.isEmpty()) return {};
  const QSize px(std::max(1, int(pts.width() / 4)), std::max(1, int(pts.height() / 4)));  // 18 dpi
  QImage img(px, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  painter.drawImage(0, 0, doc.render(index, px));
  painter.end();
  const QRect r(int(part.x() * px.width()), int(part.y() * px.height()), int(part.width() * px.width()),
                int(part.height() * px.height()));
  return img.copy(r);
}

// The same picture: compared in blocks of about 6 x 6 pixels (a crop or a turn may move the picture
// by a pixel, and text is drawn a little differently where it lands between pixels), within a
// little of each channel on almost every block.
bool same_picture(const QImage& a0, const QImage& b0) {
  if (a0.isNull() || b0.isNull()) return false;
  const QSize blocks(std::max(1, a0.width() / 6), std::max(1, a0.height() / 6));
  const QImage a = a0.scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage bb = b0.scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  int off = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = bb.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 60) ++off;
    }
  return off <= a.width() * a.height() / 50;
}

bool qpdf_clean(const std::string& qpdf, const QString& path) {
  QProcess p;
  p.start(QString::fromStdString(qpdf), {QStringLiteral("--check"), path});
  p.waitForFinished(600000);
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Checks a job's output: qpdf --check clean, and a sample of pages rendering as the input pages
// they come from (expected(out_page) gives the input file, page and region; a null file: a blank page).
struct Source {
  pdfimpl::DrawnFile* doc = nullptr;
  int page = 0;
  QRectF part = QRectF(0, 0, 1, 1);
  int turns = 0;  // the output page shows it turned clockwise by quarter turns
  QRectF out_part = QRectF(0, 0, 1, 1);  // the region of the output page compared
};
void check_output(const std::string& qpdf, const char* job, const QString& out,
                  const std::function<Source(int)>& expected) {
  const std::unique_ptr<pdfimpl::DrawnFile> opened = pdfimpl::open_drawn(out);
  if (!opened) {
    std::printf("  %-8s output does not open\n", job);
    return;
  }
  pdfimpl::DrawnFile& doc = *opened;
  const int n = doc.page_count();
  int sampled = 0, same = 0;
  for (int k : {0, 1, n / 3, n / 2, n - 2, n - 1}) {
    if (k < 0 || k >= n) continue;
    const Source src = expected(k);
    QImage want;
    if (src.doc) {
      want = render(*src.doc, src.page, src.part);
      if (src.turns) want = want.transformed(QTransform().rotate(90.0 * src.turns));
    } else {
      want = QImage(render(doc, k).size(), QImage::Format_RGB32);
      want.fill(Qt::white);
    }
    QImage got = render(doc, k, src.out_part);
    if (qEnvironmentVariableIsSet("VORANTE_BENCH_PICTURES")) {
      got.save(QStringLiteral("/tmp/%1_%2_got.png").arg(QString::fromLatin1(job)).arg(k));
      want.save(QStringLiteral("/tmp/%1_%2_want.png").arg(QString::fromLatin1(job)).arg(k));
    }
    ++sampled;
    if (same_picture(got, want)) ++same;
  }
  std::printf("  %-8s %d pages; qpdf --check %s; %d of %d sampled pages render as their source\n", job, n,
              qpdf_clean(qpdf, out) ? "clean" : "NOT CLEAN", same, sampled);
}

// ---- The named manual's jobs, and how they grow -----------------------------------------------

struct Tools {
  std::string qpdf, mutool, pdfunite;
};

// Reverse, page numbers, rotation and the file combined with itself, on a named manual of `pages`
// pages, beside the peers that do the same; `numbers` is the overlay the qpdf peer stamps with.
// Peers write into dir, their names ending in tag.
std::vector<Job> named_jobs(const Tools& t, const QString& input, const QString& numbers, const QString& dir,
                            const QString& tag, int pages) {
  const std::string in = local(input);
  auto out = [&](const char* n) { return QDir(dir).filePath(QStringLiteral("peer_%1%2.pdf").arg(QLatin1String(n), tag)); };
  const QString rev = out("reverse"), num = out("numbers"), rot = out("rotate");
  const QString unite = out("unite"), merge = out("merge"), cat = out("cat"), cat_kept = out("cat_kept");
  const QString merge_rev = out("merge_reverse"), merge_copy = out("merge_copy");
  const bench::PageOrder same{pages, false};
  return {
      {"reverse-n", "2,400 pages reversed, links to names", {input},
       {{"qpdf --pages z-1", {t.qpdf, in, "--pages", in, "z-1", "--", local(rev)}, rev},
        {"mutool merge", {t.mutool, "merge", "-o", local(merge_rev), in, "N-1"}, merge_rev}},
       true, bench::PageOrder{pages, true}, "reverse", kWholePageShare, "mutool merge"},
      {"numbers-n", "page numbers on 2,400, links to names", {input},
       {{"qpdf --overlay", {t.qpdf, in, "--overlay", local(numbers), "--", local(num)}, num}}, true, same, "numbers"},
      {"rotate-n", "2,400 pages turned 90, links to names", {input},
       {{"qpdf --rotate=+90", {t.qpdf, "--rotate=+90", in, local(rot)}, rot},
        {"mutool merge", {t.mutool, "merge", "-o", local(merge_copy), in}, merge_copy}},
       true, same, "rotate", kWholePageShare, "mutool merge"},
      // The file with itself: every name twice, each copy's links to its own pages.
      {"combine-n", "the file twice (4,800 pages)", {input, input},
       {{"pdfunite", {t.pdfunite, in, in, local(unite)}, unite},
        {"mutool merge", {t.mutool, "merge", "-o", local(merge), in, in}, merge},
        {"qpdf --empty --pages", {t.qpdf, "--empty", "--pages", in, in, "--", local(cat)}, cat},
        {"qpdf in --pages in in", {t.qpdf, in, "--pages", in, in, "--", local(cat_kept)}, cat_kept}},
       true, same, "combine", kWholePageShare, "mutool merge"},
  };
}

bool selected(const QString& only, const char* name) {
  if (only.isEmpty()) return true;
  for (const QString& o : only.split(QLatin1Char(',')))
    if (o == QLatin1String(name)) return true;
  return false;
}

// The named manual (and the overlay of page numbers) at each size, built once in dir.
QString named_input(const QString& dir, int pages) {
  return QDir(dir).filePath(pages == kManualPages ? QStringLiteral("manual_named.pdf")
                                                  : QStringLiteral("manual_named_%1.pdf").arg(pages));
}
QString numbers_input(const QString& dir, int pages) {
  return QDir(dir).filePath(pages == kManualPages ? QStringLiteral("numbers.pdf")
                                                  : QStringLiteral("numbers_%1.pdf").arg(pages));
}

bool ensure_named(const QString& dir, int pages) {
  const QString path = named_input(dir, pages);
  if (QFileInfo::exists(path)) return true;
  QElapsedTimer t;
  t.start();
  bench::NamedManual m;
  const QString partial = path + QStringLiteral(".part");
  if (!bench::make_named_manual(QDir(dir).filePath(QStringLiteral("manual.pdf")), partial, pages, &m) ||
      !QFile::rename(partial, path)) {
    std::printf("could not make %s\n", local(path).c_str());
    return false;
  }
  std::printf("made %s: %d pages, %.1f MiB; %ld links (%ld to names, %.1f a page); %ld names (%.2f a page) in a tree "
              "of %ld nodes, %d levels; %ld outline entries (%.1f s)\n",
              local(QFileInfo(path).fileName()).c_str(), m.pages, mib(path), m.links, m.named_links,
              double(m.links) / pages, m.names, double(m.names) / pages, m.tree_nodes, m.tree_levels,
              m.outline_entries, t.elapsed() / 1000.0);
  std::fflush(stdout);
  return true;
}

struct GrowthPoint {
  int pages = 0;  // of the output
  Run ours;
  std::vector<Run> peers;  // empty where the peers were not run
};

// The named manual at 2,400 to 48,000 pages through reverse, page numbers, rotation and combining,
// beside the peers up to peers_upto pages: time and peak memory per page of the output.
void run_growth(const std::string& self, const Tools& tools, const QString& dir, int runs, const QString& only,
                int peers_upto, double fixed_mb, double fixed_s) {
  const int sizes[] = {kManualPages, 12000, 24000, 48000};
  std::vector<std::string> names;
  std::map<std::string, std::vector<std::string>> peer_names;
  std::map<std::string, std::vector<GrowthPoint>> points;
  const QString log = QDir(dir).filePath(QStringLiteral("job.log"));
  std::printf("growth: the named manual made at each size; combining: the manual of half the size with itself.\n"
              "fastest of %d runs each, peers up to %d pages; per page of the output: time in microseconds, peak "
              "memory in kB (the whole peak divided by the pages)\n",
              runs, peers_upto);
  std::printf("%-10s %6s | %8s %7s %8s %7s | %-24s %8s %7s %8s %7s | %6s %6s\n", "job", "pages", "ours s", "us/pg",
              "ours MB", "kB/pg", "peer", "peer s", "us/pg", "peer MB", "kB/pg", "time", "memory");
  for (int size : sizes) {
    if (!ensure_named(dir, size) || !ensure_named(dir, size / 2)) return;
    if (!QFileInfo::exists(numbers_input(dir, size)) && !make_numbers(numbers_input(dir, size), size)) return;
    const QString tag = QStringLiteral("_%1").arg(size);
    std::vector<Job> jobs = named_jobs(tools, named_input(dir, size), numbers_input(dir, size), dir, tag, size);
    // Combining makes the size from its two halves, so that every job's output has as many pages.
    for (Job& half : named_jobs(tools, named_input(dir, size / 2), QString(), dir, tag, size / 2))
      for (Job& j : jobs)
        if (half.name == std::string("combine-n") && j.name == std::string("combine-n")) j = half;
    for (Job& job : jobs) {
      if (!selected(only, job.name) && !selected(only, job.writer)) continue;
      const bool with_peers = size <= peers_upto;
      std::vector<std::string> ours{self, "--job", job.writer};
      for (const QString& f : job.inputs) ours.push_back(local(f));
      GrowthPoint g;
      g.pages = size;
      g.ours = Run{1e9, 0, true};
      if (with_peers) g.peers.assign(job.peers.size(), Run{1e9, 0, true});
      QStringList outputs;
      for (int i = 0; i < runs; ++i) {
        const Run o = spawn(ours, log);
        g.ours.ok = g.ours.ok && o.ok;
        g.ours.seconds = std::min(g.ours.seconds, o.seconds);
        g.ours.peak_mb = std::max(g.ours.peak_mb, o.peak_mb);
        outputs << job_output(log);
        for (size_t p = 0; p < g.peers.size(); ++p) {
          const Run r = spawn(job.peers[p].command, QDir(dir).filePath(QStringLiteral("peer.log")));
          g.peers[p].ok = g.peers[p].ok && r.ok;
          g.peers[p].seconds = std::min(g.peers[p].seconds, r.seconds);
          g.peers[p].peak_mb = std::max(g.peers[p].peak_mb, r.peak_mb);
          outputs << job.peers[p].out;
        }
      }
      const double us = 1e6 / g.pages, kb = 1024.0 / g.pages;
      for (size_t p = 0; p < std::max<size_t>(1, job.peers.size()); ++p) {
        std::printf("%-10s %6s | ", p ? "" : job.writer, p ? "" : std::to_string(g.pages).c_str());
        if (p == 0)
          std::printf("%8.2f %7.0f %8.1f %7.2f | ", g.ours.seconds, g.ours.seconds * us, g.ours.peak_mb,
                      g.ours.peak_mb * kb);
        else
          std::printf("%8s %7s %8s %7s | ", "", "", "", "");
        if (p < g.peers.size()) {
          const Run& r = g.peers[p];
          std::printf("%-24s %8.2f %7.0f %8.1f %7.2f | %5.2fx %5.2fx%s%s\n", job.peers[p].name.c_str(), r.seconds,
                      r.seconds * us, r.peak_mb, r.peak_mb * kb, g.ours.seconds / r.seconds, g.ours.peak_mb / r.peak_mb,
                      r.ok ? "" : "  (peer failed)", g.ours.ok ? "" : "  (ours FAILED)");
        } else {
          std::printf("%-24s%s\n", p < job.peers.size() ? job.peers[p].name.c_str() : "", "  (peer not run at this size)");
        }
      }
      std::fflush(stdout);
      if (std::find(names.begin(), names.end(), job.writer) == names.end()) {
        names.push_back(job.writer);
        for (const Peer& peer : job.peers) peer_names[job.writer].push_back(peer.name);
      }
      points[job.writer].push_back(g);
      // The outputs of the big sizes are large: not kept.
      for (const QString& f : outputs) QFile::remove(f);
    }
  }
  // Growth of each job: memory at the largest size against the smallest, time per page at each size
  // against the smallest size's.
  std::printf("growth of peak memory and time per page (fixed share %.1f MB, %.3f s: time per page is the time "
              "past it):\n", fixed_mb, fixed_s);
  for (const std::string& name : names) {
    const std::vector<GrowthPoint>& g = points[name];
    if (g.size() < 2) continue;
    const GrowthPoint &first = g.front(), &last = g.back();
    const double memory_ratio = last.ours.peak_mb / first.ours.peak_mb;
    const double marginal_kb = (last.ours.peak_mb - first.ours.peak_mb) * 1024.0 / (last.pages - first.pages);
    std::string times;
    bool flat = true;
    auto per_page = [&](const GrowthPoint& p) { return std::max(p.ours.seconds - fixed_s, 0.0) / p.pages; };
    const double base = per_page(first);
    for (const GrowthPoint& p : g) {
      const double r = base > 0 ? per_page(p) / base : 0;
      flat = flat && r <= 1.25 && r >= 0.8;
      char part[32];
      std::snprintf(part, sizeof part, " %.2f", r);
      times += part;
    }
    // Beside the peers at the largest size they ran at.
    std::string peers;
    const GrowthPoint* at = nullptr;
    for (auto it = g.rbegin(); it != g.rend() && !at; ++it)
      if (!it->peers.empty()) at = &*it;
    for (size_t p = 0; at && p < at->peers.size(); ++p) {
      char part[160];
      std::snprintf(part, sizeof part, "%s%s %.2fx time, %.2fx memory", peers.empty() ? "" : "; ",
                    peer_names[name][p].c_str(), at->ours.seconds / at->peers[p].seconds,
                    at->ours.peak_mb / at->peers[p].peak_mb);
      peers += part;
    }
    if (at) peers = "at " + std::to_string(at->pages) + " pages against " + peers;
    std::printf("  %-8s peak %.1f MB at %d pages, %.1f MB at %d: %.2fx (at most 2x: %s), growing %.2f kB a page; "
                "time per page against %d pages:%s (flat: %s); ours %s\n",
                name.c_str(), last.ours.peak_mb, last.pages, first.ours.peak_mb, first.pages, memory_ratio,
                memory_ratio <= 2 ? "yes" : "NO", marginal_kb, first.pages, times.c_str(), flat ? "yes" : "NO",
                peers.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  const int ji = args.indexOf(QStringLiteral("--job"));
  if (ji >= 0 && ji + 2 < args.size()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return run_job(args[ji + 1], args.mid(ji + 2));
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/vorante_page_jobs_XXXXXX"));
  tmp.setAutoRemove(!args.contains(QStringLiteral("--keep")));
  QString dir = tmp.path();
  const int di = args.indexOf(QStringLiteral("--dir"));
  if (di >= 0 && di + 1 < args.size()) dir = QDir(args[di + 1]).absolutePath();
  QDir().mkpath(dir);
  const bool growth = args.contains(QStringLiteral("--growth"));
  int runs = growth ? 2 : 3;  // the growth run is long
  const int ri = args.indexOf(QStringLiteral("--runs"));
  if (ri >= 0 && ri + 1 < args.size()) runs = std::max(1, args[ri + 1].toInt());
  const int oi = args.indexOf(QStringLiteral("--only"));
  const QString only = oi >= 0 && oi + 1 < args.size() ? args[oi + 1] : QString();
  int peers_upto = 24000;  // at 48,000 pages qpdf takes minutes and gigabytes a job
  const int pi = args.indexOf(QStringLiteral("--peers-upto"));
  if (pi >= 0 && pi + 1 < args.size()) peers_upto = args[pi + 1].toInt();
  auto file = [&](const char* n) { return QDir(dir).filePath(QString::fromLatin1(n)); };

  const std::string qpdf = which("qpdf"), mutool = which("mutool"), pdfunite = which("pdfunite");
  if (qpdf.empty() || mutool.empty() || pdfunite.empty() || which("time").empty()) {
    std::printf("peers missing: run bench/install_peers.sh (qpdf, mupdf-tools, poppler-utils, time)\n");
    return 1;
  }
  const Tools tools{qpdf, mutool, pdfunite};
  const std::string self = local(QCoreApplication::applicationFilePath());

  QElapsedTimer t;
  t.start();
  if (!QFileInfo::exists(file("manual.pdf")) && !bench::make_manual(file("manual.pdf"))) {
    std::printf("could not draw the manual\n");
    return 1;
  }
  if (!QFileInfo::exists(file("numbers.pdf"))) make_numbers(file("numbers.pdf"));
  if (!QFileInfo::exists(file("blank.pdf"))) make_blank(file("blank.pdf"));
  // The fixed share: a one-page job's peak (the program, Qt and the fonts it loads).
  // Its time too (the fastest): what a job takes before its first page, taken off the time per page
  // of the growth run.
  double fixed_s = 0;
  auto fixed_share = [&] {
    double mb = 0;
    for (int i = 0; i < runs; ++i) {
      const Run r = spawn({self, "--job", "reverse", local(file("blank.pdf"))}, QDir(dir).filePath(QStringLiteral("job.log")));
      mb = std::max(mb, r.peak_mb);
      fixed_s = i == 0 ? r.seconds : std::min(fixed_s, r.seconds);
    }
    return mb;
  };
  if (growth) {
    std::printf("load average at the start: %s\n", load_average().c_str());
    const double mb = fixed_share();
    run_growth(self, tools, dir, runs, only, peers_upto, mb, fixed_s);
    std::printf("load average at the end: %s\n", load_average().c_str());
    return 0;
  }
  if (!ensure_named(dir, kManualPages)) return 1;
  if (!QFileInfo::exists(file("spreads.pdf"))) make_spreads(file("manual.pdf"), file("spreads.pdf"));
  const QString parts = file("parts");
  if (!QFileInfo::exists(QDir(parts).filePath(QStringLiteral("part100.pdf")))) make_parts(file("manual.pdf"), parts);
  QStringList part_files;
  for (int k = 1; k <= kParts; ++k) part_files << QDir(parts).filePath(QStringLiteral("part%1.pdf").arg(k, 3, 10, QLatin1Char('0')));
  std::printf("inputs: manual %.2f MiB, named manual %.2f MiB, spreads %.2f MiB, 100 parts %.2f MiB each (%.1f s)\n",
              mib(file("manual.pdf")), mib(file("manual_named.pdf")), mib(file("spreads.pdf")), mib(part_files[0]),
              t.elapsed() / 1000.0);

  const std::string manual = local(file("manual.pdf"));
  auto out = [&](const char* n) { return local(file(n)); };
  std::vector<std::string> unite{pdfunite}, merge{mutool, "merge", "-o", out("peer_merge.pdf")}, qpdf_cat{qpdf, "--empty", "--pages"};
  for (const QString& f : part_files) {
    unite.push_back(local(f));
    merge.push_back(local(f));
    qpdf_cat.push_back(local(f));
  }
  unite.push_back(out("peer_unite.pdf"));
  qpdf_cat.insert(qpdf_cat.end(), {"--", out("peer_cat.pdf")});

  std::vector<Job> jobs = {
      {"reverse", "2,400 pages reversed (page window)", {file("manual.pdf")},
       {{"qpdf --pages z-1", {qpdf, manual, "--pages", manual, "z-1", "--", out("peer_reverse.pdf")}},
        {"mutool merge", {mutool, "merge", "-o", out("peer_merge_reverse.pdf"), manual, "N-1"}}}},
      {"numbers", "page numbers on 2,400 pages (text)", {file("manual.pdf")},
       {{"qpdf --overlay", {qpdf, manual, "--overlay", out("numbers.pdf"), "--", out("peer_numbers.pdf")}}}},
      {"split", "2,400 pages split in two (split)", {file("manual.pdf")},
       {{"mutool poster -x 2", {mutool, "poster", "-x", "2", manual, out("peer_split.pdf")}}}},
      {"tile", "2,400 pages tiled 2 x 2 onto A4 (tiling)", {file("manual.pdf")},
       {{"mutool poster -x 2 -y 2", {mutool, "poster", "-x", "2", "-y", "2", manual, out("peer_tile.pdf")}}}},
      {"spreads", "576 spreads cut into pages", {file("spreads.pdf")},
       {{"mutool poster -x 2", {mutool, "poster", "-x", "2", out("spreads.pdf"), out("peer_spreads.pdf")}}}, false},
      {"combine", "100 x 100 pages combined", part_files,
       {{"pdfunite", unite}, {"mutool merge", merge}, {"qpdf --empty --pages", qpdf_cat}}, false},
      {"rotate", "2,400 pages turned 90 (rotation)", {file("manual.pdf")},
       {{"qpdf --rotate=+90", {qpdf, "--rotate=+90", manual, out("peer_rotate.pdf")}},
        {"mutool merge", {mutool, "merge", "-o", out("peer_merge_copy.pdf"), manual}}}},
      {"blanks", "a blank page at start and end", {file("manual.pdf")},
       {{"qpdf --pages", {qpdf, "--empty", "--pages", out("blank.pdf"), manual, out("blank.pdf"), "--",
                          out("peer_blanks.pdf")}}}},
  };
  // Tiling writes a label and marks on every sheet of a page it places once: held ahead of the peer.
  for (Job& j : jobs) {
    if (std::string(j.name) == "tile") j.time_target = 0.8;
    const std::string name = j.name;
    if (name == "reverse" || name == "rotate" || name == "combine") {
      j.time_target = kWholePageShare;
      j.against = "mutool merge";
    }
  }
  for (Job& j : named_jobs(tools, file("manual_named.pdf"), file("numbers.pdf"), dir, QString(), kManualPages))
    jobs.push_back(std::move(j));
  jobs.erase(std::remove_if(jobs.begin(), jobs.end(), [&](const Job& j) { return !selected(only, j.name); }),
             jobs.end());
  const double fixed_mb = fixed_share();
  std::printf("fastest of %d runs each, whole programs, each beside its peers; fixed share (one-page job) %.1f MB\n",
              runs, fixed_mb);
  std::vector<LinkRow> link_rows;
  std::printf("load average at the start: %s\n", load_average().c_str());
  run_table(self, jobs, dir, runs, fixed_mb, link_rows);
  std::printf("load average at the end of the runs: %s\n", load_average().c_str());

  // What the last run of each job wrote.
  std::printf("outputs:\n");
  const std::unique_ptr<pdfimpl::DrawnFile> manual_doc = pdfimpl::open_drawn(file("manual.pdf"));
  const std::unique_ptr<pdfimpl::DrawnFile> spreads_doc = pdfimpl::open_drawn(file("spreads.pdf"));
  const int pages = manual_doc ? manual_doc->page_count() : 0;
  auto ran = [&](const char* name) { return selected(only, name); };
  if (ran("reverse"))
    check_output(qpdf, "reverse", file("manual_Reverse.pdf"), [&](int k) { return Source{manual_doc.get(), pages - 1 - k}; });
  if (ran("numbers"))
    check_output(qpdf, "numbers", file("manual_text.pdf"),
                 [&](int k) { return Source{manual_doc.get(), k, QRectF(0, 0, 1, 0.9), 0, QRectF(0, 0, 1, 0.9)}; });
  if (ran("split"))
    check_output(qpdf, "split", file("manual_split.pdf"),
                 [&](int k) { return Source{manual_doc.get(), k / 2, QRectF(k % 2 ? 0.5 : 0, 0, 0.5, 1)}; });
  if (ran("rotate"))
    check_output(qpdf, "rotate", file("manual_rotated.pdf"), [&](int k) { return Source{manual_doc.get(), k, QRectF(0, 0, 1, 1), 1}; });
  if (ran("blanks"))
    check_output(qpdf, "blanks", file("manual_blank.pdf"), [&](int k) {
      return k == 0 || k == pages + 1 ? Source{} : Source{manual_doc.get(), k - 1};
    });
  if (ran("combine")) {
    std::vector<std::unique_ptr<pdfimpl::DrawnFile>> part_docs;
    check_output(qpdf, "combine", QDir(parts).filePath(QStringLiteral("part001_Combined.pdf")), [&](int k) {
      part_docs.push_back(pdfimpl::open_drawn(part_files[k / 100]));
      return Source{part_docs.back().get(), k % 100};
    });
  }
  if (ran("spreads")) {
    // Read as saddle stitched: spread s (from 1) holds book pages s and n + 1 - s, page s on the
    // right when s is odd; book page k + 1 is output page k.
    check_output(qpdf, "spreads", file("spreads_perfect.pdf"), [&](int k) {
      const int n = kSpreads * 2, page = k + 1;
      const int spread = page <= n / 2 ? page : n + 1 - page;
      const bool left = page <= n / 2 ? spread % 2 == 0 : spread % 2 == 1;
      const int side = spread - 1;
      return Source{spreads_doc.get(), side, QRectF(left ? 0 : 0.5, 0, 0.5, 1)};
    });
  }
  // The named manual's outputs: pictures as for the others, and where their links lead.
  const std::unique_ptr<pdfimpl::DrawnFile> named_doc = pdfimpl::open_drawn(file("manual_named.pdf"));
  for (const LinkRow& row : link_rows) {
    const QString job = QString::fromStdString(row.job);
    const int n = named_doc ? named_doc->page_count() : 0;
    if (job == QLatin1String("reverse-n"))
      check_output(qpdf, "reverse-n", row.ours_out, [&](int k) { return Source{named_doc.get(), n - 1 - k}; });
    else if (job == QLatin1String("numbers-n"))
      check_output(qpdf, "numbers-n", row.ours_out,
                   [&](int k) { return Source{named_doc.get(), k, QRectF(0, 0, 1, 0.9), 0, QRectF(0, 0, 1, 0.9)}; });
    else if (job == QLatin1String("rotate-n"))
      check_output(qpdf, "rotate-n", row.ours_out, [&](int k) { return Source{named_doc.get(), k, QRectF(0, 0, 1, 1), 1}; });
    else if (job == QLatin1String("combine-n"))
      check_output(qpdf, "combine-n", row.ours_out, [&](int k) { return Source{named_doc.get(), k % n}; });
    const bool all = row.ours.read && row.ours.internal == row.expected && row.ours.explicit_page == row.expected &&
                     row.ours.right_page == row.ours.sampled;
    std::printf("    links, ours: %s; %s\n", bench::describe(row.ours).c_str(),
                all ? "every link explicit, to the right page" : "NOT every link explicit to the right page");
    for (const auto& [peer, c] : row.peers)
      std::printf("    links, %s: %s%s\n", peer.c_str(), bench::describe(c).c_str(),
                  c.read && c.reaches() >= kLinksKept * row.expected ? "" : " (does not keep the links)");
    std::printf("    (the input has %ld links to its pages a copy)\n",
                row.expected / std::max<long>(1, job == QLatin1String("combine-n") ? 2 : 1));
  }
  return 0;
}
