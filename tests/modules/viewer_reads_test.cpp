// Files that PDF viewers open although they are not written as PDF asks: attachments encrypted while
// the pages are in the clear, a page tree whose branch leads back into itself, a file cut inside its
// trailer, a missing or late header. Each goes through N-up and page reverse in both readings and
// must come out showing the words a viewer shows of it; files viewers refuse keep their refusal.
#include "support/module_runs.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"
#include "support/wild_pdfs.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <QRegularExpression>

#include <random>

namespace {

struct ViewerFile {
  QString name;
  QByteArray bytes;
  QStringList words;  // one word per page, in page order, as pdftotext reads the input
};

const std::string kId = "/ID [<5f2a1c0d9e8b7a6f5e4d3c2b1a099887> <5f2a1c0d9e8b7a6f5e4d3c2b1a099887>]";
const std::string kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// A page of the tree `parent` drawing `word`; the font is object `font`.
std::string word_page(int parent, int content, int font) {
  return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox [0 0 300 420] /Contents " +
         std::to_string(content) + " 0 R /Resources << /Font << /F1 " + std::to_string(font) + " 0 R >> >> >>";
}
std::string word_content(const std::string& word) { return stream("BT /F1 24 Tf 40 200 Td (" + word + ") Tj ET"); }

// One page showing `word` (objects 1 to 4), with a spare object or two as producers leave them.
std::vector<std::string> one_word(const std::string& word) {
  return {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", word_page(2, 4, 5),
          word_content(word), kFont, "<< /Producer (scanner) >>"};
}

QByteArray with_trailer(QByteArray pdf, const std::string& extra) {
  return pdf.replace("/Root 1 0 R >>", QByteArray::fromStdString("/Root 1 0 R " + extra + " >>"));
}

// What an AES-256 encryption dictionary holds for `user` and "owner" (/O /U /OE /UE /Perms /P), as
// QPDF computes them, and an attachment's data encrypted under that file key.
struct Aes256 {
  std::string entries;
  std::string attachment;
};
Aes256 aes256(const std::string& user) {
  QPDF q;
  q.emptyPDF();
  q.getRoot().getKey("/Pages").replaceKey(
      "/Kids", QPDFObjectHandle::newArray(
                   {q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 9 9] >>"))}));
  QPDFEmbeddedFileDocumentHelper(q).replaceEmbeddedFile(
      "note.txt", QPDFFileSpecObjectHelper::createFileSpec(
                      q, "note.txt", QPDFEFStreamObjectHelper::createEFStream(q, std::string("attached words"))));
  QPDFWriter w(q);
  w.setOutputMemory();
  w.setStaticID(true);
  w.setCompressStreams(false);
  w.setObjectStreamMode(qpdf_o_disable);
  w.setR6EncryptionParameters(user.c_str(), "owner", true, true, true, true, true, true, qpdf_r3p_full, true);
  w.write();
  std::shared_ptr<Buffer> b = w.getBufferSharedPointer();
  const std::string bytes(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
  QPDF r;
  r.processMemoryFile("aes", bytes.data(), bytes.size(), user.c_str());
  QPDFObjectHandle e = r.getTrailer().getKey("/Encrypt");
  Aes256 out;
  out.entries = "/P " + e.getKey("/P").unparse();
  for (const char* key : {"/O", "/U", "/OE", "/UE", "/Perms"})
    out.entries += std::string(" ") + key + " <" + QUtil::hex_encode(e.getKey(key).getStringValue()) + ">";
  QPDFObjectHandle data = QPDFEmbeddedFileDocumentHelper(r).getEmbeddedFile("note.txt")->getEmbeddedFileStream();
  size_t at = bytes.find("stream", bytes.find(">>", size_t(r.getXRefTable()[data.getObjGen()].getOffset()))) + 6;
  if (bytes[at] == '\r') ++at;
  if (bytes[at] == '\n') ++at;
  out.attachment = bytes.substr(at, size_t(data.getDict().getKey("/Length").getIntValue()));
  return out;
}

// A page in the clear and an attachment only the password opens: the crypt filters of strings and
// streams are /Identity, embedded files use AES-256 (/EFF), asked for when one is opened.
QByteArray attachment_only(const std::string& user) {
  const Aes256 k = aes256(user);
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(note.txt) 5 0 R] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      word_page(2, 4, 8),
      word_content("Clear"),
      "<< /Type /Filespec /F (note.txt) /UF (note.txt) /EF << /F 6 0 R >> >>",
      "<< /Type /EmbeddedFile /Length " + std::to_string(k.attachment.size()) + " >>\nstream\n" + k.attachment +
          "\nendstream",
      "<< /Filter /Standard /V 5 /R 6 /Length 256 " + k.entries +
          " /CF << /StdCF << /CFM /AESV3 /AuthEvent /EFOpen /Length 32 >> >> /StmF /Identity /StrF /Identity /EFF "
          "/StdCF >>",
      kFont};
  return with_trailer(raw_pdf(objs), "/Encrypt 7 0 R " + kId);
}

std::vector<ViewerFile> viewer_files() {
  std::vector<ViewerFile> v;
  v.push_back({"attachment encrypted behind a user password", attachment_only("secret"), {"Clear"}});
  // The root lists a page, a node whose only kid lists that node again, and a page; /Count counts
  // the loop as a page.
  v.push_back({"branch of the page tree looping between two pages",
               raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 >>",
                        word_page(2, 4, 9), word_content("Before"),
                        "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R] /Count 1 >>",
                        "<< /Type /Pages /Parent 5 0 R /Kids [5 0 R] /Count 1 >>", word_page(2, 8, 9),
                        word_content("After"), kFont}),
               {"Before", "After"}});
  {
    // Cut inside the first string of /ID: no startxref, and what followed on the medium after it.
    const QByteArray whole = with_trailer(raw_pdf(one_word("Survivor")), kId);
    QByteArray cut = whole.left(whole.indexOf("/ID [<") + 14);
    for (int i = 0; i < 40; ++i) cut += QByteArray("\x8a\x00\xff\x13\xc7\x9d\x01\x02", 8);
    v.push_back({"trailer cut inside /ID, junk after", cut, {"Survivor"}});
  }
  {
    // A binary comment as the first line, no header; the offsets count from the file's start.
    QByteArray plain = raw_pdf(one_word("Headless"));
    const int body = plain.indexOf("1 0 obj");
    QByteArray shifted = QByteArray("%\xe2\xe3\xcf\xd3\n");
    shifted += plain.mid(body);
    // Every offset moves by the difference in length before the first object.
    const int by = int(shifted.indexOf("1 0 obj")) - body;
    QByteArray fixed;
    int at = 0;
    const QRegularExpression entry(QStringLiteral("(\\d{10}) 00000 n"));
    QString text = QString::fromLatin1(shifted);
    for (auto it = entry.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      fixed += shifted.mid(at, int(m.capturedStart()) - at);
      fixed += QByteArray::number(m.captured(1).toLongLong() + by).rightJustified(10, '0') + " 00000 n";
      at = int(m.capturedEnd());
    }
    fixed += shifted.mid(at);
    const int sx = fixed.lastIndexOf("startxref\n") + 10;
    fixed.replace(sx, fixed.indexOf('\n', sx) - sx, QByteArray::number(fixed.indexOf("\nxref\n") + 1));
    v.push_back({"binary first line, no header", fixed, {"Headless"}});
  }
  {
    // What a mail program or a transfer left before the header: offsets count from the header.
    QByteArray late("\x00\x05\x16\x07", 4);
    late += QByteArray(1500, '\xab') + "\r\n";
    v.push_back({"header after 1500 bytes", late + raw_pdf(one_word("Late")), {"Late"}});
  }
  {
    // No header, the catalog at byte 0, the trailer cut inside /ID: rebuilt from the objects.
    QByteArray bare = with_trailer(raw_pdf(one_word("Bare")), kId);
    bare = bare.mid(bare.indexOf("1 0 obj"));
    bare.truncate(bare.indexOf("/ID [<") + 14);
    for (int i = 0; i < 40; ++i) bare += QByteArray("\x8a\x00\xff\x13\xc7\x9d\x01\x02", 8);
    v.push_back({"no header, the catalog at byte 0, the trailer cut", bare, {"Bare"}});
  }
  {
    // A mail message's lines before the header, the offsets counting from the file's start (the
    // producer counted what it wrote before the header).
    const QByteArray plain = raw_pdf(one_word("Counted"));
    const QByteArray text = mail_lines(490);
    QByteArray counted = text + plain;
    const QRegularExpression entry(QStringLiteral("(\\d{10}) 00000 n"));
    const QString table = QString::fromLatin1(counted);
    for (auto it = entry.globalMatch(table); it.hasNext();) {
      const auto m = it.next();
      counted.replace(int(m.capturedStart(1)), 10,
                      QByteArray::number(m.captured(1).toLongLong() + text.size()).rightJustified(10, '0'));
    }
    const int sx = counted.lastIndexOf("startxref\n") + 10;
    counted.replace(sx, counted.indexOf('\n', sx) - sx, QByteArray::number(counted.indexOf("\nxref\n") + 1));
    v.push_back({"header after a mail message, offsets from the file's start", counted, {"Counted"}});
  }
  return v;
}

class ViewerReads : public ModuleRunsTest {
 protected:
  void SetUp() override {
    ModuleRunsTest::SetUp();
    helper = dir.file("helper.pdf");
    FixturePage plain;
    plain.w = 300;
    plain.h = 420;
    ASSERT_TRUE(write_fixture(helper, {plain}));
  }
  // The job's messages, and its one output (empty when it wrote none or more).
  QString run(const QString& job, const QString& folder, const QByteArray& bytes, QString* said) {
    std::unique_ptr<ModuleRun> r = module_run(job, helper);
    if (!r) return {};
    const QStringList left = run_in_folder(*r, prompts, folder, "input.pdf", bytes);
    *said = prompts.messages().join(" | ").replace('\r', " / ");
    return left.size() == 1 ? left.first() : QString();
  }
  QString helper;
};

QString solid(const QString& text) { return QString(text).remove(QRegularExpression(QStringLiteral("\\s"))); }

TEST_F(ViewerReads, FilesViewersOpenComeOutOfNupAndReverseWithTheirWords) {
  int n = 0;
  for (const ViewerFile& f : viewer_files()) {
    const QString input = dir.file(QStringLiteral("in%1.pdf").arg(n));
    ASSERT_TRUE(write_bytes(input, f.bytes));
    for (int p = 0; p < f.words.size(); ++p)
      ASSERT_TRUE(solid(pdf_text(input, p + 1)).contains(f.words[p])) << f.name.toStdString() << ": poppler";
    for (const char* job : {"page reverse", "ups"})
      for (int way = 0; way < 2; ++way) {
        ReaderSwitch reader(way ? QByteArray("qpdf") : QByteArray());
        const std::string where = f.name.toStdString() + " through " + job + (way ? ", through QPDF" : ", from the bytes");
        QString said;
        const QString out = run(job, dir.file(QStringLiteral("%1-%2-%3").arg(n).arg(QString(job).replace(' ', '_')).arg(way)),
                                f.bytes, &said);
        if (out.isEmpty()) {
          ADD_FAILURE() << where << ": no output; it said: " << said.toStdString();
          continue;
        }
        QString check;
        EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
        {
          // What needs the key (an encrypted attachment) is not carried: it would be garbage.
          QPDF q;
          q.processFile(QFile::encodeName(out).constData());
          EXPECT_FALSE(QPDFEmbeddedFileDocumentHelper(q).hasEmbeddedFiles()) << where;
        }
        if (QString(job) == "page reverse") {
          ASSERT_EQ(pdf_page_count(out), f.words.size()) << where;
          for (int p = 0; p < f.words.size(); ++p)
            EXPECT_TRUE(solid(pdf_text(out, p + 1)).contains(f.words[f.words.size() - 1 - p]))
                << where << ", page " << p + 1 << ": " << pdf_text(out, p + 1).toStdString();
        } else {
          QString all;
          for (int p = 1; p <= pdf_page_count(out); ++p) all += solid(pdf_text(out, p));
          for (const QString& word : f.words) EXPECT_TRUE(all.contains(word)) << where << ": " << all.toStdString();
        }
      }
    ++n;
  }
}

TEST_F(ViewerReads, FilesViewersRefuseKeepTheirReason) {
  std::mt19937 random(7);
  QByteArray noise;
  for (int i = 0; i < 4096; ++i) noise += char(random() & 0xff);
  QByteArray locked;
  {
    // A real user password over the pages: strings and streams encrypted with it.
    const QByteArray plain = raw_pdf(one_word("Locked"));
    QPDF q;
    q.processMemoryFile("plain", plain.constData(), size_t(plain.size()));
    QPDFWriter w(q);
    w.setOutputMemory();
    w.setR6EncryptionParameters("secret", "owner", true, true, true, true, true, true, qpdf_r3p_full, true);
    w.write();
    std::shared_ptr<Buffer> b = w.getBufferSharedPointer();
    locked = QByteArray(reinterpret_cast<const char*>(b->getBuffer()), qsizetype(b->getSize()));
  }
  const struct {
    const char* what;
    QByteArray bytes;
    const char* reason;
  } cases[] = {
      {"pages behind a user password", locked, "The file needs a password to open."},
      {"random bytes", noise, "The file is not a PDF."},
      {"a header and no object", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n",
       "The file is damaged and cannot be repaired."},
  };
  int n = 0;
  for (const auto& c : cases)
    for (const char* job : {"page reverse", "ups"})
      for (int way = 0; way < 2; ++way) {
        ReaderSwitch reader(way ? QByteArray("qpdf") : QByteArray());
        QString said;
        const QString folder = dir.file(QStringLiteral("refused%1").arg(n++));
        std::unique_ptr<ModuleRun> r = module_run(job, helper);
        ASSERT_TRUE(r);
        const QStringList left = run_in_folder(*r, prompts, folder, "input.pdf", c.bytes);
        said = prompts.messages().join(" | ");
        const std::string where = std::string(c.what) + " through " + job + (way ? ", through QPDF" : ", from the bytes");
        EXPECT_TRUE(left.isEmpty()) << where << ": wrote " << left.join(", ").toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(c.reason))) << where << ": " << said.toStdString();
      }
}

}  // namespace

TEST(ViewerReadsTree, NodesListedTwiceOnEveryLevelAreReadOnce) {
  // Forty levels of nodes each listing the next twice, the last one leading back to the root beside a
  // page: walked branch by branch, 2^40 visits. Read whole or refused, never a hang.
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>"};
  const int levels = 40, first = 2, page = first + levels, content = page + 1, font = page + 2;
  for (int i = 0; i < levels; ++i) {
    const int n = first + i;
    const std::string next = std::to_string(n + 1) + " 0 R";
    const std::string kids = i + 1 < levels ? next + " " + next : std::to_string(page) + " 0 R 2 0 R";
    objs.push_back("<< /Type /Pages /Kids [" + kids + "] /Count 1" +
                   (i ? " /Parent " + std::to_string(n - 1) + " 0 R" : std::string()) + " >>");
  }
  objs.push_back(word_page(first + levels - 1, content, font));
  objs.push_back(word_content("Deep"));
  objs.push_back(kFont);
  TestDir dir;
  const QString in = dir.file("twice.pdf");
  ASSERT_TRUE(write_bytes(in, raw_pdf(objs)));
  for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
    ReaderSwitch reading(reader);
    PdfLib pdf;
    if (pdf.OpenImportFile(in) >= 0) EXPECT_GE(pdf.GetInPageCount(), 1);
    else EXPECT_FALSE(pdf.last_error().isEmpty());
  }
}
