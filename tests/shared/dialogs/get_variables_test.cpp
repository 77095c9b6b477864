/*
 * Tests the dialog that fills in the {names} of a template. Module1::var_text_template is both
 * input and output: on opening, each distinct name gets a row with its key in column 0 and its
 * value in column 1, and PushButton1 writes the filled-in text back. PushButton2 leaves the
 * template as it was. A click on a key edits the value in the get_input dialog, and a click on a
 * value edits it in the table.
 */
#include "shared/dialogs/get_input.h"
#include "shared/dialogs/get_variables.h"
#include "shared/module1.h"
#include "support/modal_driver.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "shared/module1_test_print.h"

#include <gtest/gtest.h>

namespace {

// All three globals are cleared because the nested get_input dialog passes its text through
// get_input_text as well.
class GetVariablesTest : public ::testing::Test {
protected:
  void TearDown() override {
    Module1::var_text_template.clear();
    Module1::var_text_title.clear();
    Module1::get_input_text.clear();
  }
};

QStringList keys(get_variables* d) {
  QStringList out;
  for (int r = 0; r < d->var_list->rowCount(); ++r) out << d->var_list->item(r, 0)->text();
  return out;
}

// Opens the dialog on `tmpl`, types `values` into the rows in order and presses OK.
QString fill(const QString& tmpl, const QStringList& values, QStringList* rows = nullptr) {
  // The template must be set before exec(), since the rows are built from it when the dialog
  // opens.
  Module1::var_text_template = tmpl;
  when_modal([&](QWidget* w) {
    auto* d = qobject_cast<get_variables*>(w);
    if (rows) *rows = keys(d);
    // Bounded by both counts, so a case may give fewer values than there are rows, or more.
    for (int r = 0; r < values.size() && r < d->var_list->rowCount(); ++r)
      d->var_list->item(r, 1)->setText(values[r]);
    click(d->PushButton1);
  });
  get_variables::instance()->exec();
  return Module1::var_text_template;
}

} // namespace

TEST_F(GetVariablesTest, OpensWithTheTitleTemplateAndOneRowPerName) {
  Module1::var_text_title = "Data for Job Description";
  // {Name} and {name} differ only in case and share one row, which keeps the first spelling.
  Module1::var_text_template = "Job {Name} for {client}, {name} again";
  QString title, shown;
  QStringList rows, headings;
  when_modal([&](QWidget* w) {
    auto* d = qobject_cast<get_variables*>(w);
    title = d->windowTitle();
    shown = d->TextArea1->toPlainText();
    rows = keys(d);
    headings = {d->var_list->horizontalHeaderItem(0)->text(), d->var_list->horizontalHeaderItem(1)->text()};
    EXPECT_EQ(d->v, rows);
    click(d->PushButton2);
  });
  get_variables::instance()->exec();
  EXPECT_EQ(title, "Data for Job Description");
  EXPECT_EQ(shown, "Job {Name} for {client}, {name} again");
  EXPECT_EQ(rows, (QStringList{"Name", "client"}));
  EXPECT_EQ(headings, (QStringList{"Key", "Value"}));
  // Cancel leaves the template, braces included.
  EXPECT_EQ(Module1::var_text_template, "Job {Name} for {client}, {name} again");
}

TEST_F(GetVariablesTest, OkFillsInEveryName) {
  struct Case { const char* tmpl; QStringList values; QStringList rows; const char* result; };
  // A name runs from a { to the next }, so "{a{b}c}" holds the name "a{b" and leaves "c}" behind.
  // "{a}" and "{A}" take the same value. An empty name counts, a { without its } stays as text,
  // and braces inside a value are not filled in again: "{k} {z}" comes out as typed.
  const Case cases[] = {
      {"No names here", {}, {}, "No names here"},
      {"Job {n} done", {""}, {"n"}, "Job  done"},
      {"{a}-{A}-{b}", {"1", "2"}, {"a", "b"}, "1-1-2"},
      {"{a{b}c}", {"x"}, {"a{b"}, "xc}"},
      {"} before {}", {"v"}, {""}, "} before v"},
      {"{k}", {"{k} {z}"}, {"k"}, "{k} {z}"},
      {"{ok} and {open", {"1"}, {"ok"}, "1 and {open"},
  };
  for (const Case& c : cases) {
    QStringList rows;
    EXPECT_EQ(fill(c.tmpl, c.values, &rows), c.result) << c.tmpl;
    EXPECT_EQ(rows, c.rows) << c.tmpl;
  }
}

TEST_F(GetVariablesTest, KeyColumnEditsTheValueInTheTextInputDialog) {
  Module1::var_text_template = "{a}/{b}";
  QString handed_in;
  when_modal([&](QWidget* w) {
    auto* d = qobject_cast<get_variables*>(w);
    d->var_list->item(0, 1)->setText("old");
    // Queued from inside the outer handler, just before the click that opens the inner dialog,
    // because that click does not return until the inner dialog closes.
    when_modal([&](QWidget* inner) {
      auto* in = qobject_cast<get_input*>(inner);
      handed_in = in->TextArea1->toPlainText();
      in->TextArea1->setPlainText("new (1)");
      click(in->PushButton1);
    });
    d->var_list_CellClick(0, 0, 5, 5);
    d->var_list->item(1, 1)->setText("keep");
    when_modal([](QWidget* inner) {
      auto* in = qobject_cast<get_input*>(inner);
      in->TextArea1->setPlainText("discarded");
      click(in->PushButton2);
    });
    // The inner dialog is cancelled this time, so row 1 must keep "keep" and not take "discarded".
    d->var_list_CellClick(1, 0, 5, 5);
    click(d->PushButton1);
  });
  get_variables::instance()->exec();
  EXPECT_EQ(handed_in, "old");
  EXPECT_EQ(Module1::var_text_template, "new (1)/keep");
}

TEST_F(GetVariablesTest, ValueColumnEditsInPlaceAndOkTakesAnOpenEdit) {
  Module1::var_text_template = "Sheet {s}";
  bool opened_dialog = true;
  when_modal([&](QWidget* w) {
    auto* d = qobject_cast<get_variables*>(w);
    d->var_list_CellClick(0, 1, 5, 5);
    // If a text dialog had opened, the active modal widget would no longer be this one.
    opened_dialog = QApplication::activeModalWidget() != d;
    auto* editor = qobject_cast<QLineEdit*>(d->var_list->indexWidget(d->var_list->model()->index(0, 1)));
    ASSERT_NE(editor, nullptr);
    editor->setText("SRA3");
    // The cell editor is still open, so OK has to take its text into the cell before filling in
    // the template; otherwise the value would be missing from "Sheet SRA3".
    click(d->PushButton1);
  });
  get_variables::instance()->exec();
  EXPECT_FALSE(opened_dialog);
  EXPECT_EQ(Module1::var_text_template, "Sheet SRA3");
}

TEST_F(GetVariablesTest, ASecondOpeningShowsOnlyTheNewNames) {
  // Leaves a row and a value behind that the second opening must not show.
  fill("{first}", {"1"});
  QStringList rows;
  QString value = "?";
  Module1::var_text_template = "{second}";
  when_modal([&](QWidget* w) {
    auto* d = qobject_cast<get_variables*>(w);
    rows = keys(d);
    value = d->var_list->item(0, 1)->text();
    click(d->PushButton2);
  });
  get_variables::instance()->exec();
  EXPECT_EQ(rows, QStringList{"second"});
  EXPECT_EQ(value, "");
}
