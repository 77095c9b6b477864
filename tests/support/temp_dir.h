#pragma once
#include <QDir>
#include <QTemporaryDir>
#include <QString>

// A temporary folder for a test's inputs and outputs, removed with the object.
class TestDir {
public:
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return QDir(dir_.path()).filePath(name); }
private:
  QTemporaryDir dir_;
};
