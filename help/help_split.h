// The help window of the `split` window.
#pragma once

#include "help/help_window.h"

#include <QPointer>

class help_split final : public help_window {
  Q_OBJECT
public:
  // The open instance, created when none is open.
  static help_split* instance();
  // The open instance, or nullptr.
  static help_split* existing();
  static const char* const text;
  ~help_split() override;

private:
  help_split();
  void forget() override;
  static QPointer<help_split> instance_;
};
