// vorante_bench_booklet: times the booklet window's side-by-side writer on a large generated book.
//   vorante_bench_booklet [--dir FOLDER]
// Generates a 1,000-page A5 book (every page 36 typeset lines in one shared font, rules, a folio
// and a red corner square, all pages sharing one resource dictionary) and imposes it as a
// saddle-stitched booklet, pages side by side, no marks: 500 A4 sheet sides. Then checks what a
// printer would: the sheet count and size, the output's size against the input's, the fonts that
// pdffonts lists before and after, and the corner square of both halves of a few sheets (upright).
#include "modules/imposition/centre_pin/centre_pin.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_drawn.h"
#include "shared/prompter.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <random>
#include <string>

namespace {

const double kA5W = 419.53, kA5H = 595.28;

class ConsolePrompter final : public Prompter {
public:
  void message(const QString& text) override { std::printf("  message: %s\n", text.toUtf8().constData()); }
  bool yes_no(const QString&) override { return false; }
  QStringList open_files(const QString&, const QString&, const QString&, bool) override { return {}; }
  QString save_file(const QString&, const QString&, const QString&) override { return {}; }
  QString folder(const QString&, const QString&) override { return {}; }
  void open_document(const QString&) override {}
};

double mib(const QString& path) { return QFileInfo(path).size() / 1048576.0; }

// A typeset book page: 36 lines of kerned words (as a layout program writes them: pairs kerned
// inside words, spaces adjusted), a folio and two rules.
std::string page_content(int page, std::mt19937& rng) {
  static const char* words[] = {"the",   "sheet", "press", "fold",    "binding", "section", "paper", "margin",
                                "cover", "spine", "proof", "colour",  "stitch",  "signature", "trim", "bleed",
                                "layout", "plate", "ink",  "register", "cut",    "page",    "book",  "creep"};
  std::uniform_int_distribution<int> word(0, 23), kern(-40, 40), count(7, 10);
  std::string c = "1 0 0 rg 0 0 40 40 re f 0 0 0 RG 0.5 w 40 560 m 380 560 l S 40 50 m 380 50 l S\n0 g BT /F1 9.5 Tf 12 TL 40 540 Td\n";
  for (int line = 0; line < 36; ++line) {
    c += "[";
    for (int k = count(rng); k > 0; --k) {
      // Kerned pairs inside the word, a space adjustment after it.
      const std::string wd = words[word(rng)];
      for (size_t at = 0; at < wd.size(); at += 3) c += "(" + wd.substr(at, 3) + ") " + std::to_string(kern(rng) / 4) + " ";
      c += "( ) " + std::to_string(kern(rng)) + " ";
    }
    c += "( ) 250] TJ T*\n";
  }
  c += "ET BT /F1 9 Tf 200 30 Td (" + std::to_string(page) + ") Tj ET\n";
  return c;
}

void generate(const QString& path, int pages) {
  QPDF pdf;
  pdf.emptyPDF();
  std::mt19937 rng(7);
  QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
  fonts.replaceKey("/F1", font);
  res.replaceKey("/Font", fonts);
  res = pdf.makeIndirectObject(res);  // one dictionary for every page
  for (int i = 0; i < pages; ++i) {
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 419.53 595.28] >>");
    page.replaceKey("/Resources", res);
    page.replaceKey("/Contents", pdf.newStream(page_content(i + 1, rng)));
    pdf.addPage(pdf.makeIndirectObject(page), false);
  }
  const QByteArray w_name = QFile::encodeName(path);  // QPDFWriter keeps the pointer
  QPDFWriter w(pdf, w_name.constData());
  w.setStreamDataMode(qpdf_s_compress);
  w.setObjectStreamMode(qpdf_o_generate);
  w.write();
}

// The font lines pdffonts prints (name, type, embedding), without its header.
QStringList fonts_of(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("pdffonts"), {path});
  if (!p.waitForFinished(60000)) return {QStringLiteral("(pdffonts did not finish)")};
  QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  if (lines.size() >= 2) lines = lines.mid(2);
  // Without the object number and generation, which differ between files.
  for (QString& l : lines) {
    QStringList f = l.simplified().split(QLatin1Char(' '));
    if (f.size() > 2) f = f.mid(0, f.size() - 2);
    l = f.join(QLatin1Char(' '));
  }
  lines.removeDuplicates();
  return lines;
}

// The red corner square of each half at its lower left: the page stands upright.
bool upright_halves(const QString& path, int page) {
  const std::unique_ptr<pdfimpl::DrawnFile> doc = pdfimpl::open_drawn(path);
  if (!doc) return false;
  const QSizeF pt = doc->page_size(page - 1);
  const QImage img = doc->render(page - 1, pt.toSize());
  auto red = [&](double x, double y) {
    const QColor c = img.pixelColor(int(x), int(pt.height() - y));
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
  };
  return red(20, 20) && red(kA5W + 20, 20) && !red(kA5W - 20, 20) && !red(2 * kA5W - 20, kA5H - 20);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/vorante_bench_XXXXXX"));
  QString dir = tmp.path();
  const int di = args.indexOf(QStringLiteral("--dir"));
  if (di >= 0 && di + 1 < args.size()) dir = args[di + 1];
  QDir().mkpath(dir);
  const QString in = QDir(dir).filePath(QStringLiteral("book.pdf"));

  QElapsedTimer t;
  t.start();
  generate(in, 1000);
  std::printf("generated book.pdf: 1000 A5 pages, %.2f MiB in %.2f s\n", mib(in), t.elapsed() / 1000.0);

  PdfLib pdf;
  Module1::pdfo = &pdf;
  ConsolePrompter console;
  set_prompter(&console);
  Module1::pref_unit = QStringLiteral("mm");
  Module1::size_tol = 1.0;
  Module1::default_font = QStringLiteral("Helvetica");
  centre_pin* w = centre_pin::instance();
  w->Event_Open();
  w->pdf_in = in;
  t.start();
  const bool ok = w->write_pdf_hor();
  const double seconds = t.elapsed() / 1000.0;
  const QString out = w->pdf_out;
  std::printf("booklet: 1000 A5 pages side by side, saddle stitch, no marks   %.3f s  %s\n", seconds,
              ok ? "written" : "FAILED");
  if (!ok) return 1;

  const std::unique_ptr<pdfimpl::DrawnFile> doc = pdfimpl::open_drawn(out);
  const QSizeF sheet = doc ? doc->page_size(0) : QSizeF();
  std::printf("  sheet sides: %d of %.2f x %.2f pt\n", doc ? doc->page_count() : 0, sheet.width(), sheet.height());
  std::printf("  output %.2f MiB / input %.2f MiB = %.3f\n", mib(out), mib(in), mib(out) / mib(in));
  const QStringList before = fonts_of(in), after = fonts_of(out);
  std::printf("  pdffonts: input %s | output %s | %s\n", before.join(QStringLiteral("; ")).toUtf8().constData(),
              after.join(QStringLiteral("; ")).toUtf8().constData(), before == after ? "unchanged" : "CHANGED");
  bool upright = true;
  for (int p : {1, 2, 250, 499, 500}) upright = upright && upright_halves(out, p);
  std::printf("  corner squares of sides 1, 2, 250, 499, 500: %s\n", upright ? "upright in both halves" : "NOT UPRIGHT");
  delete w;
  set_prompter(nullptr);
  return 0;
}
