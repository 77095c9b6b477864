/*
 * Asks for a value for each distinct {name} in Module1::var_text_template and puts the values in
 * place of the names. The first show scans the template and builds one table row per name, with
 * the list v holding the same names in the same order. Values are typed in the cell or, by
 * clicking the key, in the get_input dialog. OK finds each placeholder's row through v and
 * overwrites the template with the filled text; Cancel leaves the template with its placeholders.
 */
#include "shared/dialogs/get_variables.h"

#include "shared/dialogs/get_input.h"
#include "shared/module1.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include <functional>

namespace {

// Turns null once the closed dialog has been deleted, so no stale pointer is handed out.
QPointer<get_variables> current;

// Gives the position of a name regardless of case, or -1. Collecting names and filling them in
// both use it, so {Name} and {NAME} share one row and one value.
qsizetype index_of_name(const QStringList& names, const QString& name) {
  for (qsizetype i = 0; i < names.size(); ++i)
    if (names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

} // namespace

get_variables* get_variables::instance() {
  if (!current) current = new get_variables();
  return current;
}

get_variables::get_variables(QWidget* parent) : QDialog(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Variable Input Form"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinMaxButtonsHint);
  setModal(true);
  resize(600, 294);
  setMinimumSize(64, 64);

  var_list = new QTableWidget(0, 2, this);
  var_list->setGeometry(107, 96, 387, 146);
  var_list->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Value")});
  var_list->horizontalHeader()->setVisible(true);
  var_list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  var_list->horizontalHeader()->resizeSection(0, 80);
  var_list->horizontalHeader()->setStretchLastSection(true);
  var_list->verticalHeader()->setVisible(false);
  var_list->setShowGrid(true);
  var_list->setGridStyle(Qt::DotLine);
  var_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  var_list->setSelectionMode(QAbstractItemView::SingleSelection);
  var_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Editing starts only from var_list_CellClick(), which treats the two columns differently.
  var_list->setEditTriggers(QAbstractItemView::NoEditTriggers);

  TextArea1 = new QPlainTextEdit(this);
  TextArea1->setGeometry(107, 20, 387, 64);
  TextArea1->setReadOnly(true);
  TextArea1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  TextArea1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  PushButton1 = new QPushButton(QStringLiteral("OK"), this);
  PushButton1->setGeometry(414, 254, 80, 20);
  PushButton2 = new QPushButton(QStringLiteral("Cancel"), this);
  PushButton2->setGeometry(322, 254, 80, 20);
  for (QPushButton* b : {PushButton1, PushButton2}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }

  setTabOrder(var_list, TextArea1);
  setTabOrder(TextArea1, PushButton1);
  setTabOrder(PushButton1, PushButton2);

  // The two zeros fill the x and y parameters, which the handler does not use.
  connect(var_list, &QTableWidget::cellClicked, this, [this](int row, int column) {
    var_list_CellClick(row, column, 0, 0);
  });
  connect(PushButton1, &QPushButton::clicked, this, &get_variables::PushButton1_Action);
  connect(PushButton2, &QPushButton::clicked, this, &get_variables::PushButton2_Action);
}

void get_variables::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!opened_) {
    opened_ = true;
    Event_Open();
  }
}

void get_variables::keyPressEvent(QKeyEvent* event) {
  // Neither button is the cancel button.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Lists the names in order of first appearance, keeping the first spelling: "{a} {B} {b}" gives a
// and B.
QStringList get_variables::names_in(const QString& text) {
  QStringList names;
  qsizetype from = 0;
  for (;;) {
    const qsizetype open = text.indexOf(QLatin1Char('{'), from);
    if (open < 0) break;
    const qsizetype close = text.indexOf(QLatin1Char('}'), open + 1);
    if (close < 0) break;  // an unclosed brace names nothing
    const QString name = text.mid(open + 1, close - open - 1);
    if (index_of_name(names, name) < 0) names << name;
    from = close;
  }
  return names;
}

// Copies the text in one pass, asking value_of for the text between each pair of braces. Inserted
// values are not scanned again, so a value that itself contains "{x}" stays as typed.
QString get_variables::fill_in(const QString& text,
                               const std::function<QString(const QString&)>& value_of) {
  QString result;
  qsizetype from = 0;
  for (;;) {
    const qsizetype open = text.indexOf(QLatin1Char('{'), from);
    // Here -1 covers both no further opening brace and one that is never closed; either way the
    // rest of the text is copied unchanged.
    const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('}'), open + 1);
    if (close < 0) {
      result += text.mid(from);
      return result;
    }
    result += text.mid(from, open - from);
    result += value_of(text.mid(open + 1, close - open - 1));
    from = close + 1;
  }
}

void get_variables::Event_Open() {
  setWindowTitle(Module1::var_text_title);
  TextArea1->setPlainText(Module1::var_text_template);
  // Names and rows are cleared together and then grow together, because an index into v is later
  // used as a row number. Sorting or moving rows would attach values to the wrong names.
  v.clear();
  var_list->setRowCount(0);
  for (const QString& name : names_in(Module1::var_text_template)) {
    const int row = var_list->rowCount();
    var_list->insertRow(row);
    auto* key = new QTableWidgetItem(name);
    // Leaves out the editable flag, so the shown key cannot drift from the name kept in v.
    key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    var_list->setItem(row, 0, key);
    auto* value = new QTableWidgetItem(QString());
    value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    var_list->setItem(row, 1, value);
    v << name;
  }
}

QString get_variables::value_at(int row) const {
  const QTableWidgetItem* item = var_list->item(row, 1);
  return item ? item->text() : QString();
}

bool get_variables::var_list_CellClick(int row, int column, int x, int y) {
  if (row < 0 || row >= var_list->rowCount()) return false;
  if (column == 0) {
    // The shared string carries the value both ways. Cancelling the inner dialog leaves it as set
    // here, so the cell gets its old value back.
    Module1::get_input_text = value_at(row);
    get_input::instance()->exec();
    if (QTableWidgetItem* item = var_list->item(row, 1)) item->setText(Module1::get_input_text);
  } else if (QTableWidgetItem* item = var_list->item(row, 1)) {
    // An explicit editItem() call opens the editor even though the edit triggers are switched off.
    var_list->editItem(item);
  }
  return false;
}

void get_variables::PushButton1_Action() {
  // A value still being edited in place counts as typed.
  for (int row = 0; row < var_list->rowCount(); ++row) {
    // This has to finish before the template is filled, since value_at() reads the table items and
    // would miss text still held by an open editor.
    const QModelIndex index = var_list->model()->index(row, 1);
    if (QWidget* editor = var_list->indexWidget(index))
      var_list->itemDelegateForIndex(index)->setModelData(editor, var_list->model(), index);
  }
  Module1::var_text_template = fill_in(Module1::var_text_template, [this](const QString& name) {
    const qsizetype row = index_of_name(v, name);
    return row < 0 ? QString() : value_at(int(row));
  });
  accept();
}

void get_variables::PushButton2_Action() { reject(); }
