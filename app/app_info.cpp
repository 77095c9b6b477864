/*
 * Builds the dotted version string and the window title by plain concatenation, so any space
 * before the build suffix has to be part of the caller's build_type.
 */
#include "app/app_info.h"

QString App::version_text() {
  return QString::number(MajorVersion) + QLatin1Char('.') + QString::number(MinorVersion) + QLatin1Char('.') +
         QString::number(BugVersion);
}

QString App::window_title(const QString& product, const QString& version, const QString& build_type,
                          int stage_code) {
  const QString middle = stage_code == kFinalStage ? QStringLiteral(" Utilities - Version : ")
                                                   : QStringLiteral(" Utilities - Beta Version : ");
  return product + middle + version + build_type;
}
