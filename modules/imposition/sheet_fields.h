// What the imposition windows do alike with their sheet fields: loading a sheet setting into
// them, the checks before a job and the Switch that turns the sheet and print area.
#pragma once

#include <QString>

class color_picker;
class QCheckBox;
class measure;
class QLineEdit;

namespace sheet_fields {

// The fields a sheet setting fills, and the grid fields it empties.
struct SheetFields {
  measure* sh_wd;
  measure* sh_ht;
  measure* prt_wd;
  measure* prt_ht;
  measure* left_margin;
  measure* bottom_margin;
  measure* bleed;
  measure* bleed_length;
  measure* bleed_offset;
  color_picker* cut_color_picker;
  QLineEdit* columns;
  QLineEdit* rows;
};

// Fills the fields from the sheet setting `name` ("Custom": the built-in sizes, with
// `custom_print_width` as the print width), read from the group `group` of the default settings;
// lengths are re-expressed in the preferred unit. Empties the grid and leaves the focus on the
// sheet width.
void load_sheet_setting(const SheetFields& f, const QString& name, const QString& group,
                        const QString& custom_print_width);

// The sheet and print sizes a job needs, unless `auto_size` (Auto Sheet Size) is ticked; says
// what is missing.
bool sizes_given(const SheetFields& f, const QCheckBox* auto_size);
// The checks before a job: sizes given and a print area within the sheet, or with Auto Sheet
// Size both a column and a row count. Says what is wrong.
bool job_checks(const SheetFields& f, const QCheckBox* auto_size);

// Swaps the sheet's width and height, and the print area's, and selects the sheet width.
void switch_sides(measure* sh_wd, measure* sh_ht, measure* prt_wd, measure* prt_ht);

}  // namespace sheet_fields
