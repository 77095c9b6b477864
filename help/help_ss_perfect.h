// The help window of the `ss_perfect` window.
#pragma once

#include "help/help_window.h"

#include <QPointer>

class help_ss_perfect final : public help_window {
  Q_OBJECT
public:
  // The open instance, created when none is open.
  static help_ss_perfect* instance();
  // The open instance, or nullptr.
  static help_ss_perfect* existing();
  static const char* const text;
  ~help_ss_perfect() override;

private:
  help_ss_perfect();
  void forget() override;
  static QPointer<help_ss_perfect> instance_;
};
