// The application's identity: version numbers (from the build) and release stage.
#pragma once

#include <QString>

struct App {
  static constexpr int MajorVersion = VORANTE_VERSION_MAJOR;
  static constexpr int MinorVersion = VORANTE_VERSION_MINOR;
  static constexpr int BugVersion = VORANTE_VERSION_PATCH;
  static constexpr int NonReleaseVersion = 0;
  static constexpr int kFinalStage = 3;
  static constexpr int StageCode = kFinalStage;

  // "1.0.8": the three numbers joined by ".".
  static QString version_text();
  // The main window's title for a product name, version, build suffix and release stage.
  static QString window_title(const QString& product, const QString& version, const QString& build_type,
                              int stage_code);
};
