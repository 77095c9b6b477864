// The script window's rules that need no window: reading a script file whole and checking it before
// anything runs, the names in braces, batches, the Execute caption, script names and descriptions.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace script_text {

// Step lines are compared whole, without regard to case; blanks and tabs around a keyword do not
// count (" rotate" is the step rotate).

// The keywords of module steps, in lower case: each names the window that replays it.
const QStringList& module_keywords();
// The module keyword a step line names (its lower-case form), or empty.
QString module_keyword(const QString& line);
// Command steps without a second line: "save", "recall", "base", "new".
bool is_bare_command(const QString& line);
// Command steps whose next line belongs to them: "wait", "info", "continue".
bool is_command_with_line(const QString& line);
// Whether a step line takes the next line as its own: module steps and "wait", "info", "continue".
bool takes_second_line(const QString& line);

// A script file read whole. `ok` false: `reason` says why in one sentence (shown on a second line).
struct file_text {
  bool ok = false;
  QString reason;
  QByteArray bytes;    // the file as it is (what a replay reads)
  QStringList lines;   // split at LF, CR or CR LF
};

// Reads the file and splits it into lines. Refused: a missing or unreadable file, text that is not
// UTF-8, NUL bytes.
file_text read_file(const QString& path);

// One step of a script. The step list and the replay read the same steps, through read_steps.
struct step {
  QString line;            // the step line as the file holds it
  QString keyword;         // the module keyword or command word it names, in lower case; empty when none
  QString second;          // its own next line (parameters, message, continue line); empty when none
  bool cut_short = false;  // a module step with no line left for its parameters
};
struct script_steps {
  QList<step> steps;       // in file order; description lines are no steps
  bool has_description = false;
  QString description_line;  // the last description line
};
// The steps of a script's lines: a step line that takes a second line (takes_second_line) takes the next
// line, whatever it holds; a description line is none; any other line is a step of its own, which the
// replay passes over.
script_steps read_steps(const QStringList& lines);

// A module step with no line left for its parameters makes the file cut short. Returns the reason,
// empty when the lines are whole.
QString cut_short(const QStringList& lines);
QString cut_short(const QList<step>& steps);
// The first module keyword of the steps that `available` refuses, or empty.
QString unavailable_keyword(const QStringList& lines, const std::function<bool(const QString&)>& available);
QString unavailable_keyword(const QList<step>& steps, const std::function<bool(const QString&)>& available);
// The first step line that is one word shaped as a keyword (letters, digits, "_") with blanks or tabs
// around it but names no step (" rotat "), as that word; empty when none. Such a line is a mistyped
// step, not a note, and is not passed over.
QString unknown_step(const QList<step>& steps);

// A step line as the step list shows it: a long line is cut short and ends in "…".
QString shown_step_line(const QString& line);

// "Unable to read script file " + name + ".sts" and the reason on a second line.
QString unreadable_message(const QString& script_name, const QString& reason);
// "The step " + keyword + " cannot be replayed: its window is not available."
QString unavailable_message(const QString& keyword);
// "The step " + word + " cannot be replayed: there is no such step."
QString unknown_step_message(const QString& word);

// The names in braces of one line, appended to `names` when not yet there (case ignored), in order.
// A "{" that no "}" follows ends the scan.
void collect_names(const QString& line, QStringList& names);

// The passes of an execution over `rows` listed files with the files-at-a-time text `text`: each pass
// as the row indexes it takes. Empty text: one pass over all rows. Otherwise the whole part of the
// number is the size of a batch, the last batch takes the rest; no rows still make one (empty) pass.
struct batch_plan {
  bool valid = true;                 // false: the text is no number of at least 1
  QList<QList<int>> passes;
};
batch_plan plan_batches(int rows, const QString& text);
// "Invalid number of files at a time: " + text
QString invalid_batch_message(const QString& text);

// The caption of the Execute button for `rows` listed files and the files-at-a-time text; the text is
// named only when plan_batches would take it.
QString execute_caption(int rows, const QString& text);

// Whether a name can stand as a script's name: not empty or blank, not "." or "..", no leading ".",
// no "/", "\" or control character. Such a name stays inside the scripts folder.
bool valid_script_name(const QString& name);

// The description as the one line a script file holds: every line break (CR LF, CR, LF) becomes "|".
QString description_line(const QString& description);
// The description a description line gives (text between the first and second "~"), "|" as line breaks;
// `is_description` tells whether the line is one.
bool is_description_line(const QString& line);
QString description_text(const QString& line);

// The unit the lengths of a parameter line were recorded in ("mm", "cm", "in", "pt"), taken from its
// values that are a number followed by a unit; the most frequent one, the first on a tie; empty when none.
QString recorded_unit(const QString& parameter_line);

} // namespace script_text
