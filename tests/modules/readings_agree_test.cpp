// The layer reads input objects from the file's bytes where it can and through QPDF elsewhere;
// VORANTE_PDF_READER=qpdf makes it read every object through QPDF alone. Whatever the input, a job
// must give the same result both ways: the same messages and, when it writes, outputs with the same
// pages, boxes, text and look. Run on the fixture builder's files, the files of other producers,
// encrypted files of every cipher (which the byte reader decrypts) and the damaged files of the
// damaged-inputs test, plain and encrypted, through the page reverse, N-up and text stamp writers;
// and the files of other producers through the layer's calls, stamping pages in several orders and
// placing pages on a sheet, each output judged against its input as well.
#include "support/deck_pdfs.h"
#include "support/encrypted_pdfs.h"
#include "support/group_pages.h"
#include "support/link_chains.h"
#include "support/markup_pdfs.h"
#include "support/module_runs.h"
#include "support/pdf_mutants.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"
#include "support/temp_dir.h"
#include "support/wild_jobs.h"
#include "support/wild_pdfs.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

struct Input {
  QString name;  // what it is, for failure messages
  QString file;  // the file name the job is given
  QByteArray bytes;
};

QByteArray bytes_of(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fixture builder's files: boxes and turns of every kind, inherited entries, links, several and
// compressed content streams, pages sharing objects, copied and repeated pages, content that leaves
// its graphics state open, and the same written with object streams.
std::vector<Input> layer_fixtures() {
  QTemporaryDir tmp;
  std::vector<Input> v;
  auto add = [&](const QString& name, const std::function<bool(const QString&)>& write) {
    const QString path = QDir(tmp.path()).filePath(name + ".pdf");
    if (write(path)) v.push_back({name, name + ".pdf", bytes_of(path)});
  };
  FixturePage p;
  p.w = 300;
  p.h = 420;
  p.label = QStringLiteral("page");
  std::vector<FixturePage> boxes(4, p);
  boxes[0].crop = FixtureRect{10, 20, 290, 400};
  boxes[1].trim = FixtureRect{5, 5, 295, 415};
  boxes[1].bleed = FixtureRect{0, 0, 300, 420};
  boxes[1].rotate = 90;
  boxes[2].media = FixtureRect{-50, -60, 250, 360};
  boxes[2].rotate = 180;
  boxes[3].art = FixtureRect{30, 30, 200, 300};
  boxes[3].rotate = 270;
  for (size_t i = 0; i < boxes.size(); ++i) boxes[i].label = QStringLiteral("boxes%1").arg(i + 1);
  add("boxes", [&](const QString& path) { return write_fixture(path, boxes); });

  std::vector<FixturePage> turns(4, p);
  turns[0].rotate = -90;
  turns[1].rotate = 450;
  turns[1].inherit_rotate = true;
  turns[2].inherit_media = true;
  turns[2].inherit_crop = true;
  turns[2].crop = FixtureRect{20, 20, 280, 400};
  turns[3].inherit_resources = true;
  turns[3].direct_resources = true;
  for (size_t i = 0; i < turns.size(); ++i) turns[i].label = QStringLiteral("turns%1").arg(i + 1);
  add("turns_and_inherited", [&](const QString& path) { return write_fixture(path, turns); });

  std::vector<FixturePage> linked(3, p);
  for (int i = 0; i < 3; ++i) {
    linked[size_t(i)].link_to_page = (i + 1) % 3 + 1;
    linked[size_t(i)].label = QStringLiteral("linked%1").arg(i + 1);
    linked[size_t(i)].more_contents = {"0 0 1 rg 100 100 40 40 re f", "q 0.5 g 150 150 30 30 re f Q"};
  }
  add("links_and_content_arrays", [&](const QString& path) { return write_fixture(path, linked, true); });
  add("object_streams", [&](const QString& path) {
    const QString plain = path + ".plain.pdf";
    if (!write_fixture(plain, linked, true)) return false;
    QPDF q;
    q.processFile(QFile::encodeName(plain).constData());
    const QByteArray name = QFile::encodeName(path);  // QPDFWriter keeps the pointer
    QPDFWriter w(q, name.constData());
    w.setObjectStreamMode(qpdf_o_generate);
    w.write();
    return true;
  });

  add("shared", [&](const QString& path) { return write_fixture_shared(path, p, 4); });
  add("copied", [&](const QString& path) { return write_fixture_copied(path, p, 3); });
  add("repeated", [&](const QString& path) { return write_fixture_repeated(path, p, 6); });

  // Graphics state left open: a q never closed, a Q too many, a q in one stream closed in the next.
  std::vector<FixturePage> untidy(3, p);
  untidy[0].content = "2 0 0 2 0 0 cm q 0 0 1 rg 10 10 25 25 re f";
  untidy[1].content = "0 0 1 rg 20 20 50 50 re f 1 0 0 1 100 0 cm Q 1 0 0 rg 100 120 60 50 re f";
  untidy[2].content = "q 2 0 0 2 0 0 cm 0 0 1 rg";
  untidy[2].more_contents = {"10 10 25 25 re f Q 1 0 0 rg 200 120 60 50 re f"};
  add("open_graphics_state", [&](const QString& path) { return write_fixture(path, untidy, true); });
  return v;
}

std::vector<Input> wild_inputs() {
  std::vector<Input> v;
  for (const WildPdf& w : wild_pdfs()) v.push_back({w.name, w.name + ".pdf", w.bytes});
  return v;
}

constexpr int kMutantShards = 4;

// A run of the damaged-inputs test's set, the shard-th of kMutantShards (the kinds of damage come
// in turn, so every shard holds each kind); past those, of the same damage to encrypted files.
std::vector<Input> mutant_inputs(int shard) {
  static const std::vector<PdfMutant> plain = pdf_mutants(41, 240), encrypted = encrypted_mutants(43, 240);
  const std::vector<PdfMutant>& all = shard < kMutantShards ? plain : encrypted;
  shard %= kMutantShards;
  std::vector<Input> v;
  const size_t from = all.size() * size_t(shard) / kMutantShards, to = all.size() * size_t(shard + 1) / kMutantShards;
  for (size_t i = from; i < to; ++i)
    v.push_back({QStringLiteral("mutant %1 (%2)").arg(i).arg(all[i].what), QStringLiteral("mutant.pdf"), all[i].bytes});
  return v;
}

// What a printer would get from an output, page by page.
struct PageLook {
  QString boxes;  // media, crop, trim and bleed boxes and the turn
  QString text;
  QImage render;  // the first pages only
};

constexpr int kRenderedPages = 4;
constexpr double kDpi = 24;

QString box_text(QPDFObjectHandle v) {
  if (!v.isRectangle()) return QStringLiteral("-");
  const auto r = v.getArrayAsRectangle();
  return QStringLiteral("[%1 %2 %3 %4]")
      .arg(r.llx, 0, 'f', 2)
      .arg(r.lly, 0, 'f', 2)
      .arg(r.urx, 0, 'f', 2)
      .arg(r.ury, 0, 'f', 2);
}

// Empty when the file cannot be read.
std::vector<PageLook> look(const QString& path, QString* error) {
  std::vector<PageLook> pages;
  try {
    QPDF q;
    q.setSuppressWarnings(true);
    q.processFile(QFile::encodeName(path).constData());
    for (QPDFObjectHandle pg : q.getAllPages()) {
      QPDFPageObjectHelper h(pg);
      PageLook l;
      QPDFObjectHandle rot = h.getAttribute("/Rotate", false);
      l.boxes = QStringLiteral("media %1 crop %2 trim %3 bleed %4 rotate %5")
                    .arg(box_text(h.getAttribute("/MediaBox", false)), box_text(h.getAttribute("/CropBox", false)),
                         box_text(pg.getKey("/TrimBox")), box_text(pg.getKey("/BleedBox")),
                         rot.isInteger() ? QString::number(rot.getIntValue()) : QStringLiteral("-"));
      pages.push_back(l);
    }
  } catch (const std::exception& e) {
    *error = QString::fromUtf8(e.what());
    return {};
  }
  QProcess p;
  p.start(QStringLiteral("pdftotext"),
          {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
  p.waitForFinished(60000);
  const QStringList texts = QString::fromUtf8(p.readAllStandardOutput()).split(QChar('\f'));
  QPdfDocument doc;
  doc.load(path);
  for (size_t i = 0; i < pages.size(); ++i) {
    pages[i].text = i < size_t(texts.size()) ? texts[qsizetype(i)].simplified() : QString();
    if (i >= kRenderedPages || doc.status() != QPdfDocument::Status::Ready || int(i) >= doc.pageCount()) continue;
    const QSizeF pts = doc.pagePointSize(int(i));
    const QSize px(std::max(1, int(std::lround(pts.width() * kDpi / 72))),
                   std::max(1, int(std::lround(pts.height() * kDpi / 72))));
    if (px.width() > 4000 || px.height() > 4000) continue;
    QImage img(px, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter(&img).drawImage(0, 0, doc.render(int(i), px));
    pages[i].render = img;
  }
  return pages;
}

// Pixels that differ by more than antialiasing does.
bool looks_alike(const QImage& a, const QImage& b, QString* why) {
  if (a.isNull() != b.isNull()) {
    *why = a.isNull() ? QStringLiteral("renders only through QPDF") : QStringLiteral("renders only from the bytes");
    return false;
  }
  if (a.isNull()) return true;
  if (a.size() != b.size()) {
    *why = QStringLiteral("renders at %1 x %2 px, through QPDF %3 x %4 px")
               .arg(a.width())
               .arg(a.height())
               .arg(b.width())
               .arg(b.height());
    return false;
  }
  int differ = 0;
  QPoint first;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (!color_near(QColor(a.pixel(x, y)), QColor(b.pixel(x, y)), 32) && differ++ == 0) first = {x, y};
  if (differ <= std::max(2, a.width() * a.height() / 500)) return true;
  *why =
      QStringLiteral("%1 of %2 pixels differ, the first at %3,%4 px: %5,%6,%7 from the bytes, %8,%9,%10 through QPDF")
          .arg(differ)
          .arg(a.width() * a.height())
          .arg(first.x())
          .arg(first.y())
          .arg(QColor(a.pixel(first)).red())
          .arg(QColor(a.pixel(first)).green())
          .arg(QColor(a.pixel(first)).blue())
          .arg(QColor(b.pixel(first)).red())
          .arg(QColor(b.pixel(first)).green())
          .arg(QColor(b.pixel(first)).blue());
  return false;
}

// What differs between an output written from the bytes and one written through QPDF.
QStringList differences(const QString& bytes_out, const QString& qpdf_out) {
  if (bytes_of(bytes_out) == bytes_of(qpdf_out)) return {};
  QString e1, e2;
  const std::vector<PageLook> a = look(bytes_out, &e1), b = look(qpdf_out, &e2);
  QStringList out;
  if (a.size() != b.size()) {
    out << QStringLiteral("%1 pages from the bytes, %2 through QPDF").arg(a.size()).arg(b.size());
    return out;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    const QString page = QStringLiteral("page %1: ").arg(i + 1);
    if (a[i].boxes != b[i].boxes) out << page + a[i].boxes + " from the bytes, " + b[i].boxes + " through QPDF";
    if (a[i].text != b[i].text)
      out << page + "text \"" + a[i].text.left(80) + "\" from the bytes, \"" + b[i].text.left(80) + "\" through QPDF";
    QString why;
    if (!looks_alike(a[i].render, b[i].render, &why)) out << page + why;
  }
  return out;
}

const char* const kJobs[] = {"page reverse", "ups", "add_text", "add_text translucent"};

class ReadingsAgree : public ModuleRunsTest, public ::testing::WithParamInterface<std::tuple<const char*, int>> {
 protected:
  // The inputs of this case: -1 the fixture builder's and other producers' files; else a shard of
  // the damaged files.
  static std::vector<Input> inputs(int set) {
    if (set >= 0) return mutant_inputs(set);
    std::vector<Input> v = layer_fixtures();
    for (Input& w : wild_inputs()) v.push_back(std::move(w));
    // As other producers write them: hyperref's names tree, a deck naming one resource dictionary
    // (with a Type 3 logo that draws with the slide's), line endings and marks inside /Annots,
    // pdfTeX's group on opaque pages, a translucent stamp annotation over a grouped page.
    DeckOptions deck;
    deck.slides = 6;
    v.push_back({"hyperref book", "hyperref.pdf", hyperref_book_pdf(12)});
    v.push_back({"presentation deck", "deck.pdf", presentation_deck(deck)});
    deck.type3 = true;
    v.push_back({"presentation deck with a Type 3 logo", "deck3.pdf", presentation_deck(deck)});
    v.push_back({"line endings", "endings.pdf", line_endings_pdf()});
    v.push_back({"marks inside /Annots", "inline.pdf", inline_markup_pdf()});
    v.push_back({"pdfTeX's group on opaque pages", "grouped.pdf",
                 colour_pages(Producer::kPdfLatex, "<< /S /Transparency /I true /CS /DeviceRGB >>", false)});
    v.push_back({"a stamp at half opacity over a grouped page", "stamped.pdf", stamped_page("/CA 0.5")});
    v.push_back({"groups as producers and attackers write them", "wild_groups.pdf", wild_grouped_pages()});
    // Encrypted (an owner password only): every cipher, objects at the top level and in object
    // streams, the handler's crypt filters apart and a stream's own, metadata in the clear.
    const QByteArray locked = strings_and_links(), book = hyperref_book_pdf(12);
    const struct {
      const char* what;
      Lock lock;
    } locks[] = {{"RC4 40-bit", Lock::kRc4_40},
                 {"RC4 128-bit", Lock::kRc4_128},
                 {"AES-128", Lock::kAes128},
                 {"AES-256", Lock::kAes256}};
    for (const auto& l : locks) {
      v.push_back({QStringLiteral("strings and links, %1").arg(l.what), "locked.pdf", encrypted_by_writer(locked, l.lock)});
      v.push_back({QStringLiteral("hyperref book, %1").arg(l.what), "locked.pdf", encrypted_by_writer(book, l.lock, "", true)});
    }
    v.push_back({"strings and links, /V 4 streams in the clear", "locked.pdf",
                 crypt_filters_v4("/Identity", "/StdCF", "", false)});
    v.push_back({"strings and links, /V 4 a stream's own crypt filter", "locked.pdf",
                 crypt_filters_v4("/StdCF", "/StdCF", "/Identity", true)});
    return v;
  }
};

TEST_P(ReadingsAgree, JobGivesTheSameResultFromTheBytesAsThroughQpdf) {
  const auto [job, set] = GetParam();
  const QString helper = dir.file("helper.pdf");
  FixturePage plain;
  plain.w = 300;
  plain.h = 420;
  ASSERT_TRUE(write_fixture(helper, {plain}));
  std::unique_ptr<ModuleRun> run = module_run(job, helper);
  ASSERT_TRUE(run);
  int index = 0, written = 0;
  for (const Input& in : inputs(set)) {
    const QString folder = dir.file(QString::number(index++));
    QStringList left[2], said[2];
    for (int way = 0; way < 2; ++way) {
      ReaderSwitch reader(way == 0 ? QByteArray() : QByteArray("qpdf"));
      left[way] = run_in_folder(*run, prompts, folder + (way ? "/qpdf" : "/bytes"), in.file, in.bytes);
      said[way] = prompts.log;
      for (QString& entry : left[way]) entry = QFileInfo(entry).fileName();
    }
    const std::string where = in.name.toStdString() + " through " + job;
    auto shown = [](const QStringList& l) {
      return l.isEmpty() ? std::string("nothing") : l.join(" | ").replace('\r', " / ").toStdString();
    };
    EXPECT_EQ(shown(said[0]), shown(said[1])) << where << ": messages from the bytes, then through QPDF";
    if (left[0] != left[1]) {
      ADD_FAILURE() << where << ": wrote " << shown(left[0]) << " from the bytes, " << shown(left[1])
                    << " through QPDF";
      continue;
    }
    for (const QString& name : left[0]) {
      const QString a = folder + "/bytes/" + name, b = folder + "/qpdf/" + name;
      if (!QFileInfo(a).isFile()) continue;
      ++written;
      const QStringList diff = differences(a, b);
      EXPECT_TRUE(diff.isEmpty()) << where << ", " << name.toStdString() << ": " << diff.join("; ").toStdString();
    }
    QDir(folder).removeRecursively();
  }
  // The set is chosen to write outputs: a change that made every job refuse would compare nothing.
  EXPECT_GT(written, 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, ReadingsAgree,
                         ::testing::Combine(::testing::ValuesIn(kJobs), ::testing::Range(-1, 2 * kMutantShards)),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, int>>& info) {
                           std::string name = std::get<0>(info.param);
                           std::replace(name.begin(), name.end(), ' ', '_');
                           const int set = std::get<1>(info.param);
                           if (set < 0) return name + "_fixtures";
                           if (set >= kMutantShards) return name + "_encrypted_mutants" + std::to_string(set - kMutantShards);
                           return name + "_mutants" + std::to_string(set);
                         });

// The layer's own calls as modules make them, on every file of other producers: every page stamped
// in order, from the last to the first, every other page; and a page stamped, then a sheet placing
// pages 2 and 1 in the same output. From the bytes and through QPDF the outputs agree, and each shows
// what a viewer shows of the input's pages with its stamps (both readings could lose the same).
class ReadingsAgreeAtTheLayer : public ::testing::TestWithParam<const char*> {};

WildJob layer_job(const std::string& kind, int n) {
  std::vector<int> order;
  if (kind == "stamp_then_sheet")
    return {QStringLiteral("stamp page 1, then a sheet placing pages 2 and 1"),
            {{WildStep::Copy, {1}}, {WildStep::Stamp, {1}}, {WildStep::Sheet, {2, 1}}}};
  if (kind == "in_order") {
    for (int p = 1; p <= n; ++p) order.push_back(p);
    return wild_stamps(QStringLiteral("every page stamped in order"), order);
  }
  if (kind == "last_to_first") {
    for (int p = n; p >= 1; --p) order.push_back(p);
    return wild_stamps(QStringLiteral("every page stamped, the last first"), order);
  }
  for (int p = 1; p <= n; p += 2) order.push_back(p);
  return wild_stamps(QStringLiteral("every other page stamped"), order);
}

TEST_P(ReadingsAgreeAtTheLayer, StampsAndAPlacementShowTheInputBothWays) {
  TestDir dir;
  int written = 0;
  for (const WildPdf& w : wild_pdfs()) {
    const WildJob job = layer_job(GetParam(), int(w.pages.size()));
    const std::string where = w.name.toStdString() + ", " + job.name.toStdString();
    const QString in = dir.file(w.name + ".pdf");
    ASSERT_TRUE(write_bytes(in, w.bytes));
    QString out[2], failed[2];
    for (int way = 0; way < 2; ++way) {
      ReaderSwitch reader(way == 0 ? QByteArray() : QByteArray("qpdf"));
      out[way] = dir.file(w.name + (way == 0 ? "-bytes.pdf" : "-qpdf.pdf"));
      failed[way] = run_wild_job(job, in, out[way]);
    }
    EXPECT_EQ(failed[0].toStdString(), failed[1].toStdString()) << where << ": from the bytes, then through QPDF";
    if (failed[0].isEmpty() && failed[1].isEmpty()) {
      ++written;
      const QStringList diff = differences(out[0], out[1]);
      EXPECT_TRUE(diff.isEmpty()) << where << ": " << diff.join("; ").toStdString();
    }
    // A file the modules refuse: what its output shows is not asked here, only that both agree.
    if (!w.refusal.isEmpty()) continue;
    for (int way = 0; way < 2; ++way) {
      const std::string how = where + (way == 0 ? ", from the bytes" : ", through QPDF");
      if (!failed[way].isEmpty()) {
        ADD_FAILURE() << how << ": " << failed[way].toStdString();
        continue;
      }
      EXPECT_EQ(judge_wild_job(w, job, out[way]).join("\n").toStdString(), "") << how;
    }
  }
  EXPECT_GT(written, 0);
}

INSTANTIATE_TEST_SUITE_P(Orders, ReadingsAgreeAtTheLayer,
                         ::testing::Values("in_order", "last_to_first", "every_other", "stamp_then_sheet"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
