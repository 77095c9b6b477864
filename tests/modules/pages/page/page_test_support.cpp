/*
 * Writes fixture PDFs whose pages are labelled by position and reads those labels back, so a test
 * can tell which input page landed where.
 */
#include "page_test_support.h"

#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"

#include <QStringList>

QString PageTest::labelled(const QString& name, int n) {
  std::vector<FixturePage> pages(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    pages[size_t(i)].w = 419.53;
    pages[size_t(i)].h = 595.28;
    pages[size_t(i)].label = QStringLiteral("P%1").arg(i + 1);
  }
  const QString path = dir.file(name);
  EXPECT_TRUE(write_fixture(path, pages, true));
  return path;
}

QString PageTest::labels(const QString& path) {
  QStringList out;
  const int n = pdf_page_count(path);
  // The first line of the trimmed text counts as the label, so other text below it is ignored.
  for (int p = 1; p <= n; ++p) out << pdf_text(path, p).trimmed().section(u'\n', 0, 0);
  return out.join(u',');
}
