#include "support/encrypted_pdfs.h"

#include "support/pdf_fixtures.h"
#include "support/temp_dir.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

#include <zlib.h>

QByteArray encrypted_by_writer(const QByteArray& plain, Lock lock, const std::string& user, bool packed, bool linearized) {
  QPDF q;
  q.processMemoryFile("plain", plain.constData(), size_t(plain.size()));
  QPDFWriter w(q);
  w.setOutputMemory();
  // As qpdf --encrypt writes by default: streams as they stand.
  w.setCompressStreams(false);
  w.setDecodeLevel(qpdf_dl_none);
  w.setObjectStreamMode(packed ? qpdf_o_preserve : qpdf_o_disable);
  w.setStaticAesIV(true);
  w.setLinearization(linearized);
  if (!q.getTrailer().getKey("/ID").isArray()) w.setStaticID(true);
  const char* o = "owner";
  switch (lock) {
    case Lock::kNone: break;
    case Lock::kRc4_40:
      w.setR2EncryptionParametersInsecure(user.c_str(), o, true, true, true, true);
      break;
    case Lock::kRc4_128:
      w.setR3EncryptionParametersInsecure(user.c_str(), o, true, true, true, true, true, true, qpdf_r3p_full);
      break;
    case Lock::kAes128:
      w.setR4EncryptionParametersInsecure(user.c_str(), o, true, true, true, true, true, true, qpdf_r3p_full, true,
                                          true);
      break;
    case Lock::kAes256:
      w.setR6EncryptionParameters(user.c_str(), o, true, true, true, true, true, true, qpdf_r3p_full, true);
      break;
    case Lock::kAes256R5:
      w.setR5EncryptionParameters(user.c_str(), o, true, true, true, true, true, true, qpdf_r3p_full, true);
      break;
  }
  w.write();
  std::shared_ptr<Buffer> b = w.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(b->getBuffer()), qsizetype(b->getSize()));
}

QByteArray encrypted_by_qpdf(const QByteArray& plain, const QStringList& args, const QStringList& more) {
  TestDir tmp;
  const QString in = tmp.file("plain.pdf"), out = tmp.file("locked.pdf");
  if (!write_bytes(in, plain)) return {};
  QProcess qpdf;
  qpdf.start("qpdf", QStringList{"--allow-weak-crypto", "--static-id", "--static-aes-iv", "--encrypt"} + args +
                         QStringList{"--"} + more + QStringList{in, out});
  // 3: written, with warnings about the input.
  if (!qpdf.waitForFinished(30000) || (qpdf.exitCode() != 0 && qpdf.exitCode() != 3)) return {};
  return read_bytes(out);
}

QByteArray cut_at_table(const QByteArray& pdf) {
  const qsizetype sx = pdf.lastIndexOf("startxref");
  const qsizetype table = pdf.lastIndexOf("\nxref", sx);
  const qsizetype stream = pdf.lastIndexOf("/Type /XRef", sx);
  if (table >= 0 && table > stream) return pdf.left(table + 1);
  // The cross-reference stream's object: from the start of its header's line.
  const qsizetype header = pdf.lastIndexOf(" obj", stream);
  return pdf.left(pdf.lastIndexOf('\n', header) + 1);
}

QByteArray four_pages(const std::string& short_content, int seed) {
  auto flate = [](const std::string& text) {
    uLongf n = compressBound(uLong(text.size()));
    std::string out(n, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()));
    out.resize(n);
    return out;
  };
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>",
                                   "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>"};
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
  return raw_pdf(objs).replace("/Root 1 0 R >>", "/Root 1 0 R /ID [<" + id + "> <" + id + ">] >>");
}

QByteArray inline_image_page() {
  std::string image;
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
