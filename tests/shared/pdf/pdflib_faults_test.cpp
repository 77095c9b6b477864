// Inputs and outputs under faults made while a job runs: an input rewritten in place or cut short,
// hundreds of inputs open with one cut, a file padded with zeros, a job killed while it writes, a
// page that asks for gigabytes, and things that are not files. Each ends soundly: a plain refusal,
// nothing left beside the target, the program alive.
#include <gtest/gtest.h>

#include "shared/failure_reason.h"
#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_impl.h"
#include "shared/pdf/pdflib_index.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <csignal>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Pages whose objects lie well past the first memory page, so that a cut is read past.
std::vector<FixturePage> heavy_pages(int count, int filler = 600) {
  std::vector<FixturePage> pages(count);
  for (int i = 0; i < count; ++i) {
    pages[i].label = QStringLiteral("Page %1").arg(i + 1);
    pages[i].content = std::string(filler, ' ') + "0 0 1 rg 10 10 50 50 re f";
  }
  return pages;
}

// Files in the folder other than the ones named: what a job left beside its target.
QStringList left_besides(const TestDir& dir, const QStringList& known) {
  QStringList left;
  for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (!known.contains(name)) left << name;
  return left;
}

// The file's times set an hour back: a change made in the same tick as its writing still shows.
void age(const QString& path) {
  struct timeval times[2];
  gettimeofday(&times[0], nullptr);
  times[0].tv_sec -= 3600;
  times[1] = times[0];
  ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

}  // namespace

// Another program changes an input while the job reads it: rewritten in place with the same
// length, or cut within its last memory page (no read ever falls past the end). The output is
// refused with the reason, and nothing is left.
TEST(PdfLibFaults, AnInputChangedWhileReadRefusesTheOutput) {
  TestDir dir;
  const QString in = dir.file("in.pdf");
  for (const char* change : {"rewritten", "cut in its last page"}) {
    for (bool forms : {false, true}) {
      SCOPED_TRACE(std::string(change) + (forms ? ", forms" : ", copies"));
      ASSERT_TRUE(write_fixture(in, heavy_pages(40)));
      age(in);
      PdfLib pdf;
      ASSERT_GE(pdf.OpenImportFile(in), 0);
      const QString out = dir.file("out.pdf");
      ASSERT_TRUE(pdf.CreateNewPDF(out));
      if (forms) {
        for (int i = 1; i <= 40; ++i) {
          ASSERT_TRUE(pdf.Append());
          ASSERT_TRUE(pdf.PlaceTemplateEx(pdf.ImportPage(i), 0, 0, 100, 100));
        }
      } else {
        ASSERT_EQ(pdf.ImportPDFFile(1), 40);
      }
      QFile f(in);
      if (std::string(change) == "rewritten") {
        // The same length, other bytes: blanks over the middle of the file.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(f.size() / 2));
        ASSERT_EQ(f.write(QByteArray(64, ' ')), 64);
        f.close();
      } else {
        ASSERT_TRUE(QFile::resize(in, f.size() - 100));
      }
      EXPECT_FALSE(pdf.CloseFile());
      EXPECT_EQ(pdf.last_error(), "in.pdf was changed by another program while it was read.");
      EXPECT_EQ(left_besides(dir, {"in.pdf"}), QStringList());
    }
  }
}

// Memory that ran out where a library kept it to itself (QPDF reads an object it had no memory for
// as null, and gives what it read of a stream before memory ran out as if it were all): the
// allocator's count moved at any moment from the input's opening to the output's writing fails the
// output with the reason, nothing written, on a file or in memory. A count that moved before the job
// began spoils nothing, and the next job of the same PdfLib is done.
TEST(PdfLibFaults, MemoryThatRanOutAnywhereInTheJobRefusesTheOutput) {
  TestDir dir;
  const QString in = dir.file("in.pdf");
  ASSERT_TRUE(write_fixture(in, heavy_pages(3)));
  enum When { kBeforeTheJob, kAfterOpening, kAfterStarting, kAfterPlacing, kNever };
  for (bool forms : {false, true})
    for (bool in_memory : {false, true}) {
      PdfLib pdf;
      for (When when : {kAfterOpening, kBeforeTheJob, kAfterStarting, kAfterPlacing, kNever}) {
        SCOPED_TRACE(std::string(forms ? "forms" : "copies") + (in_memory ? ", in memory" : ", to a file") +
                     ", failed at " + std::to_string(when));
        auto fail_at = [&](When w) {
          if (when == w) note_memory_failure();
        };
        fail_at(kBeforeTheJob);
        ASSERT_GE(pdf.OpenImportFile(in), 0);
        fail_at(kAfterOpening);
        const QString out = in_memory ? QString() : dir.file("out.pdf");
        ASSERT_TRUE(pdf.CreateNewPDF(out));
        fail_at(kAfterStarting);
        if (forms) {
          for (int i = 1; i <= 3; ++i) {
            ASSERT_TRUE(pdf.Append());
            ASSERT_TRUE(pdf.PlaceTemplateEx(pdf.ImportPage(i), 0, 0, 100, 100));
          }
        } else {
          ASSERT_EQ(pdf.ImportPDFFile(1), 3);
        }
        fail_at(kAfterPlacing);
        const bool written = pdf.CloseFile();
        pdf.CloseImportFile();
        if (when == kBeforeTheJob || when == kNever) {
          EXPECT_TRUE(written) << pdf.last_error().toStdString();
          const QString written_to = in_memory ? dir.file("memory.pdf") : out;
          if (in_memory) {
            ASSERT_TRUE(write_bytes(written_to, pdf.OutputBytes()));
          }
          EXPECT_EQ(pdf_page_count(written_to), 3);
          QFile::remove(written_to);
          continue;
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(pdf.last_error(), "There is not enough memory to finish the job.");
        EXPECT_TRUE(pdf.OutputBytes().isEmpty());
        EXPECT_EQ(left_besides(dir, {"in.pdf"}), QStringList());
      }
    }
}

// Combining takes any number of files: with three hundred open, one cut short under the job is
// read as zeros and refused, never a signal that ends the program.
TEST(PdfLibFaults, OneOfThreeHundredInputsCutShortIsRefused) {
  TestDir dir;
  PdfLib pdf;
  const QString out = dir.file("combined.pdf");
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  QStringList names;
  for (int i = 0; i < 300; ++i) {
    const QString name = QStringLiteral("in%1.pdf").arg(i);
    names << name;
    ASSERT_TRUE(write_fixture(dir.file(name), heavy_pages(2, 6000)));
    ASSERT_GE(pdf.OpenImportFile(dir.file(name)), 0) << i;
    ASSERT_EQ(pdf.ImportPDFFile(2 * i + 1), 2);
  }
  // The last file opened: its watch lies past the first few hundred.
  ASSERT_TRUE(QFile::resize(dir.file("in299.pdf"), 1000));
  EXPECT_FALSE(pdf.CloseFile());
  EXPECT_EQ(pdf.last_error(), "in299.pdf was changed by another program while it was read.");
  EXPECT_EQ(left_besides(dir, names), QStringList());
}

// Once an input is known to be cut, it is read no further: the job stops within a few objects, not
// after scanning the zeros past the cut for every object that lay there. A file padded with zeros
// after a crash (its table intact, pointing into the zeros) is looked at for each object's header
// in a few bytes only.
TEST(PdfLibFaults, ZerosWhereObjectsWereAreNotScannedForEachObject) {
  TestDir dir;
  const QString in = dir.file("in.pdf");
  ASSERT_TRUE(write_fixture(in, heavy_pages(2000, 200)));
  {
    PdfLib pdf;
    ASSERT_GE(pdf.OpenImportFile(in), 0);
    ASSERT_TRUE(pdf.CreateNewPDF(dir.file("out.pdf")));
    ASSERT_EQ(pdf.ImportPDFFile(1), 2000);
    ASSERT_TRUE(QFile::resize(in, 20000));
    const pdfimpl::ReadCounts before = pdfimpl::read_counts();
    EXPECT_FALSE(pdf.CloseFile());
    EXPECT_EQ(pdf.last_error(), "in.pdf was changed by another program while it was read.");
    // The pages whose objects lie before the cut are read; of the 2,000 after it, none.
    EXPECT_LT(pdfimpl::read_counts().located - before.located, 300u);
    EXPECT_FALSE(QFileInfo::exists(dir.file("out.pdf")));
  }
  // The same pages, everything after the first objects zeroed up to the cross-reference table.
  ASSERT_TRUE(write_fixture(in, heavy_pages(2000, 200)));
  QFile f(in);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  const qsizetype table = bytes.lastIndexOf("\nxref");
  ASSERT_GT(table, 100000);
  const qsizetype zeros = table - 50000;
  bytes.replace(50000, zeros, QByteArray(zeros, '\0'));
  ASSERT_TRUE(f.seek(0));
  ASSERT_EQ(f.write(bytes), bytes.size());
  f.close();
  const pdfimpl::ReadCounts before = pdfimpl::read_counts();
  PdfLib pdf;
  if (pdf.OpenImportFile(in) >= 0) {
    ASSERT_TRUE(pdf.CreateNewPDF(dir.file("out.pdf")));
    pdf.ImportPDFFile(1);
    EXPECT_FALSE(pdf.CloseFile());
  }
  EXPECT_FALSE(pdf.last_error().isEmpty());
  // Each object looked for in a few hundred bytes at most: far less than the zeros once over.
  const pdfimpl::ReadCounts& after = pdfimpl::read_counts();
  EXPECT_LE(after.header_bytes - before.header_bytes, (after.located - before.located + 1) * pdfimpl::kHeaderLook);
  EXPECT_LT(after.header_bytes - before.header_bytes, static_cast<unsigned long long>(zeros));
  EXPECT_FALSE(QFileInfo::exists(dir.file("out.pdf")));
}

// A job killed while it writes (SIGKILL: no handler runs) leaves nothing beside its target; a
// temporary file a killed process of this program left under its own name is removed by the next
// job that writes into the folder, one of a process still running is not.
TEST(PdfLibFaults, AKilledJobLeavesNothingBehind) {
  TestDir dir;
  const QString in = dir.file("in.pdf");
  ASSERT_TRUE(write_fixture(in, heavy_pages(200)));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PdfLib pdf;
    if (pdf.OpenImportFile(in) < 0 || !pdf.CreateNewPDF(dir.file("out.pdf"))) _exit(2);
    for (int i = 1; i <= 200; ++i) {
      pdf.Append();
      pdf.PlaceTemplateEx(pdf.ImportPage(i), 0, 0, 100, 100);
    }
    pdf.EndPage();  // forms and sheets written so far are in the output's file
    raise(SIGKILL);
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_EQ(left_besides(dir, {"in.pdf"}), QStringList());

  // A process that has ended, and one that runs (the first process of the system).
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, &status, 0), gone);
  const QString host = QSysInfo::machineHostName();
  const QString stale = QStringLiteral(".vorante-%1-%2-0.tmp").arg(host).arg(gone);
  const QString running = QStringLiteral(".vorante-%1-1-0.tmp").arg(host);
  for (const QString& name : {stale, running}) {
    QFile f(dir.file(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.5\n");
  }
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  ASSERT_TRUE(pdf.CreateNewPDF(dir.file("out.pdf")));
  ASSERT_EQ(pdf.ImportPDFPage(1), 1);
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  EXPECT_EQ(left_besides(dir, {"in.pdf", "out.pdf"}), QStringList{running});
}

// A page whose /Contents lists one 75 kB stream a hundred thousand times, in a file of some 700 kB:
// drawn as a form its content would be 7.5 GB. The page is refused by name past what a page can
// reasonably hold, without asking for that memory; stamped on, it is copied as it is (its streams
// are read once each); the grey test judges it colour without reading it.
TEST(PdfLibFaults, APageThatRepeatsOneStreamIsBoundedOrRefused) {
  TestDir dir;
  std::string block;
  while (block.size() < 75000) block += "0 0 1 rg 10 10 50 50 re f\n";
  std::string refs = "[";
  for (int i = 0; i < 100000; ++i) refs += "4 0 R ";
  refs += "]";
  const QString in = dir.file("repeated.pdf");
  {
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + refs + " >>", stream(block)}));
  }
  PdfLib pdf;
  ASSERT_GE(pdf.OpenImportFile(in), 0);
  ASSERT_TRUE(pdf.CreateNewPDF(dir.file("sheet.pdf")));
  ASSERT_TRUE(pdf.Append());
  EXPECT_FALSE(pdf.PlaceTemplateEx(pdf.ImportPage(1), 0, 0, 100, 100));
  EXPECT_EQ(pdf.last_error(), "Page 1 cannot be read.");
  EXPECT_FALSE(pdf.CloseFile());
  EXPECT_FALSE(QFileInfo::exists(dir.file("sheet.pdf")));

  const QString stamped = dir.file("stamped.pdf");
  ASSERT_TRUE(pdf.CreateNewPDF(stamped));
  ASSERT_EQ(pdf.ImportPDFPage(1), 1);
  // The grey test does not read it either: judged as colour, it prints as it is.
  EXPECT_FALSE(pdf.IsGreyPage(1));
  ASSERT_TRUE(pdf.EditPage(1));
  ASSERT_TRUE(pdf.SetFont(QStringLiteral("Helvetica"), 0, 12));
  ASSERT_TRUE(pdf.WriteText(20, 20, QStringLiteral("Stamp")));
  ASSERT_TRUE(pdf.CloseFile()) << pdf.last_error().toStdString();
  EXPECT_EQ(pdf_page_count(stamped), 1);
  EXPECT_LT(QFileInfo(stamped).size(), 2 * QFileInfo(in).size());
}

// A pipe, a folder or a device given as an input is no file to read, said in the words the
// data-file reader uses; opening a pipe never waits for a writer.
TEST(PdfLibFaults, APipeAFolderOrADeviceIsNotAFile) {
  TestDir dir;
  const QString fifo = dir.file("pipe.pdf");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.pdf"));
  PdfLib pdf;
  for (const QString& path : {fifo, dir.file("folder.pdf"), QStringLiteral("/dev/null")}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_LT(pdf.OpenImportFile(path), 0);
    EXPECT_EQ(pdf.last_error(), "It is not a file.");
  }
  EXPECT_LT(pdf.OpenImportFile(dir.file("missing.pdf")), 0);
  EXPECT_EQ(pdf.last_error(), "The file does not exist.");
}
