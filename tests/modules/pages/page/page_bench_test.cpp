// Long jobs timed end to end through the writers. Disabled in the suite; run them with
// --gtest_also_run_disabled_tests --gtest_filter='PageBench.*' (in a Release build).
#include "page_test_support.h"

#include "support/pdf_fixtures.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <cstdio>

class PageBench : public PageTest {};

TEST_F(PageBench, DISABLED_FiveHundredPagesIntoSingleFilesAndSeparated) {
  FixturePage p;
  p.label = QStringLiteral("Page");
  // Text, lines and a small RGB image of grey samples: the content scan cannot judge the image, so
  // every page is rendered, the slowest path of the grey test.
  p.content = "0 0 0 1 k 0.5 w 20 20 m 500 800 l S\n"
              "q 100 0 0 100 200 300 cm BI /W 2 /H 2 /CS /RGB /BPC 8 ID ";
  for (int i = 0; i < 4; ++i) p.content += std::string(3, char(40 + 50 * i));
  p.content += "\nEI Q";
  const QString in = dir.file("long.pdf");
  ASSERT_TRUE(write_fixture_repeated(in, p, 500));
  page* w = open();

  w->even_odd(6)->setChecked(true);
  w->ex_pages->setText("1");
  QElapsedTimer t;
  t.start();
  w->pdf_in = in;
  ASSERT_TRUE(w->get_split_pages());
  const double split = t.elapsed() / 1000.0;
  EXPECT_EQ(QDir(dir.file("Pages from long")).entryList(QDir::Files).size(), 500);

  w->even_odd(8)->setChecked(true);
  t.start();
  ASSERT_TRUE(w->bw_color());
  const double separation = t.elapsed() / 1000.0;
  std::printf("split 500 pages into 500 files: %.3f s\nseparation of 500 pages: %.3f s\n", split, separation);
}
