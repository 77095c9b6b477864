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

void report_missing_characters(PdfLib& pdf, const QString& path) {
  const QList<uint> missing = pdf.MissingCharacters().toUcs4();
  if (missing.isEmpty() || path.isEmpty()) return;
  // A long text of one script no font has would make a message taller than the screen.
  constexpr qsizetype kNamed = 12;
  QStringList named;
  for (qsizetype i = 0; i < missing.size() && i < kNamed; ++i) {
    const char32_t c = missing[i];
    const QString code = QStringLiteral("U+") + QStringLiteral("%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
    // A character that shows nothing by itself (a control or format character, a space, a mark that
    // would join the text before it, an unassigned or broken code) is named by its code alone.
    switch (QChar::category(c)) {
      case QChar::Other_Control:
      case QChar::Other_Format:
      case QChar::Other_Surrogate:
      case QChar::Other_NotAssigned:
      case QChar::Mark_NonSpacing:
      case QChar::Mark_SpacingCombining:
      case QChar::Mark_Enclosing:
      case QChar::Separator_Space:
      case QChar::Separator_Line:
      case QChar::Separator_Paragraph:
        named << code;
        break;
      default:
        named << QString::fromUcs4(&c, 1) + QStringLiteral(" (") + code + QLatin1Char(')');
    }
  }
  QString list = named.join(QStringLiteral(", "));
  if (missing.size() > kNamed) list += QStringLiteral(" and %1 more").arg(missing.size() - kNamed);
  Module1::msgbox(QStringLiteral("Some characters could not be shown in ") + QFileInfo(path).fileName() +
                  QStringLiteral("\rNo installed font has ") + list + QLatin1Char('.'));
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
