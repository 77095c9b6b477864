/*
 * Sends message boxes, file choosers and the opening of documents through one replaceable object.
 * The Module1 functions ask prompter() afresh at each call, which yields the installed object or,
 * when the pointer is null, the static Qt form, so a swap takes effect from the next call on. The
 * installed object is not owned here and must live until another one, or nullptr, takes its place.
 */
#include "shared/prompter.h"
#include "shared/module1.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <utility>

namespace {

// The dialogs run their own event loop until the user closes them, so the caller waits while other
// events of the program can still be handled.
class QtPrompter final : public Prompter {
public:
  void message(const QString& text) override {
    // With no active window the parent is null and the box stands on its own.
    QMessageBox box(QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);  // names such as "<client>" in a path are shown as they are
    box.setText(text);
    box.exec();
  }
  bool yes_no(const QString& question) override {
    QMessageBox box(QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setText(question);
    QPushButton* yes = box.addButton(QStringLiteral("Yes"), QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(QStringLiteral("No"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    // Escape, or closing the box, counts as a click on No, so leaving the question unanswered
    // gives false.
    box.setEscapeButton(no);
    box.exec();
    // With buttons added by hand the result of exec() is no standard button code, so the clicked
    // button itself is compared.
    return box.clickedButton() == yes;
  }
  QStringList open_files(const QString& title, const QString& name_filter, const QString& start_folder,
                         bool multiple) override {
    QWidget* parent = QApplication::activeWindow();
    if (multiple) return QFileDialog::getOpenFileNames(parent, title, start_folder, name_filter);
    QString one = QFileDialog::getOpenFileName(parent, title, start_folder, name_filter);
    // A cancelled dialog gives an empty string; it becomes an empty list, as in the multiple case,
    // rather than a list holding one empty name.
    return one.isEmpty() ? QStringList() : QStringList{one};
  }
  QString save_file(const QString& title, const QString& name_filter, const QString& suggested_path) override {
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, suggested_path, name_filter);
  }
  QString folder(const QString& title, const QString& start_folder) override {
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, start_folder);
  }
  void open_document(const QString& path) override {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  }
};

// Holds no widgets, so it can be constructed before the QApplication exists; the dialogs are made
// inside the calls.
QtPrompter qt_prompter;
Prompter* current = nullptr;

} // namespace

Prompter& prompter() { return current ? *current : static_cast<Prompter&>(qt_prompter); }
void set_prompter(Prompter* p) { current = p; }
Prompter* exchange_prompter(Prompter* p) { return std::exchange(current, p); }

namespace Module1 {

void msgbox(const QString& text) { prompter().message(text); }
bool confirm(const QString& question) { return prompter().yes_no(question); }
bool clarification(const QString& question) { return confirm(question); }
QStringList choose_open_files(const QString& title, const QString& name_filter, const QString& start_folder,
                              bool multiple) {
  return prompter().open_files(title, name_filter, start_folder, multiple);
}
QString choose_save_file(const QString& title, const QString& name_filter, const QString& suggested_path) {
  return prompter().save_file(title, name_filter, suggested_path);
}
QString choose_folder(const QString& title, const QString& start_folder) {
  return prompter().folder(title, start_folder);
}
void open_document(const QString& path) { prompter().open_document(path); }

} // namespace Module1
