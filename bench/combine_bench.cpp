// vorante_bench_combine: concatenates 100 generated files of 100 A4 pages each through the combining
// window's writer and checks the result with `qpdf --check`.
//   vorante_bench_combine [--dir FOLDER]
#include "modules/pages/combine/combine.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "shared/prompter.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

namespace {

// Lets the run go on without a user: message text goes to standard output, yes/no questions get
// no, and file or folder choices come back empty.
class ConsolePrompter final : public Prompter {
public:
  void message(const QString& text) override { std::printf("  message: %s\n", text.toUtf8().constData()); }
  bool yes_no(const QString&) override { return false; }
  QStringList open_files(const QString&, const QString&, const QString&, bool) override { return {}; }
  QString save_file(const QString&, const QString&, const QString&) override { return {}; }
  QString folder(const QString&, const QString&) override { return {}; }
  void open_document(const QString&) override {}
};

// 100 A4 pages of lines and text, each with its own content stream.
void generate(const QString& path, int file_no) {
  QPDF pdf;
  pdf.emptyPDF();
  // One indirect font object per file: the 100 pages refer to it instead of each holding a copy.
  QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  for (int i = 0; i < 100; ++i) {
    std::string c = "0 0 0 1 K 0.5 w\n";
    // The last line (l = 39) runs from x 537 to x 489, so the strokes stay within the 595.28 pt
    // page width.
    for (int l = 0; l < 40; ++l)
      c += std::to_string(30 + l * 13) + " 40 m " + std::to_string(60 + l * 11) + " 800 l S\n";
    c += "BT /F1 24 Tf 60 700 Td (File " + std::to_string(file_no) + " page " + std::to_string(i + 1) + ") Tj ET\n";
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595.28 841.89] >>");
    QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", font);
    res.replaceKey("/Font", fonts);
    page.replaceKey("/Resources", res);
    page.replaceKey("/Contents", pdf.newStream(c));
    // False appends the page at the end, which keeps the page order equal to the printed numbers.
    pdf.addPage(pdf.makeIndirectObject(page), false);
  }
  const QByteArray w_name = QFile::encodeName(path);  // QPDFWriter keeps the pointer
  QPDFWriter w(pdf, w_name.constData());
  w.setStreamDataMode(qpdf_s_compress);
  // Packs non-stream objects into object streams, so reading the inputs back includes unpacking
  // those.
  w.setObjectStreamMode(qpdf_o_generate);
  w.write();
}

} // namespace

int main(int argc, char** argv) {
  // Has to come before QApplication is constructed, which loads the platform plugin; offscreen
  // needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/vorante_bench_combine_XXXXXX"));
  QString dir = tmp.path();
  const int di = args.indexOf(QStringLiteral("--dir"));
  // A trailing --dir without a value leaves the temporary folder in use, which is removed with its
  // contents when main returns.
  if (di >= 0 && di + 1 < args.size()) dir = args[di + 1];
  QDir().mkpath(dir);

  ConsolePrompter prompter;
  PdfLib pdf;
  // Points at a local of main, so it is valid only until main returns.
  Module1::pdfo = &pdf;
  QStringList files;
  for (int i = 0; i < 100; ++i) {
    const QString f = QDir(dir).filePath(QStringLiteral("in%1.pdf").arg(i, 3, 10, QLatin1Char('0')));
    // Reuse goes by name alone: after changing generate(), empty a kept --dir folder or the old
    // inputs are measured. Index 7 gives in007.pdf, whose text says File 8.
    if (!QFileInfo::exists(f)) generate(f, i + 1);
    files << f;
  }

  combine* w = combine::instance();
  // Rows are added before the timer starts, so the time covers do_combine() alone.
  for (const QString& f : files) w->add_file_row(f);
  QElapsedTimer t;
  t.start();
  const bool ok = w->do_combine();
  const double seconds = t.elapsed() / 1000.0;
  const QString out = w->pdf_out;
  std::printf("do_combine: 100 files of 100 A4 pages: %.2f s, %s, %.2f MiB\n", seconds, ok ? "written" : "FAILED",
              QFileInfo(out).size() / 1048576.0);
  QProcess check;
  check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), out});
  check.waitForFinished(-1);
  // Warnings count as problems too, since qpdf exits with 3 for them.
  std::printf("qpdf --check: %s\n", check.exitCode() == 0 ? "clean" : "PROBLEMS");
  delete w;
  return ok && check.exitCode() == 0 ? 0 : 1;
}
