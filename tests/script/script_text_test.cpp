// The script window's rules without a window: reading and checking files, names in braces, batches,
// the Execute caption, script names, descriptions and the recorded unit of a step.
#include "script/script_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace script_text;

namespace {

// Rows are printed counting from 1, one bracket per pass, so {0,1},{2} reads "[1,2] [3]". An empty
// pass still prints "[]", which tells a plan with one pass and no rows from a plan with no passes.
QString passes_text(const batch_plan& p) {
  if (!p.valid) return "invalid";
  QStringList out;
  for (const QList<int>& pass : p.passes) {
    QStringList rows;
    for (int r : pass) rows << QString::number(r + 1);
    out << "[" + rows.join(",") + "]";
  }
  return out.join(" ");
}

// ASSERT_TRUE returns from this helper and not from the test that called it, and needs the helper
// to return void. The bytes reach the disk when f is destroyed, so the file is complete by the
// time the caller reads it.
void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

} // namespace

// With 5 rows, "2.5" counts as 2 and gives rows 1-2, 3-4 and then 5 alone. "0.5" has the whole
// part 0 and is refused like "0". A number too large for an integer must end as one pass with
// every row, not as an overflow. No rows still make one valid, empty pass.
TEST(ScriptText, BatchesTakeTheWholePartAndTheLastTakesTheRest) {
  const struct {
    int rows;
    const char* text;
    const char* passes;
  } cases[] = {
      {5, "", "[1,2,3,4,5]"},
      {5, "1", "[1] [2] [3] [4] [5]"},
      {5, "1.0", "[1] [2] [3] [4] [5]"},
      {5, "2", "[1,2] [3,4] [5]"},
      {5, "2.5", "[1,2] [3,4] [5]"},
      {5, "5", "[1,2,3,4,5]"},
      {5, "0", "invalid"},
      {5, "0.5", "invalid"},
      {5, "-1", "invalid"},
      {5, "x", "invalid"},
      {5, "2x", "invalid"},
      {5, " 2 ", "[1,2] [3,4] [5]"},
      {5, "99999999999999999999999", "[1,2,3,4,5]"},
      {3, "5", "[1,2,3]"},
      {3, "", "[1,2,3]"},
      {0, "", "[]"},
      {0, "2", "[]"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(passes_text(plan_batches(c.rows, c.text)), c.passes) << c.rows << " rows, " << c.text;
  EXPECT_EQ(invalid_batch_message("x"), "Invalid number of files at a time: x");
}

// The size is shown as typed, so "1.0" stays "1.0" yet takes the singular "file". The two nouns
// are chosen separately: one row with "3" reads "1 File, 3 files". Without rows the caption stays
// plain, even for a usable size.
TEST(ScriptText, ExecuteCaptionCountsFilesAndNamesTheBatch) {
  const struct {
    int rows;
    const char* text;
    const char* caption;
  } cases[] = {
      {0, "", "Execute Script"},
      {0, "2", "Execute Script"},
      {1, "", "Execute Script - 1 File"},
      {5, "", "Execute Script - 5 Files"},
      {5, "2", "Execute Script - 5 Files, 2 files at a time."},
      {5, "1", "Execute Script - 5 Files, 1 file at a time."},
      {5, "1.0", "Execute Script - 5 Files, 1.0 file at a time."},
      {5, "2.5", "Execute Script - 5 Files, 2.5 files at a time."},
      {3, "0", "Execute Script - 3 Files"},
      {3, "-1", "Execute Script - 3 Files"},
      {3, "x", "Execute Script - 3 Files"},
      {1, "3", "Execute Script - 1 File, 3 files at a time."},
      // Only a size the execution takes is named.
      {2, "0.5", "Execute Script - 2 Files"},
      {5, "2x", "Execute Script - 5 Files"},
      {5, "1e3", "Execute Script - 5 Files"},
  };
  for (const auto& c : cases) EXPECT_EQ(execute_caption(c.rows, c.text), c.caption) << c.rows << " " << c.text;
}

TEST(ScriptText, NamesInBracesAreCollectedOnceInOrder) {
  QStringList names;
  collect_names("a~{a}|b~x{b}y|c~{A}", names);
  // The list is added to and not replaced, so the check for duplicates spans calls: this second
  // "{b}" adds nothing. Case is ignored as well, and the first spelling stays, which is why "{A}"
  // left "a" alone.
  collect_names("w~{b}", names);
  EXPECT_EQ(names, (QStringList{"a", "b"}));
  names.clear();
  // "{}" counts as a name with no characters, while "{open" has no closing brace and gives
  // nothing. The expected list therefore holds one empty string and is not itself empty.
  collect_names("{}|{open", names);
  EXPECT_EQ(names, QStringList{""});
  names.clear();
  collect_names("x{unclosed|{late}", names);  // the first "{" pairs with the first "}" after it
  EXPECT_EQ(names, QStringList{"unclosed|{late"});
}

TEST(ScriptText, ScriptNamesStayInsideTheScriptsFolder) {
  for (const char* bad : {"", " ", "\t", ".", "..", "../x", "..\\x", ".hidden", "a/b", "a\\b", "x\ny", "x\ty"})
    EXPECT_FALSE(valid_script_name(QString::fromUtf8(bad))) << bad;
  // Dots are refused at the front but allowed further in, as in "a.b" and "x..y". Letters beyond
  // ASCII are allowed, and so is "~", although it separates key from value inside script lines.
  for (const char* good : {"job", "Job 2", "a.b", "x..y", "Prüfung", "with ~ tilde"})
    EXPECT_TRUE(valid_script_name(QString::fromUtf8(good))) << good;
}

TEST(ScriptText, DescriptionsTakeEveryLineBreakAsOneBar) {
  EXPECT_EQ(description_line("a\nb"), "Description~a|b");
  // "\r\n" is one break and gives one bar, as does a lone "\r". The "\n\n" is two breaks, and its
  // empty line survives as "||".
  EXPECT_EQ(description_line("a\r\nb\rc\n\nd"), "Description~a|b|c||d");
  EXPECT_EQ(description_line(""), "Description~");
  EXPECT_TRUE(is_description_line("Description~x"));
  // The keyword matches in any case and needs no "~" after it, but it must be the whole word, so
  // "Descriptions" does not pass.
  EXPECT_TRUE(is_description_line("DESCRIPTION"));
  EXPECT_FALSE(is_description_line("Descriptions~x"));
  // The text lies between the first and the second "~", and its bars turn back into line breaks.
  // Whatever follows the second "~" is dropped.
  EXPECT_EQ(description_text("Description~a|b~cut"), "a\nb");
  EXPECT_EQ(description_text("Description"), "");
}

TEST(ScriptText, RecordedUnitOfAParameterLine) {
  // A unit counts when it directly follows a number that fills the value. Below, "10 mm" with its
  // space and "A4mm paper" do not count, and "pt" wins over "mm" by two values to one.
  EXPECT_EQ(recorded_unit("sh_wd~320.00mm|sh_ht~475.00mm|rows~2|"), "mm");
  EXPECT_EQ(recorded_unit("bleed_offset~-2.00in|x~1in"), "in");
  EXPECT_EQ(recorded_unit("a~5mm|b~1.00pt|c~2.00pt"), "pt");  // the most frequent
  EXPECT_EQ(recorded_unit("sh_wd~320.00|text~10 mm|job~A4mm paper"), "");  // old steps, texts
  EXPECT_EQ(recorded_unit(""), "");
}

TEST(ScriptText, ReadingAFileWholeRefusesDamage) {
  TestDir dir;
  const struct {
    const char* name;
    QByteArray bytes;
    bool ok;
    const char* reason_part;
    int lines;
  } cases[] = {
      {"empty", "", true, "", 0},
      {"crlf", "Description~x\r\nups\r\np\rwait\n\n", true, "", 5},
      {"no end", "save", true, "", 1},
      {"bom", "\xEF\xBB\xBFups\np\n", true, "", 2},
      {"latin1", "info\nCaf\xe9\n", false, "not UTF-8", 0},
      {"nul", QByteArray("ups\n\0\n", 6), false, "NUL", 0},
  };
  // "\r\n", "\r" and "\n" each end a line, and a final break starts no further one: the "crlf"
  // bytes give Description~x, ups, p, wait and one empty line, so 5. The "nul" bytes carry an
  // explicit length because the string would otherwise end at its zero byte.
  for (const auto& c : cases) {
    const QString path = dir.file(QString(c.name) + ".sts");
    write(path, c.bytes);
    const file_text f = read_file(path);
    EXPECT_EQ(f.ok, c.ok) << c.name;
    // An empty reason_part is contained in every string, so the readable files put no condition on
    // the reason.
    EXPECT_TRUE(f.reason.contains(c.reason_part)) << c.name << ": " << f.reason.toStdString();
    if (c.ok) {
      EXPECT_EQ(f.lines.size(), c.lines) << c.name;
    }
  }
  EXPECT_EQ(read_file(dir.file("bom.sts")).lines.value(0), "ups");  // a leading byte order mark is no text
  EXPECT_TRUE(read_file(dir.file("missing.sts")).reason.contains("does not exist"));
  EXPECT_FALSE(read_file(dir.path()).ok);  // a folder
}

TEST(ScriptText, CutShortAndUnavailableStepsFollowTheReplaysWalk) {
  const struct {
    QStringList lines;
    const char* cut;          // part of the reason, "" when whole
    const char* unavailable;  // with only "ups" available
  } cases[] = {
      {{"ups", "p"}, "", ""},
      {{"ups"}, "ups", ""},
      {{"UPS", ""}, "", ""},
      {{"wait", "ups"}, "", ""},          // the message line "ups" is no step
      {{"continue", "tile"}, "", ""},     // nor is a continue line
      {{"save", "tile"}, "tile", "tile"},
      {{"Duplicate", "p"}, "", "duplicate"},
      {{"ups ", "p", "ups"}, "ups", ""},  // "ups " takes "p"; the last "ups" has no line
      {{"\ttile", "p"}, "", "tile"},
      {{"wait"}, "", ""},                 // a message may be missing at the end
  };
  // An empty line still serves as the second line of "UPS", so that script is whole. The result of
  // unavailable_keyword is trimmed and in lower case: "\ttile" gives "tile". Steps such as save,
  // wait and continue are not reported although the predicate accepts "ups" alone.
  for (const auto& c : cases) {
    const QString cut = cut_short(c.lines);
    if (QString(c.cut).isEmpty())
      EXPECT_TRUE(cut.isEmpty()) << c.lines.join(",").toStdString();
    else
      EXPECT_TRUE(cut.contains(QString("step ") + c.cut)) << c.lines.join(",").toStdString() << cut.toStdString();
    EXPECT_EQ(unavailable_keyword(c.lines, [](const QString& k) { return k == "ups"; }), c.unavailable)
        << c.lines.join(",").toStdString();
  }
  EXPECT_EQ(unreadable_message("job", "Why."), "Unable to read script file job.sts\rWhy.");
  EXPECT_EQ(unavailable_message("tile"), "The step tile cannot be replayed: its window is not available.");
}

TEST(ScriptText, OneReaderGivesTheStepsOfTheListAndOfTheReplay) {
  const struct {
    QStringList lines;
    const char* steps;  // each step as line[second], joined by ","; keywords after "="
    const char* unknown;
  } cases[] = {
      {{"Description~d", "ups", "p", "save", "wait", "m", "continue", "B|2"}, "ups[p]=ups,save=save,wait[m]=wait,continue[B|2]=continue", ""},
      {{"save", "", "ups", "p"}, "save=save,=,ups[p]=ups", ""},           // an empty line is a step of its own
      {{"hello", "ups", "p"}, "hello=,ups[p]=ups", ""},                   // so is a line that names none
      {{" ups", "Description~x", "\tWAIT ", "ups"}, " ups[Description~x]=ups,\tWAIT [ups]=wait", ""},
      {{"  ", "rotate\t", "r"}, "  =,rotate\t[r]=rotate", ""},
      {{" rotat", "r"}, " rotat=,r=", "rotat"},                          // a padded word that names no step
      {{"a note with words ", "ups", "p"}, "a note with words =,ups[p]=ups", ""},
      {{" Description~x", "k~1 "}, " Description~x=,k~1 =", ""},          // not shaped as a keyword
      {{"ups"}, "ups=ups", ""},
  };
  for (const auto& c : cases) {
    const script_steps read = read_steps(c.lines);
    QStringList got;
    // The second line is printed in brackets only when the step takes one and has it, so a final
    // "ups" without its parameter prints as "ups=ups". An empty text after "=" means the line
    // names no step.
    for (const step& s : read.steps)
      got << s.line + (takes_second_line(s.line) && !s.cut_short ? "[" + s.second + "]" : QString()) + "=" + s.keyword;
    EXPECT_EQ(got.join(",").toStdString(), c.steps) << c.lines.join("|").toStdString();
    // Only a padded single word counts as a mistyped step: " rotat" is reported, while "hello"
    // without padding and a note of several words are not.
    EXPECT_EQ(unknown_step(read.steps), c.unknown) << c.lines.join("|").toStdString();
  }
  // A description is found before or after the steps, and the last one wins.
  const script_steps described = read_steps({"Description~one", "ups", "p", "Description~two"});
  EXPECT_TRUE(described.has_description);
  EXPECT_EQ(described.description_line, "Description~two");
  EXPECT_EQ(unknown_step_message("rotat"), "The step rotat cannot be replayed: there is no such step.");
}

TEST(ScriptText, LongStepLinesAreShownCutShort) {
  EXPECT_EQ(shown_step_line("rotate"), "rotate");
  EXPECT_EQ(shown_step_line(QString(80, 'x')), QString(80, 'x'));
  // The limit is 80 characters of the line itself and the ellipsis comes on top, so a shortened
  // line has 81.
  EXPECT_EQ(shown_step_line(QString(81, 'x')), QString(80, 'x') + QChar(0x2026));
  // Never half of a character outside the basic plane.
  const QString clef = QString(79, 'x') + QString::fromUtf8("\xF0\x9D\x84\x9E") + "tail";
  // The clef takes two UTF-16 units, at positions 79 and 80. A cut at 80 would keep the first of
  // them alone, so the text is cut at 79 instead.
  EXPECT_EQ(shown_step_line(clef), QString(79, 'x') + QChar(0x2026));
}
