// The help window of the `defaults` window.
#pragma once

#include "help/help_window.h"

#include <QPointer>

class help_defaults final : public help_window {
  Q_OBJECT
public:
  // The open instance, created when none is open.
  static help_defaults* instance();
  // The open instance, or nullptr.
  static help_defaults* existing();
  static const char* const text;
  ~help_defaults() override;

private:
  help_defaults();
  void forget() override;
  static QPointer<help_defaults> instance_;
};
