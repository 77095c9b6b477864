// The help window of the `add_text` window.
#pragma once

#include "help/help_window.h"

#include <QPointer>

class help_add_text final : public help_window {
  Q_OBJECT
public:
  // The open instance, created when none is open.
  static help_add_text* instance();
  // The open instance, or nullptr.
  static help_add_text* existing();
  static const char* const text;
  ~help_add_text() override;

private:
  help_add_text();
  void forget() override;
  static QPointer<help_add_text> instance_;
};
