// The help window of the `page` window.
#pragma once

#include "help/help_window.h"

#include <QPointer>

class help_page final : public help_window {
  Q_OBJECT
public:
  // The open instance, created when none is open.
  static help_page* instance();
  // The open instance, or nullptr.
  static help_page* existing();
  static const char* const text;
  ~help_page() override;

private:
  help_page();
  void forget() override;
  static QPointer<help_page> instance_;
};
