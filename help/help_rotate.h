// The help window of the `rotate` window.
#pragma once

#include "help/help_window.h"

#include <QPointer>

class help_rotate final : public help_window {
  Q_OBJECT
public:
  // The open instance, created when none is open.
  static help_rotate* instance();
  // The open instance, or nullptr.
  static help_rotate* existing();
  static const char* const text;
  ~help_rotate() override;

private:
  help_rotate();
  void forget() override;
  static QPointer<help_rotate> instance_;
};
