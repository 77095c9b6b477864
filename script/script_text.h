// The script window's rules that need no window: reading a script file whole and checking it before
// anything runs, the names in braces, batches, the Execute caption, script names and descriptions.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace script_text {

// The keywords of module steps, in lower case: each names the window that replays it.
const QStringList& module_keywords();
// The module keyword a step line names (its lower-case form), or empty. Whole line, case ignored.
QString module_keyword(const QString& line);
// Command steps without a second line: "save", "recall", "base", "new" (case ignored).
bool is_bare_command(const QString& line);
// Command steps whose next line belongs to them: "wait", "info", "continue" (case ignored).
bool is_command_with_line(const QString& line);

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

// The replay's own walk over the lines: a module step takes the next line as its parameter line, "wait",
// "info" and "continue" take theirs, any other line is passed over. A module step with no line left for
// its parameters makes the file cut short. Returns the reason, empty when the lines are whole.
QString cut_short(const QStringList& lines);
// The first module keyword of the walk above that `available` refuses, or empty.
QString unavailable_keyword(const QStringList& lines, const std::function<bool(const QString&)>& available);

// "Unable to read script file " + name + ".sts" and the reason on a second line.
QString unreadable_message(const QString& script_name, const QString& reason);
// "The step " + keyword + " cannot be replayed: its window is not available."
QString unavailable_message(const QString& keyword);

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

// The caption of the Execute button for `rows` listed files and the files-at-a-time text.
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
