#include "support/modal_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Counts finished tests, so that a wait scheduled by one test never answers a dialog of the next
// (the whole binary may run in one process).
int g_tests_ended = 0;

class TestEndCounter : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { ++g_tests_ended; }
};

int current_test_serial() {
  static const bool listening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestEndCounter);
    return true;
  }();
  (void)listening;
  return g_tests_ended;
}

// Polls for a modal widget other than the one active when the wait began, for as long as the test
// that asked runs: however slowly the machine gets to the dialog, it is answered. A dialog that
// never opens leaves the test to fail on what it expected of it; a test that hangs waiting for
// one is stopped by the CTest timeout.
void poll(std::shared_ptr<std::function<void(QWidget*)>> act, QPointer<QWidget> before, int test) {
  if (test != g_tests_ended) return;
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal != before && modal->isVisible()) {
    QPointer<QWidget> answered = modal;
    (*act)(modal);
    // `act` answers the dialog before it returns (a click, a key, close()). One it left open (a
    // failed assertion inside it, say) fails the test and is closed, so the test does not wait
    // for ever inside its exec().
    if (answered && answered->isVisible()) {
      ADD_FAILURE() << "a modal dialog was left open: " << answered->metaObject()->className();
      if (auto* dialog = qobject_cast<QDialog*>(answered.data())) dialog->reject();
      else answered->close();
    }
    return;
  }
  QTimer::singleShot(5, [act, before, test] { poll(act, before, test); });
}

} // namespace

void when_modal(std::function<void(QWidget*)> act) {
  auto shared = std::make_shared<std::function<void(QWidget*)>>(std::move(act));
  QPointer<QWidget> before = QApplication::activeModalWidget();
  const int test = current_test_serial();
  QTimer::singleShot(0, [shared, before, test] { poll(shared, before, test); });
}

void click(QWidget* button) {
  if (auto* b = qobject_cast<QAbstractButton*>(button)) b->click();
}
