// The help window of the `duplicate` window.
#pragma once

#include "help/help_window.h"

#include <QPointer>

class help_duplicate final : public help_window {
  Q_OBJECT
public:
  // The open instance, created when none is open.
  static help_duplicate* instance();
  // The open instance, or nullptr.
  static help_duplicate* existing();
  static const char* const text;
  ~help_duplicate() override;

private:
  help_duplicate();
  void forget() override;
  static QPointer<help_duplicate> instance_;
};
