// The help window of the `combine` window.
#pragma once

#include "help/help_window.h"

#include <QPointer>

class help_combine final : public help_window {
  Q_OBJECT
public:
  // The open instance, created when none is open.
  static help_combine* instance();
  // The open instance, or nullptr.
  static help_combine* existing();
  static const char* const text;
  ~help_combine() override;

private:
  help_combine();
  void forget() override;
  static QPointer<help_combine> instance_;
};
