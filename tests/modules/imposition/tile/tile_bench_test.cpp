// One A0 page tiled onto A4 sheets, timed end to end. Disabled in the suite; run it with
// --gtest_also_run_disabled_tests --gtest_filter='TileBench.*' (in a Release build).
#include "tile_test_support.h"

#include "shared/controls/measure.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <cstdio>

class TileBench : public TileTest {};

TEST_F(TileBench, DISABLED_AZeroPageOntoAFourSheets) {
  FixturePage a0;
  a0.w = 2383.94;
  a0.h = 3370.39;
  a0.label = QStringLiteral("A0 poster");
  std::string c = "0.5 w\n";
  for (int i = 0; i < 2000; ++i)
    c += std::to_string(i % 2383) + " " + std::to_string((i * 7) % 3370) + " m " + std::to_string((i * 13) % 2383) +
         " " + std::to_string((i * 17) % 3370) + " l S\n";
  a0.content = c;
  const QString in = dir.file("poster.pdf");
  ASSERT_TRUE(write_fixture(in, {a0}));
  tile* w = open();
  a4_settings(w);
  w->pdf_in = in;
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(w->write_pdf());
  const double s = t.elapsed() / 1000.0;
  std::printf("A0 onto A4 with 10 mm overlap: %d sheets in %.3f s\n", pdf_page_count(w->pdf_out), s);
}
