#include "page_test_support.h"

#include "shared/script_step.h"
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
  for (int p = 1; p <= n; ++p) out << pdf_text(path, p).trimmed().section(u'\n', 0, 0);
  return out.join(u',');
}

void PageTest::replay(const QString& parameter_line) {
  const QString path = dir.file("replay.sts");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(("page\n" + parameter_line + "\n").toUtf8());
  f.close();
  Module1::run_mode = "r";
  Module1::script_file.file = std::make_unique<QFile>(path);
  ASSERT_TRUE(Module1::script_file.file->open(QIODevice::ReadOnly));
  Module1::script_file.stream = std::make_unique<QTextStream>(Module1::script_file.file.get());
  script_step::read_line(*Module1::script_file.stream);
}

void PageTest::start_recording() {
  Module1::run_mode = "n";
  Module1::script_file_out.file = std::make_unique<QFile>(dir.file("rec.sts"));
  ASSERT_TRUE(Module1::script_file_out.file->open(QIODevice::WriteOnly));
  Module1::script_file_out.stream = std::make_unique<QTextStream>(Module1::script_file_out.file.get());
}

QString PageTest::recorded() {
  Module1::script_file_out.close();
  QFile f(dir.file("rec.sts"));
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.readAll());
}
