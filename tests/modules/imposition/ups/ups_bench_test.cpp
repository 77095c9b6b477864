// A long job timed end to end. Disabled in the suite (it takes seconds); run it with
// --gtest_also_run_disabled_tests --gtest_filter='UpsBench.*'. It reports the time and checks
// only the sheets and the output's size against the input's.
#include "modules/imposition/ups/ups.h"

#include "shared/controls/measure.h"
#include "shared/controls/measure_n.h"
#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_probe.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <cstdio>
#include <random>

TEST(UpsBench, DISABLED_FiveHundredA4PagesEightUp) {
  Module1::pref_unit = "mm";
  Module1::size_tol = 1.0;
  Module1::default_font = "Helvetica";
  PdfLib pdf;
  Module1::pdfo = &pdf;
  ScriptedPrompter prompts;
  TestDir dir;

  // 500 A4 pages, each with its own vector content of a typical text page's weight.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> x(20, 575), y(20, 820);
  std::vector<FixturePage> pages(500);
  for (auto& p : pages) {
    p.label = QStringLiteral("Page");
    std::string c = "0.2 w\n";
    for (int i = 0; i < 600; ++i)
      c += std::to_string(x(rng)).substr(0, 6) + " " + std::to_string(y(rng)).substr(0, 6) + " m " +
           std::to_string(x(rng)).substr(0, 6) + " " + std::to_string(y(rng)).substr(0, 6) + " l S\n";
    p.content = c;
  }
  const QString in = dir.file("long.pdf");
  ASSERT_TRUE(write_fixture(in, pages));

  ups* w = ups::instance();
  w->Event_Open();
  w->sh_wd->setText("900");
  w->sh_ht->setText("640");
  w->prt_wd->setText("880");
  w->prt_ht->setText("620");
  w->cut_marks->setChecked(true);
  w->bleed->setText("0");
  w->bleed_length->setText("3");
  w->bleed_offset->setText("3");
  w->duplex->setChecked(false);
  w->job_desc->setText("[filename] [pageof] [date]");

  QElapsedTimer t;
  t.start();
  const bool ok = w->write_pdf(in);
  const qint64 ms = t.elapsed();
  ASSERT_TRUE(ok) << prompts.log.join(" | ").toStdString();
  EXPECT_EQ(w->total, 8);
  const qint64 in_size = QFileInfo(in).size(), out_size = QFileInfo(w->pdf_out).size();
  std::printf("500 pages 8-up: %lld ms, input %lld bytes, output %lld bytes (%+.1f %%)\n",
              static_cast<long long>(ms), static_cast<long long>(in_size), static_cast<long long>(out_size),
              100.0 * (out_size - in_size) / in_size);
  EXPECT_EQ(pdf_page_count(w->pdf_out), 500);
  EXPECT_LE(out_size, in_size * 11 / 10);
  delete w;
  Module1::pdfo = nullptr;
}
