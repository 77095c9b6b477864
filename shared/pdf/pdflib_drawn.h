// Pages drawn by Qt PDF, which the layer opens the first time a page is drawn rather than links:
// Qt PDF brings its network, proxy, Kerberos and JPEG 2000 libraries with it, which a program that
// never draws a page would load and bind as it starts. The drawing code sits in a module of its own
// (libvorante_drawn.so, pdflib_drawn_module.cpp) beside the program.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>

namespace pdfimpl {

// A PDF file as Qt PDF reads it.
class DrawnFile {
public:
  virtual ~DrawnFile() = default;
  virtual int page_count() const = 0;
  virtual QSizeF page_size(int index) const = 0;  // in points; empty where there is no such page
  virtual QImage render(int index, QSize pixels) = 0;  // unpainted areas transparent
};

// The file at path, or the file in bytes, as Qt PDF reads it; null where the module cannot be
// loaded (drawing_unavailable() says why) or Qt PDF cannot read the file.
std::unique_ptr<DrawnFile> open_drawn(const QString& path);
std::unique_ptr<DrawnFile> open_drawn(const QByteArray& bytes);

// What the module gives (one function, looked up by this name): a file opened from path or from
// bytes (one of the two null), or null.
using OpenDrawn = DrawnFile* (*)(const QString* path, const QByteArray* bytes);

// The module at path, opened for the rest of the process: its function, or why it has none.
struct DrawingModule {
  OpenDrawn open = nullptr;
  QString why;
};
DrawingModule load_drawing_module(const QString& path);

// Why no page can be drawn, once loading the module has failed; empty until then (it is loaded on
// the first open_drawn) and where it loaded.
QString drawing_unavailable();

}  // namespace pdfimpl
