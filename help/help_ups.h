// The help window of the `ups` window.
#pragma once

#include "help/help_window.h"

#include <QPointer>

class help_ups final : public help_window {
  Q_OBJECT
public:
  // The open instance, created when none is open.
  static help_ups* instance();
  // The open instance, or nullptr.
  static help_ups* existing();
  static const char* const text;
  ~help_ups() override;

private:
  help_ups();
  void forget() override;
  static QPointer<help_ups> instance_;
};
