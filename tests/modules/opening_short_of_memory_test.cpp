// Memory that runs out while a file is opened: sound files that need more memory to read than the
// job is given (an address-space limit set in a child process, the job run there as a drop runs
// it), in both readings. The job ends with the plain reason and leaves nothing written, wherever
// memory ran out, QPDF's own reading included (it reads an object it had no memory for as null);
// or, where the reading needs less, the job is done and prints as the input does.
#include "support/module_runs.h"
#include "support/pdf_probe.h"
#include "support/reader_switch.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define SHADOW_MEMORY 1
#endif
#endif

namespace {

const QString kMemory = QStringLiteral("There is not enough memory to finish the job.");
const QChar kApart = QChar(0x1f);  // between what a child tells

// The address space this process has mapped, in bytes (0 where it cannot be read).
unsigned long long mapped_now() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  return 0;
}

// One page, its page tree listing it 300,000 times (some 1.8 MB): QPDF lays out a copy of the page
// for each listing, over a gigabyte.
QByteArray one_page_listed_many_times() {
  std::vector<std::string> objs = word_page_objects("Many");
  std::string kids = "<< /Type /Pages /Kids [";
  for (int i = 0; i < 300000; ++i) kids += "3 0 R ";
  objs[1] = kids + "] /Count 300000 >>";
  return raw_pdf(objs);
}

// One page under a catalog that kept its page labels for each of 600,000 pages (a long document's
// catalog left whole by a tool that took one page out of it, some 11 MB): QPDF reads them into
// more than half a gigabyte as it opens the file; the byte reader reads the page without them.
QByteArray labels_kept_for_every_page() {
  std::vector<std::string> objs = word_page_objects("Many");
  std::string catalog = "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [";
  for (int i = 0; i < 600000; ++i) catalog += std::to_string(i) + " << /S /D >> ";
  objs[0] = catalog + "] >> >>";
  return raw_pdf(objs);
}

class OpeningShortOfMemory : public HelperRunsTest {
protected:
  struct Run {
    QString said;
    QStringList left;
    bool ended = false;  // the child ended by itself
  };
  // The job run on `bytes` in a child process given `room` bytes of address space beyond what it
  // has mapped: what it said and what it left.
  Run run_limited(const QString& job, const QByteArray& bytes, unsigned long long room) {
    int fds[2];
    Run r;
    if (pipe(fds) != 0) return r;
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      const unsigned long long now = mapped_now();
      const rlimit limit{rlim_t(now + room), rlim_t(now + room)};
      if (now == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
      QString said;
      const QStringList left = run_job(job, bytes, &said);
      const QByteArray told = (QStringList{said} + left).join(kApart).toUtf8();
      const bool sent = write(fds[1], told.constData(), size_t(told.size())) == told.size();
      _exit(sent ? 0 : 4);
    }
    close(fds[1]);
    QByteArray told;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) told.append(buffer, qsizetype(n));
    close(fds[0]);
    int status = 0;
    r.ended = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const QStringList lines = QString::fromUtf8(told).split(kApart);
    r.said = lines.value(0);
    r.left = lines.mid(1);
    r.left.removeAll(QString());
    // The child used the next run folder: what the job left there, as this process sees it.
    const QDir folder(dir.file(QStringLiteral("run%1").arg(runs++)));
    for (const QString& entry : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
      if (entry != QLatin1String("input.pdf") && !r.left.contains(folder.filePath(entry))) r.left << folder.filePath(entry);
    return r;
  }
};

TEST_F(OpeningShortOfMemory, TheJobSaysSoAndLeavesNothingOrIsDone) {
#ifdef SHADOW_MEMORY
  GTEST_SKIP() << "a sanitizer's shadow memory leaves an address-space limit no meaning";
#endif
  constexpr unsigned long long kRoom = 256ull << 20;
  const struct {
    const char* what;
    QByteArray bytes;
    bool bytes_need_less;  // the byte reader may do the job in that room
  } cases[] = {
      {"one page listed 300,000 times", one_page_listed_many_times(), false},
      {"page labels kept for 600,000 pages", labels_kept_for_every_page(), true},
  };
  for (const auto& c : cases)
    for (bool through_qpdf : {false, true}) {
      ReaderSwitch reader(through_qpdf ? QByteArray("qpdf") : QByteArray());
      const std::string where = std::string(c.what) + ", " + reading_name(through_qpdf);
      const Run r = run_limited(QStringLiteral("page reverse"), c.bytes, kRoom);
      ASSERT_TRUE(r.ended) << where << ": " << r.said.toStdString();
      if (c.bytes_need_less && !through_qpdf && r.left.size() == 1 && !r.said.contains(kMemory)) {
        // Done in the room there was: the page as poppler prints it.
        const QString in = dir.file("in.pdf");
        ASSERT_TRUE(write_bytes(in, c.bytes));
        EXPECT_EQ(pixels_apart(render_pdf_page_poppler(r.left.first(), 1, 36), render_pdf_page_poppler(in, 1, 36)), 0)
            << where;
        continue;
      }
      EXPECT_TRUE(r.said.contains(QStringLiteral("Unable to open input.pdf / ") + kMemory))
          << where << ": " << r.said.toStdString();
      EXPECT_EQ(r.left, QStringList()) << where;
    }
}

}  // namespace
