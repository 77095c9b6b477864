// The help window of the `scale` window.
#pragma once

#include "help/help_window.h"

#include <QPointer>

class help_scale final : public help_window {
  Q_OBJECT
public:
  // The open instance, created when none is open.
  static help_scale* instance();
  // The open instance, or nullptr.
  static help_scale* existing();
  static const char* const text;
  ~help_scale() override;

private:
  help_scale();
  void forget() override;
  static QPointer<help_scale> instance_;
};
