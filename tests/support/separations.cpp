#include "support/separations.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>

CmykPlates gs_separations(const QString& pdf, int page, double dpi) {
  CmykPlates p;
  // Written to a file: the device goes back to fill in the lengths of its sections.
  QTemporaryDir dir;
  if (!dir.isValid()) return p;
  const QString psd = dir.filePath(QStringLiteral("plates.psd"));
  QProcess gs;
  gs.start(QStringLiteral("gs"), {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=psdcmyk",
                                  QStringLiteral("-r%1").arg(dpi), QStringLiteral("-dFirstPage=%1").arg(page),
                                  QStringLiteral("-dLastPage=%1").arg(page), "-sOutputFile=" + psd, pdf});
  if (!gs.waitForFinished(60000) || gs.exitCode() != 0) return p;
  QFile file(psd);
  if (!file.open(QIODevice::ReadOnly)) return p;
  const QByteArray all = file.readAll();
  // A Photoshop file: its header, three sections led by their lengths, then the channels one after
  // another, uncompressed, each ink given as 255 less its coverage.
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
