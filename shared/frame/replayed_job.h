// One job of a module window run by a replay pass, watched so that the pass never goes on past a
// step that stopped: the step chain's files when the job started, the files its writers were run on,
// and the last message it showed, held back until the job has ended.
//
// A step stopped when it left in the chain a file it was given but never ran a writer on (it refused
// before reaching it), or when it hands on no file at all after it was given some or after it refused
// (its writer failed for every file): the next step would work on files this one never processed, or
// wait for a drop that no one makes. Its last message then also says where the script stopped, and
// the pass ends there.
#pragma once

#include "shared/prompter.h"

#include <QString>
#include <QStringList>

class replayed_job final : public Prompter {
public:
  // Starts watching; `step` is the window's name. Messages go through this object until it ends.
  explicit replayed_job(const QString& step);
  ~replayed_job() override;
  replayed_job(const replayed_job&) = delete;
  replayed_job& operator=(const replayed_job&) = delete;

  // A writer is run on `input`.
  void writer_started(const QString& input);
  // The job has ended. When the window's step is over (`step_ends`, the window closes), decides
  // whether the step stopped the pass; `needs_files`: the window works on the chain's files (all but
  // the blank PDF window). Shows the held message, with where the script stopped when it did.
  void end(bool step_ends, bool needs_files);

  // Prompter: a message is held until the next prompt or the end of the job; anything else is
  // asked at once, after the held message.
  void message(const QString& text) override;
  bool yes_no(const QString& question) override;
  QStringList open_files(const QString& title, const QString& name_filter, const QString& start_folder,
                         bool multiple) override;
  QString save_file(const QString& title, const QString& name_filter, const QString& suggested_path) override;
  QString folder(const QString& title, const QString& start_folder) override;
  void open_document(const QString& path) override;

private:
  void show_held();

  Prompter* outer_;  // what answers the user outside this job
  Prompter* saved_;  // what was installed (nullptr: the Qt form), put back at the end
  bool ended_ = false;
  QString step_;
  QStringList given_;
  QStringList attempted_;
  QString held_;
  bool holding_ = false;
};
