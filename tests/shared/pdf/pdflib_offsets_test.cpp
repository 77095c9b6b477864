// Where a file's offsets count from and how much its table holds: a file whose header line a mail or
// transfer tool took off, with the comment lines after it up to a kilobyte (its first object at
// byte 0, every offset missing its object by what was taken off) is read as viewers read it, beside the file with text before its header; a
// trailer's /Size claiming millions of objects sizes nothing by that claim. Both readings.
#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "shared/pdf/pdflib_xref.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"
#include "support/recovery_pdfs.h"
#include "support/temp_dir.h"
#include "support/wild_pdfs.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>


namespace {

// The file without what comes before its first object: the header and its binary comment line.
QByteArray header_taken_off(const QByteArray& pdf) {
  const qsizetype first = pdf.indexOf(" 0 obj") - 1;
  return pdf.mid(first);
}

// Comment lines of `bytes` bytes, as producers write their name and notes after the header.
std::string comment_lines(qsizetype bytes) {
  if (bytes < 2) return std::string(size_t(std::max<qsizetype>(bytes, 0)), '\n');
  std::string lines;
  while (qsizetype(lines.size()) + 40 < bytes) lines += "%Producer note: set for the print room\n";
  lines += "%" + std::string(size_t(bytes - qsizetype(lines.size()) - 2), '-') + "\n";
  return lines;
}

// The file written with comment lines after its header, so that its first object starts at byte
// `at`, its offsets counting them: a table's rows and startxref moved by hand; a file with a
// cross-reference stream written again by QPDF with the lines as its header text.
QByteArray first_object_at(const QByteArray& pdf, qsizetype at) {
  const qsizetype first = pdf.indexOf(" 0 obj") - 1, added = at - first;
  if (!pdf.contains("/Type /XRef")) {
    QByteArray out = pdf;
    const qsizetype table = out.lastIndexOf("\nxref\n") + 1;
    for (qsizetype row = out.indexOf('\n', out.indexOf('\n', table + 5) + 1) + 1; row < out.indexOf("trailer", table);
         row = out.indexOf('\n', row) + 1)
      if (out.mid(row + 17, 1) == "n")
        out.replace(row, 10, QByteArray::number(out.mid(row, 10).toLongLong() + added).rightJustified(10, '0'));
    const qsizetype sx = out.lastIndexOf("startxref") + 10, end = out.indexOf('\n', sx);
    out.replace(sx, end - sx, QByteArray::number(out.mid(sx, end - sx).trimmed().toLongLong() + added));
    return out.insert(first, QByteArray::fromStdString(comment_lines(added)));
  }
  QPDF q;
  q.processMemoryFile("written", pdf.constData(), size_t(pdf.size()));
  auto write = [&](const std::string& text) {
    QPDFWriter w(q);
    w.setOutputMemory();
    w.setObjectStreamMode(qpdf_o_preserve);
    w.setStaticID(true);
    w.setExtraHeaderText(text);
    w.write();
    std::shared_ptr<Buffer> b = w.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(b->getBuffer()), qsizetype(b->getSize()));
  };
  const QByteArray bare = write("");
  return write(comment_lines(at - (bare.indexOf(" 0 obj") - 1)));
}

// A book written with object streams and a cross-reference stream, and a one-page file with a
// table, each without its header (and without up to a kilobyte of it and the comment lines after
// it) beside the same file after a mail message's lines (offsets from the header): every page copied whole prints as poppler prints the intact file's, the byte
// reader reading it from its own table without QPDF.
TEST(PdfLibOffsets, FileWithoutItsHeaderLineIsReadBesideTheLateHeader) {
  TestDir dir;
  const int pages = 40;
  const QString book = dir.file("book.pdf"), word = dir.file("word.pdf");
  ASSERT_TRUE(write_mailed_book(book, pages, 0));
  // As pdfTeX orders its objects: the page's content first, the catalog last.
  ASSERT_TRUE(write_bytes(word, raw_pdf({stream("BT /F1 24 Tf 40 200 Td (Headless) Tj ET"),
                                         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                         "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 300 420] /Contents 1 0 R "
                                         "/Resources << /Font << /F1 2 0 R >> >> >>",
                                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Catalog /Pages 4 0 R >>"})
                                    .replace("/Root 1 0 R", "/Root 5 0 R")));
  struct Input {
    std::string what;
    QString intact;
    QByteArray bytes;
    int pages;
    bool poppler_reads;  // poppler reads no object at byte 0: not a catalog there
  };
  const QByteArray book_bytes = read_bytes(book), word_bytes = read_bytes(word);
  ASSERT_EQ(header_taken_off(book_bytes).size(), book_bytes.size() - 15);
  ASSERT_EQ(header_taken_off(word_bytes).size(), word_bytes.size() - 15);
  std::vector<Input> inputs = {
      {"book, header taken off", book, header_taken_off(book_bytes), pages, false},
      {"book, header after a mail message", book, mail_lines(490) + book_bytes, pages, true},
      {"one page with a table, header taken off", word, header_taken_off(word_bytes), 1, true},
      {"one page with a table, header after a mail message", word, mail_lines(490) + word_bytes, 1, true},
  };
  // The header and the comment lines after it taken off, up to the kilobyte readers look for a
  // header in: every offset as many bytes past its object, startxref's past the end of the file.
  for (int taken : {16, 200, 900, 1000}) {
    const std::string bytes = ", its first " + std::to_string(taken) + " bytes taken off";
    inputs.push_back({"book" + bytes, book, first_object_at(book_bytes, taken).mid(taken), pages, false});
    inputs.push_back({"one page with a table" + bytes, word, first_object_at(word_bytes, taken).mid(taken), 1, true});
  }
  int n = 0;
  for (const Input& in : inputs) {
    const QString path = dir.file(QStringLiteral("in%1.pdf").arg(n++));
    ASSERT_TRUE(write_bytes(path, in.bytes));
    if (in.poppler_reads) {
      ASSERT_EQ(pdf_page_count_poppler(path), in.pages) << in.what;
    }
    {
      pdfimpl::XrefTable t;
      EXPECT_TRUE(pdfimpl::read_xref(in.bytes.constData(), size_t(in.bytes.size()), t)) << in.what;
    }
    const PageRender shown = render_pdf_page_poppler(in.intact, in.pages, 36);
    for (bool through_qpdf : {false, true}) {
      ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
      const std::string where = std::string(in.what) + ", " + reading_name(through_qpdf);
      const pdfimpl::ReadCounts before = pdfimpl::read_counts();
      PdfLib pdf;
      ASSERT_GE(pdf.OpenImportFile(path), 0) << where << ": " << pdf.last_error().toStdString();
      if (!through_qpdf) {
        EXPECT_EQ(pdfimpl::read_counts().qpdf_readings, before.qpdf_readings) << where;
      }
      ASSERT_EQ(pdf.GetInPageCount(), in.pages) << where;
      const QString out = dir.file(QStringLiteral("out%1-%2.pdf").arg(n).arg(through_qpdf));
      ASSERT_TRUE(pdf.CreateNewPDF(out));
      for (int p = 1; p <= in.pages; ++p) ASSERT_GT(pdf.ImportPDFPage(p), 0) << where << " page " << p;
      ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
      QString check;
      EXPECT_TRUE(qpdf_check(out, &check)) << where << ": " << check.toStdString();
      ASSERT_EQ(pdf_page_count(out), in.pages) << where;
      const PageRender got = render_pdf_page_poppler(out, in.pages, 36);
      ASSERT_EQ(got.image.size(), shown.image.size()) << where;
      EXPECT_EQ(got.image, shown.image) << where;
    }
  }
}

// A sound one-page file whose trailer claims /Size 9999999: the table read from the bytes and the
// index over it hold as many entries as the file lists objects, as the file with its true /Size;
// a table listing one object far beyond the others is QPDF's to read, and the file still opens.
TEST(PdfLibOffsets, TableHoldsTheObjectsListedNotTheSizeClaimed) {
  TestDir dir;
  const QByteArray sound = raw_pdf(word_page_objects("Sized"));
  QByteArray claimed = sound;
  claimed.replace("/Size 6", "/Size 9999999");
  ASSERT_NE(claimed, sound);
  // The same page, its table listing one more object, numbered 9999990, in a subsection of its own.
  QByteArray sparse = claimed;
  sparse.insert(sparse.indexOf("trailer"),
                "9999990 1\n" + QByteArray::number(sparse.indexOf("5 0 obj")).rightJustified(10, '0') + " 00000 n \n");
  const struct {
    const char* what;
    QByteArray bytes;
    bool from_bytes;  // the byte reader takes its table
  } cases[] = {
      {"/Size as the file holds", sound, true},
      {"/Size 9999999", claimed, true},
      {"one object numbered 9999990", sparse, false},
  };
  for (const auto& c : cases) {
    pdfimpl::XrefTable t;
    ASSERT_EQ(pdfimpl::read_xref(c.bytes.constData(), size_t(c.bytes.size()), t), c.from_bytes) << c.what;
    if (c.from_bytes) {
      EXPECT_EQ(t.entries.size(), 6u) << c.what;
      auto keep = std::make_shared<QByteArray>(c.bytes);
      auto index = pdfimpl::index_objects(t, keep, keep->constData(), size_t(keep->size()));
      ASSERT_TRUE(index) << c.what;
      EXPECT_EQ(pdfimpl::object_count(*index), 6u) << c.what;
    }
    const QString in = dir.file("sized.pdf");
    ASSERT_TRUE(write_bytes(in, c.bytes));
    ASSERT_EQ(pdf_page_count_poppler(in), 1) << c.what;
    for (bool through_qpdf : {false, true}) {
      ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
      PdfLib pdf;
      ASSERT_GE(pdf.OpenImportFile(in), 0) << c.what << ", " << reading_name(through_qpdf);
      const QString out = dir.file("sized-out.pdf");
      ASSERT_TRUE(pdf.CreateNewPDF(out));
      ASSERT_GT(pdf.ImportPDFPage(1), 0) << c.what;
      ASSERT_TRUE(pdf.CloseFile());
      QString check;
      EXPECT_TRUE(qpdf_check(out, &check)) << c.what << ": " << check.toStdString();
      EXPECT_TRUE(pdf_text(out, 1).contains(QLatin1String("Sized"))) << c.what << ", " << reading_name(through_qpdf);
    }
  }
}

}  // namespace
