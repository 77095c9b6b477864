// Files that PDF viewers open although they are not written as PDF asks: attachments encrypted while
// the pages are in the clear, a page tree whose branch leads back into itself, one whose every level
// lists the next twice, a file cut inside its trailer, a missing or late header. Each goes through
// N-up and page reverse in both readings and must come out showing the words a viewer shows of it,
// its pages printing as poppler prints the input; files viewers refuse keep their refusal. A file
// whose pages need its user password is refused by every writer, whatever its handler, and leaves
// nothing behind. A long book whose table's generations lie keeps its fonts.
#include "support/encrypted_pdfs.h"
#include "support/module_runs.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"
#include "support/recovery_pdfs.h"
#include "support/wild_pdfs.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <QProcess>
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

// kId's first string, with which RC4 keys are made.
const std::string kId1 = QByteArray::fromHex("5f2a1c0d9e8b7a6f5e4d3c2b1a099887").toStdString();

// The stream of a /V 4 file that is encrypted beside its attachment: one with a crypt filter of its
// own, as writers make it that leave the rest in the clear, or the image that is the attachment's
// data (encrypted with /EFF, no filter of its own), or the page's file attachment annotation whose
// file is the attachment (its data carried by every job that copies the page whole).
enum class Encrypted { kNone, kContent, kImage, kAppearance, kAttachment, kImageIsAttachment, kPageAttachment };

// A page in the clear under a /V 4 handler for user password `user` whose strings and streams are
// /Identity: the word "Clear", a grey image in a form, a blue square annotation; an attachment, in
// the clear too unless `eff` encrypts it with /EFF /StdCF (RC4). `which` gives one stream its own
// /Crypt /StdCF filter, its data encrypted so, or draws the attachment as the image.
QByteArray identity_v4(const std::string& user, bool eff, Encrypted which) {
  const Rc4V4 k = rc4_v4(user, kId1);
  auto body = [&](int object, Encrypted own, const std::string& data, const std::string& dict) {
    if (which != own) return stream(data, dict);
    // The image's parameters as QPDF reads them too, in an array, the others as often written.
    const std::string filter = own == Encrypted::kImage
                                   ? " /Filter [/Crypt] /DecodeParms [<< /Type /CryptFilterDecodeParms /Name /StdCF >>]"
                                   : " /Filter /Crypt /DecodeParms << /Name /StdCF >>";
    return stream(rc4(k, object, data), dict + filter);
  };
  const std::string image =
      " /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8";
  const std::string attached = "attached words";
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(note.txt) 8 0 R] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> "
      "/XObject << /Fm 6 0 R >> >> /Annots [10 0 R" + std::string(which == Encrypted::kPageAttachment ? " 13 0 R" : "") +
          "] >>",
      body(4, Encrypted::kContent, "BT /F1 24 Tf 40 200 Td (Clear) Tj ET q 100 0 0 100 40 40 cm /Fm Do Q", ""),
      kFont,
      stream("/Im Do", " /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Im " +
                           std::string(which == Encrypted::kImageIsAttachment ? "9" : "7") + " 0 R >> >>"),
      body(7, Encrypted::kImage, "\x20\x80\x80\x20", image),
      "<< /Type /Filespec /F (note.txt) /UF (note.txt) /EF << /F 9 0 R >> >>",
      which == Encrypted::kImageIsAttachment
          ? stream(eff ? rc4(k, 9, "\x20\x80\x80\x20") : "\x20\x80\x80\x20", image)
          : body(9, Encrypted::kAttachment, eff && which != Encrypted::kAttachment ? rc4(k, 9, attached) : attached,
                 " /Type /EmbeddedFile"),
      "<< /Type /Annot /Subtype /Square /Rect [150 300 250 400] /F 4 /AP << /N 11 0 R >> >>",
      body(11, Encrypted::kAppearance, "0 0 1 rg 0 0 100 100 re f",
           " /Type /XObject /Subtype /Form /BBox [0 0 100 100]"),
      "<< /Filter /Standard /V 4 /R 4 /Length 128 " + k.entries +
          " /CF << /StdCF << /CFM /V2 /AuthEvent /DocOpen /Length 16 >> >> /StmF /Identity /StrF /Identity" +
          (eff ? " /EFF /StdCF" : "") + " >>",
  };
  if (which == Encrypted::kPageAttachment)
    objs.push_back("<< /Type /Annot /Subtype /FileAttachment /F 4 /Rect [20 380 44 404] /Name /Paperclip /FS 8 0 R >>");
  return with_trailer(raw_pdf(objs), "/Encrypt 12 0 R " + kId);
}

// `pdf` with an incremental update that writes `object` as object `number` and names it the file's
// handler; `root` its catalog.
QByteArray updated(const QByteArray& pdf, int number, const std::string& object, const std::string& root = "1 0 R") {
  const int at = pdf.lastIndexOf("startxref") + 10;
  const QByteArray old_xref = pdf.mid(at).trimmed().split('\n').first().trimmed();
  const int size = pdf.mid(pdf.lastIndexOf("/Size ") + 6).split(' ').first().toInt();
  QByteArray out = pdf;
  const qsizetype offset = out.size();
  out += QByteArray::number(number) + " 0 obj\n" + QByteArray::fromStdString(object) + "\nendobj\n";
  const qsizetype xref = out.size();
  out += "xref\n0 1\n0000000000 65535 f \n" + QByteArray::number(number) + " 1\n" +
         QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \ntrailer\n<< /Size " +
         QByteArray::number(std::max(size, number + 1)) + " /Root " + QByteArray::fromStdString(root) + " /Encrypt " +
         QByteArray::number(number) + " 0 R " + QByteArray::fromStdString(kId) + " /Prev " + old_xref +
         " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return out;
}

// The /V 4 /Identity file with its objects packed in object streams and its handler added in an
// update, as a tool that packs a file and one that encrypts it after leave it.
QByteArray identity_v4_packed() {
  const QByteArray clear = identity_v4("secret", true, Encrypted::kNone).replace("/Encrypt 12 0 R ", "");
  QPDF q;
  q.processMemoryFile("clear", clear.constData(), size_t(clear.size()));
  const std::string handler = q.getObject(12, 0).unparseResolved();
  QPDFWriter w(q);
  w.setOutputMemory();
  w.setStaticID(true);
  w.setObjectStreamMode(qpdf_o_generate);
  w.write();
  std::shared_ptr<Buffer> b = w.getBufferSharedPointer();
  const QByteArray packed(reinterpret_cast<const char*>(b->getBuffer()), qsizetype(b->getSize()));
  QPDF p;
  p.processMemoryFile("packed", packed.constData(), size_t(packed.size()));
  return updated(packed, p.getTrailer().getKey("/Size").getIntValueAsInt(), handler,
                 p.getTrailer().getKey("/Root").unparse());
}

// The one-word page `word` encrypted by qpdf itself, with `args` between --encrypt and --.
QByteArray qpdf_encrypted(const std::string& word, const QStringList& args) {
  TestDir tmp;
  const QString in = tmp.file("plain.pdf"), out = tmp.file("locked.pdf");
  if (!write_bytes(in, raw_pdf(one_word(word)))) return {};
  QProcess qpdf;
  qpdf.start("qpdf",
             QStringList{"--allow-weak-crypto", "--static-id", "--encrypt"} + args + QStringList{"--", in, out});
  if (!qpdf.waitForFinished(30000) || qpdf.exitCode() != 0) return {};
  QFile f(out);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::vector<ViewerFile> viewer_files() {
  std::vector<ViewerFile> v;
  v.push_back({"attachment encrypted behind a user password", attachment_only("secret"), {"Clear"}});
  v.push_back({"/V 4, /Identity everywhere, behind a user password", identity_v4("secret", false, Encrypted::kNone),
               {"Clear"}});
  v.push_back({"/V 4 /Identity, attachment under /EFF", identity_v4("secret", true, Encrypted::kNone), {"Clear"}});
  v.push_back({"/V 4 /Identity, attachment with its own crypt filter",
               identity_v4("secret", false, Encrypted::kAttachment), {"Clear"}});
  v.push_back({"/V 4 /Identity, object streams, handler in an update", identity_v4_packed(), {"Clear"}});
  v.push_back({"/V 4 /Identity, the page's file attachment in the clear",
               identity_v4("secret", false, Encrypted::kPageAttachment), {"Clear"}});
  // Only an owner password: opened without one, as before, whatever the handler.
  v.push_back({"owner password only, RC4 40-bit", qpdf_encrypted("Owned", {"", "owner", "40"}), {"Owned"}});
  v.push_back({"owner password only, RC4 128-bit", qpdf_encrypted("Owned", {"", "owner", "128", "--use-aes=n"}),
               {"Owned"}});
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
    // Thirty levels of nodes, each listing the next twice, the last three pages: 2^29 x 3 pages by
    // their paths, and /Count 4 on every node. Viewers show the first four.
    std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>"};
    const int levels = 30, first_page = 2 + levels, font = first_page + 6;
    for (int i = 0; i < levels; ++i) {
      const std::string next = std::to_string(i + 3) + " 0 R";
      std::string kids = next + " " + next;
      if (i + 1 == levels)
        kids = std::to_string(first_page) + " 0 R " + std::to_string(first_page + 1) + " 0 R " +
               std::to_string(first_page + 2) + " 0 R";
      objs.push_back("<< /Type /Pages /Kids [" + kids + "] /Count 4" +
                     (i ? " /Parent " + std::to_string(i + 1) + " 0 R" : std::string()) + " >>");
    }
    for (int k = 0; k < 3; ++k) objs.push_back(word_page(levels + 1, first_page + 3 + k, font));
    for (const char* word : {"One", "Two", "Three"}) objs.push_back(word_content(word));
    objs.push_back(kFont);
    v.push_back({"every level of the page tree listing the next twice", raw_pdf(objs), {"One", "Two", "Three", "One"}});
  }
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

// Files whose pages need the user password: qpdf's handlers of every revision, and by hand /V 4
// files in the clear but for one stream the job reads that names its own crypt filter (as the
// filter's parameters are written, with and without their /Type), or whose newest update makes the
// handler one that encrypts everything.
struct LockedFile {
  const char* what;
  QByteArray bytes;
};
std::vector<LockedFile> locked_files() {
  const std::string rc4_r3 = "<< /Filter /Standard /V 2 /R 3 /Length 128 " + rc4_v4("secret", kId1).entries + " >>";
  return {
      {"RC4 40-bit (R2)", qpdf_encrypted("Locked", {"secret", "owner", "40"})},
      {"RC4 128-bit (R3)", qpdf_encrypted("Locked", {"secret", "owner", "128", "--use-aes=n"})},
      {"RC4 /StdCF (R4)", qpdf_encrypted("Locked", {"secret", "owner", "128", "--force-V4", "--use-aes=n"})},
      {"AES-128", qpdf_encrypted("Locked", {"secret", "owner", "128", "--use-aes=y"})},
      {"AES-256", qpdf_encrypted("Locked", {"secret", "owner", "256"})},
      {"/Identity, the content's own /Crypt /StdCF", identity_v4("secret", false, Encrypted::kContent)},
      {"/Identity, an image's own /Crypt /StdCF", identity_v4("secret", true, Encrypted::kImage)},
      {"/Identity, an appearance's own /Crypt /StdCF", identity_v4("secret", false, Encrypted::kAppearance)},
      {"/Identity, the attachment's data drawn as an image",
       identity_v4("secret", true, Encrypted::kImageIsAttachment)},
      {"/Identity, the page's file attachment under /EFF", identity_v4("secret", true, Encrypted::kPageAttachment)},
      {"/Identity, the newest update RC4 (R3)", updated(identity_v4("secret", false, Encrypted::kNone), 12, rc4_r3)},
  };
}

class ViewerReads : public HelperRunsTest {
 protected:
  // The job's messages, and its one output (empty when it wrote none or more).
  QString run(const QString& job, const QString& folder, const QByteArray& bytes, QString* said) {
    std::unique_ptr<ModuleRun> r = module_run(job, helper);
    if (!r) return {};
    const QStringList left = run_in_folder(*r, prompts, folder, "input.pdf", bytes);
    *said = prompts.messages().join(" | ").replace('\r', " / ");
    return left.size() == 1 ? left.first() : QString();
  }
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
          for (int p = 0; p < f.words.size(); ++p) {
            EXPECT_TRUE(solid(pdf_text(out, p + 1)).contains(f.words[f.words.size() - 1 - p]))
                << where << ", page " << p + 1 << ": " << pdf_text(out, p + 1).toStdString();
            // Each page prints as poppler prints the input's.
            const PageRender shown = render_pdf_page_poppler(input, int(f.words.size()) - p, 36);
            ASSERT_TRUE(shown.ok() && render_contains(shown, Qt::black, 100)) << where << ": poppler";
            EXPECT_EQ(pixels_apart(render_pdf_page_poppler(out, p + 1, 36), shown), 0) << where << ", page " << p + 1;
          }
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
  for (const auto& c : cases)
    for (const char* job : {"page reverse", "ups"})
      for (int way = 0; way < 2; ++way) {
        ReaderSwitch reader(way ? QByteArray("qpdf") : QByteArray());
        QString said;
        const QStringList left = run_job(job, c.bytes, &said);
        const std::string where = std::string(c.what) + " through " + job + (way ? ", through QPDF" : ", from the bytes");
        EXPECT_TRUE(left.isEmpty()) << where << ": wrote " << left.join(", ").toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(c.reason))) << where << ": " << said.toStdString();
      }
}

// Never read with a stand-in key: each is refused by every writer in both readings, before any
// output exists, in the words a user reads.
TEST_F(ViewerReads, FilesBehindAUserPasswordAreRefusedByEveryWriter) {
  const std::vector<LockedFile> locked = locked_files();
  for (const LockedFile& f : locked) {
    // Each opens with the user password only.
    const std::string bytes = f.bytes.toStdString();
    ASSERT_FALSE(bytes.empty()) << f.what;
    QPDF with;
    EXPECT_NO_THROW(with.processMemoryFile("locked", bytes.data(), bytes.size(), "secret")) << f.what;
    try {
      QPDF without;
      without.processMemoryFile("locked", bytes.data(), bytes.size());
      ADD_FAILURE() << f.what << ": opens without the password";
    } catch (const QPDFExc& e) {
      EXPECT_EQ(e.getErrorCode(), qpdf_e_password) << f.what;
    }
  }
  int n = 0;
  for (const QString& job : module_run_names()) {
    std::unique_ptr<ModuleRun> r = module_run(job, helper);
    ASSERT_TRUE(r) << job.toStdString();
    for (int way = 0; way < 2; ++way) {
      ReaderSwitch reader(way ? QByteArray("qpdf") : QByteArray());
      for (const LockedFile& f : locked) {
        const std::string where = std::string(f.what) + " through " + job.toStdString() +
                                  (way ? ", through QPDF" : ", from the bytes");
        const QString folder = dir.file(QStringLiteral("locked-%1").arg(n++));
        const QStringList left = run_in_folder(*r, prompts, folder, "input.pdf", f.bytes);
        const QString said = prompts.messages().join(" | ");
        EXPECT_TRUE(left.isEmpty()) << where << ": wrote " << left.join(", ").toStdString();
        EXPECT_TRUE(said.contains(QLatin1String("The file needs a password to open.")))
            << where << ": " << said.toStdString();
      }
    }
  }
}

// A page of a black image drawn through a form whose matrix sizes it (the page's content and the
// form's a few bytes each, nothing that reads as content syntax), under a /V 4 handler for a user
// password with only its strings to guard. Its streams are in the clear by the handler's own word
// (/StmF /Identity) or by the format's default (/StmF left out): read so without the password, as
// the build before and MuPDF read them. Where the streams are in fact the RC4 ciphertext a
// /StmF /StdCF handler writes (that entry lost, or written /Identity over them), that reading shows
// broken: refused as damaged, the password never asked.
TEST_F(ViewerReads, AnImagePageInTheClearIsReadByItsHandlersWordUnlessItsStreamsBreak) {
  const Rc4V4 k = rc4_v4("secret", kId1);
  auto file = [&](bool declared, bool ciphertext) {
    auto data = [&](int object, const std::string& d) { return ciphertext ? rc4(k, object, d) : d; };
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents 4 0 R /Resources << /XObject << /Fm 5 0 R >> >> >>",
        stream(data(4, "/Fm Do")),
        stream(data(5, "/Im Do"), " /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Matrix [200 0 0 200 50 110]"
                                  " /Resources << /XObject << /Im 6 0 R >> >>"),
        stream(data(6, std::string(4, '\0')),
               " /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8"),
        "<< /Filter /Standard /V 4 /R 4 /Length 128 " + k.entries +
            " /CF << /StdCF << /CFM /V2 /AuthEvent /DocOpen /Length 16 >> >>" +
            (declared ? " /StmF /Identity /StrF /Identity" : " /StrF /Identity") + " >>",
    };
    return with_trailer(raw_pdf(objs), "/Encrypt 7 0 R " + kId);
  };
  const struct {
    const char* what;
    bool declared, ciphertext;
  } cases[] = {
      {"/StmF /Identity", true, false},
      {"no /StmF", false, false},
      {"/StmF /Identity over ciphertext", true, true},
      {"no /StmF over ciphertext", false, true},
  };
  const PageRender shown = [&] {
    const QString input = dir.file("image.pdf");
    EXPECT_TRUE(write_bytes(input, file(true, false)));
    return render_pdf_page_poppler(input, 1, 36);
  }();
  ASSERT_TRUE(shown.ok() && render_contains(shown, Qt::black, 100)) << "poppler";
  int n = 0;
  for (const auto& c : cases) {
    const QByteArray bytes = file(c.declared, c.ciphertext);
    for (int way = 0; way < 2; ++way) {
      ReaderSwitch reader(way ? QByteArray("qpdf") : QByteArray());
      const std::string where = std::string(c.what) + (way ? ", through QPDF" : ", from the bytes");
      QString said;
      const QString out = run("page reverse", dir.file(QStringLiteral("image-%1-%2").arg(n).arg(way)), bytes, &said);
      if (!c.ciphertext) {
        ASSERT_FALSE(out.isEmpty()) << where << ": " << said.toStdString();
        EXPECT_EQ(pixels_apart(render_pdf_page_poppler(out, 1, 36), shown), 0) << where;
      } else {
        EXPECT_TRUE(out.isEmpty()) << where;
        EXPECT_TRUE(said.contains(QLatin1String("The file is damaged and cannot be repaired."))) << where << ": "
                                                                                               << said.toStdString();
      }
    }
    ++n;
  }
}

// A page whose /Contents array names two streams, the second cut before its endstream (its data
// stop part way, the next object follows; the offsets as written). What cannot be read is left out,
// not written as a null in the array (poppler draws such a page blank): the page prints its first
// stream, as MuPDF and Ghostscript print the input, with nothing in its array but streams.
TEST_F(ViewerReads, AStreamCutInAContentArrayIsLeftOutSoThatTheRestPrints) {
  auto page = [](const std::string& contents) {
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents " + contents +
           " /Resources << /Font << /F1 5 0 R >> >> >>";
  };
  const std::string second = "0 0 1 rg 20 20 100 60 re f 0 1 0 rg 150 20 100 60 re f";
  const std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                         page("[4 0 R 6 0 R]"), word_content("First"), kFont, stream(second)};
  QByteArray cut = raw_pdf(objs);
  const qsizetype from = cut.indexOf("100 60 re f", cut.indexOf(QByteArray::fromStdString(second)));
  const qsizetype to = cut.indexOf("endobj", from) + 6;
  cut.replace(from, to - from, QByteArray(to - from, ' '));
  std::vector<std::string> first = objs;
  first[2] = page("4 0 R");
  const QString alone = dir.file("first.pdf");
  ASSERT_TRUE(write_bytes(alone, raw_pdf(first)));
  const PageRender shown = render_pdf_page_poppler(alone, 1, 36);
  ASSERT_TRUE(shown.ok() && render_contains(shown, Qt::black, 100)) << "poppler";
  for (int way = 0; way < 2; ++way) {
    ReaderSwitch reader(way ? QByteArray("qpdf") : QByteArray());
    const std::string where = way ? "through QPDF" : "from the bytes";
    QString said;
    const QString out = run("page reverse", dir.file(QStringLiteral("cut-%1").arg(way)), cut, &said);
    ASSERT_FALSE(out.isEmpty()) << where << ": " << said.toStdString();
    QString check;
    EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
    EXPECT_EQ(pixels_apart(render_pdf_page_poppler(out, 1, 36), shown), 0) << where;
    QPDF q;
    q.processFile(QFile::encodeName(out).constData());
    QPDFObjectHandle first_page = q.getAllPages().front();
    QPDFObjectHandle contents = first_page.getKey("/Contents");
    const std::vector<QPDFObjectHandle> items =
        contents.isArray() ? contents.getArrayAsVector() : std::vector<QPDFObjectHandle>{contents};
    for (QPDFObjectHandle item : items) EXPECT_TRUE(item.isStream()) << where << ": " << item.unparse();
  }
}

// A 1,000-page book whose table gives its fonts' entries generations the fonts are not written
// under, one font's entry free: read by the objects the file holds (poppler rebuilds the table),
// every page keeps its font, reversed and stamped, in both readings.
TEST_F(ViewerReads, ALongBookWhoseTableLiesKeepsEveryPagesFont) {
  const QByteArray book = lying_generations_book(1000);
  const QString input = dir.file("book.pdf");
  ASSERT_TRUE(write_bytes(input, book));
  for (const int p : {1, 650, 1000})
    ASSERT_TRUE(solid(pdf_text(input, p)).contains(QStringLiteral("Leaf%1").arg(p))) << "poppler, page " << p;
  for (const char* job : {"page reverse", "add_text"})
    for (int way = 0; way < 2; ++way) {
      ReaderSwitch reader(way ? QByteArray("qpdf") : QByteArray());
      const std::string where = std::string(job) + (way ? ", through QPDF" : ", from the bytes");
      QString said;
      const QString out = run(job, dir.file(QStringLiteral("book-%1-%2").arg(QString(job).replace(' ', '_')).arg(way)),
                              book, &said);
      ASSERT_FALSE(out.isEmpty()) << where << ": " << said.toStdString();
      ASSERT_EQ(pdf_page_count(out), 1000) << where;
      const bool reversed = QString(job) == "page reverse";
      // Pages of every font, the seventh's (whose entry is free) among them.
      for (const int p : {1, 101, 601, 650, 700, 1000}) {
        const int o = reversed ? 1001 - p : p;
        EXPECT_TRUE(solid(pdf_text(out, o)).contains(QStringLiteral("Leaf%1").arg(p)))
            << where << ", output page " << o << ": " << pdf_text(out, o).toStdString();
      }
    }
}

}  // namespace

TEST(ViewerReadsTree, NodesListedTwiceOnEveryLevelAreReadAsFarAsTheCountSays) {
  // Forty levels of nodes each listing the next twice, the last one leading back to the root beside a
  // page: 2^39 paths to the page, each loop cut where it leads back. /Count 1: one page, as poppler
  // shows it, without walking the paths beyond it.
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
  ASSERT_EQ(poppler_page_count(in), 1);
  for (const QByteArray& reader : {QByteArray(), QByteArray("qpdf")}) {
    ReaderSwitch reading(reader);
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(in), 0) << pdf.last_error().toStdString();
    EXPECT_EQ(pdf.GetInPageCount(), 1);
  }
}
