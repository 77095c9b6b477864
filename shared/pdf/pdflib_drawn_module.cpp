// The module that draws pages through Qt PDF (pdflib_drawn.h): the only code linked with it.
#include "shared/pdf/pdflib_drawn.h"

#include <QBuffer>
#include <QPdfDocument>

#include <memory>

namespace {

class QtPdfFile final : public pdfimpl::DrawnFile {
public:
  // Qt PDF reads from the buffer for as long as the document is open: the bytes are kept with it.
  explicit QtPdfFile(const QByteArray& bytes) : bytes_(bytes), buffer_(&bytes_) {
    buffer_.open(QIODevice::ReadOnly);
    doc_.load(&buffer_);
  }
  explicit QtPdfFile(const QString& path) { doc_.load(path); }
  bool ready() const { return doc_.status() == QPdfDocument::Status::Ready; }

  int page_count() const override { return doc_.pageCount(); }
  QSizeF page_size(int index) const override { return doc_.pagePointSize(index); }
  QImage render(int index, QSize pixels) override { return doc_.render(index, pixels); }

private:
  QByteArray bytes_;
  QBuffer buffer_;
  mutable QPdfDocument doc_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) pdfimpl::DrawnFile* vorante_open_drawn(const QString* path,
                                                                                         const QByteArray* bytes) {
  // Memory that runs out here reaches the caller, as it would in the layer's own code.
  auto file = path ? std::make_unique<QtPdfFile>(*path) : std::make_unique<QtPdfFile>(*bytes);
  return file->ready() ? file.release() : nullptr;
}
