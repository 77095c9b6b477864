// vorante_bench_page_jobs: the page windows' writers on large documents, each job run as a whole
// program beside the common tools that do the same work, in the same run.
//   vorante_bench_page_jobs [--dir FOLDER] [--runs N] [--only JOB] [--keep]
// Generates in FOLDER (default: a new folder under /tmp; kept and reused with --dir):
//   manual.pdf   2,400 A4 pages set like a reference manual: four embedded subset fonts, a figure
//                on every page, about ten links a page (to pages and to web addresses), outlines
//                for 100 chapters and 600 sections, objects in object streams (~15 MB);
//   numbers.pdf  2,400 pages holding only "Page N of 2400" (what the overlay peer stamps with);
//   spreads.pdf  576 spreads, each two pages of the manual side by side;
//   blank.pdf    one blank A4 page;
//   parts/       100 files of 100 pages, the manual's chapters.
// Each job runs through its window's writer in a child process (this binary started again with
// --job), and every peer command runs right after it on the same input; the fastest of N runs of
// each is kept, and the table gives our time and peak memory (resident high-water mark, from
// /usr/bin/time) as ratios to each peer's, and whether they are within target: time at most the
// fastest peer's, memory at most the peer's plus the program's fixed share (a one-page job's peak)
// and, on the 2,400-page input, at most 120 MB. bench/install_peers.sh installs the peers.
#include "modules/imposition/ss_perfect/ss_perfect.h"
#include "modules/pages/blank_page/blank_page.h"
#include "modules/pages/combine/combine.h"
#include "modules/pages/page/page.h"
#include "modules/pages/rotate/rotate.h"
#include "modules/pages/split/split.h"
#include "modules/text/add_text/add_text.h"
#include "shared/controls/measure.h"
#include "shared/controls/page_list.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "shared/prompter.h"
#include "bench/bench_run.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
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
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using bench::mib;
using bench::Run;
using bench::spawn;

constexpr int kManualPages = 2400;
constexpr int kSpreads = 576;
constexpr int kParts = 100;

std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }

void write_qpdf(QPDF& pdf, const QString& path, bool object_streams) {
  const QByteArray name = QFile::encodeName(path);  // QPDFWriter keeps the pointer
  QPDFWriter w(pdf, name.constData());
  w.setStreamDataMode(qpdf_s_compress);
  if (object_streams) w.setObjectStreamMode(qpdf_o_generate);
  w.write();
}

// ---- Inputs ---------------------------------------------------------------------------------

const char* const kWords[] = {
    "the", "page", "sheet", "bleed", "trim", "of", "and", "a", "to", "printer", "plate", "colour", "separation",
    "imposition", "signature", "fold", "gutter", "creep", "register", "mark", "in", "is", "for", "with", "each",
    "section", "binding", "overprint", "knockout", "trapping", "screen", "halftone", "profile", "proof", "ink",
    "coverage", "paper", "grain", "stock", "press", "sheetwise", "work-and-turn", "tumble", "gripper", "margin"};

std::string sentence(std::mt19937& rng, int words) {
  std::string s;
  for (int i = 0; i < words; ++i) {
    if (i) s += ' ';
    s += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
  }
  return s;
}

// The manual's pages, drawn through the layer: text in four embedded subset fonts and a figure of
// a few hundred path points on each page.
bool draw_manual(const QString& path) {
  PdfLib pdf;
  if (!pdf.CreateNewPDF(path)) return false;
  std::mt19937 rng(40);
  for (int p = 1; p <= kManualPages; ++p) {
    pdf.Append();
    pdf.SetColorSpace(1);
    pdf.SetPageWidth(595.28);
    pdf.SetPageHeight(841.89);
    pdf.SetFillColor(0.0, 0.0, 0.0, 1.0);
    pdf.SetFont(QStringLiteral("DejaVu Sans"), PdfLib::kStyleBold, 15, true);
    pdf.WriteText(56, 790, QStringLiteral("%1.%2 ").arg((p - 1) / 24 + 1).arg(((p - 1) % 24) / 4 + 1) +
                               QString::fromStdString(sentence(rng, 4)));
    double y = 760;
    for (int line = 0; line < 38; ++line, y -= 13) {
      if (line % 9 == 8) {
        pdf.SetFont(QStringLiteral("DejaVu Sans Mono"), PdfLib::kStyleNormal, 8.5, true);
        pdf.WriteText(70, y, QStringLiteral("$ vorante --job %1 --page %2 --out sheet_%3.pdf").arg(line).arg(p).arg(rng() % 1000));
      } else if (line % 13 == 5) {
        pdf.SetFont(QStringLiteral("Liberation Serif"), PdfLib::kStyleItalic, 10, true);
        pdf.WriteText(56, y, QString::fromStdString(sentence(rng, 11)));
      } else {
        pdf.SetFont(QStringLiteral("DejaVu Serif"), PdfLib::kStyleNormal, 10, true);
        pdf.WriteText(56, y, QString::fromStdString(sentence(rng, 12)));
      }
    }
    // A figure: a measured curve in a frame.
    pdf.SetLineWidth(0.4);
    pdf.SetStrokeColor(0.8, 0.2, 0.0, 0.1);
    pdf.Rectangle(56, 80, 480, 150, PdfLib::kStroke);
    for (int curve = 0; curve < 3; ++curve) {
      pdf.MoveTo(56, 155);
      for (int k = 1; k <= 240; ++k)
        pdf.LineTo(56 + k * 2.0, 155 + (60 - curve * 15) * std::sin(k * 0.07 + p + curve) + (rng() % 1000) / 100.0);
      pdf.StrokePath();
    }
    pdf.SetFont(QStringLiteral("DejaVu Sans"), PdfLib::kStyleNormal, 8, true);
    pdf.WriteText(297 - 12, 40, QString::number(p));
  }
  return pdf.CloseFile();
}

// Links, outlines and object streams, added as a document preparation program would.
void finish_manual(const QString& drawn, const QString& path) {
  QPDF pdf;
  pdf.processFile(local(drawn).c_str());
  std::vector<QPDFObjectHandle> pages;
  for (auto& ph : QPDFPageDocumentHelper(pdf).getAllPages()) pages.push_back(ph.getObjectHandle());
  const int n = static_cast<int>(pages.size());
  for (int i = 0; i < n; ++i) {
    QPDFObjectHandle annots = QPDFObjectHandle::newArray();
    for (int a = 0; a < 10; ++a) {
      const int y = 760 - a * 52;
      QPDFObjectHandle link = QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [56 " +
                                                      std::to_string(y - 2) + " 300 " + std::to_string(y + 10) + "] >>");
      link.replaceKey("/P", pages[i]);
      if (a % 3 == 2) {
        link.replaceKey("/A", QPDFObjectHandle::parse("<< /S /URI /URI (https://example.invalid/manual/" +
                                                      std::to_string(i + 1) + "#" + std::to_string(a) + ") >>"));
      } else {
        QPDFObjectHandle dest = QPDFObjectHandle::parse("[null /XYZ 56 800 0]");
        dest.setArrayItem(0, pages[(i * 7 + a * 131 + 1) % n]);
        link.replaceKey("/Dest", dest);
      }
      annots.appendItem(pdf.makeIndirectObject(link));
    }
    pages[i].replaceKey("/Annots", annots);
  }
  // Outlines: a chapter every 24 pages, a section every 4.
  QPDFObjectHandle outlines = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
  std::vector<QPDFObjectHandle> chapters;
  for (int c = 0; c * 24 < n; ++c) {
    QPDFObjectHandle ch = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Title (Chapter " + std::to_string(c + 1) + ") /Dest [null /Fit] >>"));
    ch.getKey("/Dest").setArrayItem(0, pages[c * 24]);
    ch.replaceKey("/Parent", outlines);
    std::vector<QPDFObjectHandle> secs;
    for (int s = 0; s < 6 && c * 24 + s * 4 < n; ++s) {
      QPDFObjectHandle sec = pdf.makeIndirectObject(QPDFObjectHandle::parse(
          "<< /Title (Section " + std::to_string(c + 1) + "." + std::to_string(s + 1) + ") /Dest [null /XYZ 56 800 0] >>"));
      sec.getKey("/Dest").setArrayItem(0, pages[c * 24 + s * 4]);
      sec.replaceKey("/Parent", ch);
      secs.push_back(sec);
    }
    for (size_t s = 0; s < secs.size(); ++s) {
      if (s) secs[s].replaceKey("/Prev", secs[s - 1]);
      if (s + 1 < secs.size()) secs[s].replaceKey("/Next", secs[s + 1]);
    }
    ch.replaceKey("/First", secs.front());
    ch.replaceKey("/Last", secs.back());
    ch.replaceKey("/Count", QPDFObjectHandle::newInteger(-static_cast<int>(secs.size())));
    chapters.push_back(ch);
  }
  for (size_t c = 0; c < chapters.size(); ++c) {
    if (c) chapters[c].replaceKey("/Prev", chapters[c - 1]);
    if (c + 1 < chapters.size()) chapters[c].replaceKey("/Next", chapters[c + 1]);
  }
  outlines.replaceKey("/First", chapters.front());
  outlines.replaceKey("/Last", chapters.back());
  outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<int>(chapters.size())));
  pdf.getRoot().replaceKey("/Outlines", outlines);
  pdf.getRoot().replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
  write_qpdf(pdf, path, true);
}

bool make_numbers(const QString& path) {
  PdfLib pdf;
  if (!pdf.CreateNewPDF(path)) return false;
  for (int p = 1; p <= kManualPages; ++p) {
    pdf.Append();
    pdf.SetPageWidth(595.28);
    pdf.SetPageHeight(841.89);
    pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, 9, true);
    const QString text = QStringLiteral("Page %1 of %2").arg(p).arg(kManualPages);
    pdf.WriteText((595.28 - pdf.GetTextWidth(text)) / 2, 20, text);
  }
  return pdf.CloseFile();
}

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

template <class W>
W* open_window() {
  W* w = W::instance();
  w->show();
  return w;
}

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
};

struct Job {
  const char* name;
  const char* what;
  QStringList inputs;
  std::vector<Peer> peers;
  bool bounded = true;  // on the 2,400-page input: peak memory at most kBoundMb
};

// Targets: time at most the fastest peer's; peak memory at most each peer's plus the program's fixed
// share (Qt, fonts: a one-page job's peak), and at most kBoundMb on the 2,400-page input.
constexpr double kBoundMb = 120;

void run_table(const std::string& self, const std::vector<Job>& jobs, const QString& dir, int runs, double fixed_mb) {
  std::printf("%-8s %-36s %8s %8s | %-22s %8s %8s | %6s %6s | %s\n", "job", "", "ours s", "ours MB", "peer",
              "peer s", "peer MB", "time", "memory", "within target");
  for (const Job& job : jobs) {
    std::vector<std::string> ours{self, "--job", job.name};
    for (const QString& f : job.inputs) ours.push_back(local(f));
    Run best_ours{1e9, 0, true};
    std::vector<Run> best_peer(job.peers.size(), Run{1e9, 0, true});
    bool ok = true;
    for (int i = 0; i < runs; ++i) {
      // Ours and each peer in turn, so that a busy moment of the machine falls on both.
      const Run o = spawn(ours, QDir(dir).filePath(QStringLiteral("job.log")));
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
    double fastest = 1e9;
    for (const Run& r : best_peer) fastest = std::min(fastest, r.seconds);
    for (size_t p = 0; p < job.peers.size(); ++p) {
      const bool time_ok = best_ours.seconds <= fastest;
      const bool memory_ok = best_ours.peak_mb <= best_peer[p].peak_mb + fixed_mb &&
                             (!job.bounded || best_ours.peak_mb <= kBoundMb);
      std::printf("%-8s %-36s %8.3f %8.1f | %-22s %8.3f %8.1f | %5.2fx %5.2fx | time %s, memory %s%s%s\n",
                  p ? "" : job.name, p ? "" : job.what, best_ours.seconds, best_ours.peak_mb,
                  job.peers[p].name.c_str(), best_peer[p].seconds, best_peer[p].peak_mb,
                  best_ours.seconds / best_peer[p].seconds, best_ours.peak_mb / best_peer[p].peak_mb,
                  time_ok ? "yes" : "NO", memory_ok ? "yes" : "NO", ok ? "" : "  (ours FAILED)",
                  best_peer[p].ok ? "" : "  (peer failed)");
    }
    std::fflush(stdout);
  }
}

std::string which(const char* tool) {
  for (const char* d : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
    const std::string p = std::string(d) + tool;
    if (QFileInfo(QString::fromStdString(p)).isExecutable()) return p;
  }
  return {};
}

// ---- What the outputs show ---------------------------------------------------------------------

// A page rendered at a low resolution on white paper; the region (fractions of the page, y down)
// cropped. Null when it cannot be rendered.
QImage render(QPdfDocument& doc, int index, QRectF part = QRectF(0, 0, 1, 1)) {
  const QSizeF pts = doc.pagePointSize(index);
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
  QPdfDocument* doc = nullptr;
  int page = 0;
  QRectF part = QRectF(0, 0, 1, 1);
  int turns = 0;  // the output page shows it turned clockwise by quarter turns
  QRectF out_part = QRectF(0, 0, 1, 1);  // the region of the output page compared
};
void check_output(const std::string& qpdf, const char* job, const QString& out,
                  const std::function<Source(int)>& expected) {
  QPdfDocument doc;
  doc.load(out);
  if (doc.status() != QPdfDocument::Status::Ready) {
    std::printf("  %-8s output does not open\n", job);
    return;
  }
  const int n = doc.pageCount();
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
  QString dir = tmp.path();
  const int di = args.indexOf(QStringLiteral("--dir"));
  if (di >= 0 && di + 1 < args.size()) dir = QDir(args[di + 1]).absolutePath();
  QDir().mkpath(dir);
  int runs = 3;
  const int ri = args.indexOf(QStringLiteral("--runs"));
  if (ri >= 0 && ri + 1 < args.size()) runs = std::max(1, args[ri + 1].toInt());
  const int oi = args.indexOf(QStringLiteral("--only"));
  const QString only = oi >= 0 && oi + 1 < args.size() ? args[oi + 1] : QString();
  auto file = [&](const char* n) { return QDir(dir).filePath(QString::fromLatin1(n)); };

  const std::string qpdf = which("qpdf"), mutool = which("mutool"), pdfunite = which("pdfunite");
  if (qpdf.empty() || mutool.empty() || pdfunite.empty() || which("time").empty()) {
    std::printf("peers missing: run bench/install_peers.sh (qpdf, mupdf-tools, poppler-utils, time)\n");
    return 1;
  }

  QElapsedTimer t;
  t.start();
  if (!QFileInfo::exists(file("manual.pdf"))) {
    if (!draw_manual(file("manual_drawn.pdf"))) {
      std::printf("could not draw the manual\n");
      return 1;
    }
    finish_manual(file("manual_drawn.pdf"), file("manual.pdf"));
    QFile::remove(file("manual_drawn.pdf"));
  }
  if (!QFileInfo::exists(file("numbers.pdf"))) make_numbers(file("numbers.pdf"));
  if (!QFileInfo::exists(file("spreads.pdf"))) make_spreads(file("manual.pdf"), file("spreads.pdf"));
  if (!QFileInfo::exists(file("blank.pdf"))) make_blank(file("blank.pdf"));
  const QString parts = file("parts");
  if (!QFileInfo::exists(QDir(parts).filePath(QStringLiteral("part100.pdf")))) make_parts(file("manual.pdf"), parts);
  QStringList part_files;
  for (int k = 1; k <= kParts; ++k) part_files << QDir(parts).filePath(QStringLiteral("part%1.pdf").arg(k, 3, 10, QLatin1Char('0')));
  std::printf("inputs: manual %.2f MiB, spreads %.2f MiB, 100 parts %.2f MiB each (%.1f s)\n", mib(file("manual.pdf")),
              mib(file("spreads.pdf")), mib(part_files[0]), t.elapsed() / 1000.0);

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
       {{"qpdf --pages z-1", {qpdf, manual, "--pages", manual, "z-1", "--", out("peer_reverse.pdf")}}}},
      {"numbers", "page numbers on 2,400 pages (text)", {file("manual.pdf")},
       {{"qpdf --overlay", {qpdf, manual, "--overlay", out("numbers.pdf"), "--", out("peer_numbers.pdf")}}}},
      {"split", "2,400 pages split in two (split)", {file("manual.pdf")},
       {{"mutool poster -x 2", {mutool, "poster", "-x", "2", manual, out("peer_split.pdf")}}}},
      {"spreads", "576 spreads cut into pages", {file("spreads.pdf")},
       {{"mutool poster -x 2", {mutool, "poster", "-x", "2", out("spreads.pdf"), out("peer_spreads.pdf")}}}, false},
      {"combine", "100 x 100 pages combined", part_files,
       {{"pdfunite", unite}, {"mutool merge", merge}, {"qpdf --empty --pages", qpdf_cat}}, false},
      {"rotate", "2,400 pages turned 90 (rotation)", {file("manual.pdf")},
       {{"qpdf --rotate=+90", {qpdf, "--rotate=+90", manual, out("peer_rotate.pdf")}}}},
      {"blanks", "a blank page at start and end", {file("manual.pdf")},
       {{"qpdf --pages", {qpdf, "--empty", "--pages", out("blank.pdf"), manual, out("blank.pdf"), "--",
                          out("peer_blanks.pdf")}}}},
  };
  if (!only.isEmpty())
    jobs.erase(std::remove_if(jobs.begin(), jobs.end(), [&](const Job& j) { return only != QLatin1String(j.name); }),
               jobs.end());
  const std::string self = local(QCoreApplication::applicationFilePath());
  // The fixed share: a one-page job's peak (the program, Qt and the fonts it loads).
  double fixed_mb = 0;
  for (int i = 0; i < runs; ++i) {
    const Run r = spawn({self, "--job", "reverse", local(file("blank.pdf"))}, QDir(dir).filePath(QStringLiteral("job.log")));
    fixed_mb = std::max(fixed_mb, r.peak_mb);
  }
  std::printf("fastest of %d runs each, whole programs, each beside its peers; fixed share (one-page job) %.1f MB\n",
              runs, fixed_mb);
  run_table(self, jobs, dir, runs, fixed_mb);

  // What the last run of each job wrote.
  std::printf("outputs:\n");
  QPdfDocument manual_doc, spreads_doc;
  manual_doc.load(file("manual.pdf"));
  spreads_doc.load(file("spreads.pdf"));
  const int pages = manual_doc.pageCount();
  auto ran = [&](const char* name) {
    return only.isEmpty() || only == QLatin1String(name);
  };
  if (ran("reverse"))
    check_output(qpdf, "reverse", file("manual_Reverse.pdf"), [&](int k) { return Source{&manual_doc, pages - 1 - k}; });
  if (ran("numbers"))
    check_output(qpdf, "numbers", file("manual_text.pdf"),
                 [&](int k) { return Source{&manual_doc, k, QRectF(0, 0, 1, 0.9), 0, QRectF(0, 0, 1, 0.9)}; });
  if (ran("split"))
    check_output(qpdf, "split", file("manual_split.pdf"),
                 [&](int k) { return Source{&manual_doc, k / 2, QRectF(k % 2 ? 0.5 : 0, 0, 0.5, 1)}; });
  if (ran("rotate"))
    check_output(qpdf, "rotate", file("manual_rotated.pdf"), [&](int k) { return Source{&manual_doc, k, QRectF(0, 0, 1, 1), 1}; });
  if (ran("blanks"))
    check_output(qpdf, "blanks", file("manual_blank.pdf"), [&](int k) {
      return k == 0 || k == pages + 1 ? Source{} : Source{&manual_doc, k - 1};
    });
  if (ran("combine")) {
    std::vector<std::unique_ptr<QPdfDocument>> part_docs;
    check_output(qpdf, "combine", QDir(parts).filePath(QStringLiteral("part001_Combined.pdf")), [&](int k) {
      auto d = std::make_unique<QPdfDocument>();
      d->load(part_files[k / 100]);
      part_docs.push_back(std::move(d));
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
      return Source{&spreads_doc, side, QRectF(left ? 0 : 0.5, 0, 0.5, 1)};
    });
  }
  return 0;
}
