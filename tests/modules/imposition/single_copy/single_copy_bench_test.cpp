// A long card run timed end to end. Disabled in the suite (it takes seconds to generate); run it
// with --gtest_also_run_disabled_tests --gtest_filter='SingleCopyBench.*' in a Release build. It
// reports the time and checks only what does not hang on the machine: the sheets and the bytes
// each adds beyond the input.
#include "modules/imposition/single_copy/single_copy.h"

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

TEST(SingleCopyBench, DISABLED_ThousandSheetsOfCards) {
  Module1::pref_unit = "mm";
  Module1::size_tol = 1.0;
  Module1::default_font = "Helvetica";
  Module1::run_mode.clear();
  PdfLib pdf;
  Module1::pdfo = &pdf;
  ScriptedPrompter prompts;
  TestDir dir;

  // 21,000 cards of 85 x 55 mm, one card design: repeated by reference, as a layout program writes
  // a card run, and copied page by page, as a page-copying tool does (every page its own resource
  // dictionary, all equal).
  FixturePage card;
  card.w = 240.94;
  card.h = 155.91;
  card.label = QStringLiteral("Card");
  const QString shared = dir.file("cards.pdf"), copied = dir.file("copied.pdf");
  ASSERT_TRUE(write_fixture_shared(shared, card, 21000));
  ASSERT_TRUE(write_fixture_copied(copied, card, 21000));

  for (const QString& in : {shared, copied}) {
    single_copy* w = single_copy::instance();
    w->Event_Open();
    w->sh_wd->setText("320");
    w->sh_ht->setText("450");
    w->prt_wd->setText("315");
    w->prt_ht->setText("445");
    w->columns->setText("3");
    w->rows->setText("7");
    w->auto_rotate->setChecked(false);
    w->duplex->setChecked(false);
    w->cut_stack->setChecked(true);
    w->cut_marks->setChecked(true);
    w->bleed->setText("0");
    w->bleed_length->setText("3");
    w->bleed_offset->setText("2");
    w->pdf_in = in;

    QElapsedTimer t;
    t.start();
    const bool ok = w->write_pdf();
    const qint64 ms = t.elapsed();
    ASSERT_TRUE(ok) << prompts.log.join(" | ").toStdString();
    const qint64 in_size = QFileInfo(in).size(), out_size = QFileInfo(w->pdf_out).size();
    EXPECT_EQ(pdf_page_count(w->pdf_out), 1000);
    std::printf("21,000 cards (%s) 21-up on 1,000 SRA3 sheets: %lld ms, input %lld bytes, output %lld bytes, "
                "%.0f bytes per sheet beyond the input\n",
                in == shared ? "by reference" : "copied page by page", static_cast<long long>(ms),
                static_cast<long long>(in_size), static_cast<long long>(out_size), double(out_size - in_size) / 1000);
    EXPECT_LE(out_size - in_size, 400 * 1000);
    delete w;
  }
  Module1::pdfo = nullptr;
}
