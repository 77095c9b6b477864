// The text stamping step: the line a recording writes, a set window rebuilt by a replay, and lines
// written by hand (reordered, old, damaged).
#include "add_text_test_support.h"

#include "shared/controls/color_picker.h"
#include "shared/controls/page_list.h"
#include "shared/script_step.h"
#include "support/modal_driver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>

namespace {

// Every control's value and state, one line each.
QStringList snapshot(add_text* w) {
  QStringList out;
  for (QLineEdit* f : w->findChildren<QLineEdit*>())
    if (!f->objectName().startsWith("qt_") && f->parentWidget() && !qobject_cast<QComboBox*>(f->parentWidget()))
      out << QString("field [%1] %2 %3").arg(f->text()).arg(f->isEnabled()).arg(f->isVisibleTo(w));
  for (QCheckBox* b : w->findChildren<QCheckBox*>())
    out << QString("box %1 %2 %3").arg(b->text()).arg(b->isChecked()).arg(b->isVisibleTo(w));
  for (QComboBox* c : w->findChildren<QComboBox*>())
    out << QString("popup %1 %2 %3").arg(c->currentIndex()).arg(c->currentText()).arg(c->isVisibleTo(w));
  for (int i = 0; i < 4; ++i) out << QString("odd_even %1 %2").arg(i).arg(w->odd_even(i)->isChecked());
  for (int i = 0; i < w->gradient_box->topLevelItemCount(); ++i)
    out << "row " + w->gradient_box->topLevelItem(i)->text(0) + "," + w->gradient_box->topLevelItem(i)->text(1);
  out << "ang_rad_label " + w->ang_rad_label->text() + QString(" %1").arg(w->ang_rad_label->isVisibleTo(w));
  out << QString("sliders %1 %2").arg(w->fill_opacity_slider->value()).arg(w->stroke_opacity_slider->value());
  return out;
}

std::string differences(const QStringList& a, const QStringList& b) {
  QStringList out;
  for (int i = 0; i < qMax(a.size(), b.size()); ++i)
    if (a.value(i) != b.value(i)) out << a.value(i) + " => " + b.value(i);
  return out.join("\n").toStdString();
}

class AddTextScript : public AddTextTest {
protected:
  // Records the window's step as the script window does and keeps its parameter line.
  void record(add_text* w) {
    start_recording();
    Module1::run_mode.clear();
    w->write_script();
    const QStringList lines = recorded().split('\n');
    EXPECT_EQ(lines.value(0), "add_text");
    recorded_line = lines.value(1);
  }
  // A fresh window replaying the last recorded step.
  add_text* replay() { return replay_line(recorded_line.toUtf8()); }
  // A fresh window replaying a step with this parameter line.
  add_text* replay_line(const QByteArray& line) {
    if (add_text* old = add_text::existing()) delete old;
    Module1::openwindows.clear();
    prepare_replay(QStringLiteral("add_text"), QString::fromUtf8(line));
    add_text* w = open();
    Module1::run_mode.clear();
    return w;
  }
  QString parameter_line() const { return recorded_line; }
  QString recorded_line;
};

} // namespace

TEST_F(AddTextScript, TheOpeningStateRecordsThisLine) {
  record(open());
  EXPECT_EQ(parameter_line(),
            "field~|d_page~|num_start~1|of_pages~0|digits~1|only_selected~0|prefix_text~Page |suffix_text~|p_x~|"
            "p_y~|text_align~0|rot~|p_lead~|p_kern~|kern_align~0|font_name~1|text_size~10|increase_by~0|"
            "text_color_picker~1|text_col~0 0 0 1|fill_opacity~100|stroke_color_picker~0|stroke_col~None|"
            "stroke_opacity~0|stroke_width~0|linear~0|radial~0|ang_menu~0|ang_rad~0|gradient_box~|"
            "odd_even~0,0,1,0|first_page~0|pg_no~|pg_qty~|font_family~Helvetica|font_type~0");
}

TEST_F(AddTextScript, ASetWindowComesBackWhole) {
  add_text* w = open();
  w->odd_even(0)->setChecked(true);
  new QTreeWidgetItem(w->gradient_box, {"0 0 0 1", "0.00"});
  new QTreeWidgetItem(w->gradient_box, {"1 0 0 0", "1.00"});
  w->Radial->setChecked(true);
  w->ang_rad->setText("2");
  Module1::cmyk = ".50 .25 0 0";
  when_modal([](QWidget* dlg) {
    for (QPushButton* b : dlg->findChildren<QPushButton*>())
      if (b->text() == "Cancel") click(b);
  });
  w->text_color_picker->set_color("Custom");
  w->fill_opacity->setText("40.7");  // the slider moves: "40"
  w->stroke_color_picker->set_color("Red");
  w->stroke_width->setText("1.5");
  w->prefix_text->setText("No|5~y ");
  w->suffix_text->setText("end");
  w->font_name->setCurrentText("Times");
  w->font_type->setCurrentText("Bold");
  w->p_x->setText("10");
  w->p_y->setText("-12.5");
  w->p_lead->setText("4");
  w->p_kern->setText("1.5");
  w->rot->setText("90");
  w->text_align->setCurrentIndex(2);
  w->kern_align->setCurrentIndex(1);
  w->num_start->setText("0007");
  w->of_pages->setChecked(true);
  w->only_selected->setChecked(true);
  w->d_page->setText("2");
  w->field->setText("3");
  w->increase_by->setText("0.5");
  w->text_size->setText("14");
  const QStringList recorded = snapshot(w);
  record(w);
  EXPECT_TRUE(parameter_line().contains("|p_x~10mm|p_y~-12.5mm|"));
  EXPECT_TRUE(parameter_line().contains("|p_lead~4mm|p_kern~1.5mm|"));
  EXPECT_TRUE(parameter_line().contains("|gradient_box~0 0 0 1,0.00^1 0 0 0,1.00|odd_even~1,0,0,0|"));
  EXPECT_TRUE(parameter_line().endsWith("|font_family~Times|font_type~1"));
  // Another font list: the name finds the font.
  Module1::fonts = {"Times", "Helvetica", "Courier", "Zapf"};
  add_text* v = replay();
  QStringList replayed = snapshot(v);
  Module1::fonts = {"Courier", "Helvetica", "Times"};
  EXPECT_EQ(v->font_name->currentText(), "Times");
  EXPECT_EQ(v->prefix_text->text(), "No|5~y ");
  // Lengths are shown as the unit's two-decimal form; everything else is as recorded.
  EXPECT_EQ(v->p_x->text(), "10.00");
  EXPECT_EQ(v->p_lead->text(), "4.00");
  v->p_x->setText("10");
  v->p_y->setText("-12.5");
  v->p_lead->setText("4");
  v->p_kern->setText("1.5");
  v->font_name->setCurrentText("Times");
  replayed = snapshot(v);
  replayed.replaceInStrings("popup 0 Times", "popup 2 Times");
  EXPECT_EQ(differences(recorded, replayed), "");
}

TEST_F(AddTextScript, HandWrittenLines) {
  // The colour text before its chooser: the chooser's handler has the last word.
  add_text* w = replay_line("text_col~0 1 0 0|text_color_picker~3");
  EXPECT_EQ(w->text_col->text(), "0 1 1 0");
  // Both kinds ticked: the later one wins.
  w = replay_line("linear~1|radial~1");
  EXPECT_TRUE(w->Radial->isChecked());
  EXPECT_FALSE(w->linear->isChecked());
  EXPECT_EQ(w->ang_rad_label->text(), "Radius");
  // A zero keeps its sign through a recording: "-0" is the far edge.
  w->p_x->setText("-0");
  w->p_y->setText("0");
  record(w);
  EXPECT_TRUE(parameter_line().contains("|p_x~-0|p_y~0|")) << parameter_line().toStdString();
  // Old steps without units read in the unit in force; capitals match keys.
  Module1::pref_unit = "in";
  w = replay_line("p_x~10|PG_NO~7|odd_even~0,0,0,1");
  EXPECT_EQ(w->p_x->text(), "10");
  EXPECT_EQ(w->pg_no->text(), "7");
  EXPECT_TRUE(w->pg_qty->isEnabled());
  // Positions outside a pop-up keep the opening selection; -1 chooses none; a fifth part is ignored.
  w = replay_line("text_align~7|kern_align~-2|font_name~-1|odd_even~1,0,0,0,1");
  EXPECT_EQ(w->text_align->currentIndex(), 0);
  EXPECT_EQ(w->kern_align->currentIndex(), 0);
  EXPECT_EQ(w->font_name->currentIndex(), -1);
  EXPECT_TRUE(w->odd_even(0)->isChecked());
  // A missing family falls back to the position; words as ticks untick; variables expand.
  Module1::script_key = QStringList{"who"};
  Module1::script_var = QStringList{"Ann"};
  w = replay_line("font_name~2|font_family~Nope|of_pages~yes|prefix_text~Hi {who}{none}|gradient_box~|x~1");
  EXPECT_EQ(w->font_name->currentText(), "Times");
  EXPECT_FALSE(w->of_pages->isChecked());
  EXPECT_EQ(w->prefix_text->text(), "Hi Ann");
  EXPECT_EQ(w->gradient_box->topLevelItemCount(), 0);
  Module1::script_key.clear();
  Module1::script_var.clear();
  // An item without "~" empties a text and leaves the page choice alone.
  w = replay_line("prefix_text|odd_even");
  EXPECT_EQ(w->prefix_text->text(), "");
  EXPECT_TRUE(w->odd_even(2)->isChecked());
  // Every member off: the quantity is hidden and the page field locked.
  w = replay_line("odd_even~0,0,0,0");
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(w->odd_even(i)->isChecked());
  // An empty line changes nothing.
  w = replay_line("");
  const QStringList before = snapshot(w);  // replaying again may replace the window
  EXPECT_EQ(differences(before, snapshot(replay_line("unknown~1"))), "");
}
