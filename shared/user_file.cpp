#include "shared/user_file.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool read_user_file(const QString& path, QByteArray* bytes, QString* reason) {
  bytes->clear();
  if (!QFileInfo::exists(path)) {
    *reason = QStringLiteral("The file does not exist.");
    return false;
  }
  // Opened without waiting (a pipe's open would wait for a writer), then checked on what was
  // opened, so a file swapped for a pipe after the check is refused too.
  const QByteArray local = QFile::encodeName(path);
  const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *reason = QStringLiteral("The file cannot be opened: ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *reason = QStringLiteral("It is not a file.");
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    *reason = QStringLiteral("The file cannot be opened: ") + file.errorString();
    return false;
  }
  *bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    *reason = QStringLiteral("The file cannot be read: ") + file.errorString();
    bytes->clear();
    return false;
  }
  return true;
}
