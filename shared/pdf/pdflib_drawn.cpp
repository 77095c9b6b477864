// Opening Qt PDF's module the first time a page is drawn (pdflib_drawn.h).
#include "shared/pdf/pdflib_drawn.h"

#include "shared/pdf/pdflib_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace {

std::atomic<bool> tried{false};

// The module beside the program as it is installed or built (the test and benchmark programs sit in
// folders of their own and get a copy beside them), opened once for the rest of the process.
const pdfimpl::DrawingModule& module() {
  static const pdfimpl::DrawingModule m = [] {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    pdfimpl::DrawingModule found =
        pdfimpl::load_drawing_module(QFileInfo(program).absoluteDir().filePath(QStringLiteral("libvorante_drawn.so")));
    tried = true;
    return found;
  }();
  return m;
}

std::unique_ptr<pdfimpl::DrawnFile> open_with(const QString* path, const QByteArray* bytes) {
  const pdfimpl::DrawingModule& m = module();
  if (!m.open) return nullptr;
  return std::unique_ptr<pdfimpl::DrawnFile>(m.open(path, bytes));
}

}  // namespace

pdfimpl::DrawingModule pdfimpl::load_drawing_module(const QString& path) {
  DrawingModule m;
  dlerror();
  void* lib = open_library({QFile::encodeName(path).constData()});
  if (!lib) {
    const char* error = dlerror();
    m.why = QStringLiteral("Pages cannot be drawn: ") +
            (error ? QString::fromLocal8Bit(error) : path + QStringLiteral(" cannot be loaded."));
  } else if (!bind_function(lib, m.open, "vorante_open_drawn")) {
    m.why = QStringLiteral("Pages cannot be drawn: ") + path + QStringLiteral(" is not this program's drawing module.");
  }
  return m;
}

std::unique_ptr<pdfimpl::DrawnFile> pdfimpl::open_drawn(const QString& path) { return open_with(&path, nullptr); }
std::unique_ptr<pdfimpl::DrawnFile> pdfimpl::open_drawn(const QByteArray& bytes) { return open_with(nullptr, &bytes); }

QString pdfimpl::drawing_unavailable() { return tried ? module().why : QString(); }
