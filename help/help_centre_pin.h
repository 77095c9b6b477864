// The help window of the `centre_pin` window.
#pragma once

#include "help/help_window.h"

#include <QPointer>

class help_centre_pin final : public help_window {
  Q_OBJECT
public:
  // The open instance, created when none is open.
  static help_centre_pin* instance();
  // The open instance, or nullptr.
  static help_centre_pin* existing();
  static const char* const text;
  ~help_centre_pin() override;

private:
  help_centre_pin();
  void forget() override;
  static QPointer<help_centre_pin> instance_;
};
