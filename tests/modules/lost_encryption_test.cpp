// Encrypted files whose trailer no longer names their key: cut inside the trailer (the catalog, the
// pages and the encryption dictionary still in the file) or inside the encryption dictionary, that
// dictionary damaged or opened twice under an intact trailer, an update whose trailer leaves
// /Encrypt out; a file encrypted for a certificate; and files in the clear that only look
// encrypted: an encryption dictionary left over from an earlier save, a trailer naming one the file
// does not hold. Each goes through page reverse and N-up in both readings beside the intact file:
// read with the file's key as the intact file is (or as the plain file it is), its pages printing
// as poppler prints the intact file's, or refused in plain words with nothing written. No output
// holds ciphertext, and none is written from streams that decode neither way.
#include "support/module_runs.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <QRegularExpression>

namespace {

enum class Handler { kNone, kAes256, kAes128, kRc4 };

// The page encrypted as QPDF writes it (a fixed /ID; with object streams and a cross-reference
// stream when packed; its content unfiltered where not flate, as hand-written files have it):
// AES-256 (R6), AES-128 (R4) or RC4 128-bit (R3), under `user` ("" opens it without a password);
// or in the clear.
QByteArray encrypted(Handler h, const std::string& user, bool packed = false, bool flate = true) {
  const QByteArray plain = raw_pdf(word_page_objects("Secret"));
  QPDF q;
  q.processMemoryFile("plain", plain.constData(), size_t(plain.size()));
  QPDFWriter w(q);
  w.setOutputMemory();
  w.setStaticID(true);
  w.setObjectStreamMode(packed ? qpdf_o_generate : qpdf_o_disable);
  w.setCompressStreams(flate);
  if (h == Handler::kNone) {
  } else if (h == Handler::kAes256)
    w.setR6EncryptionParameters(user.c_str(), "owner", true, true, true, true, true, true, qpdf_r3p_full, true);
  else if (h == Handler::kAes128)
    w.setR4EncryptionParametersInsecure(user.c_str(), "owner", true, true, true, true, true, true, qpdf_r3p_full,
                                        true, true);
  else
    w.setR3EncryptionParametersInsecure(user.c_str(), "owner", true, true, true, true, true, true, qpdf_r3p_full);
  w.write();
  std::shared_ptr<Buffer> b = w.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(b->getBuffer()), qsizetype(b->getSize()));
}

// The file cut just before `key` (">>": its end) in its last trailer: what follows is lost.
QByteArray cut_before(const QByteArray& pdf, const char* key) {
  return pdf.left(pdf.indexOf(key, pdf.lastIndexOf("trailer")));
}

// The file cut inside the data of its cross-reference stream, the stream's dictionary whole.
QByteArray cut_in_xref_stream(const QByteArray& pdf) {
  const qsizetype dict = pdf.lastIndexOf("/Type /XRef");
  return pdf.left(pdf.indexOf("stream", dict) + 12);
}

// The file's table lost: its startxref points at none, its trailer whole.
QByteArray table_lost(const QByteArray& pdf) {
  return pdf.left(pdf.lastIndexOf("startxref")) + "startxref\n9\n%%EOF\n";
}

// A catalog naming a page tree the file does not hold; one whose page tree has no pages.
QByteArray missing_tree() {
  return raw_pdf({"<< /Type /Catalog /Pages 3 0 R >>", "<< /Producer (writer) >>"});
}
QByteArray empty_tree() { return raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}); }

// The encryption dictionary's entries overwritten by what a damaged disk gives.
QByteArray encrypt_damaged(QByteArray pdf) {
  const qsizetype at = pdf.indexOf("/Filter /Standard");
  for (qsizetype i = at; i < at + 40; ++i) pdf[i] = "\x8a\x00\xff\x13\xc7\x9d\x01\x02"[i % 8];
  return pdf;
}

// The encryption dictionary (the object holding /Filter /Standard) as the file writes it.
QByteArray encrypt_dict(const QByteArray& pdf) {
  const qsizetype filter = pdf.indexOf("/Filter /Standard");
  const qsizetype from = pdf.lastIndexOf(" obj", filter) + 4, to = pdf.indexOf("endobj", filter);
  return pdf.mid(from, to - from).trimmed();
}

// The file cut inside its encryption dictionary (the last object QPDF writes), in its /U string:
// the table and trailer lost with the rest of it.
QByteArray cut_in_encrypt(const QByteArray& pdf) {
  const qsizetype at = pdf.indexOf("/U <", pdf.indexOf("/Filter /Standard"));
  return pdf.left(at + 20);
}

// The encryption dictionary written with a second "<<" at its start, the trailer intact: as a
// producer writes it (startxref counting the bytes added), or as an editor leaves it (startxref as
// it was, so that readers find the table by scanning).
QByteArray encrypt_opened_twice(QByteArray pdf, bool written = true) {
  const qsizetype at = pdf.lastIndexOf(" obj", pdf.indexOf("/Filter /Standard"));
  pdf.insert(pdf.indexOf("<<", at), "<< ");
  if (!written) return pdf;
  const qsizetype sx = pdf.lastIndexOf("startxref") + 10, end = pdf.indexOf('\n', sx);
  return pdf.replace(sx, end - sx, QByteArray::number(pdf.mid(sx, end - sx).trimmed().toLongLong() + 3));
}

// The page in the clear, written by a tool that took the encryption off an earlier save of it and
// kept every object: the old encryption dictionary still stands in the file, named by nothing.
QByteArray with_leftover(Handler h, bool flate = true) {
  const QByteArray dict = encrypt_dict(encrypted(h, ""));
  QPDF q;
  const QByteArray plain = raw_pdf(word_page_objects("Secret"));
  q.processMemoryFile("plain", plain.constData(), size_t(plain.size()));
  // Reachable while it is written, so that it is written; the key then blanked out.
  q.getRoot().replaceKey("/Old", q.makeIndirectObject(QPDFObjectHandle::parse(dict.toStdString())));
  QPDFWriter w(q);
  w.setOutputMemory();
  w.setStaticID(true);
  w.setCompressStreams(flate);
  w.write();
  std::shared_ptr<Buffer> b = w.getBufferSharedPointer();
  QByteArray out(reinterpret_cast<const char*>(b->getBuffer()), qsizetype(b->getSize()));
  const qsizetype key = out.indexOf("/Old ");
  const qsizetype end = out.indexOf(" R", key) + 2;
  return out.replace(key, end - key, QByteArray(end - key, ' '));
}

// The page in the clear, its trailer (or cross-reference stream) naming an encryption dictionary
// the file does not hold.
QByteArray encrypt_missing(bool packed) {
  QByteArray pdf = encrypted(Handler::kNone, "", packed);
  const qsizetype at = packed ? pdf.indexOf("/Type /XRef") : pdf.indexOf("/Root", pdf.lastIndexOf("trailer"));
  return pdf.insert(at, "/Encrypt 99 0 R ");
}

// An update as a form filler appends it: the /Info rewritten, its trailer without /Encrypt (or,
// as it should be, with it).
QByteArray updated(const QByteArray& pdf, bool keeps_encrypt) {
  QPDF q;
  q.processMemoryFile("whole", pdf.constData(), size_t(pdf.size()));
  const int n = q.getTrailer().getKey("/Size").getIntValueAsInt();
  const std::string root = q.getTrailer().getKey("/Root").unparse();
  const qsizetype sx = pdf.lastIndexOf("startxref") + 10;
  const QByteArray prev = pdf.mid(sx, pdf.indexOf('\n', sx) - sx).trimmed();
  const qsizetype id_at = pdf.indexOf("/ID [");
  QByteArray id = pdf.mid(id_at, pdf.indexOf("]", id_at) + 1 - id_at);
  if (keeps_encrypt) id += " /Encrypt " + QByteArray::fromStdString(q.getTrailer().getKey("/Encrypt").unparse());
  QByteArray out = pdf;
  const qsizetype obj = out.size();
  out += QByteArray::number(n) + " 0 obj\n<< /Producer (filler) >>\nendobj\n";
  const qsizetype xref = out.size();
  out += "xref\n" + QByteArray::number(n) + " 1\n" + QByteArray::number(obj).rightJustified(10, '0') +
         " 00000 n \ntrailer\n<< /Size " + QByteArray::number(n + 1) + " /Root " + QByteArray::fromStdString(root) +
         " /Info " + QByteArray::number(n) + " 0 R " + id + " /Prev " + prev + " >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  return out;
}

// Encrypted for a certificate (public-key security), as an office suite's export writes it: the
// recipients' envelopes in the handler's crypt filter (s5) or in the dictionary itself (s4).
QByteArray certificate_pdf(bool s5) {
  const std::string envelope = "<3082016a06092a864886f70d010703a082015b30820157020100318201223082011e>";
  const std::string handler =
      s5 ? "<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V 4 /R 4 /Length 128 /CF << /DefaultCryptFilter << "
           "/CFM /AESV2 /AuthEvent /DocOpen /Recipients [" +
               envelope + "] >> >> /StmF /DefaultCryptFilter /StrF /DefaultCryptFilter >>"
         : "<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s4 /V 2 /R 2 /Length 128 /Recipients [" + envelope + "] >>";
  QByteArray pdf = raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents 4 0 R >>",
                            stream("\x9c\x11\xe3\x07\xa2\x5d\x80\x3f\x41\x0c\xd2\x96\x17\x6b\x28\xf0", " /Filter /FlateDecode"),
                            handler});
  return pdf.replace("/Root 1 0 R >>",
                     "/Root 1 0 R /Encrypt 5 0 R /ID [<8f1d2c3b4a5968778695a4b3c2d1e0f1> "
                     "<8f1d2c3b4a5968778695a4b3c2d1e0f1>] >>");
}

struct Case {
  const char* what;
  QByteArray bytes;
  const char* refusal;  // null: read, as the intact file
};

std::vector<Case> cases() {
  const QByteArray aes = encrypted(Handler::kAes256, ""), rc4 = encrypted(Handler::kRc4, ""),
                   locked = encrypted(Handler::kAes256, "secret");
  const char* damaged = "The file is damaged and cannot be repaired.";
  const char* password = "The file needs a password to open.";
  return {
      {"AES-256, intact", aes, nullptr},
      {"RC4, intact", rc4, nullptr},
      {"AES-256, trailer cut before /ID", cut_before(aes, "/ID"), nullptr},
      {"AES-256, trailer cut before /Encrypt", cut_before(aes, "/Encrypt"), nullptr},
      {"AES-256, trailer cut after /Encrypt", cut_before(aes, ">>"), nullptr},
      // The key of RC4 is made with the first string of /ID: kept in the cut trailer, it is read;
      // lost with it, no password makes the key.
      {"RC4, trailer cut before /Encrypt", cut_before(rc4, "/Encrypt"), nullptr},
      {"RC4, trailer cut before /ID", cut_before(rc4, "/ID"), damaged},
      // Object streams: the objects in them are not found again once the cross-reference stream is
      // cut, the page tree with them: damaged, encrypted or in the clear, nothing written.
      {"AES-256 packed, cut in the cross-reference stream", cut_in_xref_stream(encrypted(Handler::kAes256, "", true)),
       damaged},
      {"RC4 packed, cut in the cross-reference stream", cut_in_xref_stream(encrypted(Handler::kRc4, "", true)),
       damaged},
      {"in the clear packed, cut in the cross-reference stream", cut_in_xref_stream(encrypted(Handler::kNone, "", true)),
       damaged},
      // Rebuilt from its objects, its catalog's /Pages an object the file does not hold: damaged, by
      // the trailer recovery names or by QPDF's own (the table lost, the trailer whole); a page
      // tree that is there and empty is no damage, rebuilt or sound.
      {"in the clear, trailer cut, /Pages missing", cut_before(missing_tree(), "/Root"), damaged},
      {"in the clear, table lost, /Pages missing", table_lost(missing_tree()), damaged},
      {"in the clear, trailer cut, empty page tree", cut_before(empty_tree(), "/Root"), "The file has no pages."},
      {"in the clear, empty page tree", empty_tree(), "The file has no pages."},
      {"AES-256 with a user password, intact", locked, password},
      {"AES-256 with a user password, trailer cut", cut_before(locked, "/ID"), password},
      {"AES-256, the encryption dictionary damaged", encrypt_damaged(aes), damaged},
      {"RC4, the encryption dictionary damaged", encrypt_damaged(rc4), damaged},
      // Cut inside the encryption dictionary, or that dictionary written damaged under an intact
      // trailer: the key cannot be made, the streams decode neither with it nor without.
      {"AES-256, cut inside its encryption dictionary", cut_in_encrypt(aes), damaged},
      {"AES-128, cut inside its encryption dictionary", cut_in_encrypt(encrypted(Handler::kAes128, "")), damaged},
      {"AES-256, its encryption dictionary opened twice", encrypt_opened_twice(aes), damaged},
      {"AES-128, its encryption dictionary opened twice", encrypt_opened_twice(encrypted(Handler::kAes128, "")),
       damaged},
      {"AES-256, its encryption dictionary opened twice, startxref not moved", encrypt_opened_twice(aes, false),
       damaged},
      // In the clear: an encryption dictionary nothing names, or a name of nothing, is no key.
      {"in the clear, an AES-256 dictionary left over", with_leftover(Handler::kAes256), nullptr},
      {"in the clear, trailer cut, an AES-256 dictionary left over", cut_before(with_leftover(Handler::kAes256), "/Root"),
       nullptr},
      {"in the clear, trailer cut, an RC4 dictionary left over", cut_before(with_leftover(Handler::kRc4), "/Root"),
       nullptr},
      {"in the clear unfiltered, trailer cut, an AES-256 dictionary left over",
       cut_before(with_leftover(Handler::kAes256, false), "/Root"), nullptr},
      {"AES-256 unfiltered, trailer cut before /ID", cut_before(encrypted(Handler::kAes256, "", false, false), "/ID"),
       nullptr},
      {"RC4 unfiltered, trailer cut before /Encrypt", cut_before(encrypted(Handler::kRc4, "", false, false), "/Encrypt"),
       nullptr},
      {"in the clear, /Encrypt naming no object", encrypt_missing(false), nullptr},
      {"in the clear packed, /Encrypt naming no object", encrypt_missing(true), nullptr},
      {"AES-256, an update keeping /Encrypt", updated(aes, true), nullptr},
      {"AES-256, an update leaving /Encrypt out", updated(aes, false), damaged},
      {"RC4, an update leaving /Encrypt out", updated(rc4, false), damaged},
      {"certificate (s5)", certificate_pdf(true), "The file is encrypted for a certificate and cannot be opened."},
      {"certificate (s4)", certificate_pdf(false), "The file is encrypted for a certificate and cannot be opened."},
  };
}

class LostEncryption : public HelperRunsTest {};

TEST_F(LostEncryption, FilesWhoseTrailerLostTheKeyAreReadWithItOrRefused) {
  const QString intact = dir.file("intact.pdf");
  ASSERT_TRUE(write_bytes(intact, encrypted(Handler::kAes256, "")));
  const PageRender shown = render_pdf_page_poppler(intact, 1, 36);
  ASSERT_TRUE(shown.ok() && render_contains(shown, Qt::black, 100)) << "poppler";
  for (const Case& c : cases())
    for (const char* job : {"page reverse", "ups"})
      for (int way = 0; way < 2; ++way) {
        ReaderSwitch reader(way ? QByteArray("qpdf") : QByteArray());
        const std::string where = std::string(c.what) + " through " + job + ", " + reading_name(way);
        QString said;
        const QStringList left = run_job(job, c.bytes, &said);
        if (c.refusal) {
          EXPECT_TRUE(left.isEmpty()) << where << ": wrote " << left.join(", ").toStdString();
          EXPECT_TRUE(said.contains(QLatin1String(c.refusal))) << where << ": " << said.toStdString();
          continue;
        }
        if (left.size() != 1) {
          ADD_FAILURE() << where << ": " << said.toStdString();
          continue;
        }
        QString check;
        EXPECT_TRUE(qpdf_check(left.first(), &check)) << where << ": " << check.toStdString();
        EXPECT_EQ(pdf_page_count(left.first()), 1) << where;
        EXPECT_TRUE(pdf_text(left.first(), 1).contains(QLatin1String("Secret"))) << where;
        if (QString(job) == "page reverse")
          EXPECT_EQ(pixels_apart(render_pdf_page_poppler(left.first(), 1, 36), shown), 0) << where;
        else
          EXPECT_TRUE(render_contains(render_pdf_page_poppler(left.first(), 1, 36), Qt::black, 100)) << where;
      }
}

}  // namespace
