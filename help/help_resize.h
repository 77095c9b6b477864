// The help window of the `resize` window.
#pragma once

#include "help/help_window.h"

#include <QPointer>

class help_resize final : public help_window {
  Q_OBJECT
public:
  // The open instance, created when none is open.
  static help_resize* instance();
  // The open instance, or nullptr.
  static help_resize* existing();
  static const char* const text;
  ~help_resize() override;

private:
  help_resize();
  void forget() override;
  static QPointer<help_resize> instance_;
};
