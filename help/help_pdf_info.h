// The help window of the `pdf_info` window.
#pragma once

#include "help/help_window.h"

#include <QPointer>

class help_pdf_info final : public help_window {
  Q_OBJECT
public:
  // The open instance, created when none is open.
  static help_pdf_info* instance();
  // The open instance, or nullptr.
  static help_pdf_info* existing();
  static const char* const text;
  ~help_pdf_info() override;

private:
  help_pdf_info();
  void forget() override;
  static QPointer<help_pdf_info> instance_;
};
