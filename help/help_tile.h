// The help window of the `tile` window.
#pragma once

#include "help/help_window.h"

#include <QPointer>

class help_tile final : public help_window {
  Q_OBJECT
public:
  // The open instance, created when none is open.
  static help_tile* instance();
  // The open instance, or nullptr.
  static help_tile* existing();
  static const char* const text;
  ~help_tile() override;

private:
  help_tile();
  void forget() override;
  static QPointer<help_tile> instance_;
};
