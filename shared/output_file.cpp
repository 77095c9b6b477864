#include "shared/output_file.h"

#include "shared/module1.h"
#include "shared/pdf/pdflib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <filesystem>
#include <system_error>

bool remove_output(const QString& path, int* code) {
  std::error_code ec;
  const std::filesystem::path p(QFile::encodeName(path).toStdString());
  const auto st = std::filesystem::symlink_status(p, ec);
  if (ec || !std::filesystem::exists(st)) return true;
  if (std::filesystem::is_directory(st)) {
    if (code) *code = EISDIR;
    return false;
  }
  std::filesystem::remove(p, ec);
  if (code) *code = ec.value();
  return !ec;
}

bool write_file_safely(const QString& path, const QByteArray& bytes, QString* reason) {
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return true;
  if (reason) *reason = file.errorString();
  file.cancelWriting();
  return false;
}

bool close_output(PdfLib& pdf, const QString& path) {
  const bool closed = pdf.CloseFile();
  const QString reason = pdf.last_error();
  pdf.FreePDF();
  if (!closed) Module1::msgbox(QStringLiteral("Unable to write ") + QFileInfo(path).fileName() + QStringLiteral("\r") + reason);
  return closed;
}

bool delete_existing_output(const QString& path) {
  int code = 0;
  if (remove_output(path, &code)) return true;
  Module1::msgbox(QStringLiteral("Unable to delete existing ") + QFileInfo(path).fileName() + QChar(13) +
                  QStringLiteral("I/O Error Code : ") + QString::number(code));
  return false;
}

QString output_path(const QString& input_path, const QString& suffix) {
  const QFileInfo info(input_path);
  const QString name = info.fileName();
  const qsizetype at = name.indexOf(QLatin1String(".pdf"), 0, Qt::CaseInsensitive);
  const QString stem = at < 0 ? name : name.left(at);
  return QDir(info.absolutePath()).filePath(stem + suffix);
}
