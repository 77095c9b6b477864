// Producers' files locked by QPDF's writer (as `qpdf --encrypt` locks them) in every cipher, with
// an empty user password and with a real one, classic and linearised, then cut as a transfer that
// stops early cuts them: at points across their length and just before and just after their
// encryption dictionary (which QPDF writes last in a classic file, in the first page's section of a
// linearised one). Each, in both readings, is either read right, every page printing as the
// unlocked original's does, or refused in plain words with nothing written: never written with pages
// it could not read (ciphertext read as content, content or fonts the cut took).
#include "support/encrypted_pdfs.h"
#include "support/group_pages.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/placed_pages.h"
#include "support/producer_pdfs.h"
#include "support/reader_switch.h"
#include "support/temp_dir.h"

#include "shared/pdf/pdflib.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

struct Producer {
  const char* name;
  std::function<QByteArray()> make;
};

const Producer kProducers[] = {
    {"pdfTeX", pdftex_pages},
    {"cairo", [] { return cairo_page("/DeviceRGB"); }},
    {"reportlab", reportlab_pages},
    {"Ghostscript", ghostscript_pages},
    {"img2pdf", img2pdf_pages},
    {"PyMuPDF", [] { return colour_pages(::Producer::kPyMuPdf, "", false); }},
};

struct Locked {
  const char* what;
  Lock lock;
  const char* user;
};

const Locked kLocks[] = {
    {"in the clear", Lock::kNone, ""},
    {"RC4 40-bit", Lock::kRc4_40, ""},
    {"RC4 128-bit", Lock::kRc4_128, ""},
    {"AES-128", Lock::kAes128, ""},
    {"AES-256 (R5)", Lock::kAes256R5, ""},
    {"AES-256 (R6)", Lock::kAes256, ""},
    {"RC4 128-bit with a user password", Lock::kRc4_128, "secret"},
    {"AES-256 with a user password", Lock::kAes256, "secret"},
};

const char kAtTable[] = "at its last table";

// Where the file is cut: at fractions of its length, where its last cross-reference section begins
// (a linearised file's main table, its first page's section and trailer left at its head), and
// where its encryption dictionary's object begins and just after it ends.
std::vector<std::pair<std::string, qsizetype>> cuts(const QByteArray& pdf) {
  std::vector<std::pair<std::string, qsizetype>> at;
  at.emplace_back(kAtTable, cut_at_table(pdf).size());
  for (int percent : {15, 40, 65, 90}) at.emplace_back(std::to_string(percent) + " %", pdf.size() * percent / 100);
  const qsizetype filter = pdf.indexOf("/Filter /Standard");
  if (filter >= 0) {
    at.emplace_back("before its encryption dictionary", pdf.lastIndexOf('\n', pdf.lastIndexOf(" obj", filter)) + 1);
    const qsizetype end = pdf.indexOf("endobj", filter) + 7;
    if (end < pdf.size()) at.emplace_back("after its encryption dictionary", end);
  }
  return at;
}

class CutLockedFiles : public ::testing::TestWithParam<Producer> {
protected:
  // Every page of `in` copied whole into `out`: empty where written, else the reason given.
  static QString copied(const QString& in, const QString& out) {
    PdfLib pdf;
    if (pdf.OpenImportFile(in) < 0) return pdf.last_error();
    if (pdf.GetInPageCount() == 0) return pdf.last_error();
    bool ok = pdf.CreateNewPDF(out);
    for (int p = 1; ok && p <= pdf.GetInPageCount(); ++p) ok = pdf.ImportPDFPage(p) > 0;
    ok = ok && pdf.CloseFile();
    if (ok) return {};
    const QString why = pdf.last_error();
    pdf.FreePDF();
    return why.isEmpty() ? QStringLiteral("(no reason)") : why;
  }
  std::vector<PageRender> renders(const QString& path) {
    const QByteArray key = QCryptographicHash::hash(read_bytes(path), QCryptographicHash::Md5);
    if (auto it = rendered_.find(key); it != rendered_.end()) return it->second;
    std::vector<PageRender> pages;
    for (int p = 1, n = pdf_page_count(path); p <= n; ++p) pages.push_back(render_pdf_page_poppler(path, p, 24));
    QString check;
    EXPECT_TRUE(qpdf_check(path, &check)) << check.toStdString();
    return rendered_.emplace(key, pages).first->second;
  }
  std::map<QByteArray, std::vector<PageRender>> rendered_;
};

TEST_P(CutLockedFiles, AreReadRightOrRefusedInPlainWords) {
  const Producer& producer = GetParam();
  TestDir dir;
  const QByteArray plain = producer.make();
  ASSERT_FALSE(plain.isEmpty());
  const QString original = dir.file("original.pdf");
  ASSERT_TRUE(write_bytes(original, plain));
  const std::vector<PageRender> want = renders(original);
  ASSERT_FALSE(want.empty());
  for (const PageRender& page : want)
    ASSERT_FALSE(ink_box(page, 0, 0, page.width_pt, page.height_pt, QColor()).isEmpty()) << "a blank original page";
  const QRegularExpression plain_words(
      "^(The file is damaged and cannot be repaired\\.|Page \\d+ cannot be read\\.|The file needs a password to open\\.)$");
  int read = 0, refused = 0, n = 0;
  for (const Locked& l : kLocks)
    for (bool linearized : {false, true}) {
      const QByteArray locked = encrypted_by_writer(plain, l.lock, l.user, false, true, linearized);
      ASSERT_FALSE(locked.isEmpty());
      for (const auto& [where, at] : cuts(locked)) {
        const QString in = dir.file(QStringLiteral("cut%1.pdf").arg(n++));
        ASSERT_TRUE(write_bytes(in, locked.left(at)));
        for (int way = 0; way < 2; ++way) {
          ReaderSwitch reader(way ? QByteArray("qpdf") : QByteArray());
          const std::string what = std::string(producer.name) + ", " + l.what + (linearized ? ", linearised" : "") +
                                   ", cut " + where + ", " + reading_name(way);
          const QString out = dir.file(QStringLiteral("out%1-%2.pdf").arg(n).arg(way));
          const QString why = copied(in, out);
          // A linearised file cut at its main table keeps its first page's trailer, with its /ID and
          // /Encrypt: read with its key, as viewers read it.
          const bool must_read = linearized && where == kAtTable && *l.user == '\0';
          if (!why.isEmpty()) {
            ++refused;
            EXPECT_FALSE(must_read) << what << ": " << why.toStdString();
            EXPECT_TRUE(plain_words.match(why).hasMatch()) << what << ": " << why.toStdString();
            EXPECT_FALSE(QFile::exists(out)) << what;
            continue;
          }
          ++read;
          EXPECT_TRUE(*l.user == '\0') << what << ": written without its user password";
          const std::vector<PageRender> got = renders(out);
          ASSERT_EQ(got.size(), want.size()) << what;
          for (size_t p = 0; p < got.size(); ++p) EXPECT_EQ(pixels_apart(got[p], want[p]), 0) << what << ", page " << p + 1;
        }
      }
    }
  // Both sides are met: files cut where nothing they need was lost are read.
  EXPECT_GT(read, 0);
  EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(Producers, CutLockedFiles, ::testing::ValuesIn(kProducers),
                         [](const ::testing::TestParamInfo<Producer>& p) { return std::string(p.param.name); });

}  // namespace
