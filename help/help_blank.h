// The help window of the `blank_page` window.
#pragma once

#include "help/help_window.h"

#include <QPointer>

class help_blank final : public help_window {
  Q_OBJECT
public:
  // The open instance, created when none is open.
  static help_blank* instance();
  // The open instance, or nullptr.
  static help_blank* existing();
  static const char* const text;
  ~help_blank() override;

private:
  help_blank();
  void forget() override;
  static QPointer<help_blank> instance_;
};
