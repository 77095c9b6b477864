/*
 * Reads PDFs back so that tests can compare what independent programs make of them: QPDF for
 * objects and the page tree, Qt's PDF module for renders and text, and command-line tools for
 * second opinions. Nothing is kept between calls; each opens its input afresh. Pages are numbered
 * from 1, and the QPDF readers check the number through one helper. Exceptions from QPDF are
 * caught before they reach a test and become -1, an empty value or a message in the result.
 * Renders from the different engines end up in one structure, which the pixel helpers then sample
 * in points.
 */
#include "support/pdf_probe.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace {

// Throws when QPDF cannot read the file, so callers keep it inside their try block. The returned
// object must outlive the handles taken from it.
std::unique_ptr<QPDF> open(const QString& path) {
  auto pdf = std::make_unique<QPDF>();
  pdf->setSuppressWarnings(true);
  pdf->processFile(QFile::encodeName(path).constData());
  return pdf;
}

// A number out of range gives an uninitialised handle, for which isDictionary() is false. Callers
// test that before they use the page.
QPDFObjectHandle page_of(QPDF& pdf, int page) {
  const auto& all = pdf.getAllPages();
  if (page < 1 || page > static_cast<int>(all.size())) return QPDFObjectHandle();
  return all[page - 1];
}

QString run(const QString& program, const QStringList& args, int* exit_code = nullptr) {
  QProcess p;
  // Errors and normal output arrive as one text, so qpdf_check also finds warnings written to
  // standard error.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForStarted(10000)) {
    // -1 stands for a program that did not start, so a tool that is not installed shows up as a
    // failure.
    if (exit_code) *exit_code = -1;
    return {};
  }
  p.waitForFinished(60000);
  if (exit_code) *exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return QString::fromUtf8(p.readAll());
}

PageRender render_doc(QPdfDocument& doc, int page, double dpi) {
  PageRender r;
  r.dpi = dpi;
  if (doc.status() != QPdfDocument::Status::Ready || page < 1 || page > doc.pageCount()) return r;
  QSizeF pts = doc.pagePointSize(page - 1);
  r.width_pt = pts.width();
  r.height_pt = pts.height();
  // Points to pixels, 72 points to the inch: 300 x 420 points at 144 dpi make 600 x 840. At least
  // one pixel each way, so a tiny page still gives an image.
  QSize px(std::max(1, int(std::lround(pts.width() * dpi / 72))), std::max(1, int(std::lround(pts.height() * dpi / 72))));
  // Unpainted areas come back transparent: show them on white paper.
  QImage raw = doc.render(page - 1, px);
  r.image = QImage(px, QImage::Format_RGB32);
  r.image.fill(Qt::white);
  QPainter painter(&r.image);
  painter.drawImage(0, 0, raw);
  return r;
}

}  // namespace

int pdf_page_count(const QString& path) {
  try {
    // getAllPages() walks the tree, so this is the number of pages found and not what /Count
    // claims.
    return static_cast<int>(open(path)->getAllPages().size());
  } catch (const std::exception&) {
    return -1;
  }
}

// Both the exit code and the "Pages:" line must be good: output with a count but a failing exit
// still gives -1.
int pdf_page_count_poppler(const QString& path) {
  int code = -1;
  const QString info = run(QStringLiteral("pdfinfo"), {path}, &code);
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption).match(info);
  return code == 0 && m.hasMatch() ? m.captured(1).toInt() : -1;
}

std::optional<InspectRect> pdf_box(const QString& path, int page, const QString& key, bool inherited) {
  try {
    auto pdf = open(path);
    QPDFObjectHandle pg = page_of(*pdf, page);
    if (!pg.isDictionary()) return std::nullopt;
    std::string k = key.toStdString();
    // With inherited, /MediaBox, /CropBox, /Rotate and /Resources are also looked up in the parent
    // nodes; without it, only the page's own entry counts. The false keeps QPDF from copying a
    // shared value into the page.
    QPDFObjectHandle v = inherited ? QPDFPageObjectHelper(pg).getAttribute(k, false) : pg.getKey(k);
    if (!v.isRectangle()) return std::nullopt;
    // QPDF puts the corners in order here, so [300 420 0 0] comes back as 0, 0, 300, 420.
    auto r = v.getArrayAsRectangle();
    return InspectRect{r.llx, r.lly, r.urx, r.ury};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<int> pdf_rotate(const QString& path, int page, bool inherited) {
  try {
    auto pdf = open(path);
    QPDFObjectHandle pg = page_of(*pdf, page);
    if (!pg.isDictionary()) return std::nullopt;
    QPDFObjectHandle v = inherited ? QPDFPageObjectHelper(pg).getAttribute("/Rotate", false) : pg.getKey("/Rotate");
    // A value such as 1500.7 or a name gives the same nullopt as no entry. An integer is returned
    // unreduced: 450 stays 450.
    if (!v.isInteger()) return std::nullopt;
    return v.getIntValueAsInt();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

QString pdf_page_key(const QString& path, int page, const QString& key) {
  try {
    auto pdf = open(path);
    QPDFObjectHandle pg = page_of(*pdf, page);
    if (!pg.isDictionary() || !pg.hasKey(key.toStdString())) return {};
    // Resolves the value itself when it is a reference; references inside it stay as "n 0 R".
    return QString::fromStdString(pg.getKey(key.toStdString()).unparseResolved());
  } catch (const std::exception&) {
    return {};
  }
}

QByteArray pdf_page_content(const QString& path, int page) {
  try {
    auto pdf = open(path);
    QPDFObjectHandle pg = page_of(*pdf, page);
    if (!pg.isDictionary()) return {};
    std::string s;
    // Streams of one page are joined with a line break, because the end of a stream also ends a
    // token: "1 0 0 rg" and "0 0 5 5 re" would otherwise run together as "rg0". A single stream
    // gets the line break too.
    for (auto& c : QPDFPageObjectHelper(pg).getPageContents()) {
      auto buf = c.getStreamData(qpdf_dl_all);
      s.append(reinterpret_cast<const char*>(buf->getBuffer()), buf->getSize());
      s += '\n';
    }
    return QByteArray::fromStdString(s);
  } catch (const std::exception&) {
    return {};
  }
}

QStringList pdf_pages_outside_tree(const QString& path) {
  QStringList outside;
  try {
    auto pdf = open(path);
    // Every object as written, before reading the page tree can add any.
    const std::vector<QPDFObjectHandle> all = pdf->getAllObjects();
    std::set<QPDFObjGen> tree;
    for (const QPDFObjectHandle& p : pdf->getAllPages()) tree.insert(p.getObjGen());
    for (QPDFObjectHandle o : all)
      if (o.isDictionary() && o.getKey("/Type").isNameAndEquals("/Page") && !tree.count(o.getObjGen()))
        outside << QString::number(o.getObjectID());
  } catch (const std::exception& e) {
    // The message takes a place in the list, so a test that expects an empty list also fails on an
    // unreadable file.
    outside << QString::fromUtf8(e.what());
  }
  return outside;
}

namespace {

// The page tree as written (QPDF's own reading mends a wrong /Parent or /Count without a word):
// every node's kids name it as their /Parent, and every node's /Count is the pages below it.
QString page_tree_fault(const QString& path) {
  try {
    QPDF q;
    q.setSuppressWarnings(true);
    q.processFile(QFile::encodeName(path).constData());
    std::set<QPDFObjGen> seen;
    // Returns the pages below a node, or -1 with the reason in why. It calls itself for each kid,
    // and the first fault ends the whole walk.
    std::function<long long(QPDFObjectHandle, QString&)> count = [&](QPDFObjectHandle node, QString& why) -> long long {
      // Recorded before going down, so a loop ends here instead of recursing for ever. A page
      // listed twice counts as a fault as well.
      if (!seen.insert(node.getObjGen()).second) {
        why = QStringLiteral("page tree: a node listed twice");
        return -1;
      }
      // Whatever is not a /Pages node counts as one page, so its own kids, if it has some, are not
      // looked at.
      if (!node.getKey("/Type").isNameAndEquals("/Pages")) return 1;
      long long n = 0;
      for (QPDFObjectHandle kid : node.getKey("/Kids").aitems()) {
        if (!kid.isDictionary() || kid.getKey("/Parent").getObjGen() != node.getObjGen()) {
          why = QStringLiteral("page tree: a kid whose /Parent is not its node");
          return -1;
        }
        const long long below = count(kid, why);
        if (below < 0) return -1;
        n += below;
      }
      // Checked after the kids: a node over one page and a node of three pages must say 4.
      if (!node.getKey("/Count").isInteger() || node.getKey("/Count").getIntValue() != n) {
        why = QStringLiteral("page tree: /Count is not the pages below the node");
        return -1;
      }
      return n;
    };
    QString why;
    // The count is not needed: every branch that returns -1 has set why or passes on a kid's
    // fault, so an empty why means a sound tree.
    count(q.getRoot().getKey("/Pages"), why);
    return why;
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
}

}  // namespace

bool qpdf_check(const QString& path, QString* output) {
  int code = -1;
  QString out = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &code);
  // The tree is only read when qpdf itself has no complaint, and its fault is added to the output
  // so that a failing test shows it.
  const QString tree = code == 0 ? page_tree_fault(path) : QString();
  if (!tree.isEmpty()) out += QLatin1Char('\n') + tree;
  if (output) *output = out;
  return code == 0 && tree.isEmpty() && !out.contains(QStringLiteral("WARNING"), Qt::CaseInsensitive);
}

QColor PageRender::at(double x_pt, double y_pt) const {
  if (image.isNull()) return {};
  int x = static_cast<int>(std::floor(x_pt * dpi / 72));
  // PDF points count up from the bottom, image rows down from the top. On a page 420 points high
  // at 144 dpi, the point (10, 410) is pixel (20, 20).
  int y = static_cast<int>(std::floor((height_pt - y_pt) * dpi / 72));
  x = std::clamp(x, 0, image.width() - 1);
  // Clamping is needed at the very edge: y_pt = 0 on that page gives row 840, one past the last.
  // Points outside the page read the nearest edge pixel.
  y = std::clamp(y, 0, image.height() - 1);
  return QColor(image.pixel(x, y));
}

PageRender render_pdf_page(const QString& path, int page, double dpi) {
  QPdfDocument doc;
  doc.load(path);
  return render_doc(doc, page, dpi);
}

PageRender render_pdf_bytes(const QByteArray& bytes, int page, double dpi) {
  // The buffer reads from copy and the document from the buffer, so they are declared in this
  // order: the document is destroyed first.
  QByteArray copy = bytes;
  QBuffer buf(&copy);
  buf.open(QIODevice::ReadOnly);
  QPdfDocument doc;
  doc.load(&buf);
  return render_doc(doc, page, dpi);
}

namespace {

// The page a renderer wrote as page.png in a folder of its own (make: its arguments, given the
// file's path), at dpi; empty where it fails.
PageRender rendered_png(const QString& program, const std::function<QStringList(const QString&)>& make, double dpi) {
  PageRender r;
  r.dpi = dpi;
  QTemporaryDir tmp;
  const QString png = QDir(tmp.path()).filePath(QStringLiteral("page.png"));
  int code = -1;
  run(program, make(png), &code);
  // Returns a fresh value, so a failed render does not carry the dpi of a good one.
  if (code != 0 || !r.image.load(png)) return PageRender{};
  r.image = r.image.convertToFormat(QImage::Format_RGB32);
  // The size comes from whole pixels, not from the PDF: at 144 dpi it moves in steps of half a
  // point and can differ slightly from the page box.
  r.width_pt = r.image.width() * 72 / dpi;
  r.height_pt = r.image.height() * 72 / dpi;
  return r;
}

}  // namespace

PageRender render_pdf_page_poppler(const QString& path, int page, double dpi) {
  const QString p = QString::number(page);
  return rendered_png(
      QStringLiteral("pdftoppm"),
      [&](const QString& png) {
        // pdftoppm adds ".png" to the name by itself, so it is given the path without its last
        // four characters.
        return QStringList{QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), p, QStringLiteral("-l"), p,
                           QStringLiteral("-png"), QStringLiteral("-singlefile"), path, png.chopped(4)};
      },
      dpi);
}

PageRender render_pdf_page_mupdf(const QString& path, int page, double dpi) {
  return rendered_png(
      QStringLiteral("mutool"),
      [&](const QString& png) {
        return QStringList{QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QString::number(dpi),
                           QStringLiteral("-o"), png, path, QString::number(page)};
      },
      dpi);
}

PageRender render_pdf_page_gs(const QString& path, int page, double dpi) {
  const QString p = QString::number(page);
  // Four alpha bits turn on smoothing for text and graphics, which Ghostscript leaves off by
  // default.
  return rendered_png(
      QStringLiteral("gs"),
      [&](const QString& png) {
        return QStringList{QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                           QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=png16m"),
                           QStringLiteral("-dTextAlphaBits=4"), QStringLiteral("-dGraphicsAlphaBits=4"),
                           QStringLiteral("-r%1").arg(dpi), QStringLiteral("-dFirstPage=") + p,
                           QStringLiteral("-dLastPage=") + p, QStringLiteral("-sOutputFile=") + png, path};
      },
      dpi);
}

int poppler_page_count(const QString& path) {
  int code = -1;
  const QString info = run(QStringLiteral("pdfinfo"), {path}, &code);
  // Unlike pdf_page_count_poppler, the pattern has no end-of-line anchor, so text after the number
  // is accepted.
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(?m)^Pages:\\s+(\\d+)")).match(info);
  return code == 0 && m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Each channel may differ by up to tol, tol itself included; alpha is ignored.
bool color_near(const QColor& a, const QColor& b, int tol) {
  return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
         std::abs(a.blue() - b.blue()) <= tol;
}

qsizetype pixels_apart(const PageRender& a, const PageRender& b, int tol) {
  // Renders that cannot be compared count as wholly different and as at least one pixel, so 0
  // always means equal size and all pixels within tol.
  if (!a.ok() || !b.ok() || a.image.size() != b.image.size())
    return std::max(qsizetype(a.image.width()) * a.image.height(), qsizetype(1));
  qsizetype n = 0;
  for (int y = 0; y < a.image.height(); ++y)
    for (int x = 0; x < a.image.width(); ++x)
      if (!color_near(QColor(a.image.pixel(x, y)), QColor(b.image.pixel(x, y)), tol)) ++n;
  return n;
}

bool render_contains(const PageRender& r, const QColor& c, int tol) {
  for (int y = 0; y < r.image.height(); ++y)
    for (int x = 0; x < r.image.width(); ++x)
      if (color_near(QColor(r.image.pixel(x, y)), c, tol)) return true;
  return false;
}

QRectF ink_box(const PageRender& r, double x0, double y0, double x1, double y1, const QColor& c) {
  // The size of a pixel in points. The loops step by it from half a pixel inside the area, so at
  // 144 dpi they sample at x0 + 0.25, x0 + 0.75 and so on.
  const double px = 72 / r.dpi;
  double left = 1e9, bottom = 1e9, right = -1e9, top = -1e9;
  for (double y = y0 + px / 2; y < y1; y += px)
    for (double x = x0 + px / 2; x < x1; x += px) {
      const QColor got = r.at(x, y);
      // With a valid colour, ink is what lies within 60 of it; without one, whatever is more than
      // 12 away from white.
      if (c.isValid() ? !color_near(got, c, 60) : color_near(got, Qt::white, 12)) continue;
      left = std::min(left, x), right = std::max(right, x), bottom = std::min(bottom, y), top = std::max(top, y);
    }
  // right is still below left only when no ink was found. The box joins pixel centres, so it is
  // one pixel smaller than the ink each way, and its y() is the lower edge, in PDF direction.
  return right < left ? QRectF() : QRectF(left, bottom, right - left, top - bottom);
}

bool pdf_need_appearances(const QString& path) {
  try {
    auto pdf = open(path);
    QPDFObjectHandle form = pdf->getRoot().getKey("/AcroForm");
    QPDFObjectHandle need = form.isDictionary() ? form.getKey("/NeedAppearances") : QPDFObjectHandle();
    return need.isBool() && need.getBoolValue();
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// An object as a text equal for equal objects wherever they are written (see pdf_widget_appearances).
std::string canonical(QPDFObjectHandle o, int depth) {
  // Ends loops, such as a resource dictionary that leads back to itself. Objects that differ only
  // below this depth come out equal.
  if (depth > 16) return "...";
  if (o.isStream()) {
    std::string s = "stream<<";
    // Length and filter entries are left out because the data is compared decoded: the same stream
    // compressed differently must give the same text.
    for (const auto& [key, value] : o.getDict().getDictAsMap())
      if (key != "/Length" && key != "/Filter" && key != "/DecodeParms") s += key + " " + canonical(value, depth + 1) + " ";
    QByteArray data;
    try {
      auto buf = o.getStreamData(qpdf_dl_all);
      data = QByteArray(reinterpret_cast<const char*>(buf->getBuffer()), static_cast<qsizetype>(buf->getSize()));
    } catch (const std::exception& e) {
      // The error text stands in for the data, so a stream that fails to decode still differs from
      // an empty one.
      data = QByteArray("unreadable: ") + e.what();
    }
    return s + ">> data " + std::to_string(data.size()) + " bytes " +
           QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex().toStdString();
  }
  if (o.isDictionary()) {
    std::string s = "<<";
    // The map is sorted by key, so << /B 1 /A 2 >> and << /A 2 /B 1 >> both give "<</A 2 /B 1 >>".
    // Values are followed through references, which keeps object numbers out of the text.
    for (const auto& [key, value] : o.getDictAsMap()) s += key + " " + canonical(value, depth + 1) + " ";
    return s + ">>";
  }
  if (o.isArray()) {
    std::string s = "[";
    for (QPDFObjectHandle item : o.getArrayAsVector()) s += canonical(item, depth + 1) + " ";
    return s + "]";
  }
  return o.unparseResolved();
}

}  // namespace

QStringList pdf_widget_appearances(const QString& path, int page) {
  QStringList list;
  try {
    auto pdf = open(path);
    QPDFObjectHandle pg = page_of(*pdf, page);
    if (!pg.isDictionary()) return {QStringLiteral("no page %1").arg(page)};
    for (QPDFAnnotationObjectHelper a : QPDFPageObjectHelper(pg).getAnnotations("/Widget")) {
      QPDFObjectHandle w = a.getObjectHandle();
      const std::string as = w.hasKey("/AS") ? w.getKey("/AS").unparseResolved() : "none";
      const std::string ap = w.hasKey("/AP") ? canonical(w.getKey("/AP"), 0) : "none";
      list << QString::fromStdString("/AS " + as + ", /AP " + ap);
    }
  } catch (const std::exception& e) {
    list << QString::fromUtf8(e.what());
  }
  return list;
}

QList<TextWord> pdf_words(const QString& path, int page) {
  QList<TextWord> words;
  QString p = QString::number(page);
  QString html = run(QStringLiteral("pdftotext"),
                     {QStringLiteral("-bbox"), QStringLiteral("-f"), p, QStringLiteral("-l"), p, path,
                      QStringLiteral("-")});
  QRegularExpression re(QStringLiteral(
      "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>"));
  auto it = re.globalMatch(html);
  while (it.hasNext()) {
    auto m = it.next();
    TextWord w;
    // Kept as pdftotext gives them: y runs down from the top of the page, the opposite of
    // PageRender::at.
    w.xmin = m.captured(1).toDouble();
    w.ymin = m.captured(2).toDouble();
    w.xmax = m.captured(3).toDouble();
    w.ymax = m.captured(4).toDouble();
    QString t = m.captured(5);
    // &amp; has to come last: a literal "&lt;" on the page is written "&amp;lt;", and decoding the
    // ampersand first would turn it into "<".
    t.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    w.text = t;
    words << w;
  }
  return words;
}

QString pdf_text(const QString& path, int page) {
  QString p = QString::number(page);
  // -raw keeps the text in content stream order instead of sorting it by layout.
  return run(QStringLiteral("pdftotext"),
             {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"), p,
              QStringLiteral("-l"), p, path, QStringLiteral("-")});
}

QString pdf_text_qt(const QString& path, int page) {
  QPdfDocument doc;
  doc.load(path);
  if (doc.status() != QPdfDocument::Status::Ready || page < 1 || page > doc.pageCount()) return {};
  return doc.getAllText(page - 1).text();
}

QList<FontInfo> pdf_fonts(const QString& path) {
  QList<FontInfo> fonts;
  QStringList lines = run(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'));
  // Columns are fixed-width; the dashed line under the header gives their extents.
  int dash = -1;
  for (int i = 0; i < lines.size(); ++i)
    if (lines[i].startsWith(QStringLiteral("----"))) {
      dash = i;
      break;
    }
  if (dash < 0) return fonts;
  QList<QPair<int, int>> cols;
  const QString& d = lines[dash];
  // Each run of dashes is a column, stored as start and length: "---- --" gives (0, 4) and (5, 2).
  for (int i = 0; i < d.size();) {
    if (d[i] == QLatin1Char('-')) {
      int j = i;
      while (j < d.size() && d[j] == QLatin1Char('-')) ++j;
      cols.append({i, j - i});
      i = j;
    } else {
      ++i;
    }
  }
  // Six columns are read below; further ones, such as the object number, are ignored.
  if (cols.size() < 6) return fonts;
  for (int i = dash + 1; i < lines.size(); ++i) {
    const QString& l = lines[i];
    if (l.trimmed().isEmpty()) continue;
    // Cut by position and not at blanks, since a type such as "CID TrueType" contains one and
    // would push the later columns along.
    auto col = [&](int k) { return l.mid(cols[k].first, cols[k].second).trimmed(); };
    FontInfo f;
    f.name = col(0);
    f.type = col(1);
    f.encoding = col(2);
    f.embedded = col(3) == QStringLiteral("yes");
    f.subset = col(4) == QStringLiteral("yes");
    f.unicode = col(5) == QStringLiteral("yes");
    fonts << f;
  }
  return fonts;
}
