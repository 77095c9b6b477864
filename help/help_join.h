// The help window of the `join` window.
#pragma once

#include "help/help_window.h"

#include <QPointer>

class help_join final : public help_window {
  Q_OBJECT
public:
  // The open instance, created when none is open.
  static help_join* instance();
  // The open instance, or nullptr.
  static help_join* existing();
  static const char* const text;
  ~help_join() override;

private:
  help_join();
  void forget() override;
  static QPointer<help_join> instance_;
};
