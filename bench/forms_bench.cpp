// vorante_bench_forms: filled forms through the layer, beside their peers, in the same run.
//   vorante_bench_forms [--dir FOLDER] [--runs N]
// Generates in FOLDER (default: a new folder under /tmp):
//   widgets5000.pdf ... widgets24000.pdf  one A4 page of 5,000, 10,000, 12,000 and 24,000 filled
//              text fields, each its own widget with /V and /DA and no appearance, /NeedAppearances true;
//   office.pdf  2,000 A4 pages of an office suite's export: five text fields and a check box a page,
//              every widget with its own (empty) appearance stream, /NeedAppearances true.
// Every job runs as a whole program (this binary started again with --job), the fastest of N runs
// kept, with its peak memory:
//   place      the widget page placed on a sheet by the layer (every value drawn); beside
//              pdftoppm rendering the same page at 72 dpi (poppler drawing every value; it draws no
//              page of more than 10,000 annotations);
//   ups, booklet  the office form 2 x 2 by the N-up window's writer, and as a booklet; beside the
//              qpdf route: qpdf --generate-appearances, then the same job on its output (time
//              summed, memory the larger of the two);
//   combine    the office form and a one-page form copied whole into one file by the layer: a form
//              whose producer drew its value (no /NeedAppearances: the office form's 12,000 values
//              are drawn by the layer), and one that also asks viewers to draw (the office form
//              copied as it came); beside qpdf --empty --pages of the same two files.
#include "modules/imposition/centre_pin/centre_pin.h"
#include "modules/imposition/ups/ups.h"
#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "shared/prompter.h"
#include "bench/bench_run.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using bench::ConsolePrompter;
using bench::mib;
using bench::Run;

std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

// An A4 page of one blue square, not yet in the page tree, and the Helvetica its fields are set in.
QPDFObjectHandle a4_page(QPDF& pdf, QPDFObjectHandle& helv) {
  helv = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] >>"));
  page.replaceKey("/Resources", QPDFObjectHandle::parse("<< >>"));
  page.replaceKey("/Contents", pdf.newStream("0 0 1 rg 20 800 20 20 re f"));
  return page;
}

// One A4 page of n text fields in a grid of small boxes.
void generate_widgets(const QString& path, int n) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle helv;
  QPDFObjectHandle page = a4_page(pdf, helv);
  QPDFObjectHandle annots = QPDFObjectHandle::newArray(), fields = QPDFObjectHandle::newArray();
  const int columns = 60;
  const int rows = (n + columns - 1) / columns;
  const double w = 555.0 / columns, h = 780.0 / rows;
  for (int i = 0; i < n; ++i) {
    const double x = 20 + (i % columns) * w, y = 20 + (i / columns) * h;
    QPDFObjectHandle widget = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Widget /FT /Tx /F 4 /DA (/Helv 0 Tf 0 g) /Rect [" + num(x) + " " + num(y) + " " +
        num(x + w) + " " + num(y + h) + "] >>"));
    widget.replaceKey("/T", QPDFObjectHandle::newString("f" + std::to_string(i)));
    widget.replaceKey("/V", QPDFObjectHandle::newString(std::to_string(i)));
    widget.replaceKey("/P", page);
    annots.appendItem(widget);
    fields.appendItem(widget);
  }
  page.replaceKey("/Annots", annots);
  pdf.addPage(page, false);
  QPDFObjectHandle form = QPDFObjectHandle::parse("<< /NeedAppearances true /DA (/Helv 0 Tf 0 g) >>");
  form.replaceKey("/Fields", fields);
  form.replaceKey("/DR", QPDFObjectHandle::parse("<< /Font << >> >>"));
  form.getKey("/DR").getKey("/Font").replaceKey("/Helv", helv);
  pdf.getRoot().replaceKey("/AcroForm", pdf.makeIndirectObject(form));
  bench::write_compressed(pdf, path);
}

// An office suite's export of a form of `pages` pages: a heading, five text fields and a check box
// a page, every widget with an appearance stream of its own, empty as the suite leaves them.
void generate_office(const QString& path, int pages) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle helv = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  QPDFObjectHandle zadb =
      pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"));
  QPDFObjectHandle res = QPDFObjectHandle::parse("<< /Font << >> >>");
  res.getKey("/Font").replaceKey("/F1", helv);
  QPDFObjectHandle fields = QPDFObjectHandle::newArray();
  const char* labels[] = {"Name", "Street", "Town", "Phone", "Mail"};
  for (int p = 0; p < pages; ++p) {
    std::string content = "BT /F1 18 Tf 50 780 Td (Application " + std::to_string(p + 1) + ") Tj ET\n";
    for (int i = 0; i < 5; ++i)
      content += "BT /F1 11 Tf 50 " + std::to_string(702 - 40 * i) + " Td (" + labels[i] + ") Tj ET\n";
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] >>"));
    page.replaceKey("/Resources", res);
    page.replaceKey("/Contents", pdf.newStream(content));
    QPDFObjectHandle annots = QPDFObjectHandle::newArray();
    for (int i = 0; i < 6; ++i) {
      const bool box = i == 5;
      const double y = 695 - 40 * i;
      QPDFObjectHandle ap = pdf.newStream(box ? "" : "/Tx BMC EMC");
      ap.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
      ap.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
      ap.getDict().replaceKey("/BBox", QPDFObjectHandle::parse(box ? "[0 0 14 14]" : "[0 0 300 20]"));
      QPDFObjectHandle widget = pdf.makeIndirectObject(QPDFObjectHandle::parse(
          box ? "<< /Type /Annot /Subtype /Widget /FT /Btn /F 4 /DA (/ZaDb 0 Tf 0 g) /MK << /CA (8) >> "
                "/Rect [120 " + num(y) + " 134 " + num(y + 14) + "] >>"
              : "<< /Type /Annot /Subtype /Widget /FT /Tx /F 4 /DA (/Helv 12 Tf 0 g) /Rect [120 " + num(y) + " 420 " +
                    num(y + 20) + "] >>"));
      widget.replaceKey("/T", QPDFObjectHandle::newString((box ? "Agreed" : labels[i]) + std::to_string(p)));
      if (box) {
        QPDFObjectHandle off = pdf.newStream("");
        off.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        off.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        off.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 14 14]"));
        QPDFObjectHandle n = QPDFObjectHandle::newDictionary();
        n.replaceKey("/Yes", ap);
        n.replaceKey("/Off", off);
        QPDFObjectHandle apd = QPDFObjectHandle::newDictionary();
        apd.replaceKey("/N", n);
        widget.replaceKey("/AP", apd);
        widget.replaceKey("/V", QPDFObjectHandle::newName(p % 2 ? "/Yes" : "/Off"));
        widget.replaceKey("/AS", QPDFObjectHandle::newName(p % 2 ? "/Yes" : "/Off"));
      } else {
        QPDFObjectHandle apd = QPDFObjectHandle::newDictionary();
        apd.replaceKey("/N", ap);
        widget.replaceKey("/AP", apd);
        widget.replaceKey("/V", QPDFObjectHandle::newUnicodeString(std::string(labels[i]) + " of applicant " +
                                                                   std::to_string(p + 1)));
      }
      widget.replaceKey("/P", page);
      annots.appendItem(widget);
      fields.appendItem(widget);
    }
    page.replaceKey("/Annots", annots);
    pdf.addPage(page, false);
  }
  QPDFObjectHandle form = QPDFObjectHandle::parse("<< /NeedAppearances true /DA (/Helv 0 Tf 0 g) >>");
  form.replaceKey("/Fields", fields);
  form.replaceKey("/DR", QPDFObjectHandle::parse("<< /Font << >> >>"));
  form.getKey("/DR").getKey("/Font").replaceKey("/Helv", helv);
  form.getKey("/DR").getKey("/Font").replaceKey("/ZaDb", zadb);
  pdf.getRoot().replaceKey("/AcroForm", pdf.makeIndirectObject(form));
  bench::write_compressed(pdf, path);
}

// A one-page form with one filled text field: its value drawn in its appearance by its producer
// (`asks` false), or left to viewers with /NeedAppearances true.
void generate_one_field(const QString& path, bool asks) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle helv;
  QPDFObjectHandle page = a4_page(pdf, helv);
  QPDFObjectHandle widget = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Annot /Subtype /Widget /FT /Tx /F 4 /T (Note) /V (Drawn) /DA (/Helv 12 Tf 0 g) "
      "/Rect [50 700 350 720] >>"));
  if (!asks) {
    QPDFObjectHandle ap = pdf.newStream("/Tx BMC BT /Helv 12 Tf 0 g 2 5 Td (Drawn) Tj ET EMC");
    ap.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    ap.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    ap.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 300 20]"));
    ap.getDict().replaceKey("/Resources", QPDFObjectHandle::parse("<< /Font << >> >>"));
    ap.getDict().getKey("/Resources").getKey("/Font").replaceKey("/Helv", helv);
    QPDFObjectHandle apd = QPDFObjectHandle::newDictionary();
    apd.replaceKey("/N", ap);
    widget.replaceKey("/AP", apd);
  }
  widget.replaceKey("/P", page);
  page.replaceKey("/Annots", QPDFObjectHandle::newArray({widget}));
  pdf.addPage(page, false);
  QPDFObjectHandle form = QPDFObjectHandle::parse("<< /DA (/Helv 0 Tf 0 g) /DR << /Font << >> >> >>");
  if (asks) form.replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));
  form.replaceKey("/Fields", QPDFObjectHandle::newArray({widget}));
  form.getKey("/DR").getKey("/Font").replaceKey("/Helv", helv);
  pdf.getRoot().replaceKey("/AcroForm", pdf.makeIndirectObject(form));
  bench::write_compressed(pdf, path);
}

// ---- The jobs, run in a child process -------------------------------------------------------

int place_job(const QString& in, const QString& out) {
  PdfLib pdf;
  if (pdf.OpenImportFile(in) < 0 || !pdf.CreateNewPDF(out) || !pdf.Append()) return 1;
  const int t = pdf.ImportPage(1);
  if (t < 0 || !pdf.PlaceTemplateEx(t, 0, 0, pdf.GetTemplWidth(t), pdf.GetTemplHeight(t)) || !pdf.EndPage()) return 1;
  return pdf.CloseFile() ? 0 : 1;
}

int combine_job(const QString& first, const QString& second, const QString& out) {
  PdfLib pdf;
  if (!pdf.CreateNewPDF(out)) return 1;
  for (const QString& in : {first, second})
    if (pdf.OpenImportFile(in) < 0 || pdf.ImportPDFFile(pdf.GetPageCount() + 1) < 0) return 1;
  return pdf.CloseFile() ? 0 : 1;
}

int impose_job(const QString& job, const QString& in) {
  ConsolePrompter console;
  set_prompter(&console);
  PdfLib pdf;
  bench::set_job_defaults(pdf);
  bool ok = false;
  QString out;
  if (job == QStringLiteral("ups")) {
    ups* w = ups::instance();
    w->Event_Open();
    w->duplex->setChecked(false);
    w->auto_rotate->setChecked(false);
    w->job_desc->setText(QString());
    w->sh_wd->setText(QStringLiteral("450"));
    w->sh_ht->setText(QStringLiteral("640"));
    w->prt_wd->setText(QStringLiteral("440"));
    w->prt_ht->setText(QStringLiteral("630"));
    w->columns->setText(QStringLiteral("2"));
    w->rows->setText(QStringLiteral("2"));
    w->cut_marks->setChecked(false);
    ok = w->write_pdf(in);
    out = w->pdf_out;
    delete w;
  } else {
    centre_pin* w = centre_pin::instance();
    w->Event_Open();
    w->pdf_in = in;
    ok = w->write_pdf_hor();
    out = w->pdf_out;
    delete w;
  }
  std::printf("%s\n", QFile::encodeName(out).constData());
  Module1::pdfo = nullptr;
  set_prompter(nullptr);
  return ok ? 0 : 1;
}

Run fastest(const std::vector<std::string>& command, const QString& log, int runs) {
  Run best;
  best.seconds = 1e9;
  for (int i = 0; i < runs; ++i) {
    const Run r = bench::spawn(command, log);
    if (!r.ok) {
      std::printf("  failed: %s\n", command.back().c_str());
      return r;
    }
    best.seconds = std::min(best.seconds, r.seconds);
    best.peak_mb = std::max(best.peak_mb, r.peak_mb);
    best.ok = true;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  const int ji = args.indexOf(QStringLiteral("--job"));
  if (ji >= 0 && ji + 2 < args.size()) {
    if (args[ji + 1] == QStringLiteral("place") && ji + 3 < args.size()) return place_job(args[ji + 2], args[ji + 3]);
    if (args[ji + 1] == QStringLiteral("combine") && ji + 4 < args.size())
      return combine_job(args[ji + 2], args[ji + 3], args[ji + 4]);
    return impose_job(args[ji + 1], args[ji + 2]);
  }
  QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/vorante_forms_bench_XXXXXX"));
  QString dir = tmp.path();
  const int di = args.indexOf(QStringLiteral("--dir"));
  if (di >= 0 && di + 1 < args.size()) dir = args[di + 1];
  QDir().mkpath(dir);
  int runs = 3;
  const int ri = args.indexOf(QStringLiteral("--runs"));
  if (ri >= 0 && ri + 1 < args.size()) runs = std::max(1, args[ri + 1].toInt());
  auto file = [&](const QString& n) { return QDir(dir).filePath(n); };
  auto s = [](const QString& p) { return QFile::encodeName(p).toStdString(); };
  const std::string self = s(QCoreApplication::applicationFilePath());
  const QString log = file(QStringLiteral("job.log"));

  std::printf("fastest of %d runs each, whole programs\n", runs);
  for (const int n : {5000, 10000, 12000, 24000}) {
    const QString in = file(QStringLiteral("widgets%1.pdf").arg(n));
    if (!QFileInfo::exists(in)) generate_widgets(in, n);
    const Run ours = fastest({self, "--job", "place", s(in), s(file(QStringLiteral("placed.pdf")))}, log, runs);
    const QString render = file(QStringLiteral("render"));
    QFile::remove(render + QStringLiteral("-1.png"));
    const Run poppler = fastest({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-png", s(in), s(render)}, log, runs);
    std::printf("place %5d widgets  %7.3f s %6.1f MB (%.1f us a widget)", n, ours.seconds, ours.peak_mb,
                ours.seconds * 1e6 / n);
    // poppler gives up a page of more than 10,000 annotations ("likely malformed"): an empty image.
    if (QFileInfo(render + QStringLiteral("-1.png")).size() > 1000)
      std::printf(" | pdftoppm %7.3f s %6.1f MB | time %5.2f x\n", poppler.seconds, poppler.peak_mb,
                  ours.seconds / poppler.seconds);
    else
      std::printf(" | pdftoppm draws no page of so many annotations\n");
    std::fflush(stdout);
  }
  const QString office = file(QStringLiteral("office.pdf")), generated = file(QStringLiteral("office_qpdf.pdf"));
  if (!QFileInfo::exists(office)) generate_office(office, 2000);
  const Run gen = fastest({"qpdf", "--generate-appearances", s(office), s(generated)}, log, runs);
  for (const char* job : {"ups", "booklet"}) {
    const Run ours = fastest({self, "--job", job, s(office)}, log, runs);
    const Run after = fastest({self, "--job", job, s(generated)}, log, runs);
    const double route_s = gen.seconds + after.seconds, route_mb = std::max(gen.peak_mb, after.peak_mb);
    std::printf("%-7s office form, 2,000 pages  %7.3f s %6.1f MB | qpdf route %7.3f s %6.1f MB | time %5.2f x  "
                "memory %5.2f x\n",
                job, ours.seconds, ours.peak_mb, route_s, route_mb, ours.seconds / route_s, ours.peak_mb / route_mb);
    std::fflush(stdout);
  }
  const QString drawn = file(QStringLiteral("drawn_field.pdf")), asking = file(QStringLiteral("asking_field.pdf"));
  if (!QFileInfo::exists(drawn)) generate_one_field(drawn, false);
  if (!QFileInfo::exists(asking)) generate_one_field(asking, true);
  const QString combined = file(QStringLiteral("combined.pdf"));
  const Run peer = fastest({"qpdf", "--empty", "--pages", s(office), s(drawn), "--", s(combined)}, log, runs);
  for (const auto& [other, what] : {std::pair{drawn, "a drawn form (values drawn)"}, std::pair{asking, "an asking form (as it came)"}}) {
    const Run ours = fastest({self, "--job", "combine", s(office), s(other), s(combined)}, log, runs);
    std::printf("combine office form, 2,000 pages, with %-28s %7.3f s %6.1f MB | qpdf --pages %7.3f s %6.1f MB | "
                "time %5.2f x\n",
                what, ours.seconds, ours.peak_mb, peer.seconds, peer.peak_mb, ours.seconds / peer.seconds);
    std::fflush(stdout);
  }
  return 0;
}
