// Filled forms placed on sheets (N-up, booklet, single copy, and a page placed by the PDF layer) print
// their values where the widgets were, as a viewer prints the form: values in /V drawn from /DA
// and /DR where the producer left the appearance empty or out, in the characters, size and place
// poppler shows; hidden and non-printing widgets stay off the paper. Pages copied whole keep the
// form as it came: every widget's appearance, and /NeedAppearances where the inputs set it (where
// only some do, their values drawn as on sheets instead). Forms combined into one file keep one
// field per full name, every widget in /Fields, the first file's /DA and field order.
#include "support/form_pdfs.h"
#include "support/module_runs.h"
#include "support/pdf_probe.h"
#include "support/placed_pages.h"
#include "support/reader_switch.h"

#include "shared/pdf/pdflib.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <ostream>
#include <set>

// A form as a test parameter: its name, not its bytes.
static void PrintTo(const FormPdf& f, std::ostream* os) { *os << f.name.toStdString(); }

namespace {

QString words_text(const QList<TextWord>& words) {
  QStringList l;
  for (const TextWord& w : words)
    l << QStringLiteral("%1@%2,%3").arg(w.text).arg(w.xmin, 0, 'f', 0).arg(w.ymin, 0, 'f', 0);
  return l.join(' ');
}

// The words whose middles lie in a rectangle (pdftotext's coordinates, with 2 points to spare), in
// pdftotext's order.
QList<TextWord> words_in(const QList<TextWord>& words, double left, double top, double right, double bottom) {
  QList<TextWord> in;
  for (const TextWord& w : words) {
    const double cx = (w.xmin + w.xmax) / 2, cy = (w.ymin + w.ymax) / 2;
    if (cx > left - 2 && cx < right + 2 && cy > top - 2 && cy < bottom + 2) in << w;
  }
  return in;
}

QString joined(const QList<TextWord>& words) {
  QStringList l;
  for (const TextWord& w : words) l << w.text;
  return l.join(' ');
}

// What a check box or radio button of `f` shows where its page landed (tx, ty: how far pdftotext's
// coordinates moved), against what it should; empty when right. On: a dark mark in the middle
// half of the box (and the on-appearance's fill near its corner, when `fill` and the tick has
// one); off: nothing dark there.
QString tick_fault(const PageRender& r, const FormPdf& f, const FormTick& t, double tx, double ty, bool fill) {
  // A point of the input page in the render's coordinates (points from the bottom left).
  auto x_of = [&](double x) { return x + tx; };
  auto y_of = [&](double y) { return r.height_pt - (f.h - y + ty); };
  const QString box = QStringLiteral("the %1 box at %2,%3").arg(t.on ? "ticked" : "unticked").arg(x_of(t.llx)).arg(y_of(t.lly));
  const double w = t.urx - t.llx, h = t.ury - t.lly, step = 72 / r.dpi;
  int dark = 0, all = 0;
  for (double x = t.llx + w / 4; x < t.urx - w / 4; x += step)
    for (double y = t.lly + h / 4; y < t.ury - h / 4; y += step, ++all)
      dark += qGray(r.at(x_of(x), y_of(y)).rgb()) < 110;
  if (t.on && (all == 0 || dark * 25 < all)) return box + QStringLiteral(" shows no mark (%1 of %2 dark)").arg(dark).arg(all);
  if (!t.on && dark > 0) return box + QStringLiteral(" shows a mark (%1 of %2 dark)").arg(dark).arg(all);
  if (fill && t.on && t.colour.isValid()) {
    const QColor at = r.at(x_of(t.llx + 3), y_of(t.lly + 3));
    if (!color_near(at, t.colour)) return box + QStringLiteral(" lacks its fill (shows %1)").arg(at.name());
  }
  return {};
}

// A page's text as pdftotext reads it, without what poppler says of the file on the way.
std::string page_text(const QString& path, int page) {
  static const QRegularExpression said(QStringLiteral("^(Syntax|Internal|I/O|Config|Command Line) (Error|Warning)"));
  QStringList lines = pdf_text(path, page).split('\n');
  lines.removeIf([](const QString& l) { return said.match(l).hasMatch(); });
  return lines.join('\n').toStdString();
}

// The unembedded fonts of `out` are the inputs' own: those their pages name, and their forms' (/DR).
void expect_fonts_as_inputs(const std::vector<std::pair<const FormPdf*, QString>>& inputs, const QString& out,
                            const std::string& where) {
  QSet<QString> own;
  for (const auto& [f, in] : inputs) {
    for (const FontInfo& font : pdf_fonts(in))
      if (!font.embedded) own << font.name;
    QPDF q;
    q.setSuppressWarnings(true);
    q.processMemoryFile(f->name.toStdString().c_str(), f->bytes.constData(), size_t(f->bytes.size()));
    // Where QPDF cannot read the form, the fonts poppler finds are the judge.
    QPDFObjectHandle form = f->qpdf_reads ? q.getRoot().getKey("/AcroForm") : QPDFObjectHandle();
    QPDFObjectHandle dr = form.isDictionary() ? form.getKey("/DR") : QPDFObjectHandle();
    QPDFObjectHandle fonts = dr.isDictionary() ? dr.getKey("/Font") : QPDFObjectHandle();
    if (fonts.isDictionary())
      for (auto [name, font] : fonts.getDictAsMap())
        if (font.isDictionary() && font.getKey("/BaseFont").isName())
          own << QString::fromStdString(font.getKey("/BaseFont").getName().substr(1));
  }
  for (const FontInfo& font : pdf_fonts(out))
    EXPECT_TRUE(font.embedded || own.contains(font.name))
        << where << ": the font " << font.name.toStdString() << " (" << font.type.toStdString()
        << ") is not embedded, and the input has no such font of its own";
}

// The values of `f` print on the pages of `out` where their widgets were, in the words the input
// shows (its fixture's words), on every place one of its pages shows (found by the page's marker
// word, and where it landed: a page placed without scaling or turning moves every word alike); a
// value whose size or start the form leaves to viewers as poppler draws it in the input; ticked
// boxes and radio buttons marked, the others not; values that must not print are on no page;
// every page of `f` is placed somewhere.
void expect_values_placed(const FormPdf& f, const QString& in, const QString& out, const std::string& where) {
  // The input's words as poppler shows them (pdftotext's coordinates: from the top left, y down),
  // and its markers.
  std::vector<QList<TextWord>> input(f.markers.size());
  std::vector<TextWord> marker(f.markers.size());
  for (int p = 1; p <= int(f.markers.size()); ++p) {
    input[size_t(p - 1)] = pdf_words(in, p);
    bool found = false;
    for (const TextWord& w : input[size_t(p - 1)])
      if (w.text == f.markers[p - 1]) marker[size_t(p - 1)] = w, found = true;
    ASSERT_TRUE(found) << f.name.toStdString() << ": no marker on input page " << p;
  }
  std::vector<int> placed(f.markers.size(), 0);
  const int count = pdf_page_count(out);
  ASSERT_GT(count, 0) << where << ": the output cannot be read";
  for (int o = 1; o <= count; ++o) {
    const QList<TextWord> words = pdf_words(out, o);
    const std::string sheet = where + ", output page " + std::to_string(o);
    for (const FormValue& v : f.values) {
      if (v.printed) continue;
      for (const TextWord& w : words)
        EXPECT_NE(w.text, v.word) << sheet << ": prints \"" << v.word.toStdString()
                                  << "\", whose widget is hidden or does not print";
    }
    PageRender render;
    QStringList missing;  // each place a value should print as it does in the input and does not
    for (const TextWord& m : words) {
      const int p = int(f.markers.indexOf(m.text)) + 1;
      if (p == 0) continue;
      const TextWord& at = marker[size_t(p - 1)];
      if (std::abs((m.xmax - m.xmin) - (at.xmax - at.xmin)) > 1 ||
          std::abs((m.ymax - m.ymin) - (at.ymax - at.ymin)) > 1) {
        ADD_FAILURE() << sheet << ": input page " << p
                      << " placed scaled or turned; the check takes pages placed as they are";
        continue;
      }
      ++placed[size_t(p - 1)];
      const double tx = m.xmin - at.xmin, ty = m.ymin - at.ymin;
      for (const FormValue& v : f.values) {
        if (v.page != p || !v.printed) continue;
        // The widget's rectangle where the page landed, in pdftotext's coordinates.
        const double left = v.llx + tx, right = v.urx + tx, top = f.h - v.ury + ty, bottom = f.h - v.lly + ty;
        const QList<TextWord> shown = words_in(words, left, top, right, bottom);
        const QString place = QStringLiteral("\"%1\" in [%2 %3 %4 %5]").arg(v.word).arg(left).arg(top).arg(right).arg(bottom);
        if (joined(shown) != v.word) {
          missing << place + QStringLiteral(" shows \"%1\"").arg(joined(shown));
          continue;
        }
        const QList<TextWord> viewer = words_in(input[size_t(p - 1)], v.llx, f.h - v.ury, v.urx, f.h - v.lly);
        if ((!v.viewer_size && !v.viewer_x) || viewer.isEmpty()) continue;
        const TextWord &a = viewer.first(), &b = shown.first();
        const double ha = a.ymax - a.ymin, hb = b.ymax - b.ymin;
        if (v.viewer_size && std::abs(hb - ha) > 0.15 * ha)
          missing << place + QStringLiteral(" drawn %1 high where poppler draws it %2 high").arg(hb).arg(ha);
        if (v.viewer_x && std::abs(b.xmin - (a.xmin + tx)) > 3)
          missing << place + QStringLiteral(" starts at %1 where poppler starts it at %2").arg(b.xmin).arg(a.xmin + tx);
      }
      for (const FormTick& t : f.ticks) {
        if (t.page != p) continue;
        if (!render.ok()) render = render_pdf_page_poppler(out, o);
        ASSERT_TRUE(render.ok()) << sheet << ": does not render";
        const QString fault = tick_fault(render, f, t, tx, ty, true);
        if (!fault.isEmpty()) missing << fault;
      }
    }
    EXPECT_TRUE(missing.isEmpty()) << sheet << ": not printed as the input prints it (" << f.what.toStdString()
                                   << "): " << missing.join(", ").toStdString()
                                   << "; the page shows: " << words_text(words).toStdString();
  }
  for (size_t p = 0; p < placed.size(); ++p)
    EXPECT_GT(placed[p], 0) << where << ": input page " << p + 1 << " (\"" << f.markers[qsizetype(p)].toStdString()
                            << "\") is on no output page";
  expect_fonts_as_inputs({{&f, in}}, out, where);
}

class FormSheets : public ModuleRunsTest, public ::testing::WithParamInterface<FormPdf> {
 protected:
  // Pages of the form placed by the layer as imposition places them: each on a sheet of its own,
  // moved off the sheet's origin.
  QString placed_by_layer(const QString& in, const QString& out) { return placed_on_sheets(in, out, 250, 60); }
};

// What a viewer prints of the form is what the fixture says (so that the sheets are held to it):
// each value in its box as poppler draws it, ticked boxes marked and the others not.
TEST_P(FormSheets, ViewerPrintsTheValues) {
  const FormPdf& f = GetParam();
  if (f.bytes.isEmpty()) GTEST_SKIP() << f.name.toStdString() << ": no installed font to make it with";
  const QString in = dir.file(f.name + ".pdf");
  ASSERT_TRUE(write_bytes(in, f.bytes));
  QString check;
  if (f.qpdf_reads) {
    EXPECT_TRUE(qpdf_check(in, &check)) << check.toStdString();
  }
  for (const FormValue& v : f.values) {
    // pdftotext shows the screen: no-print widgets show there, hidden ones do not.
    if (!v.printed || !v.poppler_shows) continue;
    const QList<TextWord> words = pdf_words(in, v.page);
    EXPECT_EQ(joined(words_in(words, v.llx, f.h - v.ury, v.urx, f.h - v.lly)).toStdString(), v.word.toStdString())
        << f.name.toStdString() << ": the page shows " << words_text(words).toStdString();
  }
  for (const FormTick& t : f.ticks) {
    const PageRender r = render_pdf_page_poppler(in, t.page);
    ASSERT_TRUE(r.ok());
    // Poppler redraws a button whose form asks it to, so the fill of its own appearance is not judged.
    EXPECT_EQ(tick_fault(r, f, t, 0, 0, false).toStdString(), "") << f.name.toStdString();
  }
}

// Through N-up, booklet and single copy, and placed by the layer, in both readings.
TEST_P(FormSheets, ValuesPrintWhereTheirWidgetsWere) {
  const FormPdf& f = GetParam();
  if (f.bytes.isEmpty()) GTEST_SKIP() << f.name.toStdString() << ": no installed font to make it with";
  const QString helper = dir.file("helper.pdf");
  FixturePage plain;
  plain.w = 300;
  plain.h = 420;
  ASSERT_TRUE(write_fixture(helper, {plain}));
  const QString in = dir.file(f.name + ".pdf");
  ASSERT_TRUE(write_bytes(in, f.bytes));
  for (const bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    for (const char* job : {"ups", "centre_pin", "single_copy", "layer"}) {
      const std::string where = f.name.toStdString() + " through " + job + ", " + reading_name(through_qpdf);
      const QString folder = dir.file(QStringLiteral("%1-%2-%3").arg(f.name, job).arg(through_qpdf));
      QString out;
      if (QByteArray(job) == "layer") {
        QDir().mkpath(folder);
        out = placed_by_layer(in, folder + "/placed.pdf");
      } else {
        std::unique_ptr<ModuleRun> r = module_run(job, helper);
        ASSERT_TRUE(r);
        const QStringList left = run_in_folder(*r, prompts, folder, f.name + ".pdf", f.bytes);
        if (left.size() != 1 || !QFileInfo(left.first()).isFile()) {
          ADD_FAILURE() << where << ": no output; it said: " << prompts.messages().join(" | ").toStdString();
          continue;
        }
        out = left.first();
      }
      QString check;
      EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
      expect_values_placed(f, in, out, where);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, FormSheets, ::testing::ValuesIn(placed_forms()),
                         [](const ::testing::TestParamInfo<FormPdf>& info) { return info.param.name.toStdString(); });

// Push buttons drawn by no one but the viewer (PDFKit's: a caption only in /MK /CA, no /DA of their
// own): each caption inks its box where poppler inks it in the input, as much of it (the form's font
// at the size that fits the box), over the background /MK /BG gives; through N-up and placed by the
// layer, both readings.
class ButtonCaptions : public HelperRunsTest {};

TEST_F(ButtonCaptions, CaptionsPrintAsPopplerPrintsThem) {
  const FormPdf f = pdfkit_button_form();
  const QString in = dir.file(f.name + ".pdf");
  ASSERT_TRUE(write_bytes(in, f.bytes));
  const PageRender input = render_pdf_page_poppler(in, 1);
  ASSERT_TRUE(input.ok());
  TextWord at;
  for (const TextWord& w : pdf_words(in, 1))
    if (w.text == f.markers[0]) at = w;
  // The black pixels in a box (points from the render's lower left).
  auto black = [](const PageRender& r, double x0, double y0, double x1, double y1) {
    int n = 0;
    for (double y = y0; y < y1; y += 72 / r.dpi)
      for (double x = x0; x < x1; x += 72 / r.dpi) n += color_near(r.at(x, y), Qt::black, 60);
    return n;
  };
  for (const bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    for (const char* job : {"ups", "layer"}) {
      const std::string where = std::string(job) + ", " + reading_name(through_qpdf);
      const QString folder = dir.file(QStringLiteral("buttons-%1-%2").arg(job).arg(through_qpdf));
      const QString out = job_output(job, helper, prompts, folder, f.name + ".pdf", f.bytes, 250, 60, where);
      if (out.isEmpty()) continue;
      TextWord m;
      for (const TextWord& w : pdf_words(out, 1))
        if (w.text == f.markers[0]) m = w;
      ASSERT_GT(m.xmax, 0) << where << ": the page is on no sheet";
      const PageRender sheet = render_pdf_page_poppler(out, 1);
      ASSERT_TRUE(sheet.ok()) << where;
      // From the input page to the sheet (pdftotext's coordinates run down the page).
      const double dx = m.xmin - at.xmin, dy = sheet.height_pt - (f.h + m.ymin - at.ymin);
      for (const FormValue& v : f.values) {
        const QRectF want = ink_box(input, v.llx, v.lly, v.urx, v.ury, Qt::black);
        const QRectF got =
            ink_box(sheet, v.llx + dx, v.lly + dy, v.urx + dx, v.ury + dy, Qt::black).translated(-dx, -dy);
        ASSERT_FALSE(want.isNull()) << v.word.toStdString() << ": poppler prints no caption";
        EXPECT_TRUE(std::abs(got.left() - want.left()) <= 1.5 && std::abs(got.right() - want.right()) <= 1.5 &&
                    std::abs(got.top() - want.top()) <= 1.5 && std::abs(got.bottom() - want.bottom()) <= 1.5)
            << where << ": \"" << v.word.toStdString() << "\" inked at " << got.left() << "," << got.top() << " to "
            << got.right() << "," << got.bottom() << " where poppler inks " << want.left() << "," << want.top()
            << " to " << want.right() << "," << want.bottom();
        const int a = black(input, v.llx, v.lly, v.urx, v.ury);
        const int b = black(sheet, v.llx + dx, v.lly + dy, v.urx + dx, v.ury + dy);
        EXPECT_NEAR(b, a, 0.15 * a) << where << ": \"" << v.word.toStdString() << "\" black pixels";
      }
      const FormValue& reset = f.values[1];
      EXPECT_TRUE(color_near(sheet.at(reset.llx + 2 + dx, reset.lly + 2 + dy), input.at(reset.llx + 2, reset.lly + 2)))
          << where << ": the button's background";
    }
  }
}

// ---- Combining

// A terminal field of an output's /AcroForm as /Fields reaches it.
struct OutField {
  std::string name;   // full name
  std::string value;  // /V, inherited from its parents where it has none
  std::string da;     // its /DA, its parents', else the document's
};

struct OutForm {
  QPDFObjectHandle acroform;
  std::vector<OutField> fields;           // depth first, in /Fields order
  std::map<QPDFObjGen, size_t> field_of;  // every node /Fields reaches: the terminal field it is or belongs to
};

OutForm read_form(QPDF& q) {
  OutForm form;
  form.acroform = q.getRoot().getKey("/AcroForm");
  if (!form.acroform.isDictionary()) return form;
  QPDFObjectHandle doc_da = form.acroform.getKey("/DA");
  std::set<QPDFObjGen> seen;
  std::function<void(QPDFObjectHandle, std::string, QPDFObjectHandle, QPDFObjectHandle, int)> walk =
      [&](QPDFObjectHandle node, std::string name, QPDFObjectHandle v, QPDFObjectHandle da, int depth) {
        if (!node.isDictionary() || depth > 20 || (node.isIndirect() && !seen.insert(node.getObjGen()).second)) return;
        if (node.getKey("/T").isString()) name += (name.empty() ? "" : ".") + node.getKey("/T").getUTF8Value();
        if (node.hasKey("/V")) v = node.getKey("/V");
        if (node.getKey("/DA").isString()) da = node.getKey("/DA");
        std::vector<QPDFObjectHandle> fields, widgets;
        if (node.getKey("/Kids").isArray())
          for (QPDFObjectHandle k : node.getKey("/Kids").getArrayAsVector())
            (k.hasKey("/T") ? fields : widgets).push_back(k);
        if (fields.empty()) {
          form.field_of[node.getObjGen()] = form.fields.size();
          for (QPDFObjectHandle w : widgets) form.field_of[w.getObjGen()] = form.fields.size();
          form.fields.push_back({name, v.isInitialized() ? v.unparse() : "", da.isString() ? da.getUTF8Value() : ""});
        }
        for (QPDFObjectHandle k : fields) walk(k, name, v, da, depth + 1);
      };
  if (form.acroform.getKey("/Fields").isArray())
    for (QPDFObjectHandle f : form.acroform.getKey("/Fields").getArrayAsVector())
      walk(f, "", QPDFObjectHandle(), doc_da, 0);
  return form;
}

// An output read into q and its form read; `qpdf --check` clean when checked.
OutForm read_output(const QString& out, QPDF& q, const std::string& where, bool checked = true) {
  if (checked) {
    QString check;
    EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
  }
  q.processFile(QFile::encodeName(out).constData());
  return read_form(q);
}

std::vector<QPDFObjectHandle> widgets_of(QPDFObjectHandle page) {
  std::vector<QPDFObjectHandle> w;
  for (QPDFAnnotationObjectHelper a : QPDFPageObjectHelper(page).getAnnotations("/Widget"))
    w.push_back(a.getObjectHandle());
  return w;
}

// Every widget of every page belongs to a field /Fields reaches, and no two fields share a full name.
void expect_fields_whole(QPDF& q, const OutForm& form, const std::string& where) {
  std::map<std::string, int> names;
  for (const OutField& f : form.fields) ++names[f.name];
  for (const auto& [name, times] : names)
    EXPECT_EQ(times, 1) << where << ": " << times << " fields named \"" << name << "\"";
  int o = 0;
  for (QPDFObjectHandle pg : q.getAllPages()) {
    ++o;
    for (QPDFObjectHandle w : widgets_of(pg))
      EXPECT_TRUE(form.field_of.count(w.getObjGen()))
          << where << ", output page " << o << ": widget " << w.getObjGen().unparse(' ') << " ("
          << w.getKey("/T").unparse() << ", parent " << w.getKey("/Parent").unparse()
          << ") is not reached from /AcroForm /Fields";
  }
}

// A /DA with its font resource named by the font's /BaseFont in `dr`: combining forms may rename
// resources, never change the font a field is drawn with.
std::string da_font(const std::string& da, QPDFObjectHandle dr) {
  std::vector<std::string> t;
  for (const QString& part : QString::fromStdString(da).split(' ', Qt::SkipEmptyParts)) t.push_back(part.toStdString());
  for (size_t i = 2; i < t.size(); ++i) {
    if (t[i] != "Tf") continue;
    QPDFObjectHandle font = dr.isDictionary() ? dr.getKey("/Font") : QPDFObjectHandle::newNull();
    font = font.isDictionary() ? font.getKey(t[i - 2]) : QPDFObjectHandle::newNull();
    t[i - 2] = font.isDictionary() && font.getKey("/BaseFont").isName() ? font.getKey("/BaseFont").getName()
                                                                        : t[i - 2] + " (not in /DR)";
  }
  std::string s;
  for (const std::string& part : t) s += (s.empty() ? "" : " ") + part;
  return s.empty() ? "(none)" : s;
}

// The form's fields in /Fields order as "value /DA", and (in doc_da) its document /DA, each /DA
// with its font named as da_font names it.
std::vector<std::string> input_fields(const FormPdf& f, std::string* doc_da) {
  QPDF q;
  q.setSuppressWarnings(true);
  q.processMemoryFile(f.name.toStdString().c_str(), f.bytes.constData(), size_t(f.bytes.size()));
  QPDFObjectHandle dr = q.getRoot().getKey("/AcroForm").getKey("/DR");
  *doc_da = da_font(f.da.toStdString(), dr);
  std::vector<std::string> v;
  for (const FormField& field : f.fields)
    v.push_back(field.value.toStdString() + " " + da_font(field.da.toStdString(), dr));
  return v;
}

enum class Way { Layer, Run };

// Forms written to files, combined and copied whole.
class FormFiles : public ModuleRunsTest {
 protected:
  QString file_of(const FormPdf& f) {
    const QString path = dir.file(f.name + ".pdf");
    if (!QFileInfo::exists(path)) {
      EXPECT_TRUE(write_bytes(path, f.bytes));
    }
    return path;
  }

  // The first file's pages, then the second's: through the layer's whole-file import or the
  // combining window.
  QString combined(const FormPdf& first, const FormPdf& second, Way way, bool through_qpdf) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const QString a = file_of(first), b = file_of(second);
    const QString folder =
        dir.file(QStringLiteral("%1+%2-%3-%4").arg(first.name, second.name).arg(int(way)).arg(through_qpdf));
    if (way == Way::Layer) {
      QDir().mkpath(folder);
      const QString out = folder + "/combined.pdf";
      PdfLib pdf;
      EXPECT_TRUE(pdf.CreateNewPDF(out));
      for (const QString& in : {a, b}) {
        EXPECT_GE(pdf.OpenImportFile(in), 0) << pdf.last_error().toStdString();
        EXPECT_GT(pdf.ImportPDFFile(pdf.GetPageCount() + 1), 0) << pdf.last_error().toStdString();
      }
      EXPECT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
      return out;
    }
    std::unique_ptr<ModuleRun> r = module_run("combine", b);
    EXPECT_TRUE(r);
    if (!r) return {};
    const QStringList left = run_in_folder(*r, prompts, folder, first.name + ".pdf", first.bytes);
    if (left.size() != 1 || !QFileInfo(left.first()).isFile()) {
      ADD_FAILURE() << "combine: no output; it said: " << prompts.messages().join(" | ").toStdString();
      return {};
    }
    return left.first();
  }

  // The form's pages in reverse order: copied whole by the layer, or by the page window.
  QString reversed(const FormPdf& f, Way way, bool through_qpdf) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const QString in = file_of(f);
    const QString folder = dir.file(QStringLiteral("%1-reversed-%2-%3").arg(f.name).arg(int(way)).arg(through_qpdf));
    if (way == Way::Layer) {
      QDir().mkpath(folder);
      const QString out = folder + "/reversed.pdf";
      PdfLib pdf;
      EXPECT_GE(pdf.OpenImportFile(in), 0) << pdf.last_error().toStdString();
      EXPECT_TRUE(pdf.CreateNewPDF(out));
      for (int p = pdf.GetInPageCount(); p >= 1; --p) EXPECT_GT(pdf.ImportPDFPage(p), 0) << pdf.last_error().toStdString();
      EXPECT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
      return out;
    }
    std::unique_ptr<ModuleRun> r = module_run("page reverse", in);
    EXPECT_TRUE(r);
    if (!r) return {};
    const QStringList left = run_in_folder(*r, prompts, folder, f.name + ".pdf", f.bytes);
    if (left.size() != 1 || !QFileInfo(left.first()).isFile()) {
      ADD_FAILURE() << "page reverse: no output; it said: " << prompts.messages().join(" | ").toStdString();
      return {};
    }
    return left.first();
  }

  // Each output page a copy of an input page (output pages `from` on; without it, every page of the
  // output): it reads as that page (pdftotext), its widgets keep their /AS and /AP as they came, and
  // its boxes show ticked or not as the input shows them.
  void expect_pages_as_input(const QString& out, const std::vector<std::pair<const FormPdf*, int>>& copies,
                             const std::string& where, int from = 0) {
    if (from == 0) {
      ASSERT_EQ(pdf_page_count(out), int(copies.size())) << where;
      from = 1;
    }
    for (int o = from; o < from + int(copies.size()); ++o) {
      const FormPdf& f = *copies[size_t(o - from)].first;
      const int p = copies[size_t(o - from)].second;
      const QString in = file_of(f);
      const std::string page = where + ", output page " + std::to_string(o) + " (" + f.name.toStdString() + " page " +
                               std::to_string(p) + ")";
      EXPECT_EQ(page_text(out, o), page_text(in, p)) << page << ": does not read as the page it copies";
      EXPECT_EQ(pdf_widget_appearances(out, o).join('\n').toStdString(),
                pdf_widget_appearances(in, p).join('\n').toStdString())
          << page << ": the widgets' appearances are not as they came";
      PageRender render;
      for (const FormTick& t : f.ticks) {
        if (t.page != p) continue;
        if (!render.ok()) render = render_pdf_page_poppler(out, o);
        ASSERT_TRUE(render.ok()) << page << ": does not render";
        EXPECT_EQ(tick_fault(render, f, t, 0, 0, false).toStdString(), "") << page;
      }
    }
  }

  // Output page o, a copy of page p of `f` whose values the output draws (its form asked viewers to
  // draw them, the output's does not): every printing value reads in its widget's box as the
  // fixture says viewers show it, and its boxes are ticked or not as in the input.
  void expect_values_drawn(const QString& out, int o, const FormPdf& f, int p, const std::string& where) {
    const std::string page = where + ", output page " + std::to_string(o) + " (" + f.name.toStdString() + " page " +
                             std::to_string(p) + ")";
    const QList<TextWord> words = pdf_words(out, o);
    for (const FormValue& v : f.values) {
      if (v.page != p || !v.printed) continue;
      EXPECT_EQ(joined(words_in(words, v.llx, f.h - v.ury, v.urx, f.h - v.lly)).toStdString(), v.word.toStdString())
          << page << ": the page shows " << words_text(words).toStdString();
    }
    const PageRender render = render_pdf_page_poppler(out, o);
    ASSERT_TRUE(render.ok()) << page << ": does not render";
    for (const FormTick& t : f.ticks) {
      if (t.page == p) {
        EXPECT_EQ(tick_fault(render, f, t, 0, 0, false).toStdString(), "") << page;
      }
    }
  }
};

class FormCombine : public FormFiles {};

const char* way_name(Way w) { return w == Way::Layer ? "the layer's file import" : "the combining window"; }

// Two files with a field "Name" each, in both orders, both ways: the output has one field per full
// name, both values, every widget in /Fields; the office export's page without fields is as it was.
TEST_F(FormCombine, FieldsOfBothFilesKeepDistinctNamesAndTheirValues) {
  const FormPdf office = office_form(), drawn = drawn_form();
  for (const Way way : {Way::Layer, Way::Run})
    for (const bool office_first : {true, false}) {
      const FormPdf& first = office_first ? office : drawn;
      const FormPdf& second = office_first ? drawn : office;
      const std::string where =
          first.name.toStdString() + " then " + second.name.toStdString() + " through " + way_name(way);
      const QString out = combined(first, second, way, false);
      if (out.isEmpty()) continue;
      QPDF q;
      OutForm form = read_output(out, q, where);
      ASSERT_TRUE(form.acroform.isDictionary()) << where << ": no /AcroForm";
      expect_fields_whole(q, form, where);
      std::multiset<std::string> values;
      for (const OutField& f : form.fields) values.insert(f.value);
      for (const FormPdf* in : {&office, &drawn})
        for (const FormField& f : in->fields)
          EXPECT_TRUE(values.count(f.value.toStdString()))
              << where << ": the value " << f.value.toStdString() << " of " << in->name.toStdString() << "'s field "
              << f.name.toStdString() << " is lost";
      // The page without fields.
      const QString remarks_in = file_of(office);
      for (int o = 1; o <= pdf_page_count(out); ++o) {
        if (!pdf_text(out, o).contains(QStringLiteral("Remarks"))) continue;
        EXPECT_EQ(pdf_page_content(out, o), pdf_page_content(remarks_in, 2)) << where << ", output page " << o;
        EXPECT_TRUE(pdf_page_key(out, o, "/Annots").isEmpty())
            << where << ", output page " << o << ": a page without fields has /Annots "
            << pdf_page_key(out, o, "/Annots").toStdString();
      }
    }
}

// The same page copied twice: the second copy's widgets are fields of their own, under other names.
TEST_F(FormCombine, PageCopiedTwiceHasFieldsOfItsOwn) {
  const FormPdf office = office_form();
  for (const bool through_qpdf : {false, true}) {
    const std::string where = std::string("office page 1 copied twice, ") + reading_name(through_qpdf);
    const QString out = dir.file(QStringLiteral("twice-%1.pdf").arg(through_qpdf));
    {
      ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
      PdfLib pdf;
      ASSERT_GE(pdf.OpenImportFile(file_of(office)), 0);
      ASSERT_TRUE(pdf.CreateNewPDF(out));
      EXPECT_EQ(pdf.ImportPDFPage(1), 1);
      EXPECT_EQ(pdf.ImportPDFPage(1), 2);
      ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
    }
    QPDF q;
    OutForm form = read_output(out, q, where);
    ASSERT_TRUE(form.acroform.isDictionary()) << where << ": no /AcroForm";
    expect_fields_whole(q, form, where);
    const std::vector<QPDFObjectHandle> one = widgets_of(q.getAllPages()[0]), two = widgets_of(q.getAllPages()[1]);
    ASSERT_EQ(one.size(), office.fields.size()) << where;
    ASSERT_EQ(two.size(), one.size()) << where;
    for (size_t i = 0; i < one.size(); ++i) {
      EXPECT_NE(one[i].getObjGen(), two[i].getObjGen())
          << where << ": both copies show widget " << i << " as one object";
      const auto a = form.field_of.find(one[i].getObjGen()), b = form.field_of.find(two[i].getObjGen());
      if (a == form.field_of.end() || b == form.field_of.end()) continue;  // said above
      const OutField &fa = form.fields[a->second], &fb = form.fields[b->second];
      EXPECT_NE(fa.name, fb.name) << where << ": both copies of " << office.fields[i].name.toStdString()
                                  << " are the field \"" << fa.name << "\"";
      EXPECT_EQ(fb.value, office.fields[i].value.toStdString()) << where << ": the second copy of " << fa.name;
    }
  }
}

// A form that relies on /NeedAppearances combined with one whose values are drawn: the output does
// not ask viewers to draw (they would redraw the drawn form's values too); the drawn form's widgets
// keep the appearances they came with and the other's values are drawn as its viewers draw them;
// the document /DA and the field order are the first file's, and each field is still drawn with
// the /DA it had. In either order, both ways, in both readings.
TEST_F(FormCombine, EachInputShowsTheValuesItLeftToViewers) {
  const FormPdf drawn = drawn_form();
  for (const FormPdf& relying : {office_form(), pdftex_form()})
    for (const Way way : {Way::Layer, Way::Run})
      for (const bool through_qpdf : {false, true})
        for (const bool relying_first : {true, false}) {
          const FormPdf& first = relying_first ? relying : drawn;
          const FormPdf& second = relying_first ? drawn : relying;
          const std::string where = first.name.toStdString() + " then " + second.name.toStdString() + " through " +
                                    way_name(way) + ", " + reading_name(through_qpdf);
          const QString out = combined(first, second, way, through_qpdf);
          if (out.isEmpty()) continue;
          QPDF q;
          OutForm form = read_output(out, q, where, false);
          ASSERT_TRUE(form.acroform.isDictionary()) << where << ": no /AcroForm";
          EXPECT_FALSE(pdf_need_appearances(out)) << where << ": viewers asked to redraw " << drawn.name.toStdString();
          QPDFObjectHandle dr = form.acroform.getKey("/DR");
          std::string first_da, second_da;
          std::vector<std::string> expected = input_fields(first, &first_da), order;
          for (const std::string& f : input_fields(second, &second_da)) expected.push_back(f);
          EXPECT_EQ(
              da_font(form.acroform.getKey("/DA").isString() ? form.acroform.getKey("/DA").getUTF8Value() : "", dr),
              first_da)
              << where << ": the document /DA";
          for (const OutField& f : form.fields) order.push_back(f.value + " " + da_font(f.da, dr));
          EXPECT_EQ(order, expected) << where << ": the fields' values and /DA in /Fields order";
          // The drawn form's widgets as they came, every page reading as the one it copies, and the
          // values shown.
          ASSERT_EQ(pdf_page_count(out), int(first.markers.size() + second.markers.size())) << where;
          int o = 0;
          for (const FormPdf* in : {&first, &second})
            for (int p = 1; p <= int(in->markers.size()); ++p) {
              ++o;
              if (in == &drawn)
                expect_pages_as_input(out, {{in, p}}, where, o);
              else
                expect_values_drawn(out, o, *in, p, where);
            }
          QString text;
          for (int p = 1; p <= pdf_page_count(out); ++p) text += pdf_text(out, p);
          for (const FormPdf* in : {&first, &second})
            for (const FormValue& v : in->values)
              EXPECT_TRUE(text.contains(v.word)) << where << ": \"" << v.word.toStdString() << "\" not shown";
        }
}

// ---- Whole-page copies

class FormPages : public FormFiles, public ::testing::WithParamInterface<FormPdf> {};

// Pages copied whole keep the form exactly as it came: reversed (by the layer and by the page
// window) and combined with a form whose values are drawn (by the layer, the drawn form first, and
// by the combining window, the drawn form last), every page reads as the page it copies, every
// widget keeps its /AS and /AP (none stays none, an empty one stays empty, an old one stays old),
// boxes are ticked or not as in the input, and /NeedAppearances is true where the input sets it.
// Only a form that sets it combined with the drawn one, which does not, is not kept so: the output
// does not ask viewers to draw, and that form's values show as its viewers show them. Both readings.
TEST_P(FormPages, WholePageCopiesKeepTheFormAsItCame) {
  const FormPdf& f = GetParam();
  if (f.bytes.isEmpty()) GTEST_SKIP() << f.name.toStdString() << ": no installed font to make it with";
  const FormPdf drawn = drawn_form();
  const bool f_asks = pdf_need_appearances(file_of(f)), drawn_asks = pdf_need_appearances(file_of(drawn));
  ASSERT_FALSE(drawn_asks);
  const int n = int(f.markers.size());
  for (const bool through_qpdf : {false, true})
    for (const Way way : {Way::Layer, Way::Run})
      for (const bool combining : {false, true}) {
        const std::string where = f.name.toStdString() + (combining ? " combined with " + drawn.name.toStdString() : " reversed") +
                                  " through " + (way == Way::Layer ? "the layer" : combining ? "the combining window" : "the page window") +
                                  ", " + reading_name(through_qpdf);
        std::vector<std::pair<const FormPdf*, int>> copies;
        QString out;
        if (!combining) {
          out = reversed(f, way, through_qpdf);
          for (int p = n; p >= 1; --p) copies.emplace_back(&f, p);
        } else {
          const FormPdf& first = way == Way::Layer ? drawn : f;
          const FormPdf& second = way == Way::Layer ? f : drawn;
          out = combined(first, second, way, through_qpdf);
          for (const FormPdf* in : {&first, &second})
            for (int p = 1; p <= int(in->markers.size()); ++p) copies.emplace_back(in, p);
        }
        if (out.isEmpty()) continue;
        QString check;
        EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
        if (combining && f_asks) {
          ASSERT_EQ(pdf_page_count(out), int(copies.size())) << where;
          for (int o = 1; o <= int(copies.size()); ++o)
            if (copies[size_t(o - 1)].first == &f)
              expect_values_drawn(out, o, f, copies[size_t(o - 1)].second, where);
            else
              expect_pages_as_input(out, {copies[size_t(o - 1)]}, where, o);
          EXPECT_FALSE(pdf_need_appearances(out)) << where << ": viewers asked to redraw " << drawn.name.toStdString();
          expect_fonts_as_inputs({{&f, file_of(f)}, {&drawn, file_of(drawn)}}, out, where);
          continue;
        }
        expect_pages_as_input(out, copies, where);
        EXPECT_EQ(pdf_need_appearances(out), f_asks)
            << where << ": /NeedAppearances " << (f_asks ? "not true, which the input sets" : "true, which no input sets");
      }
}

INSTANTIATE_TEST_SUITE_P(Forms, FormPages, ::testing::ValuesIn(all_forms()),
                         [](const ::testing::TestParamInfo<FormPdf>& info) { return info.param.name.toStdString(); });

// A form library's file with every object but the content in object streams, one widget's /MaxLen
// past 64 bits (QPDF reads objects of that stream as null; viewers read the number as a real):
// reversed and combined with a drawn form, both ways and in both readings, the page reads as
// poppler reads the input's, and the output's form is the input's: both fields in /Fields with
// their values and /MaxLen, /NeedAppearances true where it is alone.
TEST_F(FormCombine, FormInObjectStreamsBesideANumberPast64BitsIsCopiedWhole) {
  const FormPdf f = huge_number_packed_form(), drawn = drawn_form();
  const QString in = file_of(f);
  const std::string shown = page_text(in, 1);
  for (const FormValue& v : f.values) ASSERT_NE(shown.find(v.word.toStdString()), std::string::npos) << shown;
  for (const bool through_qpdf : {false, true})
    for (const Way way : {Way::Layer, Way::Run})
      for (const bool combining : {false, true}) {
        const std::string where = f.name.toStdString() + (combining ? " combined" : " reversed") + " through " +
                                  (way == Way::Layer ? "the layer" : "its window") + ", " + reading_name(through_qpdf);
        const QString out = combining ? combined(drawn, f, way, through_qpdf) : reversed(f, way, through_qpdf);
        if (out.isEmpty()) continue;
        QPDF q;
        OutForm form = read_output(out, q, where);
        ASSERT_TRUE(form.acroform.isDictionary()) << where << ": no /AcroForm";
        expect_fields_whole(q, form, where);
        // Combined with a form that does not ask viewers to draw, the output does not either.
        EXPECT_EQ(pdf_need_appearances(out), !combining) << where;
        const int page = combining ? pdf_page_count(out) : 1;
        EXPECT_EQ(page_text(out, page), shown) << where;
        std::vector<std::string> values;
        for (const OutField& o : form.fields) values.push_back(o.value);
        for (const FormField& field : f.fields)
          EXPECT_NE(std::find(values.begin(), values.end(), field.value.toStdString()), values.end())
              << where << ": " << field.name.toStdString() << " lost";
        std::vector<QPDFObjectHandle> widgets = widgets_of(q.getAllPages()[size_t(page - 1)]);
        ASSERT_EQ(widgets.size(), f.fields.size()) << where;
        EXPECT_TRUE(widgets[1].getKey("/MaxLen").isReal()) << where << ": /MaxLen " << widgets[1].getKey("/MaxLen").unparse();
      }
}

}  // namespace
