#include "support/recovery_pdfs.h"

#include "support/wild_pdfs.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>

#include <string>

QByteArray catalog_words_pdf(int words) {
  QByteArray b = "%PDF-1.4\n";
  b.reserve(b.size() + qsizetype(words) * 15);
  for (int i = 0; i < words; ++i) b += "/Type /Catalog ";
  return b;
}

bool write_mailed_book(const QString& path, int pages, int text_before) {
  if (pages < 1) return false;
  QPDF q;
  q.emptyPDF();
  QPDFObjectHandle fonts = q.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >> "
      "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >> >> >>"));
  std::vector<QPDFObjectHandle> made;
  for (int p = 1; p <= pages; ++p) {
    std::string c = "BT /F2 9 Tf 42 560 Td (The book, chapter " + std::to_string((p - 1) / 24 + 1) + ") Tj ET\n";
    if (p % 24 == 1) c += "BT /F2 18 Tf 42 500 Td (Chapter " + std::to_string((p - 1) / 24 + 1) + ") Tj ET\n";
    c += "BT /F1 10 Tf 12 TL 42 470 Td";
    for (int line = 0; line < 30; ++line) c += " (Line " + std::to_string(line + 1) + " of page " + std::to_string(p) + ", set as the book sets its text.) '";
    c += " ET\nBT /F1 9 Tf 200 30 Td (" + std::to_string(p) + ") Tj ET\n";
    QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 419.53 595.28] >>");
    page.replaceKey("/Resources", fonts);
    page.replaceKey("/Contents", q.newStream(c));
    made.push_back(q.makeIndirectObject(page));
  }
  for (size_t i = 0; i < made.size(); ++i) {
    QPDFObjectHandle link = QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Link /Rect [190 20 230 45] /Border [0 0 0] >>");
    link.replaceKey("/Dest", QPDFObjectHandle::newArray({made[(i + 1) % made.size()], QPDFObjectHandle::newName("/Fit")}));
    made[i].replaceKey("/Annots", QPDFObjectHandle::newArray({q.makeIndirectObject(link)}));
  }
  for (QPDFObjectHandle& page : made) q.addPage(page, false);
  QPDFWriter w(q);
  w.setOutputMemory();
  w.setObjectStreamMode(qpdf_o_generate);
  w.setStaticID(true);
  w.write();
  std::shared_ptr<Buffer> out = w.getBufferSharedPointer();
  QByteArray bytes = text_before > 0 ? mail_lines(text_before) : QByteArray();
  bytes += QByteArray(reinterpret_cast<const char*>(out->getBuffer()), qsizetype(out->getSize()));
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
