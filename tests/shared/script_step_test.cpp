// The script-step helper: the written form, reading one parameter line, line ends, and the escape
// that brings "|", "~" and line ends back intact.
#include "shared/module1.h"
#include "shared/script_step.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>

using script_step::item;

// The flag decides whether a "|" also closes the last item. An empty value keeps its "~", so the
// key is still written.
TEST(ScriptStep, PlainValuesAreWrittenAsTheyStand) {
  const QList<item> items = {{"a", "1"}, {"b", "x y"}, {"c", ""}};
  EXPECT_EQ(script_step::parameter_line(items, true), "a~1|b~x y|c~|");
  EXPECT_EQ(script_step::parameter_line(items, false), "a~1|b~x y|c~");
}

TEST(ScriptStep, AwkwardValuesComeBackIntact) {
  // The fourth value is ESC and "p", the very pair that a "|" is written as. Unless ESC is escaped
  // as well, it would come back as "|".
  const QStringList values = {"a|b", "x~y~z", "line1\r\nline2\nline3\rend", QString(QChar(0x1B)) + "p", "|~|",
                              "{var} and |"};
  QList<item> items;
  for (int i = 0; i < values.size(); ++i) items.append({QString("k%1").arg(i), values[i]});
  const QString line = script_step::parameter_line(items, true);
  EXPECT_FALSE(line.contains('\r'));
  EXPECT_FALSE(line.contains('\n'));
  // With the closing "|" there is one bar and one "~" to each item, so any more would be a
  // separator left raw inside a value.
  EXPECT_EQ(line.count('|'), values.size());
  EXPECT_EQ(line.count('~'), values.size());

  QStringList keys;
  // Reading skips keys it is not given, so the generated ones are listed for it.
  for (const item& it : items) keys << it.key;
  const QList<item> back = script_step::parse_parameters(line, keys);
  ASSERT_EQ(back.size(), values.size());
  // The last value is left out because its {var} is expanded on reading and cannot come back as
  // written.
  for (int i = 0; i < values.size() - 1; ++i) EXPECT_EQ(back[i].value, values[i]) << i;
  // Variables are still expanded after unescaping (no variable defined: the name goes).
  EXPECT_EQ(back.last().value, " and |");
}

TEST(ScriptStep, ReadingFollowsTheFormatRules) {
  // Names and values are two lists matched by index. {name} finds "Name", so case does not matter
  // here either.
  Module1::script_key = {"Name"};
  Module1::script_var = {"Anna"};
  struct Case {
    const char* line;
    QStringList expected;  // key=value in order
  } cases[] = {
      {"sh_wd~320.00|rows~3|", {"sh_wd=320.00", "rows=3"}},
      {"SH_WD~1|Rows~2", {"sh_wd=1", "rows=2"}},                 // keys without regard to case
      {"sh_wd", {"sh_wd="}},                                     // no "~": empty value
      {"job~a~b|rows~4", {"job=a", "rows=4"}},                   // value ends at the second "~"
      {"zzz~1||rows~5|", {"rows=5"}},                            // unknown and empty items skipped
      {"rows~1|rows~2", {"rows=1", "rows=2"}},                   // both kept, in order: the later wins
      {"job~Hi {name}{nobody}!", {"job=Hi Anna!"}},              // variables expanded
      {"", {}},
  };
  for (const Case& c : cases) {
    QStringList got;
    // The key comes back as spelled in the list of known keys, so SH_WD is reported as sh_wd.
    for (const item& it : script_step::parse_parameters(c.line, {"sh_wd", "rows", "job"}))
      got << it.key + "=" + it.value;
    EXPECT_EQ(got, c.expected) << c.line;
  }
}

TEST(ScriptStep, LinesEndAtLfCrOrCrLf) {
  // After "four" a lone CR ends the line, and the CR LF behind it then ends an empty one. Taking
  // both CRs together would lose that line.
  QByteArray data("one\ntwo\r\nthree\rfour\r\r\nlast");
  QTextStream s(&data);
  QStringList lines;
  while (!s.atEnd()) lines << script_step::read_line(s);
  EXPECT_EQ(lines, QStringList({"one", "two", "three", "four", "", "last"}));
  EXPECT_EQ(script_step::read_line(s), "");  // past the end
}

TEST(ScriptStep, WriteStepAppendsTwoLinesAndReadParametersTakesOne) {
  TestDir dir;
  const QString path = dir.file("s.sts");
  Module1::script_file_out.file = std::make_unique<QFile>(path);
  ASSERT_TRUE(Module1::script_file_out.file->open(QIODevice::WriteOnly | QIODevice::Text));
  // The stream writes through a bare pointer to the file, so the file has to outlive it.
  Module1::script_file_out.stream = std::make_unique<QTextStream>(Module1::script_file_out.file.get());
  EXPECT_TRUE(script_step::write_step("ups", {{"rows", "2"}, {"job", "a|b"}}, true));
  EXPECT_TRUE(script_step::write_step("ups", {{"rows", "3"}}, true));
  // Closing brings the buffered text to disk before it is read below, and leaves no recording for
  // the next write_step.
  Module1::script_file_out.close();
  EXPECT_FALSE(script_step::write_step("ups", {{"rows", "3"}}, true));  // no recording open

  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  // The "|" inside the value is stored as ESC and "p". The hex escape stops at "p", which is no
  // hex digit.
  EXPECT_EQ(text, QByteArray("ups\nrows~2|job~a\x1Bpb|\nups\nrows~3|\n"));
  f.close();

  Module1::script_file.file = std::make_unique<QFile>(path);
  ASSERT_TRUE(Module1::script_file.file->open(QIODevice::ReadOnly));
  Module1::script_file.stream = std::make_unique<QTextStream>(Module1::script_file.file.get());
  // The name line is read first, since read_parameters takes whatever line comes next from the
  // shared script file.
  EXPECT_EQ(script_step::read_line(*Module1::script_file.stream), "ups");
  const QList<item> first = script_step::read_parameters({"rows", "job"});
  ASSERT_EQ(first.size(), 2);
  EXPECT_EQ(first[1].value, "a|b");
  // Finding the second step's name here shows that exactly one line was taken.
  EXPECT_EQ(script_step::read_line(*Module1::script_file.stream), "ups");
  Module1::script_file.close();
}
