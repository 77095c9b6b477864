// Every module's writer driven as a user drives it, for tests that put the same input through all
// of them: the window opened with settings that write an output for a plain file, then the file
// handed to its job as a drop hands it. Messages go to the installed prompter.
#pragma once

#include "support/module_test.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class add_text;

// The numbering window set to stamp `blocks` full blocks of 36 points, left aligned at (x, y),
// without a number: a stamp whose every pixel inks.
void block_stamp(add_text* w, int blocks, const char* x, const char* y);

class ModuleRun {
public:
  virtual ~ModuleRun() = default;  // closes the window
  // Runs the job on `input`. `folder` holds the input; some jobs take a second file from it.
  virtual void run(const QString& input) = 0;
};

// The names of the runs: one per writer of every module that works on input files.
QStringList module_run_names();
// The run of that name, its window opened and set; nullptr for an unknown name. One at a time.
// `helper` is a plain one-page file some jobs place beside the input (a background, a last file).
std::unique_ptr<ModuleRun> module_run(const QString& name, const QString& helper);
// The same, `extra` then applied to its window (of the run's class) beyond the usual settings.
std::unique_ptr<ModuleRun> module_run(const QString& name, const QString& helper,
                                      const std::function<void(QWidget*)>& extra);
// An `extra` written for the run's window class W.
template <class W>
std::function<void(QWidget*)> with(std::function<void(W*)> f) {
  return [f](QWidget* w) { f(static_cast<W*>(w)); };
}

// The shared globals as the program sets them at start (unit "pt", fonts, no presets), for tests
// that open many module windows in turn.
class ModuleRunsTest : public ModuleTestBase {
protected:
  void SetUp() override;
};

// The same with `helper`, a plain 300 x 420 page, beside every job.
class HelperRunsTest : public ModuleRunsTest {
protected:
  void SetUp() override;
  // Runs `job` on `bytes`, written as input.pdf into a folder of its own (run0, run1 ...): what the
  // job left beside the input; its messages in `said`, line breaks shown as " / ".
  QStringList run_job(const QString& job, const QByteArray& bytes, QString* said);
  // The same on the file at `source`, linked into the folder as input.pdf (a large input is written
  // once for many runs).
  QStringList run_job_on_file(const QString& job, const QString& source, QString* said);
  QString helper;
  int runs = 0;  // the folders used so far
};

// Writes `bytes` as `name` into `folder` (made anew), runs the job on it with the prompter's log
// cleared and its questions answered Yes, and gives what the job left beside the input: files and
// folders, absolute paths, sorted.
QStringList run_in_folder(ModuleRun& run, ScriptedPrompter& prompts, const QString& folder, const QString& name,
                          const QByteArray& bytes);
// The same with the input placed by `place` (given its path), not written from bytes.
QStringList run_in_folder(ModuleRun& run, ScriptedPrompter& prompts, const QString& folder, const QString& name,
                          const std::function<bool(const QString&)>& place);

// The one PDF `job` writes of `bytes` beside them (written as `name` into `folder`, made anew, with
// `helper` beside the job); for the job "layer", each of their pages placed by the layer on a sheet
// of its own at (x, y). Empty, with a failure that names `where` and what the job said, where the job
// leaves no one such PDF.
QString job_output(const QString& job, const QString& helper, ScriptedPrompter& prompts, const QString& folder,
                   const QString& name, const QByteArray& bytes, double x, double y, const std::string& where);
