/*
 * Stands in for the user during a test: prompts are logged with the prefix of their kind, and
 * those that need an answer take it from the front of their own queue. The object hands itself to
 * set_prompter when built and passes null when destroyed, not an earlier prompter, so two should
 * not be alive at once.
 */
#include "support/scripted_prompter.h"

ScriptedPrompter::ScriptedPrompter() { set_prompter(this); }
ScriptedPrompter::~ScriptedPrompter() { set_prompter(nullptr); }

QStringList ScriptedPrompter::with_prefix(const QString& prefix) const {
  QStringList out;
  for (const QString& entry : log)
    if (entry.startsWith(prefix)) out << entry.mid(prefix.size());
  return out;
}
QStringList ScriptedPrompter::messages() const { return with_prefix(QStringLiteral("msg: ")); }
QStringList ScriptedPrompter::questions() const { return with_prefix(QStringLiteral("ask: ")); }
QStringList ScriptedPrompter::opened() const { return with_prefix(QStringLiteral("doc: ")); }

void ScriptedPrompter::message(const QString& text) { log << QStringLiteral("msg: ") + text; }
bool ScriptedPrompter::yes_no(const QString& question) {
  log << QStringLiteral("ask: ") + question;
  // The queue is tested first because takeFirst needs an element; the question is logged either
  // way.
  return yes_no_answers.isEmpty() ? false : yes_no_answers.takeFirst();
}
QStringList ScriptedPrompter::open_files(const QString& title, const QString& name_filter, const QString&, bool) {
  log << QStringLiteral("open: ") + title;
  filters << name_filter;
  return open_answers.isEmpty() ? QStringList() : open_answers.takeFirst();
}
QString ScriptedPrompter::save_file(const QString& title, const QString& name_filter, const QString& suggested_path) {
  log << QStringLiteral("save: ") + title;
  suggested << suggested_path;
  // Open and save choosers share this list, so its indexes do not match those of suggested.
  filters << name_filter;
  return save_answers.isEmpty() ? QString() : save_answers.takeFirst();
}
QString ScriptedPrompter::folder(const QString& title, const QString&) {
  log << QStringLiteral("folder: ") + title;
  return folder_answers.isEmpty() ? QString() : folder_answers.takeFirst();
}
void ScriptedPrompter::open_document(const QString& path) { log << QStringLiteral("doc: ") + path; }
