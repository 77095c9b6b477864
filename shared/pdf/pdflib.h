// The program's PDF library: one object (Module1::pdfo) through which every writer reads input
// PDFs and draws its output. Built on QPDF (structure, page import, writing), fontconfig/FreeType/
// HarfBuzz (fonts) and Qt PDF (rendering). Units are points, origin bottom left, y up.
// No exception leaves the layer: a failing call returns false / -1 / an empty value and keeps the
// reason in last_error().
#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

struct PdfRect {
  double Left = 0, Bottom = 0, Right = 0, Top = 0;
  double Width() const { return Right - Left; }
  double Height() const { return Top - Bottom; }
  bool IsEmpty() const { return Left == 0 && Bottom == 0 && Right == 0 && Top == 0; }
};

struct PdfMatrix {
  double a = 1, b = 0, c = 0, d = 1, x = 0, y = 0;
  void SetValues(double a_, double b_, double c_, double d_, double x_, double y_) {
    a = a_; b = b_; c = c_; d = d_; x = x_; y = y_;
  }
};

struct PdfExtGState {
  double FillAlpha = 1.0;
  double StrokeAlpha = 1.0;
};

class PdfLib;
class QPDF;
namespace pdfimpl {
QPDF* import_document(PdfLib& pdf, int handle);  // an import file's document as the layer holds it (tests)
QPDF* output_document(PdfLib& pdf);               // the output's document as the layer holds it (tests)
// What the last output's layer configurations took of their files: the items their walks took, and
// whether a file's budget ran out (tests).
struct LayerReading {
  size_t items = 0;
  bool cut = false;
};
LayerReading last_layer_reading(PdfLib& pdf);
}

class PdfLib {
public:
  // Page boxes for GetInBBox / SetBBox.
  enum Box { kArtBox = 0, kBleedBox = 1, kCropBox = 2, kTrimBox = 3, kMediaBox = 4 };
  // Painting modes for Rectangle / DrawCircle.
  enum PathMode { kFill = 3, kStroke = 4, kNoFill = 10 };
  // Font style codes (weight in the high bits, bit 0 italic).
  static constexpr int64_t kStyleNormal = 0x500;
  static constexpr int64_t kStyleBold = 0x2BC00000;
  static constexpr int64_t kStyleItalic = 1;
  static constexpr int64_t kStyleBoldItalic = 0x2BC00001;
  static constexpr int64_t kStyleRegular = 0x19000000;

  PdfLib();
  ~PdfLib();
  PdfLib(const PdfLib&) = delete;
  PdfLib& operator=(const PdfLib&) = delete;

  // ---- Output documents
  // Starts a new output, dropping any unwritten one. Empty path: written to memory at CloseFile.
  // False (the document is still started) when the target folder does not exist.
  bool CreateNewPDF(const QString& path = QString());
  bool Append();                                       // new current page, A4 until sized
  bool EndPage();                                      // ends the current page (Append/EditPage)
  bool SetPageWidth(double w);                         // refuses w <= 0
  bool SetPageHeight(double h);
  bool SetBBox(int box, double x1, double y1, double x2, double y2);
  bool CloseFile();                                    // temporary file in the target folder, then rename;
                                                       // false and no file when it cannot be written
  void FreePDF();
  QByteArray OutputBytes() const;                      // the last document written to memory
  int GetPageCount() const;                            // pages of the output document

  // ---- Import files (stay open across output documents)
  // A handle (made the current import file), or -1 for a missing, damaged, non-PDF or
  // password-protected file (then no file is current and GetInPageCount gives 0).
  int OpenImportFile(const QString& path, int password_type = 0, const QString& password = QString());
  bool ReOpenImportFile(int handle);
  bool CloseImportFile();
  bool CloseImportFileEx(int handle);
  int GetInPageCount() const;
  void SetImportFlags(uint32_t flags);
  void SetImportFlags2(uint32_t flags);
  void SetUseGlobalImpFiles(bool value);
  QString last_error() const;                          // reason of the last failure

  PdfRect GetInBBox(int page, int box) const;          // absent box: all zero, but a page with no
                                                       // media box in its tree has US Letter's, as
                                                       // viewers show it
  bool HasInBBox(int page, int box) const;             // the page has (or inherits) a usable box: tells
                                                       // a box written as [0 0 0 0] from an absent one
  int GetInOrientation(int page) const;                // raw inherited /Rotate

  // ---- Whole pages
  int ImportPDFPage(int page, double scale_x = 1, double scale_y = 1);  // appends a copy, gives its number; -1
  int ImportPDFFile(int dest_page, double scale_x = 1, double scale_y = 1);  // all pages from dest_page; count
  bool DeletePage(int page);
  bool EditPage(int page);
  int GetOrientation() const;                          // /Rotate of the current output page
  bool SetOrientation(int degrees);
  double GetPageWidth() const;                         // current page: crop box (>= 1 pt) else media box, unrotated
  double GetPageHeight() const;
  // On a page opened by EditPage, before anything is drawn on it: from here on, coordinates are
  // those of the page as a viewer shows it (origin at the lower left of its visible box, after
  // /Rotate, in points), and ApplyShading paints in that space.
  bool UseShownPageSpace();

  // ---- Templates (imported pages placed as form XObjects)
  int ImportPage(int page);                            // -1 outside 1..n
  int ImportPageAsShown(int page);                     // ImportPage + RotateTemplate by the normalised /Rotate
  int RotateTemplate(int templ, int degrees, bool unused = false);
  double GetTemplWidth(int templ) const;
  double GetTemplHeight(int templ) const;
  // Draws the template stretched to w x h, lower left at (x, y), through the current transformation.
  bool PlaceTemplateEx(int templ, double x, double y, double w, double h);

  // ---- Paths
  bool MoveTo(double x, double y);
  bool LineTo(double x, double y);
  bool StrokePath();
  bool Rectangle(double x, double y, double w, double h, int mode);
  bool DrawCircle(double x, double y, double r, int mode);
  bool ClipPath(int clip_mode, int fill_mode);
  bool SetLineWidth(double w);
  bool SetLineDashPattern(const QString& dash, double phase);

  // ---- Colour (DeviceCMYK)
  bool SetColorSpace(int space);
  int GetColorSpace() const;
  static uint32_t CMYK(int c, int m, int y, int k);    // 0..255 each, clamped
  bool SetFillColor(uint32_t cmyk);
  bool SetStrokeColor(uint32_t cmyk);
  bool SetFillColor(double c, double m, double y, double k);    // fractions, clamped 0..1
  bool SetStrokeColor(double c, double m, double y, double k);

  // ---- Transformations
  bool SaveGraphicState();
  bool RestoreGraphicState();
  bool TranslateCoords(double x, double y);
  bool RotateCoords(double degrees, double origin_x, double origin_y);
  bool SetMatrix(const PdfMatrix& m);

  // ---- Text
  bool SetFont(const QString& family, int64_t style, double size, bool embed = true, int codepage = 0x27);
  bool HasFont(const QString& family) const;           // the family itself or a metric-compatible alias
  bool WriteText(double x, double y, const QString& text);
  double GetTextWidth(const QString& text) const;
  // What letter spacing sets apart in a line, from the left as it is drawn: each character of text
  // that needs no shaping, else each cluster of the shaped line (a letter with its marks, a
  // ligature), as a range of text's UTF-16 units. A piece is drawn (its left edge at x) and
  // measured as it stands in the whole line: a joined letter keeps its form.
  struct TextPiece {
    int start = 0, length = 0;
  };
  QList<TextPiece> GetTextPieces(const QString& text) const;
  bool WriteTextPiece(double x, double y, const QString& text, int piece);
  double GetTextPieceWidth(const QString& text, int piece) const;
  double GetAscent() const;
  double GetDescent() const;                           // negative
  bool SetTextDrawMode(int mode);
  // Characters that text written into the output document since CreateNewPDF asked for and that
  // neither the font nor any other installed font has, each once, in the order first met. They are
  // drawn as the font's missing-glyph box (invisible format characters not at all).
  QString MissingCharacters() const;

  // ---- Shading and opacity
  int CreateAxialShading(double sx, double sy, double ex, double ey, double center,
                         uint32_t color1, uint32_t color2, bool extend1, bool extend2);
  int CreateRadialShading(double sx, double sy, double r1, double ex, double ey, double r2,
                          double center, uint32_t color1, uint32_t color2, bool extend1, bool extend2);
  bool ApplyShading(int handle);
  bool SetUseTransparency(bool value);
  int CreateExtGState(const PdfExtGState& gs);
  bool SetExtGState(int handle);

  // ---- Rendering
  // A page of the output document; pages too large for 40 million pixels come at a lower dpi.
  QImage RenderPagePicture(int page, double dpi = 72.0);
  // Nothing on the page shows a hue: decided from what the page paints (grey, equal RGB, CMYK
  // without C, M, Y or with full K, black separations, grey images, and the appearances of
  // annotations that print), rendered only where that cannot decide (shadings, patterns, colour images).
  bool IsGreyPage(int page);
  // Why no page can be drawn (Qt PDF's module could not be loaded); empty where none was asked for
  // yet or drawing works. A page a render had to judge was then judged colour.
  static QString PagesCannotBeDrawn();

  struct Impl;  // opaque: defined by the implementation files

private:
  friend QPDF* pdfimpl::import_document(PdfLib& pdf, int handle);
  friend QPDF* pdfimpl::output_document(PdfLib& pdf);
  friend pdfimpl::LayerReading pdfimpl::last_layer_reading(PdfLib& pdf);
  std::unique_ptr<Impl> d;
};
