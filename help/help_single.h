// The help window of the `single_copy` window.
#pragma once

#include "help/help_window.h"

#include <QPointer>

class help_single final : public help_window {
  Q_OBJECT
public:
  // The open instance, created when none is open.
  static help_single* instance();
  // The open instance, or nullptr.
  static help_single* existing();
  static const char* const text;
  ~help_single() override;

private:
  help_single();
  void forget() override;
  static QPointer<help_single> instance_;
};
