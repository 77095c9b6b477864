// Writing and reading the script step of a module window: the step line (the window's name) and
// one parameter line of items "key~value" joined by "|".
//
// Values that hold "|", "~", a carriage return, a line feed or the escape character itself are
// written with an escape so that they come back intact: the character ESC (U+001B) followed by
// one letter: "p" for "|", "t" for "~", "r" for CR, "n" for LF, "e" for ESC. A value without those
// characters is written as it stands, so ordinary steps read exactly as before.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QLineEdit;
class QTextStream;

namespace script_step {

struct item {
  QString key;    // as the window knows it (its own spelling), when read through parse_parameters
  QString value;  // written: the control's value; read: unescaped and passed through decode_desc
};

QString escape_value(const QString& value);
QString unescape_value(const QString& value);

// The parameter line for these items; with trailing_bar every item is followed by "|", otherwise
// the items are joined by "|".
QString parameter_line(const QList<item>& items, bool trailing_bar);

// A length field's text as a step records it: with the preferred unit after it ("320.00mm"), so
// that a replay under another unit keeps the size; texts that are no plain number ("Auto", empty)
// stand as they are. A length field converts the unit back when the value is set on replay.
QString length_value(const QString& text);

// ---- Recorded lengths read back, whatever the unit in force
// A replayed length keeps its size: the job uses the recorded length in points, and the window
// shows it in its own unit for display only (two decimals of an inch would drift by up to 0.36 pt).

// The lengths a recorded value names with its unit at its end ("12.50mm", "3.7 cm", "1in", "10pt",
// any case), each in points to the hundredth with its sign: what a job run under that unit reads.
// With `list`, items separated by "," share the one unit ("10,20mm"); otherwise the value is one
// length. None for a value without a unit (steps written before lengths carried one) or a word.
std::optional<QList<double>> recorded_points(const QString& value, bool list = false);

// How a window shows a recorded length: in the unit in force with `decimals` decimals; with
// `own_unit_as_written`, a length recorded in the unit in force stands as it was written ("6" for
// "6mm" under mm). `list`: as for recorded_points.
struct shown_as {
  int decimals = 2;
  bool list = false;
  bool own_unit_as_written = false;
};

// A recorded value as a window shows it; a value without a unit as it stands.
QString shown_length(const QString& value, const shown_as& how = {});

// Sets a length field to a recorded value (shown_length); the field then stands for the recorded
// lengths for as long as it shows that text.
void set_length(QLineEdit* field, const QString& value, const shown_as& how = {});

// The recorded lengths in points of a field that set_length set and that still shows what it set.
std::optional<QList<double>> replayed_points(const QLineEdit* field);

// A length field in points to the hundredth, sign kept: the recorded length while the field shows
// it, else the field's number in the preferred unit.
double length_points(const QLineEdit* field);

// Appends the step (window name line, parameter line) to Module1::script_file_out.
// False when no recording stream is open.
bool write_step(const QString& window_name, const QList<item>& items, bool trailing_bar);

// The next line of a stream; a line ends at LF, CR or CR LF. Empty at the end of the stream.
QString read_line(QTextStream& stream);

// The items of a parameter line, in the order of the line: split at "|", key before the first
// "~", value up to the second "~" (the rest of the item is dropped), unescaped, then expanded by
// Module1::decode_desc. Keys are matched to `known` without regard to case and given back in
// their known spelling; items with unknown keys (the empty last item included) are left out.
// A key may occur more than once: applying the items in order lets the later one win.
QList<item> parse_parameters(const QString& line, const QStringList& known);

// Reads the next line of Module1::script_file (an empty line when no stream is open) and parses it.
QList<item> read_parameters(const QStringList& known);

} // namespace script_step
