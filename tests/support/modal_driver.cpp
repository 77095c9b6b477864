#include "support/modal_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Polls for a modal widget other than the one active when the wait began; gives up after a while
// so that a test whose dialog never opens fails instead of leaving a timer behind.
void poll(std::shared_ptr<std::function<void(QWidget*)>> act, QPointer<QWidget> before,
          std::shared_ptr<QElapsedTimer> clock) {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal != before && modal->isVisible()) {
    QPointer<QWidget> answered = modal;
    (*act)(modal);
    // A dialog that `act` left open (a failed assertion inside it, say) is closed a little later,
    // so the test fails instead of waiting forever.
    QTimer::singleShot(3000, [answered] {
      if (!answered || !answered->isVisible()) return;
      ADD_FAILURE() << "a modal dialog was left open: " << answered->metaObject()->className();
      if (auto* dialog = qobject_cast<QDialog*>(answered.data())) dialog->reject();
      else answered->close();
    });
    return;
  }
  if (clock->elapsed() > 10000) return;
  QTimer::singleShot(5, [act, before, clock] { poll(act, before, clock); });
}

} // namespace

void when_modal(std::function<void(QWidget*)> act) {
  auto shared = std::make_shared<std::function<void(QWidget*)>>(std::move(act));
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QPointer<QWidget> before = QApplication::activeModalWidget();
  QTimer::singleShot(0, [shared, before, clock] { poll(shared, before, clock); });
}

void click(QWidget* button) {
  if (auto* b = qobject_cast<QAbstractButton*>(button)) b->click();
}
