// PdfLib: rendering pages of the output through Qt PDF, and the black-and-white page test.
#include "shared/pdf/pdflib_impl.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>

#include <cmath>

namespace {

QImage render_doc(QPdfDocument& doc, int index, double dpi) {
  QSizeF pts = doc.pagePointSize(index);
  if (pts.isEmpty()) return {};
  QSize px(std::max(1, static_cast<int>(std::lround(pts.width() * dpi / 72.0))),
           std::max(1, static_cast<int>(std::lround(pts.height() * dpi / 72.0))));
  // Unpainted areas come back transparent: show them on white paper.
  QImage raw = doc.render(index, px);
  QImage img(px, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  painter.drawImage(0, 0, raw);
  painter.end();
  return img;
}

}  // namespace

QImage PdfLib::RenderPagePicture(int page, double dpi) {
  return pdf_guard(d->error, QImage(), [&]() -> QImage {
    if (!d->out || !(dpi > 0)) return {};
    const auto& all = d->out->getAllPages();
    if (page < 1 || page > static_cast<int>(all.size())) return {};
    QPDFObjectHandle pg = all[page - 1];
    bool drawn_now = d->page_open && d->page.getObjGen() == pg.getObjGen() && !d->content.empty();
    auto origin = d->page_origin.find(pg.getObjGen());
    if (origin != d->page_origin.end() && !drawn_now) {
      // A plain copy of an input page: render the input, no need to serialise the output.
      auto& doc = d->render_docs[origin->second.first];
      if (!doc) {
        doc = std::make_shared<QPdfDocument>();
        doc->load(origin->second.first);
      }
      if (doc->status() == QPdfDocument::Status::Ready) return render_doc(*doc, origin->second.second, dpi);
    }
    // Anything else: the output as it stands, written to memory.
    QByteArray bytes;
    QString why;
    std::string saved_content = d->content;
    if (!d->write_output(&why, true, &bytes)) return {};
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buf);
    if (doc.status() != QPdfDocument::Status::Ready) return {};
    return render_doc(doc, page - 1, dpi);
  });
}

bool PdfLib::IsGreyPage(int page) {
  QImage img = RenderPagePicture(page, 36);
  if (img.isNull()) return false;
  img = img.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      int r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
      if (std::max({r, g, b}) - std::min({r, g, b}) > 5) return false;
    }
  }
  return true;
}
