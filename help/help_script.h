// The help window of the `script` window.
#pragma once

#include "help/help_window.h"

#include <QPointer>

class help_script final : public help_window {
  Q_OBJECT
public:
  // The open instance, created when none is open.
  static help_script* instance();
  // The open instance, or nullptr.
  static help_script* existing();
  static const char* const text;
  ~help_script() override;

private:
  help_script();
  void forget() override;
  static QPointer<help_script> instance_;
};
