#include "defaults/defaults_text.h"
#include "defaults/defaults_units.h"

#include <gtest/gtest.h>

namespace {

const QString kSaved = QStringLiteral(
    "default_font~Helvetica,Normal,10\n"
    "A4:type:sheet\rA4:pref_unit:mm\rA4:pl_wd:\rA4:pl_ht:\rA4:pl_o:\rA4:pl_g:\rA4:sh_wd:210.00\rA4:sh_ht:297.00"
    "\rA4:prt_wd:200.00\rA4:prt_ht:287.00\rA4:left_margin:5.00\rA4:bottom_margin:5.00\rA4:bleed:3.00"
    "\rA4:bleed_length:5.00\rA4:bleed_offset:-2.00\rA4:cut_mark_color:Red\n"
    "Größe B:type:sheet\rGröße B:pref_unit:in\rGröße B:sh_wd:12.60\n"
    "Plate 1:type:plate\rPlate 1:pref_unit:mm\rPlate 1:pl_wd:1030.00\rPlate 1:pl_ht:790.00\n");

} // namespace

TEST(DefaultsText, SavedFileRoundTripsByteExactAndLineEndsReadAlike) {
  const DefaultsContent c = defaults_text::parse(kSaved);
  EXPECT_TRUE(c.has_font_line);
  EXPECT_EQ(c.font, "Helvetica");
  EXPECT_EQ(c.style, "Normal");
  EXPECT_EQ(c.size, 10);
  EXPECT_EQ(c.sheet_names, (QStringList{"A4", "Größe B"}));
  EXPECT_EQ(c.plate_names, QStringList{"Plate 1"});
  ASSERT_EQ(c.sheet_blocks.size(), 2);
  EXPECT_TRUE(c.sheet_blocks[0].contains("A4:left_margin:5.00\rA4:bottom_margin:5.00"));
  EXPECT_EQ(c.sheet_blocks[0].count(u'\r'), 15);
  EXPECT_EQ(defaults_text::write(c), kSaved.toUtf8());

  QString all_crlf = kSaved;
  all_crlf.replace("\n", "\r").replace("\r", "\r\n");
  QString all_lf = kSaved;
  all_lf.replace("\r", "\n");
  QString all_cr = kSaved;
  all_cr.replace("\n", "\r");
  for (const QString& variant : {all_crlf, all_lf, all_cr}) {
    const DefaultsContent v = defaults_text::parse(variant);
    EXPECT_EQ(v.sheet_names, c.sheet_names);
    EXPECT_EQ(v.sheet_blocks, c.sheet_blocks);
    EXPECT_EQ(v.plate_blocks, c.plate_blocks);
    EXPECT_EQ(defaults_text::write(v), kSaved.toUtf8());
  }
}

TEST(DefaultsText, ReadingRuleEdges) {
  // No font line: the first line is a setting; a font size is cut toward zero; blank lines are skipped.
  DefaultsContent c = defaults_text::parse("X:pref_unit:mm\rX:sh_wd:1\n\nY:type:SHEET\n");
  EXPECT_FALSE(c.has_font_line);
  EXPECT_EQ(c.plate_names, QStringList{"X"});  // first line not "type:sheet": a plate setting
  EXPECT_EQ(c.sheet_names, QStringList{"Y"});
  EXPECT_EQ(c.sheet_names.size(), c.sheet_blocks.size());
  EXPECT_EQ(c.plate_names.size(), c.plate_blocks.size());

  c = defaults_text::parse("default_font~Arial,Bold,12.7\n");
  EXPECT_EQ(c.size, 12);
  c = defaults_text::parse("default_font~Arial,Bold\n");
  EXPECT_EQ(c.size, 0);
  EXPECT_EQ(c.style, "Bold");

  // Neighbours whose names differ only in case are one setting; a line without ":" starts a plate.
  c = defaults_text::parse("a:type:sheet\rA:sh_wd:3\nlonely\n");
  EXPECT_EQ(c.sheet_names, QStringList{"a"});
  EXPECT_EQ(c.sheet_blocks, QStringList{"a:type:sheet\rA:sh_wd:3"});
  EXPECT_EQ(c.plate_names, QStringList{"lonely"});

  // An empty file; a file with both lists empty writes the font line alone.
  c = defaults_text::parse("");
  EXPECT_TRUE(c.sheet_names.isEmpty());
  EXPECT_EQ(defaults_text::write("Courier", "Normal", 10, {}, {}), QByteArray("default_font~Courier,Normal,10\n"));
}

TEST(DefaultsText, ExportHeader) {
  QString rest;
  EXPECT_TRUE(defaults_text::split_export("vorante defaults\r\ndefault_font~A,B,1\n", &rest));
  EXPECT_EQ(rest, "default_font~A,B,1\n");
  EXPECT_FALSE(defaults_text::split_export(" VORANTE Defaults\n", &rest));
  EXPECT_FALSE(defaults_text::split_export("VORANTE Defaults \n", &rest));
  EXPECT_FALSE(defaults_text::split_export("", &rest));
  EXPECT_FALSE(defaults_text::split_export(kSaved, &rest));
}

TEST(DefaultsUnits, ConvertTypedLengths) {
  struct Case { const char* text; const char* pref; const char* out; };
  const Case cases[] = {
      {"12", "mm", "12.00"},     {"12.5 in", "mm", "317.50"}, {"1IN", "mm", "25.40"},
      {"10 cm", "mm", "100.00"}, {"100pt", "mm", "35.28"},    {"abc mm", "mm", "0.00"},
      {" MM ", "mm", ""},        {"", "mm", "0"},            {"12 km", "mm", "0"},
      {"-5mm", "in", "-0.20"},   {"72pt", "in", "1.00"},      {"3", "xx", "3.00"},
      {"3mm", "xx", ""},         {"210mm", "pt", "595.28"},   {"1mm", "pt", "2.83"},
      {"320.00mm", "in", "12.60"}, {"12.60in", "mm", "320.04"}, {"148.5mm", "cm", "14.85"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(defaults_units::convert_units(c.text, c.pref), QString(c.out)) << c.text << " -> " << c.pref;
}
