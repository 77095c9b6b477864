// Answers a modal dialog without blocking the test: `act` runs, from a timer, on the first modal
// widget that becomes active after the call (for example inside a dialog's exec()). Schedule it
// before the call that opens the dialog; the wait lasts as long as the test runs. `act` must
// answer the dialog: one still open when `act` returns fails the test and is closed. A dialog
// opened from inside `act` is answered by another when_modal scheduled inside `act` before the
// opening call.
#pragma once

#include <QWidget>

#include <functional>

void when_modal(std::function<void(QWidget*)> act);

// Pushes a dialog's button from inside `act` (runs its handler as a click would).
void click(QWidget* button);
