/*
 * Reads a saved defaults text into a DefaultsFile and writes it back, expecting the same bytes
 * whichever line ends the text arrived with. It also splits exported text at its header line,
 * which a plain defaults file lacks. Both tests use one sample holding two sheet settings and a
 * plate.
 */
#include "defaults/defaults_text.h"
#include "shared/defaults_file.h"

#include <gtest/gtest.h>

namespace {

// A line feed ends the font line and each setting; a carriage return separates the fields inside a
// setting.
const QString kSaved = QStringLiteral(
    "default_font~Helvetica,Normal,10\n"
    "A4:type:sheet\rA4:pref_unit:mm\rA4:pl_wd:\rA4:pl_ht:\rA4:pl_o:\rA4:pl_g:\rA4:sh_wd:210.00\rA4:sh_ht:297.00"
    "\rA4:prt_wd:200.00\rA4:prt_ht:287.00\rA4:left_margin:5.00\rA4:bottom_margin:5.00\rA4:bleed:3.00"
    "\rA4:bleed_length:5.00\rA4:bleed_offset:-2.00\rA4:cut_mark_color:Red\n"
    "Größe B:type:sheet\rGröße B:pref_unit:in\rGröße B:sh_wd:12.60\n"
    "Plate 1:type:plate\rPlate 1:pref_unit:mm\rPlate 1:pl_wd:1030.00\rPlate 1:pl_ht:790.00\n");

} // namespace

TEST(DefaultsText, SavedFileRoundTripsByteExactAndLineEndsReadAlike) {
  const DefaultsFile c = parse_defaults(kSaved);
  EXPECT_TRUE(c.has_font_line);
  EXPECT_EQ(c.font, "Helvetica");
  EXPECT_EQ(c.style, "Normal");
  EXPECT_EQ(c.size, 10);
  EXPECT_EQ(c.group_name, (QStringList{"A4", "Größe B"}));
  EXPECT_EQ(c.plate_name, QStringList{"Plate 1"});
  ASSERT_EQ(c.group_val.size(), 2);
  EXPECT_TRUE(c.group_val[0].contains("A4:left_margin:5.00\rA4:bottom_margin:5.00"));
  // Sixteen fields leave fifteen separators.
  EXPECT_EQ(c.group_val[0].count(u'\r'), 15);
  EXPECT_EQ(defaults_text::write(c), kSaved.toUtf8());

  QString all_crlf = kSaved;
  // Line feeds become carriage returns first, so each line end of either kind turns into exactly
  // one CR LF pair.
  all_crlf.replace("\n", "\r").replace("\r", "\r\n");
  QString all_lf = kSaved;
  all_lf.replace("\r", "\n");
  QString all_cr = kSaved;
  all_cr.replace("\n", "\r");
  for (const QString& variant : {all_crlf, all_lf, all_cr}) {
    const DefaultsFile v = parse_defaults(variant);
    EXPECT_EQ(v.group_name, c.group_name);
    EXPECT_EQ(v.group_val, c.group_val);
    EXPECT_EQ(v.plate_val, c.plate_val);
    EXPECT_EQ(defaults_text::write(v), kSaved.toUtf8());
  }
}

TEST(DefaultsText, ExportHeader) {
  QString rest;
  // Letter case and a CR LF end are accepted in the header, but a space before or after it is not.
  EXPECT_TRUE(defaults_text::split_export("vorante defaults\r\ndefault_font~A,B,1\n", &rest));
  EXPECT_EQ(rest, "default_font~A,B,1\n");
  EXPECT_FALSE(defaults_text::split_export(" VORANTE Defaults\n", &rest));
  EXPECT_FALSE(defaults_text::split_export("VORANTE Defaults \n", &rest));
  EXPECT_FALSE(defaults_text::split_export("", &rest));
  EXPECT_FALSE(defaults_text::split_export(kSaved, &rest));
  // With both lists empty, the file holds the font line alone.
  EXPECT_EQ(defaults_text::write("Courier", "Normal", 10, {}, {}), QByteArray("default_font~Courier,Normal,10\n"));
}
