// Encrypted files whose trailer no longer names their key: cut inside the trailer (the catalog, the
// pages and the encryption dictionary still in the file) or inside the encryption dictionary, that
// dictionary damaged or opened twice under an intact trailer, an update whose trailer leaves
// /Encrypt out; a file encrypted for a certificate; and files in the clear that only look
// encrypted: an encryption dictionary left over from an earlier save, a trailer naming one the file
// does not hold (or holds as a null or a number, or whose header stands only in a string or a
// stream's data). Beside them files cut where their cross-reference begins (the /ID RC4's and
// AES-128's keys are made of lost with it), as transfers leave files other producers wrote and
// `qpdf --encrypt` locked, and encryption dictionaries damaged so that their key reads noise. Each
// goes through page reverse and N-up in both readings: read with the file's key (or as the plain
// file it is), its pages printing as poppler prints the file it was made from, or refused in plain
// words with nothing written. No output holds ciphertext, and none is written from streams that
// prove neither reading.
#include "support/deck_pdfs.h"
#include "support/encrypted_pdfs.h"
#include "support/form_pdfs.h"
#include "support/group_pages.h"
#include "support/link_chains.h"
#include "support/module_runs.h"
#include "support/pdf_probe.h"
#include "support/placed_pages.h"
#include "support/reader_switch.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <QCryptographicHash>
#include <QRegularExpression>

#include <map>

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

// A plain page whose trailer (or cross-reference stream) names object 99 as its encryption
// dictionary, which the file holds nowhere an object begins: its header "99 0 obj" stands in its
// /Info's title, or in the data of a stream it also holds.
QByteArray encrypt_in_text(bool in_stream) {
  std::vector<std::string> objs = word_page_objects("Secret");
  objs.push_back(in_stream ? stream("% notes\n99 0 obj\n<< /Filter /Standard >>\nendobj\n")
                           : "<< /Title (99 0 obj, kept as text) /Producer (writer) >>");
  QByteArray pdf = raw_pdf(objs);
  return pdf.replace("/Root 1 0 R >>", "/Root 1 0 R /Info 6 0 R /Encrypt 99 0 R >>");
}

// The plain page, its /Encrypt naming object 6, written as `value`.
QByteArray encrypt_naming(const std::string& value) {
  std::vector<std::string> objs = word_page_objects("Secret");
  objs.push_back(value);
  return raw_pdf(objs).replace("/Root 1 0 R >>",
                               "/Root 1 0 R /Encrypt 6 0 R /ID [<00112233445566778899aabbccddeeff> "
                               "<00112233445566778899aabbccddeeff>] >>");
}

// One byte of the handler's crypt filter entry changed, as a damaged disk changes it: "/CFM /AESV3"
// read as "/CFM AAESV3", no name (QPDF takes the filter for none and reads the ciphertext as it
// stands), or as "/CFM (AESV3 ...", a string that takes the rest of the dictionary.
QByteArray crypt_filter_damaged(QByteArray pdf, char by = 'A') {
  const qsizetype at = pdf.indexOf("/CFM /AESV");
  return at < 0 ? QByteArray() : pdf.replace(at + 5, 1, QByteArray(1, by));
}

// The key's entries damaged: a byte of /UE (AES-256's file key, encrypted under the password)
// changed, so that the password still opens the file and the key it gives reads noise.
QByteArray key_damaged(QByteArray pdf) {
  const qsizetype at = pdf.indexOf("/UE <");
  if (at < 0) return {};
  pdf[at + 9] = pdf[at + 9] == '0' ? '1' : '0';
  return pdf;
}

// The content stream's "endstream" damaged: read to the next one or to the end of the file, the
// encryption dictionary after it stands in its data as read; readers that go by /Length read on.
QByteArray content_end_damaged(QByteArray pdf) {
  const qsizetype at = pdf.indexOf("endstream");
  return pdf.replace(at, 9, QByteArray("endstrea\x00", 9));
}

// The key's dictionary standing only inside the content's data: its own header damaged so that it
// begins no object, a copy of the object written into the data of the content stream (its /Length
// grown to hold it), as a faulty copy leaves it. The offsets after it are not moved: only its cut
// forms are read.
QByteArray key_inside_content(QByteArray pdf) {
  const qsizetype filter = pdf.indexOf("/Filter /Standard");
  const qsizetype header = pdf.lastIndexOf(" obj", filter);
  const qsizetype start = pdf.lastIndexOf('\n', header) + 1;
  const QByteArray object = "\n" + pdf.mid(start, pdf.indexOf("endobj", filter) + 6 - start) + "\n";
  pdf[header + 3] = 'X';  // "N 0 obX"
  const qsizetype end = pdf.indexOf("endstream");
  const qsizetype length = pdf.lastIndexOf("/Length ", end) + 8;
  qsizetype digits_end = length;
  while (digits_end < pdf.size() && pdf[digits_end] >= '0' && pdf[digits_end] <= '9') ++digits_end;
  const long long n = pdf.mid(length, digits_end - length).toLongLong();
  pdf.insert(end, object);
  return pdf.replace(length, digits_end - length, QByteArray::number(n + object.size()));
}

// A scan page whose streams prove nothing read plain: `content` (7 bytes unfiltered by default) draws a
// form of 6 bytes that sizes a 2 x 2 black image in the clear.
std::vector<std::string> scan_page(const std::string& content = "/Fm Do\n") {
  return {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents 4 0 R /Resources << /XObject << /Fm 5 0 R "
          ">> >> >>",
          stream(content),
          stream("/Im Do", " /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Matrix [200 0 0 200 50 110] /Resources << "
                           "/XObject << /Im 6 0 R >> >>"),
          stream(std::string(4, '\0'),
                 " /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8")};
}

// The scan page with `extra` objects after it (object 7 on) and `trailer` entries.
QByteArray scan_file(const std::vector<std::string>& extra, const std::string& trailer = "",
                     const std::string& content = "/Fm Do\n") {
  std::vector<std::string> objs = scan_page(content);
  objs.insert(objs.end(), extra.begin(), extra.end());
  return raw_pdf(objs).replace("/Root 1 0 R >>", QByteArray::fromStdString("/Root 1 0 R " + trailer + " >>"));
}

// Two scan pages in the clear (7 bytes of content each, drawing a form of 6 that sizes an image),
// holding an AES-256 dictionary nothing names, as an owner-password-only writer leaves it (the
// empty user password opens it, no /ID needed). The first page's 4 x 4 RGB image is 48 bytes that
// happen to be whole blocks with valid padding under that dictionary's key (as one plain image in
// some thousands is: here made so, they are what AES-256 writes of 20 bytes under it); the
// second's, 75 bytes, and every other stream are no AES ciphertext at all.
QByteArray lucky_leftover() {
  const QByteArray locked = encrypted_by_writer(
      raw_pdf({"<< /Type /Catalog /Pages 2 0 R /Lucky 3 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
               stream(std::string(20, 'x'))}),
      Lock::kAes256);
  const qsizetype named = locked.indexOf("/Lucky ") + 7;
  const QByteArray object = "\n" + locked.mid(named, locked.indexOf(" R", named) - named).replace(" 0", "") + " 0 obj";
  const qsizetype data = locked.indexOf("stream\n", locked.indexOf(object)) + 7;
  const std::string lucky = locked.mid(data, 48).toStdString();
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"};
  for (int p = 0; p < 2; ++p)
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents " + std::to_string(5 + p) +
                   " 0 R /Resources << /XObject << /Fm " + std::to_string(7 + p) + " 0 R >> >> >>");
  for (int p = 0; p < 2; ++p) objs.push_back(stream("/Fm Do\n"));
  for (int p = 0; p < 2; ++p)
    objs.push_back(stream("/Im Do", " /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Matrix [200 0 0 200 50 110] "
                                    "/Resources << /XObject << /Im " + std::to_string(9 + p) + " 0 R >> >>"));
  const std::string rgb = " /Type /XObject /Subtype /Image /ColorSpace /DeviceRGB /BitsPerComponent 8";
  objs.push_back(stream(lucky, rgb + " /Width 4 /Height 4"));
  objs.push_back(stream(std::string(75, '\x28'), rgb + " /Width 5 /Height 5"));
  objs.push_back(encrypt_dict(locked).toStdString());
  return raw_pdf(objs);
}

struct Case {
  const char* what;
  QByteArray bytes;
  const char* refusal;  // null: read, printing as `shows` does
  QByteArray shows = {};  // the file it was made from (none: the plain one-word page)
};

std::vector<Case> cases() {
  const QByteArray aes = encrypted(Handler::kAes256, ""), rc4 = encrypted(Handler::kRc4, ""),
                   locked = encrypted(Handler::kAes256, "secret"), aes_bare = encrypted(Handler::kAes256, "", false, false),
                   image = inline_image_page();
  // Its key is made anew each time it is written.
  const QByteArray lucky = lucky_leftover();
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
      // No sign of encryption anywhere: plain, whatever its streams are. Its content is mostly an
      // image's binary data, which read as text by no measure.
      {"in the clear, binary inline image, trailer cut", cut_before(image, "/Root"), nullptr, image},
      {"in the clear, binary inline image, table and trailer cut", cut_at_table(image), nullptr, image},
      // AES-256's key needs no /ID: the streams decrypt to content with its image.
      {"AES-256 (R6), binary inline image, table and trailer cut",
       cut_at_table(encrypted_by_writer(image, Lock::kAes256)), nullptr, image},
      {"AES-256 (R5), binary inline image, table and trailer cut",
       cut_at_table(encrypted_by_writer(image, Lock::kAes256R5)), nullptr, image},
      {"AES-256 (R6), binary inline image, trailer cut before /ID",
       cut_before(encrypted_by_writer(image, Lock::kAes256), "/ID"), nullptr, image},
      // A header of the object /Encrypt names that begins no object names nothing: plain, its
      // flate content proves it.
      {"in the clear, /Encrypt naming an object whose header is in a string", encrypt_in_text(false), nullptr},
      {"in the clear, /Encrypt naming an object whose header is in a stream's data", encrypt_in_text(true), nullptr},
      {"in the clear, /Encrypt naming a header in a string, trailer cut after it",
       cut_before(encrypt_in_text(false), ">>"), nullptr},
      {"in the clear, /Encrypt naming a null", encrypt_naming("null"), nullptr},
      {"in the clear, /Encrypt naming a number", encrypt_naming("42"), nullptr},
      {"in the clear, /Encrypt naming a damaged standard dictionary",
       encrypt_naming("<< /Filter /Standard /V 2 /R 3 /O \x8a\x00\xff\x13 >>"), damaged},
      // A sign that gives no key over a page whose streams prove nothing (a scan drawn by a few bytes):
      // plain, as nothing shows it broken read so.
      {"in the clear scan, /Encrypt naming no object", scan_file({}, "/Encrypt 99 0 R"), nullptr, scan_file({})},
      {"in the clear scan, the words of a handler in its /Info, table and trailer cut",
       cut_at_table(scan_file({"<< /Title (/Encrypt 9 0 R /Filter /Standard /StmF /StdCF) >>"}, "/Info 7 0 R")),
       nullptr, scan_file({})},
      {"in the clear scan, the words of a handler in a content string, table and trailer cut",
       cut_at_table(scan_file({}, "", "/Fm Do BT (/Encrypt /Filter /Standard) Tj ET")), nullptr, scan_file({})},
      {"in the clear scan, an RC4 dictionary nothing names, table and trailer cut (no /ID)",
       cut_at_table(scan_file({encrypt_dict(rc4).toStdString()})), nullptr, scan_file({})},
      // One stream passing AES's structure by chance under a leftover key, against the streams that
      // are no AES ciphertext: plain.
      {"in the clear, a leftover AES-256 key one image passes by chance, table and trailer cut",
       cut_at_table(lucky), nullptr, lucky},
      // Damage on top of encryption: a crypt filter that no longer reads and a key that reads noise
      // (poppler, MuPDF and Ghostscript show no text of either), the key's object standing only
      // inside the content's data.
      {"AES-256, its crypt filter unreadable", crypt_filter_damaged(aes), damaged},
      {"AES-256, its crypt filter unreadable, trailer cut after /Encrypt", cut_before(crypt_filter_damaged(aes), ">>"),
       damaged},
      {"AES-256, its crypt filter unreadable, trailer cut before /ID", cut_before(crypt_filter_damaged(aes), "/ID"),
       damaged},
      {"AES-256 unfiltered, its crypt filter unreadable", crypt_filter_damaged(aes_bare), damaged},
      {"AES-256 unfiltered, its crypt filter unreadable, trailer cut after /Encrypt",
       cut_before(crypt_filter_damaged(aes_bare), ">>"), damaged},
      {"AES-256, its crypt filter a string left open", crypt_filter_damaged(aes, '('), damaged},
      {"AES-256, its crypt filter a string left open, trailer cut before /ID",
       cut_before(crypt_filter_damaged(aes, '('), "/ID"), damaged},
      {"AES-256, its key entry damaged", key_damaged(aes), damaged},
      {"AES-256 unfiltered, its key entry damaged", key_damaged(aes_bare), damaged},
      // Its end keyword damaged, the trailer whole: read by /Length and its table, as viewers read it.
      {"AES-256, the content's end keyword damaged", content_end_damaged(aes), nullptr},
      // The object /Encrypt names stands only inside a stream's data: no key is held there, and the
      // content, ciphertext, proves no plain reading.
      {"AES-256 unfiltered, /Encrypt naming an object inside the content's data, trailer cut after it",
       cut_before(key_inside_content(aes_bare), ">>"), damaged},
      {"AES-256, /Encrypt naming an object inside the content's data, trailer cut after it",
       cut_before(key_inside_content(aes), ">>"), damaged},
      {"AES-256 unfiltered, its key's object inside the content's data, table and trailer cut",
       cut_at_table(key_inside_content(aes_bare)), damaged},
      {"AES-128 unfiltered, its key's object inside the content's data, its end cut",
       cut_at_table(key_inside_content(encrypted(Handler::kAes128, "", false, false))), damaged},
  };
}

// The one-word page drawing three unfiltered images before its word, the images the first streams
// of the file (as a scanner's or a photo book's file has them).
QByteArray images_first() {
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents 7 0 R /Resources "
                                   "<< /Font << /F1 8 0 R >> /XObject << /I1 4 0 R /I2 5 0 R /I3 6 0 R >> >> >>"};
  for (int k = 0; k < 3; ++k) {
    std::string pixels;
    for (int i = 0; i < 8 * 8; ++i) pixels += {char(40 * k + 4 * i), char(255 - 3 * i), char(90 * k)};
    objs.push_back(stream(pixels, " /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB "
                                  "/BitsPerComponent 8"));
  }
  objs.push_back(stream("q 60 0 0 60 30 300 cm /I1 Do Q q 60 0 0 60 120 300 cm /I2 Do Q q 60 0 0 60 210 300 cm "
                        "/I3 Do Q BT /F1 24 Tf 40 200 Td (Secret) Tj ET"));
  objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  return raw_pdf(objs);
}

class LostEncryption : public HelperRunsTest {
protected:
  // What a file prints: its pages as poppler prints them, and the sheets N-up makes of it.
  struct Shown {
    std::vector<PageRender> pages, sheets;
  };
  const Shown& shown(const QByteArray& original, bool nup) {
    const QByteArray key = QCryptographicHash::hash(original, QCryptographicHash::Md5);
    if (auto it = shown_.find(key); it != shown_.end()) return it->second;
    Shown s;
    const QString in = dir.file(QStringLiteral("original%1.pdf").arg(shown_.size()));
    EXPECT_TRUE(write_bytes(in, original));
    for (int p = 1; p <= pdf_page_count_poppler(in); ++p) {
      s.pages.push_back(render_pdf_page_poppler(in, p, 36));
      // Something prints, so that an equal page proves something.
      EXPECT_FALSE(ink_box(s.pages.back(), 0, 0, s.pages.back().width_pt, s.pages.back().height_pt, QColor()).isEmpty())
          << "the original's page " << p << " is blank";
    }
    QString said;
    const QStringList left = nup ? run_job("ups", original, &said) : QStringList();
    EXPECT_TRUE(!nup || left.size() == 1) << "N-up of the original: " << said.toStdString();
    for (int p = 1; left.size() == 1 && p <= pdf_page_count(left.first()); ++p)
      s.sheets.push_back(render_pdf_page_poppler(left.first(), p, 36));
    return shown_.emplace(key, std::move(s)).first->second;
  }
  // The file through page reverse and N-up (where `nup`: its pages fit the sheet) in both readings:
  // refused for `refusal` with nothing written, or (refusal null) its output printing as those of
  // `original` print.
  void judge(const std::string& what, const QByteArray& bytes, const char* refusal, const QByteArray& original,
             bool nup = true) {
    const Shown* s = refusal ? nullptr : &shown(original, nup);
    for (const char* job : {"page reverse", "ups"})
      for (int way = 0; way < 2 && (nup || QString(job) != "ups"); ++way) {
        ReaderSwitch reader(way ? QByteArray("qpdf") : QByteArray());
        const std::string where = what + " through " + job + ", " + reading_name(way);
        QString said;
        const QStringList left = run_job(job, bytes, &said);
        if (refusal) {
          EXPECT_TRUE(left.isEmpty()) << where << ": wrote " << left.join(", ").toStdString();
          EXPECT_TRUE(said.contains(QLatin1String(refusal))) << where << ": " << said.toStdString();
          continue;
        }
        if (left.size() != 1) {
          ADD_FAILURE() << where << ": " << said.toStdString();
          continue;
        }
        QString check;
        EXPECT_TRUE(qpdf_check(left.first(), &check)) << where << ": " << check.toStdString();
        const bool reverse = QString(job) == "page reverse";
        const std::vector<PageRender>& want = reverse ? s->pages : s->sheets;
        const int n = pdf_page_count(left.first());
        ASSERT_EQ(n, int(want.size())) << where;
        for (int p = 1; p <= n; ++p)
          EXPECT_EQ(pixels_apart(render_pdf_page_poppler(left.first(), p, 36), want[size_t(reverse ? n - p : p - 1)]), 0)
              << where << ", page " << p;
      }
  }
  std::map<QByteArray, Shown> shown_;
};

TEST_F(LostEncryption, FilesWhoseTrailerLostTheKeyAreReadWithItOrRefused) {
  const QByteArray word = raw_pdf(word_page_objects("Secret"));
  for (const Case& c : cases()) {
    ASSERT_FALSE(c.bytes.isEmpty()) << c.what;
    judge(c.what, c.bytes, c.refusal, c.shows.isEmpty() ? word : c.shows);
  }
}

// The neighbours of the key's own shapes: intact files of every cipher, and AES-256 with its
// trailer cut whatever its streams are (images first, unfiltered content).
// A damaged transfer is not an encrypted one: a plain file with no sign of encryption, cut at its
// table, one of its three Flate content streams broken among sound ones, is read as plain in both
// readings (the sound pages printing as poppler prints them), not refused as ciphertext.
TEST_F(LostEncryption, APlainFileCutShortWithOneBrokenFlateStreamAmongSoundOnesIsRead) {
  const QByteArray sound = four_pages("q Q", 7);
  QByteArray whole = sound;
  const qsizetype second = whole.indexOf("stream\n", whole.indexOf("/FlateDecode", whole.indexOf("/FlateDecode") + 1)) + 7;
  for (int i = 4; i < 10; ++i) whole[second + i] = char(0xff);
  const QByteArray cut = cut_at_table(whole);
  ASSERT_FALSE(cut.contains("trailer"));
  const QString original = dir.file("broken-original.pdf");
  ASSERT_TRUE(write_bytes(original, whole));
  for (int way = 0; way < 2; ++way) {
    ReaderSwitch reader(way ? QByteArray("qpdf") : QByteArray());
    const std::string where = reading_name(way);
    QString said;
    const QStringList left = run_job("page reverse", cut, &said);
    ASSERT_EQ(left.size(), 1) << where << ": " << said.toStdString();
    ASSERT_EQ(pdf_page_count(left.first()), 4) << where;
    for (int p : {1, 3}) {
      const PageRender want = render_pdf_page_poppler(original, p, 36);
      ASSERT_FALSE(ink_box(want, 0, 0, want.width_pt, want.height_pt, QColor()).isEmpty()) << "page " << p;
      EXPECT_EQ(pixels_apart(render_pdf_page_poppler(left.first(), 5 - p, 36), want), 0) << where << ", page " << p;
    }
  }
}

TEST_F(LostEncryption, IntactFilesOfEveryCipherAndAes256WithoutItsTrailerAreReadWithTheKey) {
  const QByteArray word = raw_pdf(word_page_objects("Secret")), images = images_first();
  const struct {
    const char* what;
    QByteArray bytes;
    QByteArray shows;
  } cases[] = {
      {"RC4 40-bit, intact", encrypted_by_writer(word, Lock::kRc4_40), word},
      {"RC4 128-bit, intact", encrypted_by_writer(word, Lock::kRc4_128), word},
      {"AES-128, intact", encrypted_by_writer(word, Lock::kAes128), word},
      {"AES-256 (R5), intact", encrypted_by_writer(word, Lock::kAes256R5), word},
      {"AES-256 (R6), intact", encrypted_by_writer(word, Lock::kAes256), word},
      {"AES-256, images first, table and trailer cut", cut_at_table(encrypted_by_writer(images, Lock::kAes256)), images},
      {"AES-256, images first, trailer cut before /ID", cut_before(encrypted_by_writer(images, Lock::kAes256), "/ID"),
       images},
      {"AES-256 unfiltered, table and trailer cut", cut_at_table(encrypted_by_writer(word, Lock::kAes256)), word},
      {"RC4 128-bit, images first, trailer cut before /Encrypt (its /ID kept)",
       cut_before(encrypted_by_writer(images, Lock::kRc4_128), "/Encrypt"), images},
  };
  for (const auto& c : cases) judge(c.what, c.bytes, nullptr, c.shows);
}

// RC4 and AES-128 keys are made with the file's first /ID string: files cut where their table
// begins lose it with the trailer, and no key is left to try. Many files, each with its own /ID
// (no one key), three pages of compressed content and one whose content is 1 to 4 bytes (which
// read as text by chance three times in four): none is read, with a user password or without.
TEST_F(LostEncryption, FilesWhoseIdWentWithTheirTableAreRefusedWhateverTheirShortStreams) {
  const char* shorts[] = {" ", "q Q", "0 g", "q\nQ\n", "Q", "n", "  ", "h\n"};
  const struct {
    const char* what;
    Lock lock;
    const char* user;
    int files;
  } kinds[] = {
      {"RC4 128-bit", Lock::kRc4_128, "", 30},
      {"RC4 40-bit", Lock::kRc4_40, "", 30},
      {"RC4 128-bit with a user password", Lock::kRc4_128, "user", 10},
      {"RC4 40-bit with a user password", Lock::kRc4_40, "user", 10},
      {"AES-128", Lock::kAes128, "", 10},
  };
  int seed = 0;
  for (const auto& k : kinds)
    for (int i = 0; i < k.files; ++i) {
      const std::string what = std::string(k.what) + " #" + std::to_string(i);
      const QByteArray whole = encrypted_by_writer(four_pages(shorts[i % 8], ++seed), k.lock, k.user);
      if (i == 0) {
        // Whole, its password opens it: four pages.
        QPDF q;
        q.processMemoryFile("whole", whole.constData(), size_t(whole.size()), k.user);
        ASSERT_TRUE(q.isEncrypted()) << what;
        ASSERT_EQ(q.getAllPages().size(), 4u) << what;
      }
      const QByteArray cut = cut_at_table(whole);
      ASSERT_FALSE(cut.contains("/ID")) << what;
      ASSERT_TRUE(cut.contains("/Filter /Standard")) << what;
      for (int way = 0; way < 2; ++way) {
        ReaderSwitch reader(way ? QByteArray("qpdf") : QByteArray());
        QString said;
        const QStringList left = run_job("page reverse", cut, &said);
        EXPECT_TRUE(left.isEmpty()) << what << ", " << reading_name(way) << ": wrote " << left.join(", ").toStdString();
        EXPECT_TRUE(said.contains(QLatin1String("The file is damaged and cannot be repaired.")))
            << what << ", " << reading_name(way) << ": " << said.toStdString();
      }
    }
}

// Other producers' files locked as `qpdf --encrypt` locks them, then cut where their table begins:
// read where the key needs nothing the cut took (AES-256) or where they are in the clear, refused
// where it was made with the lost /ID; read again where the cut left the /ID.
TEST_F(LostEncryption, ProducersFilesLockedAndCutAtTheirTableAreReadOnlyWithAKeyTheyStillHold) {
  const char* damaged = "The file is damaged and cannot be repaired.";
  const struct {
    const char* what;
    QByteArray bytes;
    bool nup = true;  // its pages fit N-up's sheet
  } producers[] = {
      {"cairo's page", cairo_page("/DeviceRGB")},
      {"PyMuPDF's pages", colour_pages(Producer::kPyMuPdf, "", false)},
      {"pdfLaTeX's pages", colour_pages(Producer::kPdfLatex, "", false)},
      {"a pdfTeX book with hyperref", hyperref_book_pdf(3)},
      {"an office suite's form", office_form().bytes},
      {"a presentation suite's deck", presentation_deck(DeckOptions{2, false, 0.5, 0}), false},
  };
  for (const auto& p : producers) {
    ASSERT_FALSE(p.bytes.isEmpty()) << p.what;
    const std::string what(p.what);
    judge(what + ", in the clear, cut at its table", cut_at_table(encrypted_by_writer(p.bytes, Lock::kNone)), nullptr,
          p.bytes, p.nup);
    judge(what + ", RC4 40-bit, cut at its table", cut_at_table(encrypted_by_writer(p.bytes, Lock::kRc4_40)), damaged,
          p.bytes, p.nup);
    judge(what + ", RC4 128-bit, cut at its table", cut_at_table(encrypted_by_writer(p.bytes, Lock::kRc4_128)), damaged,
          p.bytes, p.nup);
    judge(what + ", AES-128, cut at its table", cut_at_table(encrypted_by_writer(p.bytes, Lock::kAes128)), damaged,
          p.bytes, p.nup);
    judge(what + ", AES-256, cut at its table", cut_at_table(encrypted_by_writer(p.bytes, Lock::kAes256)), nullptr,
          p.bytes, p.nup);
    judge(what + ", RC4 128-bit, its trailer cut before /Encrypt",
          cut_before(encrypted_by_writer(p.bytes, Lock::kRc4_128), "/Encrypt"), nullptr, p.bytes, p.nup);
    // By the qpdf program itself, a producer's object streams written out (cut with the
    // cross-reference stream that indexes them, what they hold is lost: below).
    const bool packed = p.bytes.contains("/ObjStm");
    const QByteArray locked =
        encrypted_by_qpdf(p.bytes, {"", "owner", "256"}, packed ? QStringList{"--object-streams=disable"} : QStringList());
    ASSERT_FALSE(locked.isEmpty()) << what;
    judge(what + ", AES-256 by qpdf, cut at its table", cut_at_table(locked), nullptr, p.bytes, p.nup);
  }
  // cairo's catalog and page tree are in an object stream: cut with its cross-reference stream,
  // they are lost, encrypted or not.
  const QByteArray cairo = cairo_page("/DeviceRGB");
  judge("cairo's page, AES-256 by qpdf, object streams kept, cut at its table",
        cut_at_table(encrypted_by_qpdf(cairo, {"", "owner", "256"})), damaged, cairo);
}

}  // namespace
