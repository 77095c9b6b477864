/*
 * Takes the place of the installed prompter while one job runs and delays each message by one, so
 * that the last is still in hand when the job ends. Construction copies the file chain,
 * writer_started records what was tried, and end compares both with the chain as it then stands.
 * Other prompts release the held message first, which keeps the order the user sees.
 */
#include "shared/frame/replayed_job.h"

#include "shared/module1.h"
#include "shared/script_mode.h"

#include <QFileInfo>

#include <utility>

// The current prompter must be read before this object is installed, or messages would be
// forwarded to itself.
replayed_job::replayed_job(const QString& step)
    : outer_(&prompter()), saved_(exchange_prompter(this)), step_(step), given_(Module1::files) {}

// Covers a job left without a call to end: the prompter is restored and the held message shown,
// with no check for a stop. After an earlier end it does nothing.
replayed_job::~replayed_job() { end(false, true); }

void replayed_job::writer_started(const QString& input) { attempted_ << input; }

void replayed_job::end(bool step_ends, bool needs_files) {
  if (ended_) return;
  ended_ = true;
  const QStringList& left = Module1::files;
  QString stopped_at;  // the file the step stopped at
  bool stopped = false;
  if (step_ends) {
    if (left.isEmpty() && (!given_.isEmpty() || holding_)) {
      stopped = true;
    } else {
      // Given a and b, with only a tried and b still in the chain, the step stopped; the line
      // below then names a, the last one tried.
      for (const QString& f : left)
        if (!f.isEmpty() && given_.contains(f) && !attempted_.contains(f)) {
          stopped = true;
          stopped_at = f;
          break;
        }
    }
  }
  if (stopped) {
    // The file in hand when it stopped; else the first it never reached. A window that makes its
    // output from no file stopped at none.
    if (!needs_files)
      stopped_at.clear();
    else if (!attempted_.isEmpty())
      stopped_at = attempted_.last();
    else if (stopped_at.isEmpty())
      stopped_at = given_.value(0);
    const QString line = script_mode::stop_line(step_, QFileInfo(stopped_at).fileName());
    held_ = holding_ ? held_ + u'\r' + line : line;
    holding_ = true;
    script_mode::stop_pass();
  }
  // Puts back saved_ rather than outer_, because nothing may have been installed before and that
  // null has to be restored.
  set_prompter(saved_);
  show_held();
}

void replayed_job::show_held() {
  if (!holding_) return;
  // Flag and text are both reset before the message is shown, so a nested call finds nothing to
  // show twice.
  holding_ = false;
  outer_->message(std::exchange(held_, QString()));
}

void replayed_job::message(const QString& text) {
  show_held();
  held_ = text;
  holding_ = true;
}

bool replayed_job::yes_no(const QString& question) {
  show_held();
  return outer_->yes_no(question);
}

QStringList replayed_job::open_files(const QString& title, const QString& name_filter, const QString& start_folder,
                                     bool multiple) {
  show_held();
  return outer_->open_files(title, name_filter, start_folder, multiple);
}

QString replayed_job::save_file(const QString& title, const QString& name_filter, const QString& suggested_path) {
  show_held();
  return outer_->save_file(title, name_filter, suggested_path);
}

QString replayed_job::folder(const QString& title, const QString& start_folder) {
  show_held();
  return outer_->folder(title, start_folder);
}

void replayed_job::open_document(const QString& path) {
  show_held();
  outer_->open_document(path);
}
