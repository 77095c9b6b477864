// A job that runs out of memory ends with a plain reason and leaves nothing written: the allocator's
// and the standard library's words never reach the user, from a writer, from a whole job or from the
// PDF layer; the program's own reasons pass as they are.
#include "shared/failure_reason.h"
#include "shared/frame/module_window.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "shared/pdf/pdflib_impl.h"
#include "support/pdf_fixtures.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <qpdf/QPDFExc.hh>

#include <QDir>
#include <QFile>

#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

const QString kMemory = QStringLiteral("There is not enough memory to finish the job.");

class job_window : public module_window {
public:
  job_window() : module_window(QStringLiteral("ups"), QStringLiteral("Impose Pages")) {}
  std::function<void()> job;
  void do_action() override {
    if (job) job();
  }
};

// What the standard library throws when a container is asked for more than it can hold.
void ask_too_much() {
  std::vector<char> v;
  v.reserve(v.max_size() + 1);
}

class OutOfMemory : public ::testing::Test {
protected:
  void SetUp() override {
    Module1::run_mode.clear();
    Module1::wait = false;
    Module1::files.clear();
    Module1::openwindows = {QStringLiteral("main"), QStringLiteral("ups")};
    Module1::copyright = QStringLiteral("Copyright line");
    Module1::pdfo = &pdf;
    input = dir.file("in.pdf");
    FixturePage page;
    ASSERT_TRUE(write_fixture(input, {page, page}));
    w = new job_window;
  }
  void TearDown() override {
    delete w;
    Module1::pdfo = nullptr;
  }
  // What the folder holds beside the input.
  QStringList left() const {
    QStringList l = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    l.removeAll(QStringLiteral("in.pdf"));
    return l;
  }
  PdfLib pdf;
  ScriptedPrompter prompts;
  TestDir dir;
  QString input;
  job_window* w = nullptr;
};

}  // namespace

// A writer through the frame, its output begun in the layer or already written when memory runs
// out: the plain reason, and no output.
TEST_F(OutOfMemory, AWriterThatRunsOutOfMemoryIsToldPlainlyAndLeavesNoOutput) {
  const QString output = dir.file("in_ups.pdf");
  const struct {
    const char* what;
    bool written_first;  // the output finished before memory ran out
    std::function<void()> fail;
    QString reason;
  } cases[] = {
      {"the allocator, output begun", false, [] { throw std::bad_alloc(); }, kMemory},
      {"the allocator, output written", true, [] { throw std::bad_alloc(); }, kMemory},
      {"a container past its length", false, ask_too_much, kMemory},
      {"an array's length", true, [] { throw std::bad_array_new_length(); }, kMemory},
      // Beside them: the program's own reason passes as it is.
      {"a reason of the program's own", true, [] { throw std::runtime_error("Page 2 cannot be read."); },
       QStringLiteral("Page 2 cannot be read.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prompts.log.clear();
    const bool ok = w->run_writer(input, [&] { return output; }, [&]() -> bool {
      EXPECT_TRUE(pdf.CreateNewPDF(output));
      EXPECT_GE(pdf.OpenImportFile(input), 0);
      EXPECT_EQ(pdf.ImportPDFFile(1), 2);
      if (c.written_first) {
        EXPECT_TRUE(pdf.CloseFile());
        EXPECT_TRUE(QFile::exists(output));
      }
      c.fail();
      return true;
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(prompts.messages(), QStringList({QStringLiteral("Unable to process in.pdf\r") + c.reason}));
    EXPECT_EQ(left(), QStringList());
  }
}

// A whole job that runs out of memory outside any writer: the same plain reason.
TEST_F(OutOfMemory, AJobThatRunsOutOfMemoryIsToldPlainly) {
  for (const std::function<void()>& fail : std::vector<std::function<void()>>{[] { throw std::bad_alloc(); }, ask_too_much}) {
    prompts.log.clear();
    w->job = fail;
    w->action_button_DropObject({input});
    EXPECT_EQ(prompts.messages(), QStringList({QStringLiteral("Unable to process in.pdf\r") + kMemory}));
    EXPECT_FALSE(w->job_running());
  }
}

// The PDF layer's reasons: memory running out told plainly, QPDF's words replaced as before, the
// layer's own texts as they are.
TEST(OutOfMemoryReasons, TheLayerTellsMemoryRunningOutPlainly) {
  std::vector<char> v;
  std::length_error too_long("");
  try {
    v.reserve(v.max_size() + 1);
  } catch (const std::length_error& e) {
    too_long = e;
  }
  const struct {
    const char* what;
    std::function<QString()> reason;
    QString expected;
  } cases[] = {
      {"bad_alloc", [] { return plain_reason(std::bad_alloc()); }, kMemory},
      {"length_error", [&] { return plain_reason(too_long); }, kMemory},
      {"QPDF's damage", [] { return plain_reason(QPDFExc(qpdf_e_damaged_pdf, "/home/x/in.pdf", "object 4 0", 120, "bad")); },
       QStringLiteral("The file is damaged and cannot be repaired.")},
      {"the layer's own", [] { return plain_reason(std::runtime_error("Page 3 cannot be read.")); },
       QStringLiteral("Page 3 cannot be read.")},
  };
  for (const auto& c : cases) EXPECT_EQ(c.reason(), c.expected) << c.what;
  EXPECT_FALSE(QString::fromLatin1(too_long.what()).isEmpty());
}
