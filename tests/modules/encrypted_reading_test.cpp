// Encrypted files that open without a password (an owner password only, as publishers ship them)
// are read from their bytes as plain files are, with the key QPDF proved: every cipher (RC4 40 and
// 128 bits, AES-128, AES-256), objects at the top level (each object's strings decrypted) and in
// object streams (decrypted whole), crypt filters per handler and per stream (/Identity in the
// clear), metadata left in the clear. Through page reverse, N-up and page numbers each output is what
// the same job writes of the file in the clear (its pages' content, where its links lead, the web
// address, the annotation's /Contents, /Info and XMP), never encrypted, with no ciphertext in it; the
// byte reader did the reading (counted), and QPDF's reading of the same file gives the same.
#include "shared/pdf/pdflib_decrypt.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_xref.h"
#include "support/encrypted_pdfs.h"
#include "support/link_chains.h"
#include "support/module_runs.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"

#include "modules/pages/combine/combine.h"
#include "shared/module1.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Constants.h>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QDir>
#include <QRegularExpression>

#include <cstring>
#include <map>
#include <optional>

namespace {

// What a job's output holds that the input's strings and streams make: every page's content
// decoded, the web address and the strings of its annotations (/Contents, /T, /NM, /M), where its
// links lead, /Info's title and the XMP packet; whether it is encrypted.
struct Carried {
  std::vector<std::string> contents;
  std::vector<std::string> uris, notes;
  LinkEnds links;
  std::string title, xmp;
  bool encrypted = true;
};

Carried carried(const QString& path) {
  Carried c;
  QPDF q;
  try {
    q.processFile(QFile::encodeName(path).constData());
  } catch (const std::exception& e) {
    ADD_FAILURE() << path.toStdString() << ": " << e.what();
    return c;
  }
  c.encrypted = q.isEncrypted();
  std::vector<QPDFObjectHandle> pages = q.getAllPages();
  for (size_t p = 0; p < pages.size(); ++p) {
    // The layer's own resource names count the output's objects, which the readings number apart.
    c.contents.push_back(QString::fromLatin1(pdf_page_content(path, int(p) + 1))
                             .replace(QRegularExpression("/(V[a-z]+)[0-9]+"), "/\\1")
                             .toStdString());
    QPDFObjectHandle annots = pages[p].getKey("/Annots");
    for (QPDFObjectHandle a : annots.isArray() ? annots.getArrayAsVector() : std::vector<QPDFObjectHandle>()) {
      if (QPDFObjectHandle uri = a.getKey("/A").isDictionary() ? a.getKey("/A").getKey("/URI") : a.getKey("/URI");
          uri.isString())
        c.uris.push_back(uri.getStringValue());
      for (const char* key : {"/Contents", "/T", "/NM", "/M"})
        if (a.getKey(key).isString()) c.notes.push_back(a.getKey(key).getStringValue());
    }
  }
  c.links = link_ends_read(path);
  if (QPDFObjectHandle info = q.getTrailer().getKey("/Info"); info.isDictionary() && info.getKey("/Title").isString())
    c.title = info.getKey("/Title").getStringValue();
  if (QPDFObjectHandle m = q.getRoot().getKey("/Metadata"); m.isStream()) {
    std::shared_ptr<Buffer> b = m.getStreamData(qpdf_dl_generalized);
    c.xmp.assign(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
  }
  return c;
}

// The first page's content as the file stores it (its ciphertext), found by its object's header.
QByteArray stored_content(const QByteArray& pdf) {
  QPDF q;
  q.processMemoryFile("locked", pdf.constData(), size_t(pdf.size()));
  QPDFObjectHandle first = q.getAllPages().front();
  const int object = first.getKey("/Contents").getObjGen().getObj();
  const qsizetype at = pdf.indexOf("\n" + QByteArray::number(object) + " 0 obj");
  const qsizetype data = pdf.indexOf("stream", at);
  if (at < 0 || data < 0) return {};
  const qsizetype from = data + (pdf.mid(data + 6, 2) == "\r\n" ? 8 : 7);
  return pdf.mid(from, pdf.indexOf("endstream", from) - from);
}

constexpr const char* kJobs[] = {"page reverse", "ups", "add_text"};

// A writer's lock of a fixture, named.
struct WriterLock {
  const char* what;
  LockWriter writer;
  Lock lock;
};

class EncryptedReading : public HelperRunsTest {
protected:
  // The file through page reverse, N-up and page numbers in both readings: each output as the job
  // writes `plain` (its pages' content, strings, links and pixels); the bytes read by the byte
  // reader, which decrypted strings and streams where the file stores them encrypted (`strings`:
  // at the top level, `streams`: by the handler's filter), QPDF opening the file only where the job
  // opens the plain one, or (`own_filter`) to read a stream that names a crypt filter of its own.
  void judge(const std::string& what, const QByteArray& locked, const QByteArray& plain, bool strings, bool streams,
             bool own_filter = false) {
    ASSERT_FALSE(locked.isEmpty()) << what;
    for (const char* job : kJobs) {
      QString said;
      unsigned long long plain_readings = 0;
      QStringList want_left;
      {
        ReaderSwitch from_bytes{QByteArray()};  // what the plain file's job opens QPDF for, read from its bytes
        const unsigned long long plain_before = pdfimpl::read_counts().qpdf_readings;
        want_left = run_job(job, plain, &said);
        plain_readings = pdfimpl::read_counts().qpdf_readings - plain_before;
      }
      ASSERT_EQ(want_left.size(), 1) << what << ", " << job << " of the plain file: " << said.toStdString();
      const Carried want = carried(want_left.first());
      std::vector<PageRender> want_pages;
      for (int p = 1; p <= int(want.contents.size()); ++p) want_pages.push_back(render_pdf_page(want_left.first(), p, 36));
      for (int way = 0; way < 2; ++way) {
        ReaderSwitch reader(way ? QByteArray("qpdf") : QByteArray());
        const std::string where = what + " through " + job + ", " + reading_name(way);
        const pdfimpl::ReadCounts before = pdfimpl::read_counts();
        const QStringList left = run_job(job, locked, &said);
        const pdfimpl::ReadCounts& after = pdfimpl::read_counts();
        if (left.size() != 1) {
          ADD_FAILURE() << where << ": " << said.toStdString();
          continue;
        }
        if (way == 0) {
          // Its key proved and its objects read from the bytes.
          EXPECT_EQ(after.qpdf_readings - before.qpdf_readings, std::max(plain_readings, own_filter ? 1ull : 0ull))
              << where;
          EXPECT_GT(after.located - before.located, 10u) << where;
          EXPECT_EQ(after.streams_decrypted > before.streams_decrypted, streams) << where;
          EXPECT_EQ(after.strings_decrypted > before.strings_decrypted, strings) << where;
        }
        QString check;
        EXPECT_TRUE(qpdf_check(left.first(), &check)) << where << ": " << check.toStdString();
        const Carried got = carried(left.first());
        EXPECT_FALSE(got.encrypted) << where;
        EXPECT_EQ(got.contents, want.contents) << where;
        EXPECT_EQ(got.uris, want.uris) << where;
        EXPECT_EQ(got.notes, want.notes) << where;
        EXPECT_EQ(got.links, want.links) << where;
        EXPECT_EQ(got.title, want.title) << where;
        EXPECT_EQ(got.xmp, want.xmp) << where;
        ASSERT_EQ(got.contents.size(), want_pages.size()) << where;
        for (int p = 1; p <= int(want_pages.size()); ++p)
          EXPECT_EQ(pixels_apart(render_pdf_page(left.first(), p, 36), want_pages[size_t(p - 1)]), 0)
              << where << ", page " << p;
        // The first page's content is stored unfiltered: its words are in the output as written,
        // its ciphertext (where the handler encrypts streams) nowhere.
        const QByteArray out = read_bytes(left.first());
        EXPECT_TRUE(out.contains(QByteArray("(") + kFirstWords + ") Tj")) << where;
        const QByteArray cipher = stored_content(locked).left(24);
        EXPECT_EQ(cipher.size(), 24) << where;
        if (streams) {
          EXPECT_FALSE(out.contains(cipher)) << where;
        }
      }
    }
  }
};

TEST_F(EncryptedReading, EveryCipherIsReadFromTheBytesAsItsPlainSelfIs) {
  const QByteArray plain = strings_and_links(), packed = packed_in_object_streams(plain);
  ASSERT_FALSE(packed.isEmpty());
  const struct {
    const char* what;
    Lock lock;
    bool packed;
  } cases[] = {
      {"RC4 40-bit", Lock::kRc4_40, false},
      {"RC4 128-bit", Lock::kRc4_128, false},
      {"AES-128", Lock::kAes128, false},
      {"AES-256", Lock::kAes256, false},
      {"AES-256 (R5)", Lock::kAes256R5, false},
      {"RC4 128-bit, object streams", Lock::kRc4_128, true},
      {"AES-128, object streams", Lock::kAes128, true},
      {"AES-256, object streams", Lock::kAes256, true},
  };
  for (const auto& c : cases)
    judge(c.what, encrypted_by_writer(c.packed ? packed : plain, c.lock, "", c.packed), plain, !c.packed, true);
}

// Crypt filters: the handler's for streams and strings apart (one of them /Identity), a stream's own
// (/Identity, in the clear; or the handler's, encrypted; QPDF reads such a stream), metadata in the
// clear under /EncryptMetadata false.
// AES-256's dictionary as other writers leave it: its strings literal (escapes for the delimiters
// and line ends, some bytes in octal, as Acrobat and older libraries write them), or the whole
// dictionary written in the trailer. The key is proved from the bytes as QPDF proves it, and every
// job writes what it writes of the file in the clear.
namespace {
QByteArray literal_key_strings(QByteArray pdf) {
  const qsizetype dict = pdf.indexOf("/Filter /Standard");
  for (const char* key : {"/O <", "/U <", "/OE <", "/UE <", "/Perms <"}) {
    const qsizetype at = pdf.indexOf(key, dict - 200);
    if (at < 0) return {};
    const qsizetype from = at + qsizetype(std::strlen(key)) - 1, to = pdf.indexOf('>', from) + 1;
    const QByteArray bytes = QByteArray::fromHex(pdf.mid(from + 1, to - from - 2));
    QByteArray literal = "(";
    for (qsizetype i = 0; i < bytes.size(); ++i) {
      const char b = bytes[i];
      if (b == '(' || b == ')' || b == '\\') literal += QByteArray("\\") + b;
      else if (b == '\r') literal += "\\r";
      else if (b == '\n') literal += "\\n";
      else if (i % 7 == 3) literal += QByteArray::number(uchar(b), 8).rightJustified(3, '0').prepend('\\');
      else literal += b;
    }
    literal += ")";
    if (literal.size() > to - from) return {};
    pdf.replace(from, to - from, literal.leftJustified(to - from, ' '));
  }
  return pdf;
}
QByteArray dictionary_in_trailer(QByteArray pdf) {
  const qsizetype filter = pdf.indexOf("/Filter /Standard");
  const qsizetype begin = pdf.lastIndexOf(" obj", filter) + 4, end = pdf.indexOf("endobj", filter);
  const QByteArray dict = pdf.mid(begin, end - begin).trimmed();
  const qsizetype trailer = pdf.lastIndexOf("trailer");
  const qsizetype named = pdf.indexOf("/Encrypt ", trailer) + 9;
  return pdf.replace(named, pdf.indexOf(" R", named) + 2 - named, dict);
}
}  // namespace

TEST_F(EncryptedReading, AesDictionariesAsOtherWritersLeaveThemAreReadFromTheBytes) {
  const QByteArray plain = strings_and_links();
  const struct {
    const char* what;
    QByteArray (*written)(QByteArray);
  } cases[] = {{"its strings literal", literal_key_strings}, {"written in the trailer", dictionary_in_trailer}};
  for (const auto& c : cases) {
    for (Lock lock : {Lock::kAes256, Lock::kAes256R5}) {
      const std::string what = std::string("AES-256 (/R ") + (lock == Lock::kAes256 ? "6" : "5") + "), " + c.what;
      const QByteArray locked = c.written(encrypted_by_writer(plain, lock));
      ASSERT_FALSE(locked.isEmpty()) << what;
      pdfimpl::XrefTable xref, table;
      ASSERT_FALSE(pdfimpl::read_xref(locked.constData(), size_t(locked.size()), xref, &table)) << what;
      const auto proved = pdfimpl::prove_key(locked.constData(), size_t(locked.size()), table, "");
      QPDF q;
      q.setSuppressWarnings(true);
      q.processMemoryFile("locked", locked.constData(), size_t(locked.size()));
      ASSERT_TRUE(proved) << what;
      EXPECT_EQ(proved->key, q.getEncryptionKey()) << what;
      EXPECT_TRUE(pdfimpl::same_handler(q, *proved)) << what;
      judge(what, locked, plain, true, true);
    }
  }
}

TEST_F(EncryptedReading, CryptFiltersAndMetadataInTheClearAreReadAsTheHandlerSays) {
  const QByteArray plain = strings_and_links();
  const struct {
    const char* what;
    QByteArray bytes;
    bool strings, streams;
  } cases[] = {
      {"/V 4, streams and strings /StdCF", crypt_filters_v4("/StdCF", "/StdCF", "", false), true, true},
      {"/V 4, streams /Identity, strings /StdCF", crypt_filters_v4("/Identity", "/StdCF", "", false), true, false},
      {"/V 4, streams /StdCF, strings /Identity", crypt_filters_v4("/StdCF", "/Identity", "", false), false, true},
      {"/V 4, a stream's own /Identity filter", crypt_filters_v4("/StdCF", "/StdCF", "/Identity", false), true, true},
      {"/V 4 /Identity, a stream's own /StdCF filter", crypt_filters_v4("/Identity", "/StdCF", "/StdCF", false), true,
       false},
      {"/V 4, /EncryptMetadata false", crypt_filters_v4("/StdCF", "/StdCF", "", true), true, true},
      {"AES-128, /EncryptMetadata false", encrypted_by_writer(plain, Lock::kAes128, "", false, false), true, true},
      {"AES-256, /EncryptMetadata false", encrypted_by_writer(plain, Lock::kAes256, "", false, false), true, true},
  };
  for (const auto& c : cases)
    judge(c.what, c.bytes, plain, c.strings, c.streams, std::string(c.what).find("own") != std::string::npos);
}

// The file as mutool, pdftk and Ghostscript lock it (their strings hex, literal as they stand, or in
// octal; the handler in the trailer or an object of its own; /P signed or not; /EncryptMetadata
// written), every cipher they write: its key and ciphers proved from the bytes alone and read so,
// QPDF opening it no more than the plain file's job opens that, each output the plain file's.
TEST_F(EncryptedReading, FilesAsOtherWritersLockThemAreReadFromTheBytesAlone) {
  const QByteArray plain = strings_and_links();
  const struct {
    const char* what;
    LockWriter writer;
    Lock lock;
    bool metadata_clear;
  } cases[] = {
      {"mutool, AES-256", LockWriter::kMutool, Lock::kAes256, false},
      {"mutool, RC4 128-bit", LockWriter::kMutool, Lock::kRc4_128, false},
      {"pdftk, RC4 128-bit", LockWriter::kPdftk, Lock::kRc4_128, false},
      {"pdftk, AES-128", LockWriter::kPdftk, Lock::kAes128, false},
      {"Ghostscript, RC4 128-bit", LockWriter::kGhostscript, Lock::kRc4_128, false},
      {"Ghostscript, RC4 40-bit", LockWriter::kGhostscript, Lock::kRc4_40, false},
      {"pdftk, AES-128, /EncryptMetadata false", LockWriter::kPdftk, Lock::kAes128, true},
  };
  for (const auto& c : cases) {
    const QByteArray locked = locked_by(c.writer, c.lock, "", c.metadata_clear);
    pdfimpl::XrefTable xref, table;
    ASSERT_FALSE(pdfimpl::read_xref(locked.constData(), size_t(locked.size()), xref, &table)) << c.what;
    const auto proved = pdfimpl::prove_key(locked.constData(), size_t(locked.size()), table, "");
    ASSERT_TRUE(proved && proved->file) << c.what;
    QPDF q;
    q.setSuppressWarnings(true);
    q.processMemoryFile("locked", locked.constData(), size_t(locked.size()));
    EXPECT_EQ(proved->key, q.getEncryptionKey()) << c.what;
    judge(c.what, locked, plain, true, true);
  }
}

// Strings met one after another in many objects, each under a key of its own, and many in one
// object (a page's own links, a note's four), of every byte a reader must escape: each writer's
// lock, hex (wrapped over lines), literal or octal, every cipher's schedule (RC4's of a 40-bit key
// and a 128-bit one, AES-128's and AES-256's), gives what the file in the clear gives.
TEST_F(EncryptedReading, ManyStringsOfManyObjectsAreReadAsTheirPlainSelves) {
  const QByteArray plain = many_strings();
  const WriterLock cases[] = {
      {"mutool, AES-256", LockWriter::kMutool, Lock::kAes256},
      {"mutool, RC4 40-bit", LockWriter::kMutool, Lock::kRc4_40},
      {"pdftk, AES-128", LockWriter::kPdftk, Lock::kAes128},
      {"Ghostscript, RC4 128-bit", LockWriter::kGhostscript, Lock::kRc4_128},
  };
  for (const auto& c : cases) judge(c.what, many_strings_locked_by(c.writer, c.lock), plain, true, true);
}

// A signature's dictionary keeps its /Contents as stored (QPDF reads it so, as viewers do), its other
// strings decrypted, though the name that makes it a signature's comes after its /Contents and is
// spelled with escapes: every writer's lock of it, in both readings, gives the signature as QPDF
// reads it from the locked file.
TEST_F(EncryptedReading, ASignaturesContentsStayAsStored) {
  const std::string stored = QByteArray::fromHex(kSignatureContents).toStdString();
  const WriterLock cases[] = {
      {"mutool, AES-256", LockWriter::kMutool, Lock::kAes256},
      {"pdftk, AES-128", LockWriter::kPdftk, Lock::kAes128},
      {"Ghostscript, RC4 128-bit", LockWriter::kGhostscript, Lock::kRc4_128},
  };
  for (const auto& c : cases)
    for (bool escaped : {false, true}) {
      const QByteArray locked = signed_locked_by(c.writer, c.lock, escaped);
      for (int way = 0; way < 2; ++way) {
        ReaderSwitch reader(way ? QByteArray("qpdf") : QByteArray());
        const std::string where = std::string(c.what) + (escaped ? ", /S#69g, " : ", /Sig, ") + reading_name(way);
        QString said;
        const QStringList left = run_job("page reverse", locked, &said);
        ASSERT_EQ(left.size(), 1) << where << ": " << said.toStdString();
        QPDF q;
        q.processFile(QFile::encodeName(left.first()).constData());
        EXPECT_FALSE(q.isEncrypted()) << where;
        QPDFObjectHandle page = q.getAllPages().at(0), annots = page.getKey("/Annots");
        ASSERT_TRUE(annots.isArray() && annots.getArrayNItems() == 1) << where;
        QPDFObjectHandle field = annots.getArrayItem(0), sig = field.getKey("/V");
        ASSERT_TRUE(sig.isDictionary()) << where;
        EXPECT_EQ(sig.getKey("/Contents").getStringValue(), stored) << where;
        EXPECT_EQ(sig.getKey("/Name").getStringValue(), "Hollis") << where;
        EXPECT_EQ(sig.getKey("/M").getStringValue(), "D:20240102030405Z") << where;
        EXPECT_EQ(field.getKey("/T").getStringValue(), "Signature1") << where;
        QString check;
        EXPECT_TRUE(qpdf_check(left.first(), &check)) << where << ": " << check.toStdString();
      }
    }
}

// Files of every cipher combined in one run, one after another and back (AES-256 after RC4, RC4
// after AES-128 ...): each file's strings and streams decrypted by its own keys, the output what
// the files in the clear give combined so, in both readings.
TEST_F(EncryptedReading, FilesOfEveryCipherCombinedInOneRunAreReadAsTheirPlainSelves) {
  auto combined = [&](const QString& folder, const std::vector<QByteArray>& files) -> QString {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    if (combine* old = combine::existing()) delete old;
    combine* w = combine::instance();
    Module1::openwindows << w->window_name();
    w->show();
    w->do_clear();
    QStringList inputs;
    for (size_t i = 0; i < files.size(); ++i) {
      inputs << QStringLiteral("in%1.pdf").arg(i);
      const QString path = QDir(folder).filePath(inputs.back());
      if (!write_bytes(path, files[i])) return {};
      w->add_file_row(path);
    }
    w->do_action();
    delete w;
    Module1::openwindows.clear();
    QStringList left = QDir(folder).entryList(QDir::Files);
    for (const QString& in : inputs) left.removeAll(in);
    return left.size() == 1 ? QDir(folder).filePath(left.first()) : QString();
  };
  const QByteArray plain = many_strings();
  const std::vector<QByteArray> locked = {
      many_strings_locked_by(LockWriter::kPdftk, Lock::kRc4_128), many_strings_locked_by(LockWriter::kMutool, Lock::kAes256),
      many_strings_locked_by(LockWriter::kGhostscript, Lock::kRc4_40), many_strings_locked_by(LockWriter::kPdftk, Lock::kAes128),
      many_strings_locked_by(LockWriter::kMutool, Lock::kRc4_128)};
  const QString want_path = combined(dir.file("clear"), std::vector<QByteArray>(locked.size(), plain));
  ASSERT_FALSE(want_path.isEmpty());
  const Carried want = carried(want_path);
  ASSERT_EQ(want.contents.size(), 2 * locked.size());
  EXPECT_EQ(want.uris.size(), 36 * locked.size());
  for (int way = 0; way < 2; ++way) {
    ReaderSwitch reader(way ? QByteArray("qpdf") : QByteArray());
    const pdfimpl::ReadCounts before = pdfimpl::read_counts();
    const QString got_path = combined(dir.file(QStringLiteral("locked%1").arg(way)), locked);
    ASSERT_FALSE(got_path.isEmpty()) << reading_name(way);
    if (way == 0) {
      EXPECT_GT(pdfimpl::read_counts().strings_decrypted - before.strings_decrypted, 40 * locked.size());
    }
    const Carried got = carried(got_path);
    EXPECT_FALSE(got.encrypted) << reading_name(way);
    EXPECT_EQ(got.contents, want.contents) << reading_name(way);
    EXPECT_EQ(got.uris, want.uris) << reading_name(way);
    EXPECT_EQ(got.notes, want.notes) << reading_name(way);
    EXPECT_EQ(got.links, want.links) << reading_name(way);
    EXPECT_EQ(got.title, want.title) << reading_name(way);
    QString check;
    EXPECT_TRUE(qpdf_check(got_path, &check)) << reading_name(way) << ": " << check.toStdString();
  }
}

// The decoded data of the forms page `page` of path draws and of the forms they draw, in the order
// of their names.
std::vector<std::string> placed_data(const QString& path, int page) {
  std::vector<std::string> v;
  QPDF q;
  q.processFile(QFile::encodeName(path).constData());
  std::vector<QPDFObjectHandle> drawing = {q.getAllPages().at(size_t(page - 1))};
  for (size_t i = 0; i < drawing.size() && i < 16; ++i) {
    QPDFObjectHandle resources = drawing[i].isStream() ? drawing[i].getDict().getKey("/Resources")
                                                       : drawing[i].getKey("/Resources");
    QPDFObjectHandle xobjects = resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle();
    if (!xobjects.isDictionary()) continue;
    for (auto& [name, form] : xobjects.ditems())
      if (form.isStream()) {
        std::shared_ptr<Buffer> b = form.getStreamData(qpdf_dl_generalized);
        v.emplace_back(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
        drawing.push_back(form);
      }
  }
  return v;
}

// A file with a user password, opened with it (user or owner), is read from its bytes with the key
// that password made: both pages placed on sheets of their own are what the file in the clear
// gives, in both readings; a wrong password is refused, nothing written.
TEST_F(EncryptedReading, AFileOpenedWithItsPasswordIsReadFromTheBytes) {
  const QByteArray plain = strings_and_links();
  const QString clear = dir.file("clear.pdf");
  ASSERT_TRUE(write_bytes(clear, plain));
  // Both pages, each placed on a sheet of its own.
  auto placed = [&](const QString& in, const QString& password, const QString& out, QString* error) {
    PdfLib pdf;
    if (pdf.OpenImportFile(in, password.isEmpty() ? 0 : 1, password) < 0 || !pdf.CreateNewPDF(out)) {
      *error = pdf.last_error();
      return false;
    }
    for (int p = 1; p <= 2; ++p) {
      const int t = pdf.ImportPage(p);
      if (t < 0 || !pdf.Append() || !pdf.SetPageWidth(300) || !pdf.SetPageHeight(420) ||
          !pdf.PlaceTemplateEx(t, 0, 0, 300, 420) || !pdf.EndPage())
        return false;
    }
    return pdf.CloseFile();
  };
  QString error;
  const QString want = dir.file("want.pdf");
  unsigned long long plain_readings = 0;
  {
    ReaderSwitch from_bytes{QByteArray()};
    const unsigned long long plain_before = pdfimpl::read_counts().qpdf_readings;
    ASSERT_TRUE(placed(clear, QString(), want, &error)) << error.toStdString();
    plain_readings = pdfimpl::read_counts().qpdf_readings - plain_before;
  }
  const struct {
    const char* what;
    Lock lock;
    bool packed;
    const char* password;
  } cases[] = {
      {"RC4 128-bit, the user's", Lock::kRc4_128, false, "secret"},
      {"AES-128 in object streams, the user's", Lock::kAes128, true, "secret"},
      {"AES-256, the user's", Lock::kAes256, false, "secret"},
      {"AES-256, the owner's", Lock::kAes256, false, "owner"},
      {"RC4 40-bit as Ghostscript locks it, the owner's", Lock::kRc4_40, false, "owner"},
      {"RC4 128-bit as pdftk locks it, the owner's", Lock::kRc4_128, false, "owner"},
      {"AES-128 as pdftk locks it, the user's", Lock::kAes128, false, "secret"},
  };
  for (const auto& c : cases) {
    const QString in = dir.file("locked.pdf");
    const std::string what = c.what;
    const QByteArray locked =
        what.find("Ghostscript") != std::string::npos ? locked_by(LockWriter::kGhostscript, c.lock, "secret")
        : what.find("pdftk") != std::string::npos     ? locked_by(LockWriter::kPdftk, c.lock, "secret")
                                                      : encrypted_by_writer(c.packed ? packed_in_object_streams(plain) : plain,
                                                                            c.lock, "secret", c.packed);
    ASSERT_TRUE(write_bytes(in, locked));
    for (int way = 0; way < 2; ++way) {
      ReaderSwitch reader(way ? QByteArray("qpdf") : QByteArray());
      const std::string where = std::string(c.what) + ", " + reading_name(way);
      const pdfimpl::ReadCounts before = pdfimpl::read_counts();
      const QString out = dir.file("out.pdf");
      ASSERT_TRUE(placed(in, QString::fromLatin1(c.password), out, &error)) << where << ": " << error.toStdString();
      if (way == 0) {
        EXPECT_GT(pdfimpl::read_counts().streams_decrypted, before.streams_decrypted) << where;
        // Proved and read from the bytes: QPDF opens it only as the plain file's job opens that.
        EXPECT_EQ(pdfimpl::read_counts().qpdf_readings - before.qpdf_readings, plain_readings) << where;
      }
      for (int p = 1; p <= 2; ++p) {
        EXPECT_EQ(placed_data(out, p), placed_data(want, p)) << where << ", page " << p;
        EXPECT_EQ(pixels_apart(render_pdf_page(out, p, 36), render_pdf_page(want, p, 36)), 0) << where << ", page " << p;
      }
      EXPECT_TRUE(read_bytes(out).contains(QByteArray("(") + kFirstWords + ") Tj")) << where;
      QFile::remove(out);
      EXPECT_FALSE(placed(in, QStringLiteral("wrong"), out, &error)) << where;
      EXPECT_FALSE(QFileInfo::exists(out)) << where;
    }
  }
}

// Each object's key, made by the layer for its strings and streams, is the one QPDF makes for it:
// every cipher, numbers and generations whose every byte counts (past two and three bytes too).
TEST(EncryptedKeys, EachObjectsKeyIsTheOneQpdfMakes) {
  const QByteArray plain = strings_and_links();
  for (Lock lock : {Lock::kRc4_40, Lock::kRc4_128, Lock::kAes128, Lock::kAes256}) {
    const QByteArray locked = encrypted_by_writer(plain, lock);
    QPDF q;
    q.setSuppressWarnings(true);
    q.processMemoryFile("locked", locked.constData(), static_cast<size_t>(locked.size()));
    int r = 0, p = 0, v = 0;
    QPDF::encryption_method_e streams{}, strings{}, files{};
    ASSERT_TRUE(q.isEncrypted(r, p, v, streams, strings, files));
    const auto key = pdfimpl::file_key(q);
    ASSERT_TRUE(key) << int(lock);
    for (QPDFObjGen og : {QPDFObjGen(1, 0), QPDFObjGen(300, 1), QPDFObjGen(70000, 2), QPDFObjGen(0x12345678, 65535)}) {
      const std::string want_strings =
          QPDF::compute_data_key(q.getEncryptionKey(), og.getObj(), og.getGen(), strings == QPDF::e_aes || v >= 5, v, r);
      const std::string want_streams =
          QPDF::compute_data_key(q.getEncryptionKey(), og.getObj(), og.getGen(), streams == QPDF::e_aes || v >= 5, v, r);
      EXPECT_EQ(pdfimpl::string_key(*key, og).key, want_strings) << int(lock) << " " << og.unparse(' ');
      EXPECT_EQ(pdfimpl::stream_key(*key, og, "").key, want_streams) << int(lock) << " " << og.unparse(' ');
    }
    // Made together, as a page's annotations are: each batch size to past two rounds of eight.
    std::vector<QPDFObjGen> objects;
    for (int i = 0; i < 21; ++i) objects.emplace_back(1 + i * 4099 + (i % 3) * 0x10000, i % 5 == 4 ? 0x101 * i : 0);
    for (size_t n = 1; n <= objects.size(); ++n) {
      std::vector<pdfimpl::DataKey> made(n);
      pdfimpl::string_keys(*key, objects.data(), n, made.data());
      for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(made[i].key, QPDF::compute_data_key(q.getEncryptionKey(), objects[i].getObj(), objects[i].getGen(),
                                                      strings == QPDF::e_aes || v >= 5, v, r))
            << int(lock) << " " << n << " " << i;
    }
  }
}

// Whether QPDF opens `locked` with password pw (q then holds it); a refusal is for the password.
bool qpdf_opens(QPDF& q, const QByteArray& locked, const std::string& pw, const std::string& where) {
  q.setSuppressWarnings(true);
  try {
    q.processMemoryFile("locked", locked.constData(), size_t(locked.size()), pw.c_str());
  } catch (const QPDFExc& e) {
    EXPECT_EQ(e.getErrorCode(), qpdf_e_password) << where;
    return false;
  }
  return true;
}

// The key proved from locked's bytes with pw, where QPDF opens it with pw (q then holds it), and
// is the key QPDF proves; where QPDF refuses the password, the bytes prove nothing either (refused
// counted). None where a failure was told, or for the refusal.
std::optional<pdfimpl::ProvedKey> proved_as_qpdf_proves(QPDF& q, const QByteArray& locked, const pdfimpl::XrefTable& table,
                                                        const std::string& pw, const std::string& where, int& refused) {
  auto mine = pdfimpl::prove_key(locked.constData(), size_t(locked.size()), table, pw);
  if (!qpdf_opens(q, locked, pw, where)) {
    EXPECT_FALSE(mine) << where;
    ++refused;
    return std::nullopt;
  }
  EXPECT_TRUE(mine) << where;
  if (mine) {
    EXPECT_EQ(mine->key, q.getEncryptionKey()) << where;
  }
  return mine;
}

// RC4's and AES-128's keys proved from the bytes are the ones QPDF proves from the same password,
// and a password that proves nothing to QPDF proves nothing there either: /R 2, 3 and 4, no user
// password and one, the owner's (and one that is both), a wrong one, one past the 32 bytes that
// count; each file's ciphers read as QPDF reads them (each object's keys the same).
TEST(EncryptedKeys, RcAndAes128KeysProvedFromTheBytesAreTheOnesQpdfProves) {
  const std::string passwords[] = {"", "owner", "secret", "wrong", std::string(32, 'x'), std::string(32, 'x') + "yz"};
  int proved = 0, refused = 0;
  for (Lock lock : {Lock::kRc4_40, Lock::kRc4_128, Lock::kAes128})
    for (LockWriter writer : {LockWriter::kMutool, LockWriter::kPdftk, LockWriter::kGhostscript})
      for (const std::string& user : {std::string(), std::string("secret"), std::string("owner"), std::string(32, 'x')})
        for (bool metadata_clear : {false, true}) {
          if (metadata_clear && lock != Lock::kAes128) continue;
          const QByteArray locked = locked_by(writer, lock, user, metadata_clear);
          pdfimpl::XrefTable xref, table;
          ASSERT_FALSE(pdfimpl::read_xref(locked.constData(), size_t(locked.size()), xref, &table));
          for (const std::string& pw : passwords) {
            const std::string where = std::to_string(int(lock)) + " writer " + std::to_string(int(writer)) +
                                      " user \"" + user.substr(0, 8) + "\" password \"" + pw.substr(0, 8) + "\" (" +
                                      std::to_string(pw.size()) + ")" + (metadata_clear ? " metadata clear" : "");
            QPDF q;
            const auto mine = proved_as_qpdf_proves(q, locked, table, pw, where, refused);
            if (!mine) continue;
            ASSERT_TRUE(mine->file) << where;
            const auto theirs = pdfimpl::file_key(q);
            ASSERT_TRUE(theirs) << where;
            for (QPDFObjGen og : {QPDFObjGen(5, 0), QPDFObjGen(70000, 2)}) {
              EXPECT_EQ(pdfimpl::string_key(*mine->file, og).key, pdfimpl::string_key(*theirs, og).key) << where;
              for (const char* type : {"", "/Metadata", "/XRef"}) {
                const pdfimpl::DataKey a = pdfimpl::stream_key(*mine->file, og, type), b = pdfimpl::stream_key(*theirs, og, type);
                EXPECT_EQ(a.key, b.key) << where << " " << type;
                EXPECT_EQ(a.cipher, b.cipher) << where << " " << type;
              }
            }
            ++proved;
          }
        }
  EXPECT_GT(proved, 0);
  EXPECT_GT(refused, 0);
}

// AES-256's key proved from the bytes is the one QPDF proves from the same password, and a password
// that proves nothing to QPDF proves nothing there either: /R 5 and /R 6, no user password and one,
// the owner's (and one that is both), a wrong one, one past the 127 bytes that count, UTF-8; each
// file with salts of its own (QPDF's writer draws them), so that the rounds of the hash end at every
// count they end at.
TEST(EncryptedKeys, AesKeysProvedFromTheBytesAreTheOnesQpdfProves) {
  const QByteArray plain = strings_and_links();
  const std::string long_one = std::string(127, 'x');
  const std::string passwords[] = {"", "owner", "secret", "wrong", long_one, long_one + "yz", "gr\xc3\xbc\xc3\x9f"};
  int proved = 0, refused = 0;
  for (Lock lock : {Lock::kAes256, Lock::kAes256R5})
    for (const std::string& user : {std::string(), std::string("secret"), std::string("owner"), long_one})
      for (int copy = 0; copy < (lock == Lock::kAes256 ? 12 : 2); ++copy) {
        const QByteArray locked = encrypted_by_writer(plain, lock, user, copy % 2 == 1);
        pdfimpl::XrefTable xref, table;
        ASSERT_FALSE(pdfimpl::read_xref(locked.constData(), size_t(locked.size()), xref, &table));
        ASSERT_FALSE(table.entries.empty());
        for (const std::string& pw : passwords) {
          const std::string where = std::to_string(int(lock)) + " user \"" + user.substr(0, 8) + "\" copy " +
                                    std::to_string(copy) + " password \"" + pw.substr(0, 8) + "\" (" +
                                    std::to_string(pw.size()) + ")";
          QPDF q;
          const auto mine = proved_as_qpdf_proves(q, locked, table, pw, where, refused);
          if (!mine) continue;
          EXPECT_TRUE(pdfimpl::same_handler(q, *mine)) << where;
          ++proved;
        }
      }
  EXPECT_GT(proved, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
