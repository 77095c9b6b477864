#include "support/separations.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// A Photoshop file as the device writes it: its header, three sections led by their lengths, then
// the channels one after another, uncompressed, each ink given as 255 less its coverage.
CmykPlates read_psd(const QByteArray& all, double dpi) {
  CmykPlates p;
  auto u = [&](qsizetype at, int bytes) {
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | uchar(all[at + i]);
    return v;
  };
  if (all.size() < 26 || !all.startsWith("8BPS")) return p;
  const int channels = int(u(12, 2)), h = int(u(14, 4)), w = int(u(18, 4));
  qsizetype at = 26;
  for (int section = 0; section < 3 && at + 4 <= all.size(); ++section) at += 4 + qsizetype(u(at, 4));
  if (channels < 4 || u(22, 2) != 8 || at + 2 > all.size() || u(at, 2) != 0) return p;
  at += 2;
  const qsizetype plane = qsizetype(w) * h;
  if (all.size() < at + plane * channels) return p;
  p.data.resize(plane * 4);
  for (qsizetype i = 0; i < plane; ++i)
    for (int ink = 0; ink < 4; ++ink) p.data[i * 4 + ink] = char(255 - uchar(all[at + ink * plane + i]));
  p.w = w, p.h = h, p.dpi = dpi;
  return p;
}

// Ghostscript's separations of the pages asked (all where first is 0), one file a page: the
// device goes back in its file to fill in the lengths of its sections, so it writes no pipe.
std::vector<CmykPlates> separations(const QStringList& pdfs, int first, double dpi) {
  std::vector<CmykPlates> out;
  QTemporaryDir dir;
  if (!dir.isValid()) return out;
  QStringList args = {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=psdcmyk", QStringLiteral("-r%1").arg(dpi),
                      "-sOutputFile=" + dir.filePath(QStringLiteral("p%04d.psd"))};
  if (first > 0) args << QStringLiteral("-dFirstPage=%1").arg(first) << QStringLiteral("-dLastPage=%1").arg(first);
  QProcess gs;
  gs.start(QStringLiteral("gs"), args + pdfs);
  if (!gs.waitForFinished(120000) || gs.exitStatus() != QProcess::NormalExit || gs.exitCode() != 0) return out;
  for (int n = 1;; ++n) {
    QFile file(dir.filePath(QString::asprintf("p%04d.psd", n)));
    if (!file.open(QIODevice::ReadOnly)) break;
    out.push_back(read_psd(file.readAll(), dpi));
  }
  return out;
}

}  // namespace

CmykPlates gs_separations(const QString& pdf, int page, double dpi) {
  std::vector<CmykPlates> p = separations({pdf}, page, dpi);
  return p.size() == 1 ? p[0] : CmykPlates();
}

std::vector<CmykPlates> gs_separations(const QStringList& pdfs, double dpi) { return separations(pdfs, 0, dpi); }

int plates_differ(const CmykPlates& want, const CmykPlates& got, int x, int y, int tolerance, std::string* first) {
  int wrong = 0;
  for (int j = 0; j < want.h; ++j)
    for (int i = 0; i < want.w; ++i) {
      const auto a = want.px(i, j), b = got.px(i + x, j + y);
      for (size_t ink = 0; ink < 4; ++ink) {
        if (std::abs(a[ink] - b[ink]) <= tolerance) continue;
        if (!wrong++ && first)
          *first = "at " + std::to_string(i) + "," + std::to_string(j) + " plate " + "CMYK"[ink] + ": " +
                   std::to_string(b[ink]) + " for " + std::to_string(a[ink]);
        break;
      }
    }
  return wrong;
}
