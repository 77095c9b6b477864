// vorante_bench: times the PDF layer on large generated inputs.
//   vorante_bench [--dir FOLDER] [--heavy]
// Generates a 500-page A4 input (vector lines, text and a small image per page) in FOLDER
// (default: a new folder under /tmp) and runs: 8-up step-and-repeat with marks, colour strip and
// text; the N-up window's own writer on the same input; 8 distinct pages per sheet; merge and
// split through whole-page copies; the grey-page scan.
// --heavy also generates a ~450 MB input (a 0.9 MB image on every page) and runs the 8-up job on it.
#include "modules/imposition/ups/ups.h"
#include "modules/pages/list_pdf/list_pdf.h"
#include "modules/pages/list_pdf/list_pdf_report.h"
#include "modules/text/add_text/add_text.h"
#include "shared/controls/page_list.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "shared/prompter.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

namespace {

// A4 in points. The page size is written out again as text in the /MediaBox that generate()
// builds, so the two must be changed together.
const double kA4W = 595.28, kA4H = 841.89;

// Messages of a job go to the console: nothing may wait for a click here.
class ConsolePrompter final : public Prompter {
public:
  void message(const QString& text) override { std::printf("  message: %s\n", text.toUtf8().constData()); }
  // Every question is answered no, and the file and folder requests below return empty, as if
  // cancelled. A job must therefore get its paths from main() and not through the prompter.
  bool yes_no(const QString&) override { return false; }
  QStringList open_files(const QString&, const QString&, const QString&, bool) override { return {}; }
  QString save_file(const QString&, const QString&, const QString&) override { return {}; }
  QString folder(const QString&, const QString&) override { return {}; }
  void open_document(const QString&) override {}
};

// Peak resident memory since the last reset, in MB.
double peak_rss_mb() {
  // VmHWM is the kernel's high-water mark of resident memory, given in kB. The label has six
  // characters, hence substr(6), and stod skips the blanks and stops at the unit: "VmHWM:  204800
  // kB" gives 200. Without such a line the result is 0.
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

void reset_peak_rss() {
  // Writing 5 here makes Linux lower the high-water mark to the memory resident now, not to zero.
  // Whatever earlier jobs still hold therefore counts in the next job's peak.
  std::ofstream f("/proc/self/clear_refs");
  f << "5";
}

// A missing file has size 0 in QFileInfo, so a job that wrote nothing shows 0.00 MiB.
double mib(const QString& path) { return QFileInfo(path).size() / 1048576.0; }

// 500 A4 pages: vector lines, a base-14 text and an image per page (small and compressible, or a
// 0.9 MB incompressible one stored as it would be as JPEG data).
void generate(const QString& path, int pages, bool heavy) {
  QPDF pdf;
  pdf.emptyPDF();
  // The fixed seed gives the same image bytes on every run, so times and sizes of two runs can be
  // compared.
  std::mt19937 rng(42);
  // One indirect font object serves all pages. Images, contents and resource dictionaries are made
  // anew for each page.
  QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  for (int i = 0; i < pages; ++i) {
    QPDFObjectHandle img;
    if (heavy) {
      // 921,600 random bytes a page, about 440 MiB over 500 pages. The /DCTDecode name makes the
      // writer pass them through without compressing them again. They are no decodable picture, so
      // this input suits jobs that copy images, not ones that render them.
      std::string data(900 * 1024, '\0');
      for (char& c : data) c = static_cast<char>(rng());
      img = pdf.newStream(data);
      img.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/DCTDecode"));
      img.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(1600));
      img.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(1200));
    } else {
      // Three bytes a pixel, 12,288 in all, which must agree with the width, height, colour space
      // and bit depth set below. No /Filter is set, so the writer applies its own compression, but
      // random bytes hardly shrink: the images come to about 5.9 MiB over 500 pages.
      std::string data(64 * 64 * 3, '\0');
      for (char& c : data) c = static_cast<char>(rng());
      img = pdf.newStream(data);
      img.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(64));
      img.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(64));
    }
    // The handle refers to the stream's own dictionary, so the keys set through it land in the
    // image itself.
    QPDFObjectHandle d = img.getDict();
    d.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    d.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    d.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
    d.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    std::string c = "0 0 0 1 K 0.5 w\n";
    // The 40 slanted lines stay on the page: the first runs from x 30 to 60, the last from 537 to
    // 489.
    for (int l = 0; l < 40; ++l)
      c += std::to_string(30 + l * 13) + " 40 m " + std::to_string(60 + l * 11) + " 800 l S\n";
    c += "BT /F1 24 Tf 60 700 Td (Page " + std::to_string(i + 1) + " of the benchmark input) Tj ET\n";
    // An image fills the unit square, so the matrix makes it 200 x 200 points at (200, 300). q and
    // Q keep that scaling from anything added later.
    c += "q 200 0 0 200 200 300 cm /Im1 Do Q\n";
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595.28 841.89] >>");
    QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", font);
    QPDFObjectHandle xo = QPDFObjectHandle::newDictionary();
    xo.replaceKey("/Im1", img);
    res.replaceKey("/Font", fonts);
    res.replaceKey("/XObject", xo);
    page.replaceKey("/Resources", res);
    page.replaceKey("/Contents", pdf.newStream(c));
    pdf.addPage(pdf.makeIndirectObject(page), false);
  }
  const QByteArray w_name = QFile::encodeName(path);  // QPDFWriter keeps the pointer
  QPDFWriter w(pdf, w_name.constData());
  w.setStreamDataMode(qpdf_s_compress);
  // Page dictionaries and other objects that are not streams are packed into object streams, so
  // the jobs must also unpack those when they read the input.
  w.setObjectStreamMode(qpdf_o_generate);
  w.write();
}

// Cut marks around a cell.
void marks(PdfLib& pdf, double x, double y, double w, double h) {
  // In points: each mark starts 8.5 away from the corner and ends 22.67 away, which fits in the
  // 40-point margin of sheet().
  const double len = 14.17, off = 8.5;
  for (double cx : {x, x + w})
    for (double cy : {y, y + h}) {
      // The signs point away from the cell on both axes. The exact comparison is sound because cx
      // is a copy of x. For a left edge at 40 the horizontal mark runs from 31.5 to 17.33.
      double sx = cx == x ? -1 : 1, sy = cy == y ? -1 : 1;
      pdf.MoveTo(cx + sx * off, cy);
      pdf.LineTo(cx + sx * (off + len), cy);
      pdf.MoveTo(cx, cy + sy * off);
      pdf.LineTo(cx, cy + sy * (off + len));
    }
  pdf.SetLineWidth(0.25);
  pdf.SetStrokeColor(1, 1, 1, 1);
  pdf.StrokePath();
}

// One sheet of 4 x 2 cells, the top row turned head to head.
void sheet(PdfLib& pdf, int sheet_no, const std::vector<int>& pages, bool with_marks = true) {
  // Half-size A4 cells, 297.64 x 420.945, make a sheet of 1330.56 x 1001.89 points. The extra 60
  // in the height leaves room above the cells, which end at 901.89, for the colour strip at
  // 961.89.
  const double cw = kA4W * 0.5, ch = kA4H * 0.5, gap = 20, margin = 40;
  const double sw = 4 * cw + 3 * gap + 2 * margin, sh_ = 2 * ch + gap + 2 * margin + 60;
  pdf.Append();
  pdf.SetColorSpace(1);
  pdf.SetPageWidth(sw);
  pdf.SetPageHeight(sh_);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 4; ++c) {
      // The modulo repeats a short list over the eight cells: one page fills them all, eight pages
      // take one cell each. The list must not be empty, as that would divide by zero.
      int p = pages[(r * 4 + c) % pages.size()];
      double x = margin + c * (cw + gap), y = margin + r * (ch + gap);
      // The page is imported anew for every cell, so step-and-repeat of 500 pages makes 4,000 of
      // these calls. The printed output/input ratio shows what the repeats cost in size.
      int t = pdf.ImportPage(p);
      // Row 0 is the lower row and stays upright. Turning row 1 by 180 degrees brings the heads of
      // both rows to the gap between them.
      if (r == 1) t = pdf.RotateTemplate(t, 180);
      // The shift to the cell's corner applies to the template only. It must be undone before
      // marks(), which takes sheet coordinates and would otherwise be shifted twice.
      pdf.SaveGraphicState();
      pdf.TranslateCoords(x, y);
      pdf.PlaceTemplateEx(t, 0, 0, cw, ch);
      pdf.RestoreGraphicState();
      if (with_marks) marks(pdf, x, y, cw, ch);
    }
  if (!with_marks) return;
  Module1::cmyk_strip(sw / 2, sh_ - 40, 0, margin);
  pdf.SetFont(QStringLiteral("Helvetica"), PdfLib::kStyleNormal, 8);
  pdf.SetFillColor(0, 0, 0, 1);
  pdf.WriteText(margin, 10, QStringLiteral("bench sheet %1 – 8-up").arg(sheet_no));
}

// Output size is in units of 1,048,576 bytes; rss is the peak from peak_rss_mb(), taken since the
// job's own reset.
struct Result {
  QString job;
  double seconds;
  double out_mib;
  double rss;
};

void print(const Result& r) {
  std::printf("%-58s %7.2f s  %8.2f MiB  peak RSS %6.1f MB\n", r.job.toUtf8().constData(), r.seconds, r.out_mib,
              r.rss);
  // Flushed after each job so that finished results are visible, also through a pipe, while a long
  // job runs or if a later one crashes.
  std::fflush(stdout);
}

// The time covers opening the input, building every sheet, and writing and closing the files. A
// failed write prints its error but still returns a result, so a row alone does not prove success.
Result step_and_repeat(PdfLib& pdf, const QString& in, const QString& out, const QString& name,
                       bool with_marks = true) {
  reset_peak_rss();
  QElapsedTimer t;
  t.start();
  int h = pdf.OpenImportFile(in);
  int n = pdf.GetInPageCount();
  pdf.CreateNewPDF(out);
  for (int p = 1; p <= n; ++p) sheet(pdf, p, {p}, with_marks);
  bool ok = pdf.CloseFile();
  pdf.CloseImportFileEx(h);
  if (!ok) std::printf("  failed: %s\n", pdf.last_error().toUtf8().constData());
  return {name, t.elapsed() / 1000.0, mib(out), peak_rss_mb()};
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin when constructed. The offscreen
  // one lets the windows below work without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QStringList args = app.arguments();
  bool heavy = args.contains(QStringLiteral("--heavy"));
  // Deleted with its contents when main() ends. With --dir the outputs go to the given folder
  // instead and stay there.
  QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/vorante_bench_XXXXXX"));
  QString dir = tmp.path();
  int di = args.indexOf(QStringLiteral("--dir"));
  // A --dir with no value after it is ignored and the temporary folder is used.
  if (di >= 0 && di + 1 < args.size()) dir = args[di + 1];
  QDir().mkpath(dir);
  auto file = [&](const char* n) { return QDir(dir).filePath(QString::fromLatin1(n)); };

  // One object serves all the direct jobs, and its open import file carries over from block to
  // block, so the blocks depend on their order.
  PdfLib pdf;
  // sheet() calls cmyk_strip() without passing a PdfLib, so this shared pointer has to be set
  // before the first sheet with marks.
  Module1::pdfo = &pdf;
  QElapsedTimer t;

  t.start();
  generate(file("big.pdf"), 500, false);
  std::printf("generated big.pdf: 500 pages, %.2f MiB in %.2f s\n", mib(file("big.pdf")), t.elapsed() / 1000.0);

  print(step_and_repeat(pdf, file("big.pdf"), file("nup.pdf"),
                        QStringLiteral("big: 500 sheets x 8 (4x2 head-to-head), marks, strip, text")));
  std::printf("  output/input: %.3f\n", mib(file("nup.pdf")) / mib(file("big.pdf")));
  // The same job without marks, strip and text; the difference from the run before is what those
  // additions cost.
  print(step_and_repeat(pdf, file("big.pdf"), file("nup_plain.pdf"),
                        QStringLiteral("big: 500 sheets x 8, pages only (no marks, strip, text)"), false));
  std::printf("  output/input: %.3f\n", mib(file("nup_plain.pdf")) / mib(file("big.pdf")));

  {
    // The step-and-repeat window's own writer, set up as a user would: A4 8-up on a 900 x 640 mm
    // sheet, cut marks and a job description on every sheet.
    ConsolePrompter console;
    set_prompter(&console);
    Module1::pref_unit = QStringLiteral("mm");
    Module1::size_tol = 1.0;
    Module1::default_font = QStringLiteral("Helvetica");
    ups* w = ups::instance();
    w->Event_Open();
    w->sh_wd->setText(QStringLiteral("900"));
    w->sh_ht->setText(QStringLiteral("640"));
    w->prt_wd->setText(QStringLiteral("880"));
    w->prt_ht->setText(QStringLiteral("620"));
    w->cut_marks->setChecked(true);
    w->bleed_length->setText(QStringLiteral("3"));
    w->bleed_offset->setText(QStringLiteral("3"));
    w->duplex->setChecked(false);
    w->job_desc->setText(QStringLiteral("[filename] [pageof] [date]"));
    // Reset and timer start only after the window is filled in, so the figures cover write_pdf()
    // and not the set-up.
    reset_peak_rss();
    t.start();
    const bool ok = w->write_pdf(file("big.pdf"));
    const double seconds = t.elapsed() / 1000.0;
    print({QStringLiteral("big: N-up window, 8-up (%1 per sheet), cut marks, description").arg(w->total), seconds,
           mib(w->pdf_out), peak_rss_mb()});
    if (ok) std::printf("  output/input: %.3f\n", mib(w->pdf_out) / mib(file("big.pdf")));
    delete w;
    // The prompter is a local of this block, so the global pointer must be cleared before the
    // block ends. The list and text blocks do the same.
    set_prompter(nullptr);
  }
  {
    reset_peak_rss();
    t.start();
    // Not closed in this block: the merge, split and grey-page jobs below open no input themselves
    // and read from this one.
    pdf.OpenImportFile(file("big.pdf"));
    pdf.CreateNewPDF(file("distinct.pdf"));
    for (int s = 0; s * 8 < 500; ++s) {
      std::vector<int> pages;
      // 63 sheets need 504 pages, so the last one is filled up by repeating page 500: 497, 498,
      // 499, then 500 five times.
      for (int k = 0; k < 8; ++k) pages.push_back(std::min(500, s * 8 + k + 1));
      sheet(pdf, s + 1, pages);
    }
    pdf.CloseFile();
    print({QStringLiteral("big: 8 distinct pages per sheet, 63 sheets"), t.elapsed() / 1000.0,
           mib(file("distinct.pdf")), peak_rss_mb()});
  }
  {
    reset_peak_rss();
    t.start();
    pdf.CreateNewPDF(file("merged.pdf"));
    pdf.ImportPDFFile(1);
    // The second copy goes in at 501, right behind the first 500 pages.
    pdf.ImportPDFFile(501);
    // Every fourth page goes, from 1000 down to 4, which leaves 750. Working backwards keeps the
    // numbers of the pages still to be deleted unchanged.
    for (int k = 1000; k >= 1; k -= 4) pdf.DeletePage(k);
    pdf.CloseFile();
    print({QStringLiteral("big: merge twice (1000 pages), delete 250"), t.elapsed() / 1000.0,
           mib(file("merged.pdf")), peak_rss_mb()});
  }
  {
    reset_peak_rss();
    t.start();
    for (int part = 0; part < 10; ++part) {
      // All ten parts use the same name, each replacing the last. The time is for all ten, the
      // reported size only for the final part, pages 451 to 500.
      pdf.CreateNewPDF(file("split.pdf"));
      for (int p = part * 50 + 1; p <= part * 50 + 50; ++p) pdf.ImportPDFPage(p);
      pdf.CloseFile();
    }
    print({QStringLiteral("big: split into 10 files of 50 pages"), t.elapsed() / 1000.0, mib(file("split.pdf")),
           peak_rss_mb()});
  }
  {
    reset_peak_rss();
    t.start();
    // This document gets no file name and is dropped with FreePDF(), so the output size is
    // reported as 0.
    pdf.CreateNewPDF();
    pdf.ImportPDFFile(1);
    int grey = 0;
    for (int p = 1; p <= 500; ++p) grey += pdf.IsGreyPage(p) ? 1 : 0;
    pdf.FreePDF();
    print({QStringLiteral("big: grey test of 500 pages (%1 grey)").arg(grey), t.elapsed() / 1000.0, 0,
           peak_rss_mb()});
  }

  {
    // The list window over 500 PDFs: every file opened, counted and closed, then the report.
    const QString list_dir = QDir(dir).filePath(QStringLiteral("list"));
    QDir().mkpath(list_dir);
    QStringList names;
    pdf.CreateNewPDF(QDir(list_dir).filePath(QStringLiteral("seed.pdf")));
    pdf.OpenImportFile(file("big.pdf"));
    // Four pages in the seed, so the 500 copies add up to 2,000 pages for the window to count.
    for (int p = 1; p <= 4; ++p) pdf.ImportPDFPage(p);
    pdf.CloseFile();
    for (int i = 0; i < 500; ++i) {
      const QString n = QDir(list_dir).filePath(QStringLiteral("job_%1.pdf").arg(i));
      // QFile::copy does not overwrite, so copies left in a --dir folder by an earlier run have to
      // go first.
      QFile::remove(n);
      QFile::copy(QDir(list_dir).filePath(QStringLiteral("seed.pdf")), n);
      names << n;
    }
    ConsolePrompter console;
    set_prompter(&console);
    Module1::default_font = QStringLiteral("Helvetica");
    reset_peak_rss();
    t.start();
    list_pdf* w = list_pdf::instance();
    w->Event_Open();
    w->file_list_DropObject(names);
    QList<list_row> rows;
    // The report rows are read back from the window's cells, columns 0, 1 and 3, and this reading
    // is part of the measured time.
    for (int r = 0; r < w->row_count(); ++r) rows << list_row{w->cell(r, 0), w->cell(r, 1), w->cell(r, 3)};
    write_list_report(pdf, file("list.pdf"), QStringLiteral("SET OF 500"), rows, w->total_pages->text(),
                      Module1::default_font, {}, nullptr);
    print({QStringLiteral("list window: 500 PDFs counted, report written"), t.elapsed() / 1000.0, mib(file("list.pdf")),
           peak_rss_mb()});
    delete w;
    set_prompter(nullptr);
  }

  {
    // The text stamping window's writer: "Page N of 2000" at the foot of every page of a
    // 2,000-page file (the 500-page input four times, each page stored on its own).
    pdf.CreateNewPDF(file("big2000.pdf"));
    // Four separately named copies are opened so that each import comes from a different file.
    // They go in at pages 1, 501, 1001 and 1501.
    for (int k = 0; k < 4; ++k) {
      const QString copy = file("big.pdf") + QString::number(k);
      QFile::remove(copy);
      QFile::copy(file("big.pdf"), copy);
      pdf.OpenImportFile(copy);
      pdf.ImportPDFFile(k * 500 + 1);
    }
    pdf.CloseFile();
    std::printf("made big2000.pdf: %.2f MiB\n", mib(file("big2000.pdf")));
    ConsolePrompter console;
    set_prompter(&console);
    Module1::pref_unit = QStringLiteral("mm");
    Module1::fonts = {QStringLiteral("Helvetica")};
    Module1::font_types = {QStringLiteral("Normal"), QStringLiteral("Bold"), QStringLiteral("Italic"),
                           QStringLiteral("BoldItalic")};
    Module1::default_font = QStringLiteral("Helvetica");
    add_text* w = add_text::instance();
    w->Event_Open();
    w->of_pages->setChecked(true);
    w->p_y->setText(QStringLiteral("10"));
    w->text_align->setCurrentIndex(1);
    // The path is set directly because ConsolePrompter returns no files when asked to open one.
    w->pdf_in = file("big2000.pdf");
    reset_peak_rss();
    t.start();
    const bool ok = w->write_text();
    const double seconds = t.elapsed() / 1000.0;
    print({QStringLiteral("big x 4: text window, \"Page N of 2000\" on 2,000 pages"), seconds, mib(w->pdf_out),
           peak_rss_mb()});
    if (ok) std::printf("  output/input: %.3f\n", mib(w->pdf_out) / mib(file("big2000.pdf")));
    delete w;
    set_prompter(nullptr);
  }

  if (heavy) {
    t.start();
    generate(file("heavy.pdf"), 500, true);
    std::printf("generated heavy.pdf: 500 pages, %.1f MiB in %.2f s\n", mib(file("heavy.pdf")),
                t.elapsed() / 1000.0);
    print(step_and_repeat(pdf, file("heavy.pdf"), file("heavy_nup.pdf"),
                          QStringLiteral("heavy: 500 sheets x 8, marks, strip, text")));
    std::printf("  output/input: %.3f\n", mib(file("heavy_nup.pdf")) / mib(file("heavy.pdf")));
    // The heavy files are removed even from a --dir folder because of their size; the other inputs
    // and outputs stay there.
    QFile::remove(file("heavy.pdf"));
    QFile::remove(file("heavy_nup.pdf"));
  }
  return 0;
}
