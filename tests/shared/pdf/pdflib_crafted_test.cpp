// Inputs crafted as sloppy producers write them, through the layer's calls in the orders modules
// make them: a stream several pages draw beside one that closes a state it never opened, a content
// stream whose dictionary refers to a page copied later, and an input another program changes while
// the job reads it. Each from the bytes and through QPDF; outputs judged against the input.
#include <gtest/gtest.h>

#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"
#include "support/temp_dir.h"
#include "support/wild_jobs.h"
#include "support/wild_pdfs.h"

#include <qpdf/QPDF.hh>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <sys/time.h>

namespace {

const char* reading(bool through_qpdf) { return through_qpdf ? "read through QPDF" : "read from the bytes"; }

}  // namespace

// A header stream drawn by three pages, one of which closes a state nobody opened in a stream after
// it, and a stream that starts by closing one, drawn alone and in arrays: whether a page is stamped
// before or after the one drawing the same stream, or placed on a sheet after another was stamped,
// every page shows the shared stream as a viewer shows it.
TEST(PdfLibCrafted, AStreamSharedWithAQTooManyShowsOnEveryPageInAnyOrder) {
  TestDir dir;
  const std::vector<WildJob> jobs = {
      wild_stamps(QStringLiteral("stamp page 2, then page 1"), {2, 1}),
      wild_stamps(QStringLiteral("stamp every page in order"), {1, 2, 3}),
      {QStringLiteral("stamp page 1, then a sheet placing page 2"),
       {{WildStep::Copy, {1}}, {WildStep::Stamp, {1}}, {WildStep::Sheet, {2}}}},
  };
  for (const WildPdf& w : {wild_shared_stray_q(), wild_shared_closing_stream()}) {
    const QString in = dir.file(w.name + ".pdf");
    ASSERT_TRUE(write_bytes(in, w.bytes));
    for (const WildJob& job : jobs)
      for (bool through_qpdf : {false, true}) {
        ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
        const std::string where = w.name.toStdString() + ", " + job.name.toStdString() + ", " + reading(through_qpdf);
        const QString out = dir.file(QStringLiteral("out.pdf"));
        QFile::remove(out);
        const QString failed = run_wild_job(job, in, out);
        if (!failed.isEmpty()) {
          ADD_FAILURE() << where << ": " << failed.toStdString();
          continue;
        }
        EXPECT_EQ(judge_wild_job(w, job, out).join("\n").toStdString(), "") << where;
      }
  }
}

// Page 2's content stream refers to page 1 (/PageRef). Stamped first, page 2's content is written
// before page 1 has an object of the output: the number it is given for page 1 must become page 1
// of the page tree, not a second /Type /Page object outside it.
TEST(PdfLibCrafted, AStreamReferringToAPageDrawnOnLaterLeadsToThatPage) {
  TestDir dir;
  const WildPdf w = wild_page_ref_in_stream();
  const QString in = dir.file("in.pdf");
  ASSERT_TRUE(write_bytes(in, w.bytes));
  const WildJob job = wild_stamps(QStringLiteral("stamp page 2, then page 1"), {2, 1});
  for (bool through_qpdf : {false, true}) {
    SCOPED_TRACE(reading(through_qpdf));
    ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
    const QString out = dir.file(through_qpdf ? "qpdf.pdf" : "bytes.pdf");
    const QString failed = run_wild_job(job, in, out);
    ASSERT_EQ(failed.toStdString(), "");
    EXPECT_EQ(judge_wild_job(w, job, out).join("\n").toStdString(), "");
    EXPECT_EQ(pdf_pages_outside_tree(out).join(", ").toStdString(), "") << "objects of /Type /Page outside the tree";
    QPDF q;
    q.setSuppressWarnings(true);
    q.processFile(QFile::encodeName(out).constData());
    const std::vector<QPDFObjectHandle>& pages = q.getAllPages();
    ASSERT_EQ(pages.size(), 3u);
    int refs = 0;
    for (QPDFObjectHandle o : q.getAllObjects()) {
      if (!o.isStream() || !o.getDict().hasKey("/PageRef")) continue;
      ++refs;
      QPDFObjectHandle to = o.getDict().getKey("/PageRef");
      EXPECT_TRUE(to.isIndirect() && to.getObjGen() == pages[0].getObjGen())
          << "/PageRef of object " << o.getObjectID() << " leads to " << to.unparse() << " ("
          << (to.isDictionary() ? "a dictionary of /Type " + to.getKey("/Type").unparse() : to.getTypeName())
          << "), not page 1 (" << pages[0].getObjGen().unparse(' ') << ")";
    }
    EXPECT_EQ(refs, 1);
  }
}

namespace {

constexpr int kLongPages = 300;

// Many small pages, so that the pages read late lie far into the file; `word` of four letters.
// Every third page's content has a /Length past its data, as sloppy producers write it: the reader
// leaves those to QPDF, which then reads the file anew.
QByteArray long_file(const char* word) {
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (int i = 0; i < kLongPages; ++i) {
    const int page = 4 + 2 * i;
    kids += std::to_string(page) + " 0 R ";
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /Font << /F1 3 0 R >> >> "
                   "/Contents " + std::to_string(page + 1) + " 0 R >>");
    char label[16];
    std::snprintf(label, sizeof label, "%s %03d", word, i + 1);
    const std::string data = "BT /F1 12 Tf 20 50 Td (" + std::string(label) + ") Tj ET 0 0 1 rg 10 10 20 20 re f";
    objs.push_back(i % 3 == 2 ? "<< /Length " + std::to_string(data.size() + 40) + " >>\nstream\n" + data + "\nendstream"
                              : stream(data));
  }
  objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kLongPages) + " >>";
  return raw_pdf(objs);
}

// The file's times set an hour back: a change made in the same tick as its writing still shows.
bool age(const QString& path) {
  struct timeval times[2];
  gettimeofday(&times[0], nullptr);
  times[0].tv_sec -= 3600;
  times[1] = times[0];
  return ::utimes(QFile::encodeName(path).constData(), times) == 0;
}

bool overwrite(const QString& path, qint64 at, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::ReadWrite) && f.seek(at) && f.write(bytes) == bytes.size();
}

}  // namespace

// Another program changes an input while the job reads it: cuts it short, writes another file of
// the same size over it, or zeroes its middle; before the first page is copied, between pages, or
// once every page is done. Whichever part of the reader notices (copying a page, making a form,
// drawing on a copy, writing), the job ends with the one reason naming the file and leaves nothing.
TEST(PdfLibCrafted, AnInputChangedUnderTheJobEndsItWithOneReason) {
  TestDir dir;
  const QString in = dir.file("in.pdf"), out = dir.file("out.pdf");
  // Another file of the same size: the same pages with another word of as many letters.
  const QByteArray other = long_file("Side");
  const std::vector<std::pair<const char*, std::function<bool(const QString&)>>> changes = {
      {"cut short", [](const QString& path) { return QFile::resize(path, QFileInfo(path).size() / 2); }},
      {"rewritten with another file of the same size",
       [&other](const QString& path) { return QFileInfo(path).size() == other.size() && overwrite(path, 0, other); }},
      {"zeroed in the middle",
       [](const QString& path) {
         const qint64 size = QFileInfo(path).size();
         return overwrite(path, size * 2 / 5, QByteArray(int(size / 5), '\0'));
       }},
  };
  enum When { BeforeCopying, BetweenPages, BeforeClosing };
  const std::pair<When, const char*> whens[] = {
      {BeforeCopying, "before the first page"}, {BetweenPages, "half way"}, {BeforeClosing, "before closing"}};
  const char* const jobs[] = {"whole copies", "forms", "stamped copies"};
  for (const auto& [change_name, change] : changes)
    for (const auto& [when, when_name] : whens)
      for (const char* job : jobs)
        for (bool through_qpdf : {false, true}) {
          const std::string where = std::string(change_name) + " " + when_name + ", " + job + ", " + reading(through_qpdf);
          ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
          ASSERT_TRUE(write_bytes(in, long_file("Page")));
          ASSERT_TRUE(age(in));
          PdfLib pdf;
          ASSERT_GE(pdf.OpenImportFile(in), 0) << where;
          ASSERT_TRUE(pdf.CreateNewPDF(out));
          QString ended;  // the reason the job ended with; "written" when it was not refused
          bool attempted = false, changed = false;
          auto change_now = [&] {
            attempted = true;
            changed = change(in);
          };
          try {
            for (int p = 1; p <= kLongPages && ended.isEmpty(); ++p) {
              if ((when == BeforeCopying && p == 1) || (when == BetweenPages && p == kLongPages / 2 + 1)) change_now();
              bool ok = true;
              if (std::string(job) == "forms") {
                const int t = pdf.Append() ? pdf.ImportPage(p) : -1;
                ok = t >= 0 && pdf.PlaceTemplateEx(t, 0, 0, 200, 100) && pdf.EndPage();
              } else {
                ok = pdf.ImportPDFPage(p) == p;
                if (ok && std::string(job) == "stamped copies")
                  ok = pdf.EditPage(p) && pdf.SetFillColor(0, 1, 1, 0) &&
                       pdf.Rectangle(150, 10, 20, 20, PdfLib::kFill) && pdf.EndPage();
              }
              if (!ok) ended = QStringLiteral("page %1: ").arg(p) + pdf.last_error();
            }
            if (ended.isEmpty()) {
              if (when == BeforeClosing) change_now();
              ended = pdf.CloseFile() ? QStringLiteral("written") : QStringLiteral("closing: ") + pdf.last_error();
            }
          } catch (const std::exception& e) {
            // The program would end here: no exception may leave the layer.
            ended = QStringLiteral("an exception left the layer: ") + QString::fromUtf8(e.what());
          }
          pdf.FreePDF();
          ASSERT_TRUE(changed || !attempted) << where << ": the file could not be changed";
          EXPECT_TRUE(attempted) << where << ": the job ended before the file was changed: " << ended.toStdString();
          EXPECT_TRUE(ended.endsWith(": in.pdf was changed by another program while it was read."))
              << where << ": ended with \"" << ended.toStdString() << "\"";
          EXPECT_FALSE(QFileInfo::exists(out)) << where;
          QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
          left.removeAll(QStringLiteral("in.pdf"));
          EXPECT_EQ(left.join(", ").toStdString(), "") << where << ": left beside the target";
          QFile::remove(out);
        }
}
