// A fixed set of damaged files, made from the fixture builder's own files, through the writer of
// every module: each run ends and throws nothing out of its handler, a refusal leaves no output,
// the input is never changed, and every message is one the user can read: the module's own texts
// and, for a file it cannot read, one of the plain reasons, never the library's words or a full
// path. One test per module, so that they run side by side.
#include "support/module_runs.h"
#include "support/pdf_mutants.h"

#include <qpdf/QPDF.hh>

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr uint32_t kSeed = 41;             // fixed: every run sees the very same files
constexpr int kPlainMutants = 240;         // byte flips, truncations, zeroed runs, shifted offsets

// The input of every run is "mutant.pdf"; numbers read as N.
const QStringList kReasons = {
    "The file does not exist.",
    "The file is empty.",
    "The file is not a PDF.",
    "The file is damaged and cannot be repaired.",
    "The file is damaged and cannot be repaired. (Its page tree nests too deeply.)",
    "The file needs a password to open.",
    "The file has no pages.",
    "it has no pages",
    "it would have no pages",
    "Page N cannot be read.",
    "Page N has no usable size.",
    "No pages to write.",
};

// First lines that refuse the file (a plain reason follows those that end in a name).
const QStringList kRefusals = {
    "Unable to open mutant.pdf",
    "Unable to process mutant.pdf",
    "These files were not listed:",
    "Unable to select pages in mutant.pdf",
    "Unable to reverse pages in mutant.pdf",
    "Unable to delete pages in mutant.pdf",
    "Unable to split pages in mutant.pdf",
    "Unable to  separate B&W and Color pages in mutant.pdf",
    "Unable to combine PDFs",
    "Unable to merge PDFs",
    "Unable to join PDFs",
    "Page count is not even.",
    "Pages N and N are of different sizes.",
    "Cannot impose files with different page sizes. Use Resize module to make all pages the same size.",
    "Cannot impose pages with different page sizes. Please use Scale of Resize module to set it right.",
    "Invalid page numbers.",
    "Sheet size is small.",
};

// Messages of a run that wrote its output, and notices that refuse nothing.
const QStringList kWritten = {
    "mutant_ups.pdf file created with N columns and N rows.",
    "Imposed file mutant_imposed.pdf created.",
    "Imposed PDF mutant_single.pdf created.",
    "Tiled mutant_tile.pdf file created.",
    "mutant_perfect.pdf file created with pages in Perfect Order.",
    "Joined file mutant_joined.pdf created.",
    "Split mutant_split.pdf file created.",
    "Resized mutant_resized.pdf file created.",
    "Resized mutant_bleed.pdf file created.",
    "Scaled mutant_scaled.pdf file created.",
    "mutant.pdf created with selected pages.",
    "mutant.pdf created with pages in reverse order.",
    "mutant.pdf created with pages deleted.",
    "mutant.pdf split and saved as separated PDFs in a folder named 'Pages from mutant'",
    "mutant.pdf separated into B&W and Color pages.",
    "Rotated mutant_rotated.pdf file created.",
    "Flipped mutant_flipped.pdf file created.",
    "mutant_duplicated.pdf file created with page duplicated N times.",
    "mutant_blank.pdf file created with blank pages.",
    "mutant_text.pdf file created.",
    "N PDFs combined in mutant_Combined.pdf",
    "Merged PDF named mutant_Merged.pdf created.",
    "Joined PDF named mutant_Join_Hor.pdf created.",
    "Page N does not need tiling.",
};

// What a folder may hold after a run besides its input: the outputs the modules name.
const QRegularExpression kOutputName(QStringLiteral("^(mutant_[A-Za-z_]+\\.pdf|Pages from mutant)$"));

const std::vector<PdfMutant>& mutants() {
  static const std::vector<PdfMutant> all = pdf_mutants(kSeed, kPlainMutants);
  return all;
}

QByteArray digest(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// Whether a written output is a PDF with pages.
bool readable_pdf(const QString& path) {
  try {
    QPDF q;
    q.setSuppressWarnings(true);
    q.processFile(QFile::encodeName(path).constData());
    return !q.getAllPages().empty();
  } catch (const std::exception&) {
    return false;
  }
}

// A guard against hangs only, not a measure of speed: a run that has not ended after minutes
// (where runs take well under a second, and seconds under sanitizers on a busy machine) never
// will. The process ends then, naming the module and the file, instead of the whole case being
// stopped by the CTest timeout without a word on which file it was.
class HangGuard {
public:
  explicit HangGuard(std::string what)
      : watcher_([this, what = std::move(what)] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (ended_.wait_for(lock, std::chrono::minutes(5), [this] { return done_; })) return;
          std::fprintf(stderr, "No end after five minutes: %s\n", what.c_str());
          std::fflush(nullptr);  // what the test printed so far, too
          std::_Exit(EXIT_FAILURE);
        }) {}
  ~HangGuard() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    ended_.notify_one();
    watcher_.join();
  }

private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread watcher_;  // last: it starts once the others are built
};

class DamagedInputs : public ModuleRunsTest, public ::testing::WithParamInterface<std::string> {
protected:
  // Whether every line of the message is one of the known ones; sets *refused when it refuses.
  static bool known(const QString& message, bool* refused) {
    QString text = message;
    text.replace(QRegularExpression(QStringLiteral("\\d+")), QStringLiteral("N"));
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n]")));
    if (kWritten.contains(lines.first()) && lines.size() == 1) return true;
    static const QRegularExpression unwritten(QStringLiteral("^Unable to write mutant_[A-Za-z_]+\\.pdf$"));
    if (!kRefusals.contains(lines.first()) && !unwritten.match(lines.first()).hasMatch()) return false;
    *refused = true;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      QString reason = lines[i];
      if (lines.first().startsWith(QLatin1String("These files"))) reason.remove(QStringLiteral("mutant.pdf: "));
      if (!kReasons.contains(reason)) return false;
    }
    return true;
  }
};

TEST_P(DamagedInputs, EveryRunEndsSoundlyAndSaysWhatWentWrongPlainly) {
  const QString helper = dir.file("helper.pdf");
  FixturePage plain;
  plain.w = 300;
  plain.h = 420;
  ASSERT_TRUE(write_fixture(helper, {plain}));
  std::unique_ptr<ModuleRun> run = module_run(QString::fromStdString(GetParam()), helper);
  ASSERT_TRUE(run);
  int index = 0;
  for (const PdfMutant& m : mutants()) {
    SCOPED_TRACE(m.what.toStdString());
    const QString folder = dir.file(QStringLiteral("m%1").arg(index++));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString in = folder + "/mutant.pdf";
    {
      QFile f(in);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(m.bytes);
    }
    const QByteArray before = digest(in);
    prompts.log.clear();
    prompts.yes_no_answers = {true, true};  // questions (blank pages to add) are answered Yes
    try {
      const HangGuard guard(GetParam() + ": " + m.what.toStdString());
      run->run(in);
    } catch (...) {
      ADD_FAILURE() << "the job threw out of its handler";
    }
    EXPECT_EQ(digest(in), before) << "the input changed";

    bool refused = false;
    for (const QString& message : prompts.messages()) {
      EXPECT_TRUE(known(message, &refused)) << QString(message).replace('\r', "\\r").replace('\n', "\\n").toStdString();
      EXPECT_FALSE(message.contains(dir.path())) << message.toStdString();
    }
    const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : left) {
      if (name == "mutant.pdf") continue;
      EXPECT_FALSE(refused) << "refused, yet left " << name.toStdString();
      EXPECT_TRUE(kOutputName.match(name).hasMatch()) << "left " << name.toStdString();
      const QString path = folder + "/" + name;
      if (QFileInfo(path).isFile()) { EXPECT_TRUE(readable_pdf(path)) << name.toStdString(); }
    }
  }
}

std::vector<std::string> run_names() {
  std::vector<std::string> names;
  for (const QString& name : module_run_names()) names.push_back(name.toStdString());
  return names;
}

INSTANTIATE_TEST_SUITE_P(EveryModule, DamagedInputs, ::testing::ValuesIn(run_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

}  // namespace
