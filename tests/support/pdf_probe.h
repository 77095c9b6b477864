// Looking at output PDFs as a printer would: structure through QPDF, renders through Qt PDF,
// text and fonts through poppler-utils (pdftotext, pdffonts) and `qpdf --check`.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

struct InspectRect {
  double llx = 0, lly = 0, urx = 0, ury = 0;
  double width() const { return urx - llx; }
  double height() const { return ury - lly; }
};

// ---- Structure (QPDF)
int pdf_page_count(const QString& path);  // -1 when the file cannot be read
int pdf_page_count_poppler(const QString& path);  // as pdfinfo gives it; -1 when it cannot read the file
// The page's box (1-based page). inherited: follow the page tree (MediaBox, CropBox, Rotate only).
std::optional<InspectRect> pdf_box(const QString& path, int page, const QString& key, bool inherited = true);
std::optional<int> pdf_rotate(const QString& path, int page, bool inherited = true);
// A key of the page dictionary as PDF text (indirect objects resolved one level); empty when absent.
QString pdf_page_key(const QString& path, int page, const QString& key);
// The decoded content stream(s) of a page, concatenated.
QByteArray pdf_page_content(const QString& path, int page);
// Objects of /Type /Page that the page tree does not list (a page written twice, once outside the
// tree), by number; empty when every one is a page of the tree.
QStringList pdf_pages_outside_tree(const QString& path);
// qpdf --check: true when clean (no errors, no warnings) and the page tree is sound as written
// (each kid's /Parent its node, each /Count right). output receives what was found.
bool qpdf_check(const QString& path, QString* output = nullptr);

// ---- Rendering (Qt PDF). Coordinates in points from the bottom left of the page as shown
// (the visible box, after /Rotate).
struct PageRender {
  QImage image;
  double dpi = 72;
  double width_pt = 0, height_pt = 0;
  bool ok() const { return !image.isNull(); }
  QColor at(double x_pt, double y_pt) const;
};
PageRender render_pdf_page(const QString& path, int page, double dpi = 72);
// As poppler (pdftoppm) renders it: a form's widgets as poppler draws them, /NeedAppearances honoured.
PageRender render_pdf_page_poppler(const QString& path, int page, double dpi = 144);
PageRender render_pdf_bytes(const QByteArray& bytes, int page, double dpi = 72);
// As MuPDF (mutool draw) and Ghostscript (its png16m device, in RGB: a highlight without an
// appearance drawn as its own) render it.
PageRender render_pdf_page_mupdf(const QString& path, int page, double dpi = 144);
PageRender render_pdf_page_gs(const QString& path, int page, double dpi = 144);
// How many pages poppler (pdfinfo) shows of the file; -1 when it shows none (it refuses the file).
int poppler_page_count(const QString& path);
// Every channel within tol.
bool color_near(const QColor& a, const QColor& b, int tol = 40);
// Pixels of two renders that differ by more than tol in some channel; every pixel (at least one)
// where either render failed or their sizes differ.
qsizetype pixels_apart(const PageRender& a, const PageRender& b, int tol = 24);
// True when any pixel of the render is within tol of c.
bool render_contains(const PageRender& r, const QColor& c, int tol = 40);
// The box of the pixels in colour c (within 60; for an invalid c, any not near white) in the area
// from (x0, y0) to (x1, y1) (points from the render's lower left); empty where there are none.
QRectF ink_box(const PageRender& r, double x0, double y0, double x1, double y1, const QColor& c);

// ---- Forms (QPDF)
// The document's /AcroForm /NeedAppearances: true only where it is the boolean true.
bool pdf_need_appearances(const QString& path);
// Each widget of the page, in /Annots order, as "/AS state, /AP ...": the appearance dictionary
// with its references followed, keys in order, each stream as its dictionary (without /Length and
// filters) and a digest of its decoded data, so that equal appearances read equal wherever their
// objects are. "/AP none" where a widget has none.
QStringList pdf_widget_appearances(const QString& path, int page);

// ---- Text (pdftotext)
struct TextWord {
  QString text;
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;  // pdftotext's top-down coordinates, points
};
QList<TextWord> pdf_words(const QString& path, int page);
QString pdf_text(const QString& path, int page);  // raw order, no layout
// The page's text as Qt PDF (PDFium) reads it: it draws on past a Q too many, where poppler stops.
QString pdf_text_qt(const QString& path, int page);

// ---- Fonts (pdffonts)
struct FontInfo {
  QString name, type, encoding;
  bool embedded = false, subset = false, unicode = false;
};
QList<FontInfo> pdf_fonts(const QString& path);
