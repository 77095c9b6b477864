// vorante_bench_layer: the PDF layer against qpdf on the same jobs, in the same run.
//   vorante_bench_layer [--dir FOLDER] [--runs N] [--skip-big]
// Generates four inputs in FOLDER (default: a new folder under /tmp):
//   card.pdf   an 85 x 55 mm card copied 1,000 times by a page-copying tool (qpdf --empty --pages
//              card1.pdf 1,1,...): every page the same content stream, and a resource dictionary of
//              its own, equal to the others;
//   card_ref.pdf the same card repeated 1,000 times by reference (every page the same content
//              stream and resources object);
//   photos.pdf ~300 MB: 352 pages, each a large JPEG image (incompressible data);
//   many.pdf   2,000 pages, 20 link annotations and four fonts on each page.
// Every job runs as a whole program (this binary started again with --job, Qt start-up included),
// and qpdf runs beside it on the same input; the fastest of N runs of each is kept, and the table
// gives VORANTE's time and peak memory as ratios to qpdf's, so that it holds on a busy machine.
//   card        the N-up window's writer, 3 x 7 on 320 x 450 mm, no marks; against
//               qpdf --empty --pages card.pdf 1-1000 (copying the same 1,000 pages);
//   card+marks  the same with cut marks;
//   card by ref the first on card_ref.pdf;
//   photos      the N-up window's writer, 1-up on a sheet that fits; against qpdf in out;
//   many        the N-up window's writer, 2 x 2; against qpdf in out (memory).
#include "modules/imposition/ups/ups.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "shared/prompter.h"
#include "bench/bench_run.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFJob.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>


#include <algorithm>
#include <cstring>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using bench::ConsolePrompter;
using bench::mib;
using bench::Run;
using bench::set_job_defaults;
using bench::spawn;

void write(QPDF& pdf, const QString& path) { bench::write_compressed(pdf, path); }

QPDFObjectHandle type1(QPDF& pdf, const char* base) {
  return pdf.makeIndirectObject(QPDFObjectHandle::parse(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") +
                                                        base + " /Encoding /WinAnsiEncoding >>"));
}

// The card: a frame, a name, three lines of text and a logo square, drawn once and shared by all
// 1,000 pages: by reference, or copied by qpdf from a one-page card whose resources are its own.
void generate_card(const QString& path, bool by_reference) {
  QPDF pdf;
  pdf.emptyPDF();
  const double w = 240.94, h = 155.91;
  std::string c =
      "q 0 0 0 1 K 0.5 w 8 8 224.94 139.91 re S Q\n"
      "q 0 1 1 0 k 16 110 30 30 re f Q\n"
      "BT /F1 14 Tf 0 0 0 1 k 56 124 Td (Alex Example) Tj ET\n"
      "BT /F2 8 Tf 0 0 0 1 k 56 110 Td (Prepress operator) Tj 0 -40 Td (+00 123 456 789) Tj 0 -12 Td "
      "(alex@example.invalid) Tj ET\n";
  QPDFObjectHandle content = pdf.newStream(c);
  QPDFObjectHandle res = QPDFObjectHandle::parse("<< /Font << >> >>");
  if (by_reference) res = pdf.makeIndirectObject(res);
  res.getKey("/Font").replaceKey("/F1", type1(pdf, "Helvetica-Bold"));
  res.getKey("/Font").replaceKey("/F2", type1(pdf, "Helvetica"));
  for (int i = 0; i < (by_reference ? 1000 : 1); ++i) {
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page >>");
    page.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 " + std::to_string(w) + " " + std::to_string(h) + "]"));
    page.replaceKey("/Resources", res);
    page.replaceKey("/Contents", content);
    pdf.addPage(pdf.makeIndirectObject(page), false);
  }
  if (by_reference) {
    write(pdf, path);
    return;
  }
  const QString one = path + QStringLiteral(".one.pdf");
  write(pdf, one);
  std::string pages = "1";
  for (int i = 1; i < 1000; ++i) pages += ",1";
  const std::string in = QFile::encodeName(one).toStdString(), out = QFile::encodeName(path).toStdString();
  const char* argv[] = {"qpdf", "--empty", "--pages", in.c_str(), pages.c_str(), "--", out.c_str(), nullptr};
  QPDFJob job;
  job.initializeFromArgv(argv);
  job.run();
  QFile::remove(one);
}

// 352 A4 pages, each one image of ~850 kB of JPEG data (random bytes: nothing decodes them, as
// nothing may).
void generate_photos(const QString& path) {
  QPDF pdf;
  pdf.emptyPDF();
  std::mt19937 rng(7);
  for (int i = 0; i < 352; ++i) {
    std::string data(870 * 1024, '\0');
    for (size_t k = 0; k + 4 <= data.size(); k += 4) {
      const uint32_t v = rng();
      std::memcpy(&data[k], &v, 4);
    }
    QPDFObjectHandle img = pdf.newStream(data);
    QPDFObjectHandle d = img.getDict();
    d.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    d.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    d.replaceKey("/Filter", QPDFObjectHandle::newName("/DCTDecode"));
    d.replaceKey("/Width", QPDFObjectHandle::newInteger(2480));
    d.replaceKey("/Height", QPDFObjectHandle::newInteger(3508));
    d.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceCMYK"));
    d.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595.28 841.89] >>");
    QPDFObjectHandle res = QPDFObjectHandle::parse("<< /XObject << >> >>");
    res.getKey("/XObject").replaceKey("/Im1", img);
    page.replaceKey("/Resources", res);
    page.replaceKey("/Contents", pdf.newStream(std::string("q 595.28 0 0 841.89 0 0 cm /Im1 Do Q\n")));
    pdf.addPage(pdf.makeIndirectObject(page), false);
  }
  write(pdf, path);
}

// 2,000 pages of a score-like book: four fonts a page (shared), 20 links a page (to web addresses
// and to other pages), a content stream of its own.
void generate_many(const QString& path) {
  QPDF pdf;
  pdf.emptyPDF();
  const char* bases[] = {"Times-Roman", "Times-Bold", "Helvetica", "Courier"};
  QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
  for (int f = 0; f < 4; ++f) fonts.replaceKey("/F" + std::to_string(f + 1), type1(pdf, bases[f]));
  std::vector<QPDFObjectHandle> pages;
  for (int i = 0; i < 2000; ++i) {
    std::string c;
    for (int l = 0; l < 30; ++l)
      c += "BT /F" + std::to_string(l % 4 + 1) + " 9 Tf 40 " + std::to_string(800 - l * 25) + " Td (Bar " +
           std::to_string(i * 30 + l) + " andante) Tj ET 40 " + std::to_string(795 - l * 25) + " m 555 " +
           std::to_string(795 - l * 25) + " l S\n";
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595.28 841.89] >>");
    QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
    res.replaceKey("/Font", fonts.shallowCopy());
    page.replaceKey("/Resources", res);
    page.replaceKey("/Contents", pdf.newStream(c));
    pages.push_back(pdf.makeIndirectObject(page));
    pdf.addPage(pages.back(), false);
  }
  const auto all = pdf.getAllPages();
  for (int i = 0; i < 2000; ++i) {
    QPDFObjectHandle annots = QPDFObjectHandle::newArray();
    for (int a = 0; a < 20; ++a) {
      const int y = 790 - a * 37;
      QPDFObjectHandle link = QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [40 " +
                                                      std::to_string(y) + " 200 " + std::to_string(y + 12) + "] >>");
      if (a % 2)
        link.replaceKey("/A", QPDFObjectHandle::parse("<< /S /URI /URI (https://example.invalid/score/" +
                                                      std::to_string(i) + "/" + std::to_string(a) + ") >>"));
      else
        link.replaceKey("/Dest", QPDFObjectHandle::parse("[null /XYZ 0 842 0]"));
      if (!(a % 2)) link.getKey("/Dest").setArrayItem(0, all[(i + a * 7 + 1) % 2000]);
      annots.appendItem(pdf.makeIndirectObject(link));
    }
    QPDFObjectHandle(all[i]).replaceKey("/Annots", annots);
  }
  write(pdf, path);
}

// ---- The jobs, run in a child process -------------------------------------------------------

int run_job(const QString& job, const QString& in) {
  ConsolePrompter console;
  set_prompter(&console);
  PdfLib pdf;
  set_job_defaults(pdf);
  ups* w = ups::instance();
  w->Event_Open();
  w->duplex->setChecked(false);
  w->auto_rotate->setChecked(false);
  w->job_desc->setText(QString());
  if (job.startsWith(QStringLiteral("card"))) {
    w->sh_wd->setText(QStringLiteral("320"));
    w->sh_ht->setText(QStringLiteral("450"));
    w->prt_wd->setText(QStringLiteral("315"));
    w->prt_ht->setText(QStringLiteral("445"));
    w->columns->setText(QStringLiteral("3"));
    w->rows->setText(QStringLiteral("7"));
    const bool marks = job == QStringLiteral("card+marks");
    w->cut_marks->setChecked(marks);
    if (marks) {
      w->bleed_length->setText(QStringLiteral("3"));
      w->bleed_offset->setText(QStringLiteral("2"));
    }
  } else if (job == QStringLiteral("photos")) {
    w->sh_wd->setText(QStringLiteral("215"));
    w->sh_ht->setText(QStringLiteral("302"));
    w->prt_wd->setText(QStringLiteral("212"));
    w->prt_ht->setText(QStringLiteral("299"));
    w->columns->setText(QStringLiteral("1"));
    w->rows->setText(QStringLiteral("1"));
    w->cut_marks->setChecked(false);
  } else {
    w->sh_wd->setText(QStringLiteral("450"));
    w->sh_ht->setText(QStringLiteral("640"));
    w->prt_wd->setText(QStringLiteral("440"));
    w->prt_ht->setText(QStringLiteral("630"));
    w->columns->setText(QStringLiteral("2"));
    w->rows->setText(QStringLiteral("2"));
    w->cut_marks->setChecked(false);
  }
  const bool ok = w->write_pdf(in);
  std::printf("%s\n", QFile::encodeName(w->pdf_out).constData());
  delete w;
  Module1::pdfo = nullptr;
  set_prompter(nullptr);
  return ok ? 0 : 1;
}

std::string qpdf_path() {
  for (const char* p : {"/usr/bin/qpdf", "/usr/local/bin/qpdf"})
    if (QFileInfo(QString::fromLatin1(p)).isExecutable()) return p;
  return {};
}

struct Pair {
  Run ours, theirs;
};

Pair compare(const std::string& self, const QString& job, const QString& in, const std::vector<std::string>& qpdf_args,
             const QString& dir, int runs) {
  Pair best;
  best.ours.seconds = best.theirs.seconds = 1e9;
  const std::string in_s = QFile::encodeName(in).toStdString();
  for (int i = 0; i < runs; ++i) {
    Run o = spawn({self, "--job", job.toStdString(), in_s}, QDir(dir).filePath(QStringLiteral("job.log")));
    Run q = spawn(qpdf_args, QDir(dir).filePath(QStringLiteral("qpdf.log")));
    if (!o.ok) std::printf("  %s failed\n", job.toUtf8().constData());
    if (o.seconds < best.ours.seconds) best.ours.seconds = o.seconds;
    if (q.seconds < best.theirs.seconds) best.theirs.seconds = q.seconds;
    best.ours.peak_mb = std::max(best.ours.peak_mb, o.peak_mb);
    best.theirs.peak_mb = std::max(best.theirs.peak_mb, q.peak_mb);
    best.ours.ok = o.ok;
  }
  return best;
}

void report(const char* job, const char* against, const Pair& p, const QString& out) {
  std::printf("%-12s %6.3f s %7.1f MB | %-28s %6.3f s %7.1f MB | time %5.2f x  memory %5.2f x | output %.3f MiB\n",
              job, p.ours.seconds, p.ours.peak_mb, against, p.theirs.seconds, p.theirs.peak_mb,
              p.ours.seconds / p.theirs.seconds, p.ours.peak_mb / p.theirs.peak_mb, mib(out));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QStringList args = app.arguments();
  const int ji = args.indexOf(QStringLiteral("--job"));
  if (ji >= 0 && ji + 2 < args.size()) return run_job(args[ji + 1], args[ji + 2]);

  QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/vorante_layer_bench_XXXXXX"));
  QString dir = tmp.path();
  const int di = args.indexOf(QStringLiteral("--dir"));
  if (di >= 0 && di + 1 < args.size()) dir = args[di + 1];
  QDir().mkpath(dir);
  int runs = 3;
  const int ri = args.indexOf(QStringLiteral("--runs"));
  if (ri >= 0 && ri + 1 < args.size()) runs = std::max(1, args[ri + 1].toInt());
  const bool skip_big = args.contains(QStringLiteral("--skip-big"));
  auto file = [&](const char* n) { return QDir(dir).filePath(QString::fromLatin1(n)); };
  auto s = [](const QString& p) { return QFile::encodeName(p).toStdString(); };
  const std::string qpdf = qpdf_path();
  if (qpdf.empty()) {
    std::printf("qpdf not found\n");
    return 1;
  }
  const std::string self = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();

  QElapsedTimer t;
  t.start();
  if (!QFileInfo::exists(file("card.pdf"))) generate_card(file("card.pdf"), false);
  if (!QFileInfo::exists(file("card_ref.pdf"))) generate_card(file("card_ref.pdf"), true);
  if (!QFileInfo::exists(file("many.pdf"))) generate_many(file("many.pdf"));
  if (!skip_big && !QFileInfo::exists(file("photos.pdf"))) generate_photos(file("photos.pdf"));
  std::printf("inputs: card %.3f MiB (by reference %.3f MiB), many %.2f MiB, photos %.1f MiB (%.1f s)\n",
              mib(file("card.pdf")), mib(file("card_ref.pdf")),
              mib(file("many.pdf")), mib(file("photos.pdf")), t.elapsed() / 1000.0);
  std::printf("fastest of %d runs each, whole programs\n", runs);

  Pair p = compare(self, QStringLiteral("card"), file("card.pdf"),
                   {qpdf, "--empty", "--pages", s(file("card.pdf")), "1-1000", "--", s(file("card_qpdf.pdf"))}, dir, runs);
  report("card", "qpdf --empty --pages", p, file("card_ups.pdf"));
  std::printf("  output %.0f bytes a sheet\n", QFileInfo(file("card_ups.pdf")).size() / 1000.0);
  p = compare(self, QStringLiteral("card+marks"), file("card.pdf"),
              {qpdf, "--empty", "--pages", s(file("card.pdf")), "1-1000", "--", s(file("card_qpdf.pdf"))}, dir, runs);
  report("card+marks", "qpdf --empty --pages", p, file("card_ups.pdf"));
  p = compare(self, QStringLiteral("card"), file("card_ref.pdf"),
              {qpdf, "--empty", "--pages", s(file("card_ref.pdf")), "1-1000", "--", s(file("card_qpdf.pdf"))}, dir,
              runs);
  report("card by ref", "qpdf --empty --pages", p, file("card_ref_ups.pdf"));
  std::printf("  output %.0f bytes a sheet\n", QFileInfo(file("card_ref_ups.pdf")).size() / 1000.0);
  p = compare(self, QStringLiteral("many"), file("many.pdf"), {qpdf, s(file("many.pdf")), s(file("many_qpdf.pdf"))},
              dir, runs);
  report("many", "qpdf in out", p, file("many_ups.pdf"));
  if (!skip_big) {
    p = compare(self, QStringLiteral("photos"), file("photos.pdf"),
                {qpdf, s(file("photos.pdf")), s(file("photos_qpdf.pdf"))}, dir, runs);
    report("photos", "qpdf in out", p, file("photos_ups.pdf"));
    QFile::remove(file("photos_qpdf.pdf"));
    QFile::remove(file("photos_ups.pdf"));
  }
  return 0;
}
