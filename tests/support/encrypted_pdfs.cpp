/*
 * Builds small PDFs with fixed content and locks them through QPDFWriter, through the qpdf
 * program, or by hand. The hand-made books lay out their objects and pass strings and stream data
 * to two callbacks along with the object number, because up to V 4 the key depends on that number.
 * locked_with and crypt_filters_v4 supply callbacks that encrypt, while strings_and_links and
 * many_strings supply ones that write plain text. The books share the file identifier kLockedId,
 * which goes both into the trailer and into the key derivation.
 */
#include "support/encrypted_pdfs.h"

#include "support/pdf_fixtures.h"
#include "support/temp_dir.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFCryptoProvider.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

#include <zlib.h>

#include <cstdio>
#include <functional>

QByteArray encrypted_by_writer(const QByteArray& plain, Lock lock, const std::string& user, bool packed, bool metadata,
                               bool linearized) {
  QPDF q;
  // QPDF reads from this memory without copying it, so plain has to outlive q.
  q.processMemoryFile("plain", plain.constData(), size_t(plain.size()));
  QPDFWriter w(q);
  w.setOutputMemory();
  // As qpdf --encrypt writes by default: streams as they stand.
  w.setCompressStreams(false);
  w.setDecodeLevel(qpdf_dl_none);
  // packed keeps object streams that plain already has and makes none, so pass the result of
  // packed_in_object_streams to get a packed file.
  w.setObjectStreamMode(packed ? qpdf_o_preserve : qpdf_o_disable);
  w.setStaticAesIV(true);
  w.setLinearization(linearized);
  // The first part of /ID goes into the key up to revision 4, so an input without one gets a fixed
  // value.
  if (!q.getTrailer().getKey("/ID").isArray()) w.setStaticID(true);
  const char* o = "owner";
  // The owner password is fixed and all permissions are granted. An empty user password gives a
  // file that opens without asking. metadata reaches the AES cases alone; the RC4 ones take no
  // such argument.
  switch (lock) {
    case Lock::kNone: break;
    case Lock::kRc4_40:
      w.setR2EncryptionParametersInsecure(user.c_str(), o, true, true, true, true);
      break;
    case Lock::kRc4_128:
      w.setR3EncryptionParametersInsecure(user.c_str(), o, true, true, true, true, true, true, qpdf_r3p_full);
      break;
    case Lock::kAes128:
      w.setR4EncryptionParametersInsecure(user.c_str(), o, true, true, true, true, true, true, qpdf_r3p_full,
                                          metadata, true);
      break;
    case Lock::kAes256:
      w.setR6EncryptionParameters(user.c_str(), o, true, true, true, true, true, true, qpdf_r3p_full, metadata);
      break;
    case Lock::kAes256R5:
      w.setR5EncryptionParameters(user.c_str(), o, true, true, true, true, true, true, qpdf_r3p_full, metadata);
      break;
  }
  // The parameters must be set before write, and the buffer exists after it. The return below
  // copies the bytes, as the buffer goes with b.
  w.write();
  std::shared_ptr<Buffer> b = w.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(b->getBuffer()), qsizetype(b->getSize()));
}

QByteArray packed_in_object_streams(const QByteArray& plain) {
  QPDF q;
  q.processMemoryFile("plain", plain.constData(), size_t(plain.size()));
  QPDFWriter w(q);
  w.setOutputMemory();
  w.setStaticID(true);
  w.setCompressStreams(false);
  w.setDecodeLevel(qpdf_dl_none);
  // Generating object streams also makes the writer use a cross-reference stream, as a classic
  // table cannot point into them.
  w.setObjectStreamMode(qpdf_o_generate);
  w.write();
  std::shared_ptr<Buffer> b = w.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(b->getBuffer()), qsizetype(b->getSize()));
}

QByteArray encrypted_by_qpdf(const QByteArray& plain, const QStringList& args, const QStringList& more) {
  TestDir tmp;
  const QString in = tmp.file("plain.pdf"), out = tmp.file("locked.pdf");
  if (!write_bytes(in, plain)) return {};
  QProcess qpdf;
  // Everything between --encrypt and the lone -- belongs to the encryption, so args starts with
  // the two passwords and the key length, and more holds the other options.
  qpdf.start("qpdf", QStringList{"--allow-weak-crypto", "--static-id", "--static-aes-iv", "--encrypt"} + args +
                         QStringList{"--"} + more + QStringList{in, out});
  // 3: written, with warnings about the input.
  if (!qpdf.waitForFinished(30000) || (qpdf.exitCode() != 0 && qpdf.exitCode() != 3)) return {};
  return read_bytes(out);
}

QByteArray cut_at_table(const QByteArray& pdf) {
  // Working from the last startxref cuts off the newest section and leaves earlier revisions
  // whole.
  const qsizetype sx = pdf.lastIndexOf("startxref");
  const qsizetype table = pdf.lastIndexOf("\nxref", sx);
  const qsizetype stream = pdf.lastIndexOf("/Type /XRef", sx);
  // A missing stream gives -1, so a file with a table alone passes this test too. The cut keeps
  // the line end before xref.
  if (table >= 0 && table > stream) return pdf.left(table + 1);
  // The cross-reference stream's object: from the start of its header's line.
  const qsizetype header = pdf.lastIndexOf(" obj", stream);
  // For endobj, a line end and then 12 0 obj, the cut falls just before 12. The search for a space
  // and obj skips endobj.
  return pdf.left(pdf.lastIndexOf('\n', header) + 1);
}

QByteArray four_pages(const std::string& short_content, int seed) {
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>",
                                   "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>"};
  // Objects are numbered by their place in objs, so these pages are 3 to 6, their contents 7 to 10
  // and the font 11. The last page gets short_content, uncompressed.
  for (int k = 0; k < 4; ++k)
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents " + std::to_string(7 + k) +
                   " 0 R /Resources << /Font << /F1 11 0 R >> >> >>");
  for (int k = 1; k <= 3; ++k)
    objs.push_back(stream(flate("BT /F1 24 Tf 40 200 Td (Page " + std::to_string(k) + ") Tj ET"),
                          " /Filter /FlateDecode"));
  objs.push_back(stream(short_content));
  objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  const QByteArray id =
      QCryptographicHash::hash("file " + QByteArray::number(seed), QCryptographicHash::Md5).toHex();
  // replace does nothing when the text is absent, so raw_pdf has to write the trailer's end just
  // like this. Different seeds give different identifiers.
  return raw_pdf(objs).replace("/Root 1 0 R >>", "/Root 1 0 R /ID [<" + id + "> <" + id + ">] >>");
}

QByteArray inline_image_page() {
  std::string image;
  // A fixed start makes the 3072 noise bytes the same on every run, and unsigned arithmetic lets
  // the product wrap round. Taking bits 16 to 23 avoids the low bits, which repeat quickly in such
  // a generator.
  unsigned state = 12345;
  for (int i = 0; i < 32 * 32 * 3; ++i) {
    state = state * 1103515245u + 12345u;
    image += char(state >> 16);
  }
  const std::string content = "q 200 0 0 200 50 150 cm BI /W 32 /H 32 /CS /RGB /BPC 8 ID " + image +
                              " EI Q BT /F1 18 Tf 40 60 Td (Label) Tj ET";
  return raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents 4 0 R /Resources << /Font << /F1 5 "
                  "0 R >> >> >>",
                  stream(content), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

Rc4V4 rc4_v4(const std::string& user, const std::string& id1, bool metadata) {
  std::string o, u;
  // /O has to exist before the key, which is hashed from it. metadata goes into that hash at
  // revision 4, so it must agree with the /EncryptMetadata the caller writes.
  QPDF::compute_encryption_O_U(user.c_str(), "owner", 4, 4, 16, -4, metadata, id1, o, u);
  Rc4V4 k;
  k.key = QPDF::compute_encryption_key(user, QPDF::EncryptionData(4, 4, 16, -4, o, u, "", "", "", id1, metadata));
  k.entries = "/P -4 /O <" + QUtil::hex_encode(o) + "> /U <" + QUtil::hex_encode(u) + ">";
  return k;
}

namespace {

// data under RC4 with key, by QPDF's own cipher.
std::string rc4_with(const std::string& key, const std::string& data) {
  // A new cipher for each call matters, because RC4 carries its state on from byte to byte. The
  // output is as long as the input.
  auto rc4 = QPDFCryptoProvider::getImpl();
  rc4->RC4_init(reinterpret_cast<const unsigned char*>(key.data()), int(key.size()));
  std::string out(data.size(), '\0');
  rc4->RC4_process(reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                   reinterpret_cast<unsigned char*>(out.data()));
  rc4->RC4_finalize();
  return out;
}

}  // namespace

std::string rc4(const Rc4V4& k, int object, const std::string& data) {
  // The object number and generation 0 are mixed into the key, so one text gives different bytes
  // in objects 8 and 9, and object must be the number it is stored under.
  return rc4_with(QPDF::compute_data_key(k.key, object, 0, false, 4, 4), data);
}

std::string xmp_packet() {
  return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">The locked "
         "book</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

namespace {

// Sixteen bytes in hex. The trailer carries this text and the key is made from the decoded bytes,
// so both must come from here.
const char* const kLockedId = "9b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e";

// A stream of object `object` holding `plain` as `data` writes it (see locked_book).
std::string data_stream(const std::function<std::string(int, std::string&, const std::string&)>& data, int object,
                        const std::string& plain, const std::string& entries) {
  std::string d = plain;
  // This call may rewrite d in place, so it has to finish before stream takes d and the entries.
  const std::string e = data(object, d, entries);
  return stream(d, e);
}

// The objects of strings_and_links(), each string as `string` writes it in its object and each
// stream's data as `data` writes them (the object's number, the stream's dictionary entries and
// data given; it gives the entries to write).
QByteArray locked_book(const std::function<std::string(int, const std::string&)>& string,
                       const std::function<std::string(int, std::string&, const std::string&)>& data,
                       const std::string& handler = "", bool handler_in_trailer = false) {
  auto body = [&](int object, const std::string& plain, const std::string& entries) {
    return data_stream(data, object, plain, entries);
  };
  const std::string first = std::string("0 0 1 rg 30 150 240 120 re f 0 0 0.5 rg BT /F1 24 Tf 40 200 Td (") +
                            kFirstWords + ") Tj ET";
  const std::string second = std::string("1 0 0 rg 30 150 240 120 re f 0 g BT /F1 24 Tf 40 200 Td (") + kSecondWords +
                             ") Tj ET";
  // The number passed to string and body must be the entry's place in this list, counted from 1.
  // With a wrong one a reader would derive another key and get garbage. Stream 6 is compressed
  // before it is encrypted, because a reader decrypts first and then applies /Filter.
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 9 0 R >> /Outlines 10 0 R /Metadata 13 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents 5 0 R /Resources << /Font << /F1 7 0 R >> >> "
      "/Annots [8 0 R 14 0 R 15 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents 6 0 R /Resources << /Font << /F1 7 0 R >> >> >>",
      body(5, first, ""),
      body(6, flate(second), " /Filter /FlateDecode"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Annot /Subtype /Link /Rect [20 300 120 340] /Border [0 0 0] /Dest " + string(8, "chapter.two") + " >>",
      "<< /Names [" + string(9, "chapter.two") + " 11 0 R] >>",
      "<< /Type /Outlines /First 12 0 R /Last 12 0 R /Count 1 >>",
      "<< /D [4 0 R /XYZ 0 420 null] >>",
      "<< /Title " + string(12, "Chapter two") + " /Parent 10 0 R /Dest " + string(12, "chapter.two") + " >>",
      body(13, xmp_packet(), " /Type /Metadata /Subtype /XML"),
      "<< /Type /Annot /Subtype /Link /Rect [150 300 250 340] /Border [0 0 0] /A << /S /URI /URI " +
          string(14, kWebAddress) + " >> >>",
      "<< /Type /Annot /Subtype /Square /Rect [200 20 280 100] /F 4 /Contents " + string(15, kNote) +
          " /AP << /N 16 0 R >> >>",
      body(16, "0 1 0 rg 0 0 80 80 re f", " /Type /XObject /Subtype /Form /BBox [0 0 80 80]"),
      "<< /Title " + string(17, kTitle) + " /Producer " + string(17, "a hand-written tool") + " >>",
  };
  // As an object the handler comes after the 17 above and so is number 18. It bypasses string,
  // because a reader needs its values in order to find the key.
  if (!handler.empty() && !handler_in_trailer) objs.push_back(handler);
  const std::string encrypt = handler.empty() ? "" : handler_in_trailer ? " /Encrypt " + handler : " /Encrypt 18 0 R";
  return raw_pdf(objs).replace(
      "/Root 1 0 R >>", QByteArray::fromStdString("/Root 1 0 R /Info 17 0 R /ID [<" + std::string(kLockedId) + "> <" +
                                                  kLockedId + ">]" + encrypt + " >>"));
}

// A string as PDF writes it in the clear (a carriage return escaped: a reader takes one for a line end).
std::string literal(const std::string& s) {
  std::string out = "(";
  for (char c : s) {
    // Brackets are escaped even when balanced, so no reader has to count them: a(b becomes (a\(b).
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    if (c == '\r') {
      out += "\\r";
      continue;
    }
    out += c;
  }
  return out + ")";
}

// Page 1 of many_strings(): its links' web addresses, each of its own object or written in the
// page's /Annots; bytes a reader must escape, long ones among them (past a run of sixteen).
std::string many_address(int n) {
  std::string a = "https://example.org/" + std::to_string(n);
  // n picks one of four kinds of difficult text. In the last, the explicit length of 4 is needed
  // because the bytes start with NUL, which would otherwise end the string at once.
  switch (n % 4) {
    case 0: return a + "?(unbalanced";
    case 1: return a + "\\back\\slashes)";
    case 2: return a + "\r\nline\tends\r";
    default: return a + "/" + std::string(90, 'x') + std::string("\0\x80\xff(", 4) + "#end";
  }
}

// The first links are objects 8 to 31, shown on page 1; the others are written straight into page
// 2, object 4.
constexpr int kManyLinks = 24, kInlineLinks = 12;

QByteArray many_strings_book(const std::function<std::string(int, const std::string&)>& string,
                             const std::function<std::string(int, std::string&, const std::string&)>& data,
                             const std::string& handler = "", bool handler_in_trailer = false) {
  auto body = [&](int object, const std::string& plain, const std::string& entries) {
    return data_stream(data, object, plain, entries);
  };
  auto link = [&](int object, int n) {
    const int x = 10 + (n % 6) * 45, y = 260 + (n / 6) * 25;
    return "<< /Type /Annot /Subtype /Link /Rect [" + std::to_string(x) + " " + std::to_string(y) + " " +
           std::to_string(x + 40) + " " + std::to_string(y + 20) + "] /Border [0 0 0] /A << /S /URI /URI " +
           string(object, many_address(n)) + " >> >>";
  };
  // With 24 links the note is 32, its appearance 33 and the information dictionary 34, which
  // leaves 35 for a handler.
  const int note = 8 + kManyLinks, form = note + 1, info = note + 2;
  std::string annots, inline_annots;
  for (int n = 0; n < kManyLinks; ++n) annots += std::to_string(8 + n) + " 0 R ";
  // These strings lie inside the page object, so their key is that of object 4 and not one of
  // their own.
  for (int n = 0; n < kInlineLinks; ++n) inline_annots += link(4, kManyLinks + n) + " ";
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents 5 0 R /Resources << /Font << /F1 7 0 R >> >> "
      "/Annots [" + annots + "] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents 6 0 R /Resources << /Font << /F1 7 0 R >> >> "
      "/Annots [" + inline_annots + std::to_string(note) + " 0 R] >>",
      body(5, std::string("0 0 1 rg 30 150 240 120 re f 0 0 0.5 rg BT /F1 24 Tf 40 200 Td (") + kFirstWords + ") Tj ET", ""),
      body(6, flate(std::string("1 0 0 rg 30 150 240 120 re f 0 g BT /F1 24 Tf 40 200 Td (") + kSecondWords + ") Tj ET"),
           " /Filter /FlateDecode"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  for (int n = 0; n < kManyLinks; ++n) objs.push_back(link(8 + n, n));
  // One object of many strings: a note's text, its author (UTF-16, NUL bytes in it), name and date.
  objs.push_back("<< /Type /Annot /Subtype /Square /Rect [200 20 280 100] /F 4 /Contents " +
                 string(note, "A note\r with a carriage return and (an unbalanced bracket") + " /T " +
                 string(note, std::string("\xfe\xff\0A\0u\0t\0h\0o\0r\0)", 16)) + " /NM " +
                 string(note, "note-(1)\\") + " /M " + string(note, "D:20240102030405Z") + " /AP << /N " +
                 std::to_string(form) + " 0 R >> >>");
  objs.push_back(body(form, "0 1 0 rg 0 0 80 80 re f", " /Type /XObject /Subtype /Form /BBox [0 0 80 80]"));
  // The text is UTF-16 with NUL bytes, so its length of 18 is given: 2 for the mark and 2 for each
  // of 8 characters.
  objs.push_back("<< /Title " + string(info, std::string("\xfe\xff\0M\0a\0n\0y\0 \0(\0s\0)", 18)) + " >>");
  if (!handler.empty() && !handler_in_trailer) objs.push_back(handler);
  const std::string encrypt = handler.empty()        ? ""
                              : handler_in_trailer ? " /Encrypt " + handler
                                                   : " /Encrypt " + std::to_string(info + 1) + " 0 R";
  return raw_pdf(objs).replace("/Root 1 0 R >>", QByteArray::fromStdString("/Root 1 0 R /Info " + std::to_string(info) +
                                                                           " 0 R /ID [<" + std::string(kLockedId) +
                                                                           "> <" + kLockedId + ">]" + encrypt + " >>"));
}

}  // namespace

QByteArray strings_and_links() {
  // Without a handler no /Encrypt is written, so the objects keep the numbers of the locked forms
  // with their strings in the clear.
  return locked_book([](int, const std::string& s) { return literal(s); },
                     [](int, std::string&, const std::string& entries) { return entries; }, "");
}

QByteArray many_strings() {
  return many_strings_book([](int, const std::string& s) { return literal(s); },
                           [](int, std::string&, const std::string& entries) { return entries; }, "");
}

QByteArray crypt_filters_v4(const std::string& stmf, const std::string& strf, const std::string& own,
                            bool metadata_clear) {
  const Rc4V4 k = rc4_v4("", QByteArray::fromHex(kLockedId).toStdString(), !metadata_clear);
  auto string = [&](int object, const std::string& s) {
    // Encrypted bytes go out as hex, which needs no escaping.
    return strf == "/Identity" ? literal(s) : "<" + QUtil::hex_encode(rc4(k, object, s)) + ">";
  };
  auto data = [&](int object, std::string& d, const std::string& entries) {
    // A stream's own filter overrides stmf. /Crypt stands first so that a reader decrypts before
    // inflating, and the null in /DecodeParms holds the place of /FlateDecode. Under /Identity the
    // data stays as it is.
    if (object == 6 && !own.empty()) {
      if (own != "/Identity") d = rc4(k, object, d);
      return " /Filter [/Crypt /FlateDecode] /DecodeParms [<< /Type /CryptFilterDecodeParms /Name " + own +
             " >> null]";
    }
    // Object 13 is the metadata stream, and leaving it plain must go with /EncryptMetadata false
    // in the handler and in the key.
    if (stmf != "/Identity" && !(object == 13 && metadata_clear)) d = rc4(k, object, d);
    return entries;
  };
  // The handler is the object after the book's.
  return locked_book(string, data,
                     "<< /Filter /Standard /V 4 /R 4 /Length 128 " + k.entries +
                         " /CF << /StdCF << /CFM /V2 /AuthEvent /DocOpen /Length 16 >> >> /StmF " + stmf + " /StrF " +
                         strf + (metadata_clear ? " /EncryptMetadata false" : "") + " >>");
}

namespace {

// A string's bytes written as a literal as pdftk's library writes one (the bytes as they are, the
// delimiters, the backslash and line ends escaped) or as Ghostscript does (every byte outside
// printable ASCII in octal).
std::string literal_as(const std::string& bytes, bool octal) {
  std::string out = "(";
  for (char c : bytes) {
    // Where char is signed, a byte such as 0xE9 would be negative and print as far more than three
    // octal digits.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (octal && (u < 32 || u > 126)) {
      // Room for the backslash, three digits and the closing NUL. Three digits are always written,
      // so a digit that follows is not read as part of the code.
      char o[5];
      std::snprintf(o, sizeof o, "\\%03o", u);
      out += o;
    } else {
      out += c;
    }
  }
  return out + ")";
}

// wrapped: a line end after every 64 digits (and a space in the middle of each line), as writers
// of long hex strings break them.
std::string hex_upper(const std::string& bytes, bool wrapped = false) {
  const std::string digits = QByteArray::fromStdString(bytes).toHex().toUpper().toStdString();
  if (!wrapped) return "<" + digits + ">";
  std::string out = "<";
  for (size_t at = 0; at < digits.size(); at += 64) {
    const std::string line = digits.substr(at, 64);
    // The space falls after 30 digits, an even number, so no byte is split. 100 digits make a line
    // of 30 + 34 and one of 30 + 6; a reader skips the white space.
    out += line.substr(0, 30) + (line.size() > 30 ? " " + line.substr(30) : "") + "\n";
  }
  return out + ">";
}

// AES-CBC of data under key with the vector iv, padded as PDF pads it, the vector first.
std::string aes_cbc(const std::string& key, const std::string& iv, const std::string& data) {
  std::string in = data;
  // Padding is never empty: 13 bytes get three bytes of value 3, and 16 bytes get a whole block of
  // 16. A reader takes the last byte as the number to remove.
  in.append(16 - data.size() % 16, static_cast<char>(16 - data.size() % 16));
  auto aes = QPDFCryptoProvider::getImpl();
  // The cipher receives a writable pointer, so it works on a copy and out starts with the vector
  // unchanged.
  std::string block = iv, out = iv;
  aes->rijndael_init(true, reinterpret_cast<const unsigned char*>(key.data()), key.size(), true,
                     reinterpret_cast<unsigned char*>(block.data()));
  for (size_t at = 0; at < in.size(); at += 16) {
    unsigned char o[16];
    aes->rijndael_process(reinterpret_cast<unsigned char*>(in.data() + at), o);
    out.append(reinterpret_cast<const char*>(o), 16);
  }
  aes->rijndael_finalize();
  return out;
}

}  // namespace

namespace {

using Book = std::function<QByteArray(const std::function<std::string(int, const std::string&)>&,
                                      const std::function<std::string(int, std::string&, const std::string&)>&,
                                      const std::string&, bool)>;

// `book` as `writer` locks it (see locked_by); metadata: object 13's stream.
QByteArray locked_with(Book book, LockWriter writer, Lock lock, const std::string& user, bool metadata_clear,
                       bool wrapped) {
  const std::string id1 = QByteArray::fromHex(kLockedId).toStdString();
  // pdftk's and QPDF's permissions, Ghostscript's written unsigned, as each writes /P.
  const int p = writer == LockWriter::kPdftk ? -3904 : -4;
  const bool aes = lock == Lock::kAes128 || lock == Lock::kAes256;
  // lock has to be one of the four named here. They give V, R and key bytes of 1, 2, 5 for RC4 40,
  // then 2, 3, 16 for RC4 128, 4, 4, 16 for AES 128 and 5, 6, 32 for AES 256.
  const int v = lock == Lock::kRc4_40 ? 1 : lock == Lock::kRc4_128 ? 2 : lock == Lock::kAes128 ? 4 : 5;
  const int r = lock == Lock::kRc4_40 ? 2 : lock == Lock::kRc4_128 ? 3 : lock == Lock::kAes128 ? 4 : 6;
  const int key_len = lock == Lock::kRc4_40 ? 5 : lock == Lock::kAes256 ? 32 : 16;
  const bool metadata = !metadata_clear;
  std::string key, o, u, oe, ue, perms;
  // In V 5 the file key does not come from the password but is stored encrypted in /UE and /OE.
  // Older versions derive it from the password, /O, /P and the identifier, so /O and /U are made
  // first.
  if (v == 5) {
    QPDF::compute_encryption_parameters_V5(user.c_str(), "owner", 5, 6, 32, p, metadata, id1, key, o, u, oe, ue, perms);
  } else {
    QPDF::compute_encryption_O_U(user.c_str(), "owner", v, r, key_len, p, metadata, id1, o, u);
    key = QPDF::compute_encryption_key(user, QPDF::EncryptionData(v, r, key_len, p, o, u, "", "", "", id1, metadata));
  }
  auto encrypt = [&](int object, const std::string& data) {
    // In V 5 this gives back the file key itself; before that it hashes in the object number, and
    // for AES a fixed salt.
    const std::string k = QPDF::compute_data_key(key, object, 0, aes, v, r);
    if (!aes) return rc4_with(k, data);
    // A vector of the writer's own, the same each run.
    std::string iv(16, '\0');
    // The values wrap to a byte: object 8 starts 248, 255, 6. Strings of one object share a
    // vector.
    for (int i = 0; i < 16; ++i) iv[size_t(i)] = static_cast<char>(object * 31 + i * 7);
    return aes_cbc(k, iv, data);
  };
  auto token = [&](const std::string& bytes) {
    // Encrypted bytes can hold any value, so escaping comes after encryption. Wrapping applies to
    // hex of more than 40 bytes.
    return writer == LockWriter::kMutool ? hex_upper(bytes, wrapped && bytes.size() > 40)
                                         : literal_as(bytes, writer == LockWriter::kGhostscript);
  };
  auto string = [&](int object, const std::string& s) { return token(encrypt(object, s)); };
  auto data = [&](int object, std::string& d, const std::string& entries) {
    if (!(object == 13 && metadata_clear)) d = encrypt(object, d);
    return entries;
  };
  // The handler as each writes it: mutool in the trailer, on one line without spaces between its
  // entries; pdftk and Ghostscript as an object of its own.
  const std::string pv = writer == LockWriter::kGhostscript ? std::to_string(static_cast<unsigned>(p)) : std::to_string(p);
  std::string handler;
  if (writer == LockWriter::kMutool) {
    handler = "<</Filter/Standard/R " + std::to_string(r) + "/V " + std::to_string(v) + "/Length " +
              std::to_string(key_len * 8) + "/P " + pv + "/EncryptMetadata " + (metadata ? "true" : "false");
    // Crypt filters exist from V 4 on. Their /Length is in bytes here, while the handler's own
    // counts bits: 16 against 128.
    if (v >= 4)
      handler += std::string("/StmF/StdCF/StrF/StdCF/CF<</StdCF<</AuthEvent/DocOpen/CFM/") + (v == 5 ? "AESV3" : "AESV2") +
                 "/Length " + std::to_string(key_len) + ">>>>";
    handler += "/O" + hex_upper(o) + "/U" + hex_upper(u);
    if (v == 5) handler += "/OE" + hex_upper(oe) + "/UE" + hex_upper(ue) + "/Perms" + hex_upper(perms);
    handler += ">>";
  } else {
    const bool octal = writer == LockWriter::kGhostscript;
    handler = "<<\n/O " + literal_as(o, octal) + "\n/P " + pv + "\n";
    if (v >= 4)
      handler += std::string("/CF\n<<\n/StdCF\n<<\n/AuthEvent /DocOpen\n/Length ") + std::to_string(key_len) +
                 "\n/CFM " + (v == 5 ? "/AESV3" : "/AESV2") + "\n>>\n>>\n/StmF /StdCF\n/StrF /StdCF\n";
    // True is the default, so the entry is written when false, and below V 4 it has no meaning.
    if (v >= 4 && !metadata) handler += "/EncryptMetadata false\n";
    handler += "/R " + std::to_string(r) + "\n/Filter /Standard\n/U " + literal_as(u, octal) + "\n/V " +
               std::to_string(v) + "\n/Length " + std::to_string(key_len * 8) + "\n";
    if (v == 5) handler += "/OE " + literal_as(oe, octal) + "\n/UE " + literal_as(ue, octal) + "\n/Perms " + literal_as(perms, octal) + "\n";
    handler += ">>";
  }
  return book(string, data, handler, writer == LockWriter::kMutool);
}

}  // namespace

QByteArray locked_by(LockWriter writer, Lock lock, const std::string& user, bool metadata_clear) {
  return locked_with(locked_book, writer, lock, user, metadata_clear, false);
}

QByteArray many_strings_locked_by(LockWriter writer, Lock lock) {
  return locked_with(many_strings_book, writer, lock, "", false, true);
}

QByteArray signed_locked_by(LockWriter writer, Lock lock, bool escaped) {
  // Seven objects are laid out here, so a handler is number 8. In /S#69g the #69 is the hex code
  // of i, so the name still means /Sig once decoded, though its bytes differ.
  auto book = [escaped](const std::function<std::string(int, const std::string&)>& string,
                        const std::function<std::string(int, std::string&, const std::string&)>& data,
                        const std::string& handler, bool handler_in_trailer) {
    const std::string content = std::string("0 0 1 rg 30 150 240 120 re f 0 0 0.5 rg BT /F1 24 Tf 40 200 Td (") +
                                kFirstWords + ") Tj ET";
    // The signature's /Contents stored as it is, before the name that tells what the dictionary
    // is; its other strings encrypted.
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] /SigFlags 3 >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents 5 0 R /Resources << /Font << /F1 4 0 R >> >> "
        "/Annots [6 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        data_stream(data, 5, content, ""),
        "<< /Type /Annot /Subtype /Widget /FT /Sig /T " + string(6, "Signature1") +
            " /V 7 0 R /F 132 /P 3 0 R /Rect [20 20 120 60] >>",
        std::string("<< /Contents <") + kSignatureContents + "> /Type " + (escaped ? "/S#69g" : "/Sig") +
            " /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange [0 100 200 300] /Name " +
            string(7, "Hollis") + " /M " + string(7, "D:20240102030405Z") + " >>",
    };
    if (!handler.empty() && !handler_in_trailer) objs.push_back(handler);
    const std::string encrypt = handler.empty() ? "" : handler_in_trailer ? " /Encrypt " + handler : " /Encrypt 8 0 R";
    return raw_pdf(objs).replace("/Root 1 0 R >>", QByteArray::fromStdString("/Root 1 0 R /ID [<" + std::string(kLockedId) +
                                                                             "> <" + kLockedId + ">]" + encrypt + " >>"));
  };
  return locked_with(book, writer, lock, "", false, false);
}

QByteArray locked_as_stored(const std::vector<std::string>& objs) {
  const std::string id1 = QByteArray::fromHex(kLockedId).toStdString();
  std::string o, u;
  // /O and /U are right for an empty user password, so a reader opens the file and then decrypts
  // objs, which are written here just as given.
  QPDF::compute_encryption_O_U("", "owner", 2, 3, 16, -4, true, id1, o, u);
  std::vector<std::string> with = objs;
  with.push_back("<< /Filter /Standard /V 2 /R 3 /Length 128 /P -4 /O <" + QUtil::hex_encode(o) + "> /U <" +
                 QUtil::hex_encode(u) + "> >>");
  // The handler was added last, so its number is the size of the list: 7 objects make it 8.
  return raw_pdf(with).replace("/Root 1 0 R >>",
                               QByteArray::fromStdString("/Root 1 0 R /ID [<" + std::string(kLockedId) + "> <" +
                                                         kLockedId + ">] /Encrypt " + std::to_string(with.size()) +
                                                         " 0 R >>"));
}
