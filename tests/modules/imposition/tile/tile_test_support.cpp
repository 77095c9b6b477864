/*
 * Fills in the tiling window for a test and turns a finished output file back into SeenSheet
 * values that a test can compare. read_tile_sheets works in two stages: QPDF supplies the page
 * boxes and the decoded content, which read_content runs through a small graphics-state
 * interpreter, and then pdftotext supplies the label text, matched to the sheets by position. The
 * two helpers for an earlier output belong on either side of a job, since one writes the fixed
 * content that the other looks for.
 */
#include "tile_test_support.h"

#include "shared/controls/measure.h"

#include <QCheckBox>
#include <QFile>
#include <QProcess>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <sstream>
#include <vector>

// Sets the unit, all six sizes and both check boxes, so nothing from a preset or an earlier job
// stays. Neighbouring tiles step by print size less overlap: 250 - 10 = 240 across and 350 - 10 =
// 340 up.
void TileTest::example_settings(tile* w, bool auto_rotate) {
  Module1::pref_unit = QStringLiteral("pt");
  w->sh_wd->setText("300");
  w->sh_ht->setText("400");
  w->prt_wd->setText("250");
  w->prt_ht->setText("350");
  w->overlap->setText("10");
  w->info_space->setText("");
  w->duplex->setChecked(false);
  w->auto_rotate->setChecked(auto_rotate);
}

// Leaves the unit, info space and check boxes as they are; after example_settings, which switches
// to points, the caller has to set mm again.
void TileTest::a4_settings(tile* w) {
  w->sh_wd->setText("210");
  w->sh_ht->setText("297");
  w->prt_wd->setText("190");
  w->prt_ht->setText("277");
  w->overlap->setText("10");
}

// A failed ASSERT here leaves only this helper, so the calling test records the failure but runs
// on.
void TileTest::put_earlier_output(const QString& path) {
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("earlier");
}

bool TileTest::earlier_output_kept(const QString& path) {
  QFile check(path);
  return check.open(QIODevice::ReadOnly) && check.readAll() == "earlier";
}

namespace {

// Follows q/Q/cm, the clip of "re W n", the dash array and painted forms; text is passed over.
void read_content(const std::string& content, SeenSheet& sheet) {
  struct Mat {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    QPointF map(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
  };
  struct State {
    Mat ctm;
    QRectF clip;
    bool dashed = false;
  };
  // State is copied whole by q and restored whole by Q, so matrix, clip and dash all end with
  // their block.
  State gs;
  std::vector<State> stack;
  std::vector<double> nums;
  QList<QLineF> path;
  QRectF path_rect;
  QPointF at;
  bool in_text = false, in_array = false, array_has_dash = false;
  std::string spaced;
  for (char ch : content) {
    // Brackets get spaces around them so that "[5 5]" splits into separate tokens for the stream
    // extraction below.
    if (ch == '[' || ch == ']') {
      spaced += ' ';
      spaced += ch;
      spaced += ' ';
    } else {
      spaced += ch;
    }
  }
  std::istringstream in(spaced);
  std::string tok;
  // Operand i of the last n numbers read, or 0 when there are fewer than n.
  auto arg = [&](size_t i, size_t n) { return nums.size() >= n ? nums[nums.size() - n + i] : 0.0; };
  while (in >> tok) {
    if (in_text) {
      if (tok == "ET") in_text = false;
      continue;
    }
    char* end = nullptr;
    const double v = std::strtod(tok.c_str(), &end);
    if (end && *end == '\0') {
      // Numbers in an array stay out of nums: "[5 5] 0 d" turns dashing on, while "[] 0 d" turns
      // it off.
      if (in_array) array_has_dash = array_has_dash || v > 0;
      else nums.push_back(v);
      continue;
    }
    if (tok == "[") {
      in_array = true;
      array_has_dash = false;
      continue;
    }
    if (tok == "]") {
      in_array = false;
      continue;
    }
    if (tok[0] == '/') continue;
    if (tok == "BT") in_text = true;
    else if (tok == "q") stack.push_back(gs);
    else if (tok == "Q" && !stack.empty()) {
      gs = stack.back();
      stack.pop_back();
    } else if (tok == "cm") {
      const Mat m{arg(0, 6), arg(1, 6), arg(2, 6), arg(3, 6), arg(4, 6), arg(5, 6)};
      const Mat& p = gs.ctm;
      // The new matrix goes in front of the current one: after "1 0 0 1 25 25 cm", "1 0 0 1 -350 0
      // cm" gives e = -350 + 25 = -325 and f = 25.
      gs.ctm = Mat{m.a * p.a + m.b * p.c, m.a * p.b + m.b * p.d, m.c * p.a + m.d * p.c,
                   m.c * p.b + m.d * p.d, m.e * p.a + m.f * p.c + p.e, m.e * p.b + m.f * p.d + p.f};
    } else if (tok == "d") gs.dashed = array_has_dash;
    else if (tok == "m") at = gs.ctm.map(arg(0, 2), arg(1, 2));
    else if (tok == "l") {
      const QPointF to = gs.ctm.map(arg(0, 2), arg(1, 2));
      path << QLineF(at, to);
      at = to;
    } else if (tok == "re") {
      path_rect = QRectF(gs.ctm.map(arg(0, 4), arg(1, 4)), gs.ctm.map(arg(0, 4) + arg(2, 4), arg(1, 4) + arg(3, 4)))
                      .normalized();
    } else if (tok == "W") {
      // A null clip means none is set yet; later ones can only narrow it.
      gs.clip = gs.clip.isNull() ? path_rect : gs.clip.intersected(path_rect);
    } else if (tok == "S") {
      if (gs.dashed) sheet.dashed << path;
      path.clear();
      path_rect = QRectF();
    } else if (tok == "n" || tok == "f" || tok == "B") {
      path.clear();
      path_rect = QRectF();
    } else if (tok == "Do") {
      ++sheet.placed;
      sheet.page_at = gs.ctm.map(0, 0);
      sheet.full_size = std::abs(gs.ctm.a - 1) < 1e-6 && std::abs(gs.ctm.d - 1) < 1e-6 && gs.ctm.b == 0 &&
                        gs.ctm.c == 0;
      sheet.clip = gs.clip;
    }
    // Operands belong to one operator. Numbers, names and array tokens skip this by continue, so
    // they do not lose operands still waiting.
    nums.clear();
  }
}

}  // namespace

QList<SeenSheet> read_tile_sheets(const QString& path) {
  QList<SeenSheet> sheets;
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(QFile::encodeName(path).constData());
    for (QPDFObjectHandle page : pdf.getAllPages()) {
      SeenSheet s;
      QPDFObjectHandle box = page.getKey("/MediaBox");
      s.w = box.getArrayItem(2).getNumericValue() - box.getArrayItem(0).getNumericValue();
      s.h = box.getArrayItem(3).getNumericValue() - box.getArrayItem(1).getNumericValue();
      std::string content;
      for (auto& c : QPDFPageObjectHelper(page).getPageContents()) {
        auto buf = c.getStreamData(qpdf_dl_all);
        content.append(reinterpret_cast<const char*>(buf->getBuffer()), buf->getSize());
        // Keeps the last token of one stream from running into the first of the next.
        content += '\n';
      }
      read_content(content, s);
      sheets << s;
    }
  } catch (const std::exception&) {
    return {};
  }
  // The labels, all pages in one run; pages end with a form feed.
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                        QStringLiteral("-")});
  p.waitForFinished(60000);
  const QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
  // The form feed after the last page leaves one extra empty entry, so both lengths bound the
  // loop.
  for (int i = 0; i < sheets.size() && i < pages.size(); ++i) sheets[i].label = pages[i].simplified();
  return sheets;
}
