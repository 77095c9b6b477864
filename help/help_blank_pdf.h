// The help window of the `blank_pdf` window.
#pragma once

#include "help/help_window.h"

#include <QPointer>

class help_blank_pdf final : public help_window {
  Q_OBJECT
public:
  // The open instance, created when none is open.
  static help_blank_pdf* instance();
  // The open instance, or nullptr.
  static help_blank_pdf* existing();
  static const char* const text;
  ~help_blank_pdf() override;

private:
  help_blank_pdf();
  void forget() override;
  static QPointer<help_blank_pdf> instance_;
};
