// Forms between jobs and between files: the program keeps one PDF object for its whole run, so a
// job's output is judged on its own after other jobs ran; forms of several files combined keep
// each file's fonts and names apart where they meet; a file's own fields keep their names; forms
// that disagree on whether viewers draw their values each show as they show alone; links and
// actions chained to pages follow the pages. Each output is held to what poppler prints of its
// input.
#include "support/form_jobs_pdfs.h"
#include "support/link_chains.h"
#include "support/module_runs.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"

#include "modules/pages/combine/combine.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <set>


#include <string>

namespace {

// Where the input page carrying `marker` landed on output page o: how far pdftotext's coordinates
// moved (the page placed unscaled and unturned); false when the marker is not there.
bool landed(const QString& in, int page, const QString& out, int o, const QString& marker, double& tx, double& ty) {
  TextWord at, m;
  bool a = false, b = false;
  for (const TextWord& w : pdf_words(in, page))
    if (w.text == marker) at = w, a = true;
  for (const TextWord& w : pdf_words(out, o))
    if (w.text == marker) m = w, b = true;
  tx = m.xmin - at.xmin;
  ty = m.ymin - at.ymin;
  return a && b;
}

// Dark pixels in the middle half of a box of input page height h, moved by (tx, ty), of poppler's
// render r; and all pixels looked at.
std::pair<int, int> dark_in(const PageRender& r, double h, const FormTick& t, double tx, double ty) {
  const double w = t.urx - t.llx, bh = t.ury - t.lly, step = 72 / r.dpi;
  int dark = 0, all = 0;
  for (double x = t.llx + w / 4; x < t.urx - w / 4; x += step)
    for (double y = t.lly + bh / 4; y < t.ury - bh / 4; y += step, ++all)
      dark += qGray(r.at(x + tx, r.height_pt - (h - y + ty)).rgb()) < 110;
  return {dark, all};
}

// Each tick of f shows on output page o as on input page t.page (marked where the input is, empty
// where it is empty); empty when right.
std::string ticks_fault(const FormPdf& f, const QString& in, const QString& out, int o) {
  std::string fault;
  const PageRender shown = render_pdf_page_poppler(out, o);
  for (const FormTick& t : f.ticks) {
    double tx = 0, ty = 0;
    if (!landed(in, t.page, out, o, f.markers[t.page - 1], tx, ty)) {
      fault += " input page " + std::to_string(t.page) + " is not on output page " + std::to_string(o) + ";";
      continue;
    }
    const auto [dark, all] = dark_in(shown, f.h, t, tx, ty);
    const auto [in_dark, in_all] = dark_in(render_pdf_page_poppler(in, t.page), f.h, t, 0, 0);
    const bool marked = all > 0 && dark * 25 >= all, in_marked = in_all > 0 && in_dark * 25 >= in_all;
    if (marked != in_marked)
      fault += " the box at " + std::to_string(int(t.llx)) + "," + std::to_string(int(t.lly)) + " shows " +
               (marked ? "a mark" : "no mark") + " (" + std::to_string(dark) + " of " + std::to_string(all) +
               " dark), the input " + (in_marked ? "a mark" : "none") + ";";
  }
  return fault;
}

class FormJobs : public ModuleRunsTest {};

// The program's one PdfLib through N-up, single copy, booklet and a whole-page job in a row, both
// readings: each output shows the box's mark as the input does, names no font it lacks, and reads
// clean.
TEST_F(FormJobs, OneProgramRunMarksTheBoxInEveryJob) {
  const FormPdf f = dingbats_missing_form();
  const QString in = dir.file(f.name + ".pdf");
  ASSERT_TRUE(write_bytes(in, f.bytes));
  double tx = 0, ty = 0;
  ASSERT_TRUE(landed(in, 1, in, 1, f.markers[0], tx, ty));
  ASSERT_GT(dark_in(render_pdf_page_poppler(in, 1), f.h, f.ticks[0], 0, 0).first, 10) << "poppler marks the input's box";
  FixturePage plain;
  plain.w = 300;
  plain.h = 400;
  const QString helper = dir.file("helper.pdf");
  ASSERT_TRUE(write_fixture(helper, {plain}));
  int run = 0;
  for (const bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    for (const char* job : {"ups", "single_copy", "centre_pin", "page reverse"}) {
      const std::string where = std::string(job) + ", " + reading_name(through_qpdf) + ", job " + std::to_string(++run);
      std::unique_ptr<ModuleRun> r = module_run(job, helper);
      ASSERT_TRUE(r);
      const QStringList left = run_in_folder(*r, prompts, dir.file(QStringLiteral("run%1").arg(run)), f.name + ".pdf", f.bytes);
      ASSERT_EQ(left.size(), 1) << where << ": it said: " << prompts.messages().join(" | ").toStdString();
      const QString out = left.first();
      QString check;
      EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
      bool found = false;
      for (int o = 1; o <= pdf_page_count(out); ++o) {
        if (!pdf_text(out, o).contains(f.markers[0])) continue;
        found = true;
        EXPECT_EQ(ticks_fault(f, in, out, o), "") << where << ", output page " << o;
      }
      EXPECT_TRUE(found) << where << ": the form's page is on no output page";
      // A mark the layer draws comes with its font; a whole-page copy has the input's fonts.
      QStringList fonts;
      for (const FontInfo& font : pdf_fonts(out)) fonts << font.name;
      fonts.sort();
      if (QByteArray(job) == "page reverse") {
        QStringList own;
        for (const FontInfo& font : pdf_fonts(in)) own << font.name;
        own.sort();
        EXPECT_EQ(fonts, own) << where;
      } else {
        EXPECT_TRUE(fonts.contains("ZapfDingbats")) << where << ": the mark's font is not there: "
                                                    << fonts.join(", ").toStdString();
      }
    }
  }
}

// A job of the program on `f` (its window set as a user sets it), the other file helper where it
// takes one; the output, or empty.
QString run_job(ModuleRunsTest& t, ScriptedPrompter& prompts, const QString& folder, const char* job, const FormPdf& f,
                const QString& helper) {
  std::unique_ptr<ModuleRun> r = module_run(job, helper);
  if (!r) return {};
  const QStringList left = run_in_folder(*r, prompts, folder, f.name + ".pdf", f.bytes);
  (void)t;
  return left.size() == 1 ? left.first() : QString();
}

// The terminal fields /AcroForm /Fields reaches, as "full name = value", and the top-level names.
struct ReadForm {
  std::vector<std::string> fields, tops;
  QPDFObjectHandle acroform;
};
ReadForm read_form(QPDF& q, const QString& path) {
  q.processFile(QFile::encodeName(path).constData());
  ReadForm form;
  form.acroform = q.getRoot().getKey("/AcroForm");
  if (!form.acroform.isDictionary() || !form.acroform.getKey("/Fields").isArray()) return form;
  std::set<QPDFObjGen> seen;
  std::function<void(QPDFObjectHandle, std::string, int)> walk = [&](QPDFObjectHandle n, std::string name, int depth) {
    if (!n.isDictionary() || depth > 20 || !seen.insert(n.getObjGen()).second) return;
    if (n.getKey("/T").isString()) name += (name.empty() ? "" : ".") + n.getKey("/T").getUTF8Value();
    std::vector<QPDFObjectHandle> kids;
    if (n.getKey("/Kids").isArray())
      for (QPDFObjectHandle k : n.getKey("/Kids").getArrayAsVector())
        if (k.hasKey("/T")) kids.push_back(k);
    if (kids.empty()) form.fields.push_back(name + " = " + n.getKey("/V").unparse());
    for (QPDFObjectHandle k : kids) walk(k, name, depth + 1);
  };
  for (QPDFObjectHandle top : form.acroform.getKey("/Fields").getArrayAsVector()) {
    form.tops.push_back(top.getKey("/T").isString() ? top.getKey("/T").getUTF8Value() : "");
    walk(top, "", 0);
  }
  return form;
}

// A page's text as pdftotext reads it, without what poppler says of the file on the way.
std::string page_text(const QString& path, int page) {
  static const QRegularExpression said(QStringLiteral("^(Syntax|Internal|I/O|Config|Command Line) (Error|Warning)"));
  QStringList lines = pdf_text(path, page).split('\n');
  lines.removeIf([](const QString& l) { return said.match(l).hasMatch(); });
  return lines.join('\n').toStdString();
}

// Output page o reads and ticks as page 1 of f (at `in`), and the output reads clean.
void expect_page_as_input(const FormPdf& f, const QString& in, const QString& out, int o, const std::string& where) {
  QString check;
  EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
  EXPECT_EQ(page_text(out, o), page_text(in, 1)) << where << ", output page " << o << " (" << f.name.toStdString() << ")";
  if (!f.ticks.empty()) {
    EXPECT_EQ(ticks_fault(f, in, out, o), "") << where << ", output page " << o;
  }
}

// Two files whose /DR /F0 are different fonts, combined by the combining window and by the layer's
// file import, both readings: each page prints as its input prints (B's "Hello B" in Helvetica,
// not in A's Symbol), and B's field names the Helvetica under the output's name for it.
TEST_F(FormJobs, CombinedFormsKeepEachFilesFonts) {
  const FormPdf a = symbol_f0_form(), b = helvetica_f0_form();
  const QString in_a = dir.file("a/" + a.name + ".pdf"), in_b = dir.file("a/" + b.name + ".pdf");
  QDir().mkpath(dir.file("a"));
  ASSERT_TRUE(write_bytes(in_a, a.bytes));
  ASSERT_TRUE(write_bytes(in_b, b.bytes));
  ASSERT_NE(page_text(in_b, 1).find("Hello B"), std::string::npos) << "poppler prints the second file's value";
  int run = 0;
  for (const bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    for (const bool window : {true, false}) {
      const std::string where = std::string(window ? "the combining window" : "the layer's file import") + ", " +
                                reading_name(through_qpdf);
      const QString folder = dir.file(QStringLiteral("combined%1").arg(++run));
      QString out;
      if (window) {
        out = run_job(*this, prompts, folder, "combine", a, in_b);
      } else {
        QDir().mkpath(folder);
        out = folder + "/combined.pdf";
        PdfLib pdf;
        EXPECT_TRUE(pdf.CreateNewPDF(out));
        for (const QString& in : {in_a, in_b}) {
          EXPECT_GE(pdf.OpenImportFile(in), 0) << pdf.last_error().toStdString();
          EXPECT_GT(pdf.ImportPDFFile(pdf.GetPageCount() + 1), 0) << pdf.last_error().toStdString();
        }
        EXPECT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
      }
      ASSERT_FALSE(out.isEmpty()) << where << ": no output; it said: " << prompts.messages().join(" | ").toStdString();
      ASSERT_EQ(pdf_page_count(out), 2) << where;
      expect_page_as_input(a, in_a, out, 1, where);
      expect_page_as_input(b, in_b, out, 2, where);
      QPDF q;
      ReadForm form = read_form(q, out);
      ASSERT_TRUE(form.acroform.isDictionary()) << where;
      QPDFObjectHandle fonts = form.acroform.getKey("/DR").getKey("/Font");
      std::set<std::string> base;
      for (QPDFObjectHandle page : q.getAllPages())
        for (QPDFObjectHandle w : page.getKey("/Annots").getArrayAsVector()) {
          const std::string da = w.getKey("/DA").getStringValue();
          const std::string name = da.substr(0, da.find(' '));
          QPDFObjectHandle font = fonts.getKey(name);
          base.insert(font.isDictionary() ? font.getKey("/BaseFont").getName() : name + " (not in /DR)");
        }
      EXPECT_EQ(base, (std::set<std::string>{"/Helvetica", "/Symbol"})) << where;
    }
  }
}

// PyMuPDF's radio group of three same-named fields through reverse, rotate and stamped text, both
// readings: one group as it came (three fields named rSize, the middle one on); a page copied twice
// by the layer: the copy's three are one group of their own.
TEST_F(FormJobs, AFilesOwnSameNamedFieldsStayOneGroup) {
  const FormPdf f = pymupdf_radio_form();
  const QString in = dir.file(f.name + ".pdf");
  ASSERT_TRUE(write_bytes(in, f.bytes));
  ASSERT_EQ(ticks_fault(f, in, in, 1), "");
  int run = 0;
  for (const bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    for (const char* job : {"page reverse", "rotate", "add_text"}) {
      const std::string where = std::string(job) + ", " + reading_name(through_qpdf);
      const QString out = run_job(*this, prompts, dir.file(QStringLiteral("run%1").arg(++run)), job, f, in);
      ASSERT_FALSE(out.isEmpty()) << where << ": no output; it said: " << prompts.messages().join(" | ").toStdString();
      if (QByteArray(job) == "page reverse") expect_page_as_input(f, in, out, 1, where);
      if (QByteArray(job) == "add_text") {
        EXPECT_EQ(ticks_fault(f, in, out, 1), "") << where;
      }
      QPDF q;
      EXPECT_EQ(read_form(q, out).tops, (std::vector<std::string>{"rSize", "rSize", "rSize"})) << where;
    }
    const QString twice = dir.file(QStringLiteral("twice%1.pdf").arg(through_qpdf));
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(in), 0);
    ASSERT_TRUE(pdf.CreateNewPDF(twice));
    EXPECT_GT(pdf.ImportPDFPage(1), 0);
    EXPECT_GT(pdf.ImportPDFPage(1), 0);
    ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
    QPDF q;
    EXPECT_EQ(read_form(q, twice).tops, (std::vector<std::string>{"rSize", "rSize", "rSize", "rSize+1", "rSize+1", "rSize+1"}))
        << reading_name(through_qpdf);
    for (int o = 1; o <= 2; ++o) expect_page_as_input(f, in, twice, o, std::string("copied twice, ") + reading_name(through_qpdf));
  }
}

// A flat field named (a.b) and a field a with a kid b, from two files: viewers name both "a.b",
// so combined they are kept apart, each with its value; either alone keeps its names.
TEST_F(FormJobs, DottedNamesMeetTreesByTheirFullNames) {
  const FormPdf flat = flat_dotted_form(), tree = dotted_tree_form();
  const QString in_flat = dir.file("in/" + flat.name + ".pdf"), in_tree = dir.file("in/" + tree.name + ".pdf");
  QDir().mkpath(dir.file("in"));
  ASSERT_TRUE(write_bytes(in_flat, flat.bytes));
  ASSERT_TRUE(write_bytes(in_tree, tree.bytes));
  int run = 0;
  for (const bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    for (const bool flat_first : {true, false}) {
      const FormPdf& first = flat_first ? flat : tree;
      const std::string where = first.name.toStdString() + " first, " + reading_name(through_qpdf);
      const QString out = run_job(*this, prompts, dir.file(QStringLiteral("run%1").arg(++run)), "combine", first,
                                  flat_first ? in_tree : in_flat);
      ASSERT_FALSE(out.isEmpty()) << where << ": no output; it said: " << prompts.messages().join(" | ").toStdString();
      expect_page_as_input(flat, in_flat, out, flat_first ? 1 : 2, where);
      expect_page_as_input(tree, in_tree, out, flat_first ? 2 : 1, where);
      QPDF q;
      ReadForm form = read_form(q, out);
      std::set<std::string> names;
      for (const std::string& field : form.fields) names.insert(field.substr(0, field.find(" = ")));
      EXPECT_EQ(names.size(), 2u) << where << ": two fields of one full name";
      const std::string mine = flat_first ? "a.b = (Pebble)" : "a.b = (Boulder)";
      EXPECT_NE(std::find(form.fields.begin(), form.fields.end(), mine), form.fields.end())
          << where << ": the first file's field is renamed";
    }
    for (const FormPdf* f : {&flat, &tree}) {
      const QString in = f == &flat ? in_flat : in_tree;
      const QString out = run_job(*this, prompts, dir.file(QStringLiteral("run%1").arg(++run)), "page reverse", *f, in);
      ASSERT_FALSE(out.isEmpty());
      QPDF q;
      EXPECT_EQ(read_form(q, out).fields, (std::vector<std::string>{f == &flat ? "a.b = (Pebble)" : "a.b = (Boulder)"}));
    }
  }
}

// LibreOffice's export through reverse, both readings: its /DR stays one indirect object, and the
// page prints and ticks as the input does.
TEST_F(FormJobs, WholePageCopyKeepsAnIndirectFormResourceDictionary) {
  const FormPdf f = libreoffice_indirect_dr_form();
  const QString in = dir.file(f.name + ".pdf");
  ASSERT_TRUE(write_bytes(in, f.bytes));
  int run = 0;
  for (const bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const std::string where = std::string("page reverse, ") + reading_name(through_qpdf);
    const QString out = run_job(*this, prompts, dir.file(QStringLiteral("run%1").arg(++run)), "page reverse", f, in);
    ASSERT_FALSE(out.isEmpty()) << where;
    expect_page_as_input(f, in, out, 1, where);
    QPDF q;
    ReadForm form = read_form(q, out);
    ASSERT_TRUE(form.acroform.isDictionary()) << where;
    QPDFObjectHandle dr = form.acroform.getKey("/DR");
    EXPECT_TRUE(dr.isIndirect()) << where << ": /DR written as " << dr.unparse();
    EXPECT_EQ(dr.getKey("/Font").getKey("/F4").getKey("/BaseFont").unparse(), "/Helvetica") << where;
  }
}
// The first of two copies of a form's page deleted, both readings: /Fields lists the fields of the
// copy left, each once, every one of them a widget on an output page, and the page prints as its input.
TEST_F(FormJobs, DeletedCopyTakesItsFieldsAlong) {
  const FormPdf f = office_form();
  const QString in = dir.file(f.name + ".pdf");
  ASSERT_TRUE(write_bytes(in, f.bytes));
  for (const bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const std::string where = reading_name(through_qpdf);
    const QString out = dir.file(QStringLiteral("deleted%1.pdf").arg(through_qpdf));
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(in), 0);
    ASSERT_TRUE(pdf.CreateNewPDF(out));
    EXPECT_GT(pdf.ImportPDFPage(1), 0);
    EXPECT_GT(pdf.ImportPDFPage(1), 0);
    EXPECT_TRUE(pdf.DeletePage(1));
    ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
    ASSERT_EQ(pdf_page_count(out), 1);
    QString check;
    EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
    EXPECT_EQ(page_text(out, 1), page_text(in, 1)) << where;
    QPDF q;
    ReadForm form = read_form(q, out);
    EXPECT_EQ(form.fields, (std::vector<std::string>{"Name = (Margarethe)", "City = (Ravenna)", "Colour = (Cobalt)",
                                                     "Agree = /Yes", "Subscribe = /Off"}))
        << where;
    std::set<QPDFObjGen> on_page;
    QPDFObjectHandle first = q.getAllPages().at(0);
    for (QPDFObjectHandle a : first.getKey("/Annots").getArrayAsVector()) on_page.insert(a.getObjGen());
    for (QPDFObjectHandle top : form.acroform.getKey("/Fields").getArrayAsVector())
      EXPECT_TRUE(on_page.count(top.getObjGen())) << where << ": the field " << top.getKey("/T").unparse()
                                                  << " is a widget of no output page";
  }
}

// The file `f` as it would be with its form's /NeedAppearances true.
QString asking_copy(const FormPdf& f, const QString& path) {
  QPDF q;
  q.processMemoryFile(f.name.toStdString().c_str(), f.bytes.constData(), size_t(f.bytes.size()));
  q.getRoot().getKey("/AcroForm").replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));
  const QByteArray name = QFile::encodeName(path);  // QPDFWriter keeps the pointer until it writes
  QPDFWriter w(q, name.constData());
  w.write();
  return path;
}

// Two files combined by the combining window in the mode `box` ticks (concatenation when none;
// `after` the page insertion goes after); the output, or empty.
QString combined_by_window(const QString& folder, const QString& first, const QString& second,
                           QCheckBox* combine::*box, const QString& after = {}) {
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  const QString a = QDir(folder).filePath(QFileInfo(first).fileName()), b = QDir(folder).filePath(QFileInfo(second).fileName());
  if (!QFile::copy(first, a) || !QFile::copy(second, b)) return {};
  if (combine* old = combine::existing()) delete old;
  combine* w = combine::instance();
  Module1::openwindows << w->window_name();
  w->show();
  w->do_clear();
  w->add_file_row(a);
  w->add_file_row(b);
  if (box) (w->*box)->setChecked(true);
  if (!after.isEmpty()) w->after->setText(after);
  w->do_action();
  delete w;
  Module1::openwindows.clear();
  QStringList left = QDir(folder).entryList(QDir::Files);
  left.removeAll(QFileInfo(a).fileName());
  left.removeAll(QFileInfo(b).fileName());
  return left.size() == 1 ? QDir(folder).filePath(left.first()) : QString();
}

// The jobs that copy pages of two files whole into one: the layer's file import, and the combining
// window's concatenation, interleaving, each file with the last, and insertion after page 1.
struct TwoFileJob {
  const char* name;
  QCheckBox* combine::*box;
  const char* after;
};
const TwoFileJob kTwoFileJobs[] = {{"the layer's file import", nullptr, nullptr},
                                   {"the combining window", nullptr, ""},
                                   {"interleaving", &combine::odd_even, ""},
                                   {"each with the last", &combine::last_pdf, ""},
                                   {"insertion after page 1", &combine::last_insert, "1"}};

// The first file's page then the second's, by job; the output, or empty.
QString two_file_job(const TwoFileJob& job, const QString& folder, const QString& first, const QString& second) {
  if (job.after)
    return combined_by_window(folder, first, second, job.box, QString::fromLatin1(job.after));
  QDir().mkpath(folder);
  const QString out = folder + "/combined.pdf";
  PdfLib pdf;
  EXPECT_TRUE(pdf.CreateNewPDF(out));
  for (const QString& in : {first, second}) {
    EXPECT_GE(pdf.OpenImportFile(in), 0) << pdf.last_error().toStdString();
    EXPECT_GT(pdf.ImportPDFFile(pdf.GetPageCount() + 1), 0) << pdf.last_error().toStdString();
  }
  EXPECT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  return out;
}

// A form whose producer drew every field combined with one that asks viewers to draw its values,
// by every job that copies pages of both whole, in both orders and both readings: the output, which
// has one /NeedAppearances, does not ask, and each page shows in poppler pixel for pixel as its
// input shows alone: the drawn form's cross, tinted rows and small blue name as drawn, the other's
// values drawn as poppler draws them.
TEST_F(FormJobs, FormsThatDisagreeOnDrawingShowAsEachShowsAlone) {
  const FormPdf saved = viewer_saved_order_form();
  const QString in_saved = dir.file(saved.name + ".pdf");
  ASSERT_TRUE(write_bytes(in_saved, saved.bytes));
  const PageRender saved_alone = render_pdf_page_poppler(in_saved, 1);
  ASSERT_TRUE(saved_alone.ok());
  // What the fault looks like: asked to draw, poppler draws the saved form otherwise.
  EXPECT_GT(pixels_apart(saved_alone, render_pdf_page_poppler(asking_copy(saved, dir.file("asking.pdf")), 1)), 1000);
  int run = 0;
  for (const FormPdf& relying : {hyperref_order_form(), office_order_form()}) {
    const QString in_relying = dir.file(relying.name + ".pdf");
    ASSERT_TRUE(write_bytes(in_relying, relying.bytes));
    ASSERT_TRUE(pdf_need_appearances(in_relying));
    const PageRender relying_alone = render_pdf_page_poppler(in_relying, 1);
    ASSERT_TRUE(relying_alone.ok());
    for (const bool through_qpdf : {false, true}) {
      ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
      for (const TwoFileJob& job : kTwoFileJobs)
        for (const bool saved_first : {true, false}) {
          const QString& first = saved_first ? in_saved : in_relying;
          const QString& second = saved_first ? in_relying : in_saved;
          const std::string where = (saved_first ? saved.name + " then " + relying.name : relying.name + " then " + saved.name)
                                        .toStdString() + " by " + job.name + ", " + reading_name(through_qpdf);
          const QString out = two_file_job(job, dir.file(QStringLiteral("disagree%1").arg(++run)), first, second);
          ASSERT_FALSE(out.isEmpty()) << where << ": no output; it said: " << prompts.messages().join(" | ").toStdString();
          QString check;
          EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
          EXPECT_FALSE(pdf_need_appearances(out)) << where;
          // The only fonts the inputs leave unembedded are the two their forms name.
          for (const FontInfo& font : pdf_fonts(out))
            EXPECT_TRUE(font.embedded || font.name == "Helvetica" || font.name == "ZapfDingbats")
                << where << ": " << font.name.toStdString() << " is not embedded";
          ASSERT_EQ(pdf_page_count(out), 2) << where;
          for (int o = 1; o <= 2; ++o) {
            const bool is_saved = (o == 1) == saved_first;
            EXPECT_EQ(pixels_apart(render_pdf_page_poppler(out, o), is_saved ? saved_alone : relying_alone), 0)
                << where << ", output page " << o << " (" << (is_saved ? saved : relying).name.toStdString()
                << "): not shown as the input shows alone";
          }
        }
    }
  }
}

// Forms that agree combined, by the same jobs and both readings: the form as each came, the flag
// as both have it (true for two that ask, absent for two drawn), every widget's appearance as it
// came, every page as its input shows alone.
TEST_F(FormJobs, FormsThatAgreeOnDrawingAreCopiedAsTheyCame) {
  const FormPdf hyperref = hyperref_order_form(), office = office_order_form(), saved = viewer_saved_order_form(),
                drawn = drawn_form();
  int run = 0;
  for (const auto& [a, b] : {std::pair{&hyperref, &office}, std::pair{&saved, &drawn}}) {
    const QString in_a = dir.file(a->name + ".pdf"), in_b = dir.file(b->name + ".pdf");
    ASSERT_TRUE(write_bytes(in_a, a->bytes));
    ASSERT_TRUE(write_bytes(in_b, b->bytes));
    const bool asks = pdf_need_appearances(in_a);
    ASSERT_EQ(pdf_need_appearances(in_b), asks);
    for (const bool through_qpdf : {false, true}) {
      ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
      for (const TwoFileJob& job : {kTwoFileJobs[0], kTwoFileJobs[1]}) {
        const std::string where = (a->name + " then " + b->name).toStdString() + " by " + job.name + ", " +
                                  reading_name(through_qpdf);
        const QString out = two_file_job(job, dir.file(QStringLiteral("agree%1").arg(++run)), in_a, in_b);
        ASSERT_FALSE(out.isEmpty()) << where << ": no output; it said: " << prompts.messages().join(" | ").toStdString();
        QString check;
        EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
        EXPECT_EQ(pdf_need_appearances(out), asks) << where;
        ASSERT_EQ(pdf_page_count(out), 2) << where;
        for (int o = 1; o <= 2; ++o) {
          const QString& in = o == 1 ? in_a : in_b;
          EXPECT_EQ(pdf_widget_appearances(out, o), pdf_widget_appearances(in, 1)) << where << ", output page " << o;
          EXPECT_EQ(pixels_apart(render_pdf_page_poppler(out, o), render_pdf_page_poppler(in, 1)), 0)
              << where << ", output page " << o;
        }
      }
    }
  }
}

// Each link of page o of the output as the actions its /A chains (depth first): "GoTo" and the
// text of the output page it leads to, "GoTo number" where a page is given by its number.
std::vector<std::string> chains_of(const QString& path, int o) {
  QPDF q;
  q.processFile(QFile::encodeName(path).constData());
  std::vector<QPDFObjectHandle> pages = q.getAllPages();
  std::vector<std::string> all;
  QPDFObjectHandle annots = pages.at(size_t(o - 1)).getKey("/Annots");
  if (!annots.isArray()) return all;
  for (QPDFObjectHandle a : annots.getArrayAsVector()) {
    std::string chain;
    int budget = 50;
    std::function<void(QPDFObjectHandle)> walk = [&](QPDFObjectHandle act) {
      if (act.isArray()) {
        for (QPDFObjectHandle item : act.getArrayAsVector()) walk(item);
        return;
      }
      if (!act.isDictionary() || --budget < 0) return;
      if (act.getKey("/S").isNameAndEquals("/GoTo")) {
        QPDFObjectHandle page = act.getKey("/D").isArray() ? act.getKey("/D").getArrayItem(0) : QPDFObjectHandle::newNull();
        std::string to = page.isInteger() ? "number" : "nowhere";
        for (size_t k = 0; k < pages.size(); ++k)
          if (page.isDictionary() && pages[k].getObjGen() == page.getObjGen())
            to = pdf_text(path, int(k) + 1).trimmed().toStdString();
        chain += "GoTo " + to + "; ";
      } else {
        chain += act.getKey("/S").unparse() + "; ";
      }
      walk(act.getKey("/Next"));
    };
    walk(a.getKey("/A"));
    all.push_back(chain);
  }
  return all;
}

// Links whose actions chain GoTos by /Next, through reverse and a selection that leaves page 3
// out, both readings: every GoTo of the chain leads to the output page carrying its input page,
// pages given by number too; one to the page left out is taken out of the chain, what follows it
// in its place.
TEST_F(FormJobs, ChainedGoTosFollowTheirPages) {
  FormPdf f;
  f.name = "chained_links";
  f.bytes = chained_links_pdf();
  const QString in = dir.file(f.name + ".pdf");
  ASSERT_TRUE(write_bytes(in, f.bytes));
  ASSERT_EQ(chains_of(in, 1), (std::vector<std::string>{"/URI; GoTo number; GoTo number; ", "GoTo Two; GoTo number; GoTo number; ",
                                                         "/URI; GoTo number; /URI; "}));
  int run = 0;
  for (const bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    for (const char* job : {"page reverse", "page select"}) {
      const std::string where = std::string(job) + ", " + reading_name(through_qpdf);
      const QString out = run_job(*this, prompts, dir.file(QStringLiteral("run%1").arg(++run)), job, f, in);
      ASSERT_FALSE(out.isEmpty()) << where << ": no output; it said: " << prompts.messages().join(" | ").toStdString();
      QString check;
      EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
      const bool reversed = QByteArray(job) == "page reverse";
      const int o = reversed ? 3 : 2;  // where page One went: reversed, or after page Two
      ASSERT_EQ(pdf_text(out, o).trimmed(), "One") << where;
      const std::vector<std::string> expected =
          reversed ? std::vector<std::string>{"/URI; GoTo Two; GoTo Three; ", "GoTo Two; GoTo Three; GoTo Two; ",
                                              "/URI; GoTo Three; /URI; "}
                   : std::vector<std::string>{"/URI; GoTo Two; ", "GoTo Two; GoTo Two; ", "/URI; /URI; "};
      EXPECT_EQ(chains_of(out, o), expected) << where;
    }
  }
}

// Chains that lead back into themselves, run 9,000 actions long or list one action 1,000 times,
// through reverse and a selection that leaves page Three out, both readings: the job makes its
// file, clean, and every link runs what it ran with each GoTo led to its page and those to the page
// left out taken out.
TEST_F(FormJobs, LinkChainsThatLoopOrRunLongLeadWhereTheyLed) {
  const std::pair<const char*, QByteArray> files[] = {{"self_loop", link_chain_pdf(LinkChain::kSelfLoop)},
                                                      {"back_and_forth", link_chain_pdf(LinkChain::kBackAndForth)},
                                                      {"long_chain", long_link_chain_pdf()},
                                                      {"repeated_next", repeated_next_pdf()}};
  int run = 0;
  for (const auto& [name, bytes] : files) {
    FormPdf f;
    f.name = QString::fromLatin1(name);
    f.bytes = bytes;
    const QString in = dir.file(f.name + ".pdf");
    ASSERT_TRUE(write_bytes(in, f.bytes));
    for (const bool through_qpdf : {false, true}) {
      ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
      for (const char* job : {"page reverse", "page select"}) {
        const std::string where = std::string(name) + ", " + job + ", " + reading_name(through_qpdf);
        const QString out = run_job(*this, prompts, dir.file(QStringLiteral("run%1").arg(++run)), job, f, in);
        ASSERT_FALSE(out.isEmpty()) << where << ": no output; it said: " << prompts.messages().join(" | ").toStdString();
        QString check;
        EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
        const std::vector<int> pages = QByteArray(job) == "page reverse" ? std::vector<int>{3, 2, 1} : std::vector<int>{2, 1};
        EXPECT_EQ(chain_runs(out), expected_chain_runs(in, pages)) << where;
      }
    }
  }
}

}  // namespace
