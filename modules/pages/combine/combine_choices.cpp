// The twelve operation boxes: one ticked at a time, a tick refused when the list holds the wrong
// number of files, and the page field of the insert and replace boxes enabled only with its box.
// While a script is replayed they do nothing: the step sets the boxes as recorded.
#include "modules/pages/combine/combine.h"

#include "shared/module1.h"
#include "shared/script_mode.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

using script_mode::replaying;

} // namespace

// operation_ticked walks this list to untick the other boxes, so a box left out would stay ticked
// beside a new choice.
QList<QCheckBox*> combine::operation_boxes() const {
  return {odd_even,  last_pdf, last_insert, last_replace, back_ground, fore_ground,
          left_side, top_side, right_side,  bottom_side,  join_hor,    join_ver};
}

// Each later test overwrites the earlier result: odd_even with join_hor gives 7, and no tick at
// all leaves 0, plain concatenation.
int combine::mode_from_boxes() const {
  int mode = 0;
  if (odd_even->isChecked()) mode = 1;
  if (last_pdf->isChecked()) mode = 2;
  if (last_insert->isChecked()) mode = 3;
  if (last_replace->isChecked()) mode = 4;
  if (back_ground->isChecked() || fore_ground->isChecked()) mode = 5;
  if (left_side->isChecked() || top_side->isChecked() || right_side->isChecked() || bottom_side->isChecked())
    mode = 6;
  if (join_hor->isChecked() || join_ver->isChecked()) mode = 7;
  return mode;
}

void combine::operation_ticked(QCheckBox* box, QLineEdit* field) {
  if (replaying()) return;
  // Also reached when another box's tick or a refusal unticks this one, so a page number never
  // outlives its box.
  if (!box->isChecked()) {
    if (field) {
      field->clear();
      field->setEnabled(false);
    }
    return;
  }
  const int rows = row_count();
  QString refusal;
  if (box == last_pdf) {
    if (rows < 2) refusal = QStringLiteral("Atlease two files should be selected.");
  } else if (box == last_insert || box == last_replace) {
    // Insert and replace need exactly two rows, unless last_pdf is ticked. That box still shows
    // its earlier state here because the others are unticked only further down: with three rows
    // and last_pdf ticked, the tick is accepted.
    if (rows != 2 && !last_pdf->isChecked()) refusal = QStringLiteral("Two files should be selected.");
  } else if (rows < 2 && !last_pdf->isChecked()) {
    refusal = QStringLiteral("Atleast two files should be selected.");
  }
  if (!refusal.isEmpty()) {
    Module1::msgbox(refusal);
    box->setChecked(false);  // its handler empties and disables its field
    return;
  }
  // Only an accepted tick gets here; a refused one has returned and left the earlier choice
  // standing.
  for (QCheckBox* other : operation_boxes())
    if (other != box) other->setChecked(false);
  if (field) {
    field->setEnabled(true);
    field->setFocus();
  }
}

void combine::odd_even_Action() { operation_ticked(odd_even, nullptr); }
void combine::last_insert_Action() { operation_ticked(last_insert, after); }
void combine::last_replace_Action() { operation_ticked(last_replace, replace_page); }
void combine::back_ground_Action() { operation_ticked(back_ground, nullptr); }
void combine::fore_ground_Action() { operation_ticked(fore_ground, nullptr); }
void combine::last_pdf_Action() { operation_ticked(last_pdf, nullptr); }
void combine::left_side_Action() { operation_ticked(left_side, nullptr); }
void combine::top_side_Action() { operation_ticked(top_side, nullptr); }
void combine::right_side_Action() { operation_ticked(right_side, nullptr); }
void combine::bottom_side_Action() { operation_ticked(bottom_side, nullptr); }
void combine::join_hor_Action() { operation_ticked(join_hor, nullptr); }
void combine::join_ver_Action() { operation_ticked(join_ver, nullptr); }

// Runs after a job and after rows are added by a drop or the dialog, since a tick was checked
// against the row count of its moment.
void combine::do_clear() {
  for (QCheckBox* b : {back_ground, fore_ground, odd_even, last_pdf, left_side, right_side, top_side, bottom_side,
                       last_insert})
    b->setChecked(false);
  // Cleared directly because during a replay the boxes' handlers return before they would empty
  // their fields.
  after->clear();
  last_replace->setChecked(false);
  replace_page->clear();
}
