/*
 * Reduces a PDF to its page texts and a folder to one comparable string, so tests can check
 * results with a plain equality.
 */
#include "combine_test_support.h"

#include "support/pdf_probe.h"

#include <QDir>
#include <QFileInfo>

QStringList page_labels(const QString& path) {
  QStringList labels;
  const int n = pdf_page_count(path);
  for (int p = 1; p <= n; ++p) labels << pdf_text(path, p).simplified();
  return labels;
}

QString folder_state(const QString& folder) {
  QStringList lines;
  // Hidden and system entries are listed too, so a leftover hidden file shows as a change.
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& fi : entries)
    lines << fi.fileName() + " " + QString::number(fi.size()) + " " +
                 QString::number(fi.lastModified().toMSecsSinceEpoch());
  return lines.join('\n');
}
