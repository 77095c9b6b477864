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
  if (closed) return closed;
  // A name the file system cannot hold is said plainly, not in the library's words.
  const QString refusal = output_name_refusal(path);
  Module1::msgbox(!refusal.isEmpty() ? refusal
                                     : QStringLiteral("Unable to write ") + QFileInfo(path).fileName() + QStringLiteral("\r") + reason);
  return closed;
}

QString output_name_refusal(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  if (QFile::encodeName(name).size() <= max_name_bytes) return QString();
  return QStringLiteral("Unable to write ") + name + QStringLiteral("\r") +
         QStringLiteral("The name is longer than the %1 bytes a file name can have.").arg(max_name_bytes);
}

bool output_name_fits(const QString& path) {
  const QString refusal = output_name_refusal(path);
  if (refusal.isEmpty()) return true;
  Module1::msgbox(refusal);
  return false;
}

bool delete_existing_output(const QString& path) {
  if (!output_name_fits(path)) return false;
  int code = 0;
  if (remove_output(path, &code)) return true;
  Module1::msgbox(QStringLiteral("Unable to delete existing ") + QFileInfo(path).fileName() + QChar(13) +
                  QStringLiteral("I/O Error Code : ") + QString::number(code));
  return false;
}

QString output_stem(const QString& input_path) {
  const QString name = QFileInfo(input_path).fileName();
  return name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? name.chopped(4) : name;
}

QString output_path(const QString& input_path, const QString& suffix) {
  return QDir(QFileInfo(input_path).absolutePath()).filePath(output_stem(input_path) + suffix);
}
