// Memory that runs out in a job: sound files that need more memory to open, or to copy, than the
// job is given (an address-space limit set in a child process, the job run there as a drop runs
// it), in both readings. The job ends with the plain reason and leaves nothing written, wherever
// memory ran out, QPDF's own reading included (it reads an object it had no memory for as null,
// and gives what it read of a stream before memory ran out as if it were all); or, where there is
// room, the job is done and prints as the input does. A decompression bomb is read no further than
// what it is read for, in little room, and never fails for memory.
#include "support/bomb_pdfs.h"
#include "support/form_pdfs.h"
#include "support/module_runs.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"
#include "support/recovery_pdfs.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>

#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define SHADOW_MEMORY 1
#endif
#endif

namespace {

const QString kMemory = QStringLiteral("There is not enough memory to finish the job.");
const QChar kApart = QChar(0x1f);  // between what a child tells

// The address space this process has mapped, in bytes (0 where it cannot be read).
unsigned long long mapped_now() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  return 0;
}

// The file's size and last change, to tell that a job left it as it was.
std::pair<qint64, QDateTime> stamp(const QString& path) {
  const QFileInfo fi(path);
  return {fi.size(), fi.lastModified()};
}

// One page, its page tree listing it 300,000 times (some 1.8 MB): QPDF lays out a copy of the page
// for each listing, over a gigabyte.
QByteArray one_page_listed_many_times() {
  std::vector<std::string> objs = word_page_objects("Many");
  std::string kids = "<< /Type /Pages /Kids [";
  for (int i = 0; i < 300000; ++i) kids += "3 0 R ";
  objs[1] = kids + "] /Count 300000 >>";
  return raw_pdf(objs);
}

// One page under a catalog that kept its page labels for each of 600,000 pages (a long document's
// catalog left whole by a tool that took one page out of it, some 11 MB): QPDF reads them into
// more than half a gigabyte as it opens the file; the byte reader reads the page without them.
QByteArray labels_kept_for_every_page() {
  std::vector<std::string> objs = word_page_objects("Many");
  std::string catalog = "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [";
  for (int i = 0; i < 600000; ++i) catalog += std::to_string(i) + " << /S /D >> ";
  objs[0] = catalog + "] >> >>";
  return raw_pdf(objs);
}

class OpeningShortOfMemory : public HelperRunsTest {
protected:
  void SetUp() override {
#ifdef SHADOW_MEMORY
    GTEST_SKIP() << "a sanitizer's shadow memory leaves an address-space limit no meaning";
#endif
    HelperRunsTest::SetUp();
  }
  struct Run {
    QString said;
    QStringList left;
    bool ended = false;  // the child ended by itself
  };
  // The job run on `bytes` in a child process given `room` bytes of address space beyond what it
  // has mapped: what it said and what it left.
  Run run_limited(const QString& job, const QByteArray& bytes, unsigned long long room) {
    return run_limited([&](QString* said) { return run_job(job, bytes, said); }, room);
  }
  // The same for a job that run gives what it left and said.
  Run run_limited(const std::function<QStringList(QString*)>& run, unsigned long long room) {
    int fds[2];
    Run r;
    if (pipe(fds) != 0) return r;
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      const unsigned long long now = mapped_now();
      const rlimit limit{rlim_t(now + room), rlim_t(now + room)};
      if (now == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
      QString said;
      const QStringList left = run(&said);
      const QByteArray told = (QStringList{said} + left).join(kApart).toUtf8();
      const bool sent = write(fds[1], told.constData(), size_t(told.size())) == told.size();
      _exit(sent ? 0 : 4);
    }
    close(fds[1]);
    QByteArray told;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) told.append(buffer, qsizetype(n));
    close(fds[0]);
    int status = 0;
    r.ended = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const QStringList lines = QString::fromUtf8(told).split(kApart);
    r.said = lines.value(0);
    r.left = lines.mid(1);
    r.left.removeAll(QString());
    // The child used the next run folder: what the job left there, as this process sees it.
    const QDir folder(dir.file(QStringLiteral("run%1").arg(runs++)));
    for (const QString& entry : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
      if (entry != QLatin1String("input.pdf") && !r.left.contains(folder.filePath(entry))) r.left << folder.filePath(entry);
    return r;
  }
};

TEST_F(OpeningShortOfMemory, TheJobSaysSoAndLeavesNothingOrIsDone) {
  constexpr unsigned long long kRoom = 256ull << 20;
  const struct {
    const char* what;
    QByteArray bytes;
    bool bytes_need_less;  // the byte reader may do the job in that room
  } cases[] = {
      {"one page listed 300,000 times", one_page_listed_many_times(), false},
      {"page labels kept for 600,000 pages", labels_kept_for_every_page(), true},
  };
  for (const auto& c : cases)
    for (bool through_qpdf : {false, true}) {
      ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
      const std::string where = std::string(c.what) + ", " + reading_name(through_qpdf);
      const Run r = run_limited(QStringLiteral("page reverse"), c.bytes, kRoom);
      ASSERT_TRUE(r.ended) << where << ": " << r.said.toStdString();
      if (c.bytes_need_less && !through_qpdf && r.left.size() == 1 && !r.said.contains(kMemory)) {
        // Done in the room there was: the page as poppler prints it.
        const QString in = dir.file("in.pdf");
        ASSERT_TRUE(write_bytes(in, c.bytes));
        EXPECT_EQ(pixels_apart(render_pdf_page_poppler(r.left.first(), 1, 36), render_pdf_page_poppler(in, 1, 36)), 0)
            << where;
        continue;
      }
      EXPECT_TRUE(r.said.contains(QStringLiteral("Unable to open input.pdf / ") + kMemory))
          << where << ": " << r.said.toStdString();
      EXPECT_EQ(r.left, QStringList()) << where;
    }
}

// A sound file whose first page draws an unfiltered 10,000 x 10,000 RGB image (300 MB of data): it
// opens in little memory, but what copies the image may need more than is left. Whatever the job,
// the reading and the room, the image is copied whole or the job fails for memory with nothing
// written; never a stream cut short with its /Length set to match.
TEST_F(OpeningShortOfMemory, AStreamLargerThanTheRoomLeftIsCopiedWholeOrTheJobSaysSo) {
  constexpr int kSide = 10000;
  const QString big = dir.file(QStringLiteral("large_image.pdf"));
  ASSERT_TRUE(write_large_image_pdf(big, kSide));
  const auto before = stamp(big);
  constexpr unsigned long long kMiB = 1ull << 20;
  // Rooms where the image is read from the file (its mapping does not fit), where the byte reader
  // copies it from the mapping and QPDF's reading has no room to hold it, where QPDF's reading fails
  // late (holding some 256 MB of it), and where every job is done.
  const struct {
    unsigned long long room;
    bool must_be_done;
  } rooms[] = {{40 * kMiB, false},  {250 * kMiB, false}, {320 * kMiB, false},
               {400 * kMiB, false}, {700 * kMiB, false}, {1200 * kMiB, true}};
  const char* jobs[] = {"page reverse", "ups", "rotate", "single_copy"};
  for (const auto& room : rooms)
    for (const char* job : jobs)
      for (bool through_qpdf : {false, true}) {
        ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
        const std::string where = std::string(job) + " in " + std::to_string(room.room / kMiB) + " MiB, " +
                                  reading_name(through_qpdf);
        const Run r = run_limited([&](QString* said) { return run_job_on_file(QString::fromLatin1(job), big, said); },
                                  room.room);
        ASSERT_TRUE(r.ended) << where << ": " << r.said.toStdString();
        EXPECT_EQ(stamp(big), before) << where << ": the input was changed";
        const bool done = r.left.size() == 1 && !r.said.contains(kMemory);
        if (done) {
          EXPECT_GE(whole_large_images(r.left.first(), kSide), 1) << where << ": " << r.said.toStdString();
          QFile::remove(r.left.first());
          continue;
        }
        EXPECT_FALSE(room.must_be_done) << where << ": " << r.said.toStdString();
        EXPECT_TRUE(r.said.contains(kMemory)) << where << ": " << r.said.toStdString();
        EXPECT_EQ(r.left, QStringList()) << where;
        for (const QString& f : r.left) QFile::remove(f);
      }
}

// The stream of `path` that holds the bomb as the input has it: its nine filters and five bytes.
bool holds_bomb(const QString& path) {
  QPDF q;
  q.setSuppressWarnings(true);
  q.processFile(QFile::encodeName(path).constData());
  for (QPDFObjectHandle o : q.getAllObjects()) {
    if (!o.isStream()) continue;
    QPDFObjectHandle filter = o.getDict().getKey("/Filter");
    if (!filter.isArray() || filter.getArrayNItems() != 9) continue;
    std::shared_ptr<Buffer> raw = o.getRawStreamData();
    if (std::string(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize()) == "8181>") return true;
  }
  return false;
}

// A page whose one content stream is a decompression bomb (five bytes under /ASCIIHexDecode and
// eight /RunLengthDecode: some 10^16 bytes of a byte that draws nothing; MuPDF draws the page
// blank): in a child given 1 GB, a stamp draws the page through a form of its content as it
// stands, with nothing of it decoded past what is read for it, and prints the stamp; copied, the
// page keeps it. Beside a stream of words, the two are joined under the stamp only to the page's
// bound: refused with the page's plain reason, nothing written. Never for memory, in both readings.
TEST_F(OpeningShortOfMemory, ADecompressionBombUnderAStampIsDrawnAsItStandsOrRefusedByItsBound) {
  constexpr unsigned long long kRoom = 1024ull << 20;
  const QByteArray alone = decompression_bomb_pdf(), beside = decompression_bomb_pdf(true);
  for (bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const std::string reading = reading_name(through_qpdf);
    for (const char* job : {"add_text", "page reverse"}) {
      const std::string where = std::string(job) + ", " + reading;
      const Run r = run_limited(QString::fromLatin1(job), alone, kRoom);
      ASSERT_TRUE(r.ended) << where << ": " << r.said.toStdString();
      EXPECT_FALSE(r.said.contains(kMemory)) << where << ": " << r.said.toStdString();
      ASSERT_EQ(r.left.size(), 1) << where << ": " << r.said.toStdString();
      EXPECT_TRUE(holds_bomb(r.left.first())) << where;
      if (QString::fromLatin1(job) == "add_text") {
        // As Qt PDF draws it (poppler decodes such content without end): the page number at its middle.
        const PageRender shown = render_pdf_page(r.left.first(), 1, 72);
        ASSERT_TRUE(shown.ok()) << where;
        EXPECT_FALSE(ink_box(shown, 140, 200, 220, 230, QColor()).isEmpty()) << where << ": no stamp";
      }
    }
    const Run stamped = run_limited(QStringLiteral("add_text"), beside, kRoom);
    ASSERT_TRUE(stamped.ended) << reading << ": " << stamped.said.toStdString();
    EXPECT_TRUE(stamped.said.contains(QStringLiteral("Page 1 cannot be read."))) << reading << ": "
                                                                                 << stamped.said.toStdString();
    EXPECT_EQ(stamped.left, QStringList()) << reading;
  }
}

// The grey-page test reads a bomb's content to the page's bound and no further, in a child given
// 1 GB: the page is judged as colour, which prints it as it is; never for memory, in both readings.
TEST_F(OpeningShortOfMemory, ADecompressionBombIsJudgedForGreyWithinThePagesBound) {
  constexpr unsigned long long kRoom = 1024ull << 20;
  for (bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const std::string where = reading_name(through_qpdf);
    const Run r = run_limited(QStringLiteral("page bw"), decompression_bomb_pdf(), kRoom);
    ASSERT_TRUE(r.ended) << where << ": " << r.said.toStdString();
    EXPECT_FALSE(r.said.contains(kMemory)) << where << ": " << r.said.toStdString();
    ASSERT_EQ(r.left.size(), 1) << where << ": " << r.said.toStdString();
    EXPECT_TRUE(r.left.first().endsWith(QLatin1String("_Color.pdf"))) << where << ": " << r.left.first().toStdString();
    EXPECT_TRUE(holds_bomb(r.left.first())) << where;
  }
}


// A stream of `path` holding `data` as stored, under two Flate stages: a bomb kept as it came.
bool holds_stored(const QString& path, const std::string& data) {
  QPDF q;
  q.setSuppressWarnings(true);
  q.processFile(QFile::encodeName(path).constData());
  for (QPDFObjectHandle o : q.getAllObjects()) {
    if (!o.isStream() || o.getDict().getKey("/Filter").unparse() != "[ /FlateDecode /FlateDecode ]") continue;
    std::shared_ptr<Buffer> raw = o.getRawStreamData();
    if (std::string(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize()) == data) return true;
  }
  return false;
}

// A form's /DR font (Type0, a TrueType subset with Cyrillic) whose font program, /ToUnicode or
// embedded encoding CMap is a bomb (two Flate stages, 1.6 GB of blanks after the data), its page
// placed on sheets in a child given 1 GB: each is decoded no further than a font's data reach, and
// the font is then not used: the value is drawn in an installed font, never refused for memory.
// Beside them, a font program of 20 MB, a /ToUnicode of 4 MB and an embedded CMap, each honest:
// read whole, the value drawn in the form's own font. Both readings.
TEST_F(OpeningShortOfMemory, ABombInAFormsFontIsReadNoFurtherThanAFontAndTheValueDrawnInAnInstalledFont) {
  constexpr unsigned long long kRoom = 1024ull << 20;
  const StreamWriter bomb = [](const std::string& data, const std::string& entries) { return bomb_stream(data, entries); };
  auto padded = [](unsigned long long blanks) -> StreamWriter {
    return [blanks](const std::string& data, const std::string& entries) {
      return stream_object(deflated_blanks_after(data, blanks), "/FlateDecode", entries);
    };
  };
  const struct {
    const char* what;
    FontStreams streams;
    bool own_font;
  } cases[] = {
      {"a bomb for its font program", {bomb, nullptr, nullptr}, false},
      {"a bomb for its /ToUnicode", {nullptr, bomb, nullptr}, false},
      {"a bomb for its encoding CMap", {nullptr, nullptr, bomb}, false},
      {"a font program of 20 MB", {padded(20ull << 20), nullptr, nullptr}, true},
      {"a /ToUnicode of 4 MB and an embedded CMap", {nullptr, padded(4ull << 20), padded(0)}, true},
  };
  const QString value = QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442");
  for (const auto& c : cases) {
    const FormPdf form = composite_font_form(c.streams);
    if (form.bytes.isEmpty()) GTEST_SKIP() << "no installed TrueType font has Cyrillic";
    for (bool through_qpdf : {false, true}) {
      ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
      const std::string where = std::string(c.what) + ", " + reading_name(through_qpdf);
      const Run r = run_limited(QStringLiteral("ups"), form.bytes, kRoom);
      ASSERT_TRUE(r.ended) << where << ": " << r.said.toStdString();
      EXPECT_FALSE(r.said.contains(kMemory)) << where << ": " << r.said.toStdString();
      ASSERT_EQ(r.left.size(), 1) << where << ": " << r.said.toStdString();
      QStringList words;
      for (const TextWord& w : pdf_words(r.left.first(), 1)) words << w.text;
      EXPECT_TRUE(words.contains(value)) << where << ": " << words.join(' ').toStdString();
      bool own = false;
      for (const FontInfo& f : pdf_fonts(r.left.first())) own = own || f.name.startsWith(QStringLiteral("QWERTY+"));
      EXPECT_EQ(own, c.own_font) << where;
    }
  }
}

// A page whose catalog, page tree and page lie in an object stream that decodes on past them: 160
// MB of blanks under one Flate stage (past the byte reader's own bound too), or 1.6 GB under two.
// In a child given 256 MB the stream is decoded as far as an object stream's bound and its objects
// read from that start, as MuPDF and poppler read only what they look for: the page is reversed and
// stamped, and prints its square. Beside them an honest stream of 40 MB whose objects lie after
// its blanks is read whole. A cross-reference stream that decodes on past its entries is refused as
// damaged before QPDF reads it. Both readings.
TEST_F(OpeningShortOfMemory, AnObjectStreamThatDecodesPastItsBoundIsReadAsFarAsItsBound) {
  constexpr unsigned long long kRoom = 256ull << 20;
  const struct {
    const char* what;
    QByteArray bytes;
    bool prints;  // else refused
  } cases[] = {{"160 MB after its objects", packed_page_pdf(PackedPage::kBombAfter), true},
               {"1.6 GB after its objects, two stages", packed_page_pdf(PackedPage::kChainedBombAfter), true},
               {"40 MB before its objects", packed_page_pdf(PackedPage::kLargeBefore), true},
               {"a cross-reference stream of 1.6 GB", xref_bomb_pdf(), false}};
  for (const auto& c : cases)
    for (bool through_qpdf : {false, true}) {
      ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
      for (const char* job : {"page reverse", "add_text"}) {
        const std::string where = std::string(c.what) + ", " + job + ", " + reading_name(through_qpdf);
        const Run r = run_limited(QString::fromLatin1(job), c.bytes, kRoom);
        ASSERT_TRUE(r.ended) << where << ": " << r.said.toStdString();
        EXPECT_FALSE(r.said.contains(kMemory)) << where << ": " << r.said.toStdString();
        if (!c.prints) {
          EXPECT_TRUE(r.said.contains(QStringLiteral("The file is damaged and cannot be repaired."))) << where << ": "
                                                                                                   << r.said.toStdString();
          EXPECT_EQ(r.left, QStringList()) << where;
          continue;
        }
        ASSERT_EQ(r.left.size(), 1) << where << ": " << r.said.toStdString();
        EXPECT_TRUE(qpdf_check(r.left.first())) << where;
        const PageRender shown = render_pdf_page_poppler(r.left.first(), 1, 36);
        ASSERT_TRUE(shown.ok()) << where;
        EXPECT_TRUE(color_near(shown.at(100, 80), Qt::blue)) << where;
      }
    }
}

// A bomb beside what a page draws, and what becomes of it in the jobs: judged for grey ("page bw"),
// the page's file; placed on a sheet, whether the field's value is drawn in the bomb's place.
struct BombCase {
  const char* what;
  BombBeside where;
  const char* judged;
  bool placed_as_drawn;
};
void PrintTo(const BombCase& c, std::ostream* os) { *os << c.what; }
std::string bomb_case_name(const ::testing::TestParamInfo<BombCase>& info) {
  static const char* const names[] = {"Appearance", "FieldAppearance", "Type3Glyph", "Form", "Image"};
  return names[static_cast<int>(info.param.where)];
}

class BombBesideWhatAPageDraws : public OpeningShortOfMemory, public ::testing::WithParamInterface<BombCase> {};

// A bomb beside what a page draws (an annotation's appearance, a field's appearance under a value
// viewers draw, a Type 3 glyph, a form XObject, an image's samples), in a child given 1 GB: copied, placed, stamped and
// judged for grey, the page is never refused for memory, and its bomb reaches the output as it
// came, undecoded, except where the field's value is drawn in its place ("A?": the appearance is
// read no further than a page's content, and shows nothing). The grey-page test reads the
// appearances and the form within the page's bound, and draws a page (the Type 3 glyph's and the
// image's, grey with an RGB image) only where what it draws with decodes within what the renderer is given:
// each is judged colour, which prints it as it is. Both readings.
TEST_P(BombBesideWhatAPageDraws, IsKeptAsItCameInEveryJob) {
  constexpr unsigned long long kRoom = 1024ull << 20;
  const BombCase& c = GetParam();
  const QByteArray bytes = bomb_beside_pdf(c.where);
  const std::string bomb = flate_bomb(c.where == BombBeside::kType3Glyph ? "1000 0 0 0 1000 1000 d1\n" : "");
  for (bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    for (const char* job : {"page reverse", "ups", "add_text", "page bw"}) {
      const std::string where = std::string(job) + ", " + reading_name(through_qpdf);
      const Run r = run_limited(QString::fromLatin1(job), bytes, kRoom);
      ASSERT_TRUE(r.ended) << where << ": " << r.said.toStdString();
      EXPECT_FALSE(r.said.contains(kMemory)) << where << ": " << r.said.toStdString();
      ASSERT_EQ(r.left.size(), 1) << where << ": " << r.said.toStdString();
      const QString out = r.left.first();
      if (c.placed_as_drawn && QString::fromLatin1(job) == "ups") {
        EXPECT_TRUE(pdf_text(out, 1).contains(QStringLiteral("A?"))) << where << ": " << pdf_text(out, 1).toStdString();
        continue;
      }
      EXPECT_TRUE(holds_stored(out, bomb)) << where;
      if (QString::fromLatin1(job) == "page bw") {
        EXPECT_TRUE(out.endsWith(QLatin1String(c.judged))) << where << ": " << out.toStdString();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bombs, BombBesideWhatAPageDraws,
                         ::testing::Values(BombCase{"an appearance", BombBeside::kAppearance, "_Color.pdf", false},
                                           BombCase{"a field's appearance", BombBeside::kWidget, "_Color.pdf", true},
                                           BombCase{"a Type 3 glyph", BombBeside::kType3Glyph, "_Color.pdf", false},
                                           BombCase{"a form XObject", BombBeside::kForm, "_Color.pdf", false},
                                           BombCase{"an image", BombBeside::kImage, "_Color.pdf", false}),
                         bomb_case_name);

// Beside the Type 3 bomb, a glyph of 40 MB of blanks under one Flate stage: within what the renderer
// is given, the page is drawn, and judged grey, in both readings.
TEST_F(OpeningShortOfMemory, ALargeHonestGlyphIsDrawnForTheGreyPageTest) {
  constexpr unsigned long long kRoom = 1024ull << 20;
  for (bool through_qpdf : {false, true}) {
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const Run r = run_limited(QStringLiteral("page bw"), bomb_beside_pdf(BombBeside::kType3Glyph, true), kRoom);
    ASSERT_TRUE(r.ended) << reading_name(through_qpdf) << ": " << r.said.toStdString();
    ASSERT_EQ(r.left.size(), 1) << reading_name(through_qpdf) << ": " << r.said.toStdString();
    EXPECT_TRUE(r.left.first().endsWith(QLatin1String("_Black.pdf"))) << reading_name(through_qpdf);
  }
}

}  // namespace
