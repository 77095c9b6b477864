// Reading a named setting of the defaults file with its own unit.
#include "shared/setting_lines.h"

#include "shared/module1.h"

#include <gtest/gtest.h>

TEST(SettingLines, ConvertsFromTheSettingsUnitAndKeepsToItsOwnLines) {
  Module1::pref_unit = "mm";
  const QStringList names = {"Letter", "A4"};
  const QStringList blocks = {
      "Letter:type:sheet\rLetter:sh_wd:10\rLetter:pref_unit:in\rLetter:SH_HT:11\rOther:sh_wd:99\r\nLetter:note:a:b",
      "A4:sh_wd:210"};
  const QList<SettingLine> lines = setting_lines(names, blocks, "letter");
  QStringList got;
  for (const SettingLine& l : lines)
    got << l.key + "=" + l.value + (l.key.startsWith("sh_") ? ">" + l.converted : QString());
  // A length before the unit line is taken in the preferred unit; keys in any case; lines of
  // another name are passed over; a value holding ":" is cut there.
  EXPECT_EQ(got.join(' ').toStdString(), "type=sheet sh_wd=10>10.00 pref_unit=in sh_ht=11>279.40 note=a");
  EXPECT_TRUE(setting_lines(names, blocks, "A3").isEmpty());
  EXPECT_TRUE(setting_lines(names, {"A4:sh_wd:1"}, "A4").isEmpty());  // no block at that index
}
