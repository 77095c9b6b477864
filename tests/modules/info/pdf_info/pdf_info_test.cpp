// The information window: the analysis and its report byte for byte, the box view, unreadable
// files, and the window's views and drop.
#include "modules/info/pdf_info/pdf_info.h"

#include "shared/module1.h"
#include "shared/pdf/pdflib.h"
#include "support/pdf_fixtures.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

constexpr double kA4w = 595.276, kA4h = 841.89;

class PdfInfo : public ::testing::Test {
protected:
  void SetUp() override {
    Module1::pref_unit = QStringLiteral("mm");
    Module1::openwindows.clear();
    Module1::pdfo = &pdf;
  }
  void TearDown() override {
    if (pdf_info* w = pdf_info::existing()) delete w;
    Module1::pdfo = nullptr;
  }
  FixturePage a4(std::optional<int> rotate = std::nullopt) {
    FixturePage p;
    p.w = kA4w;
    p.h = kA4h;
    p.rotate = rotate;
    p.markers = false;
    return p;
  }
  QString file(const char* name, const std::vector<FixturePage>& pages) {
    const QString path = dir.file(name);
    EXPECT_TRUE(write_fixture(path, pages));
    return path;
  }
  QString report(const std::vector<FixturePage>& pages, bool* table = nullptr) {
    PdfAnalysis a;
    QString error;
    EXPECT_TRUE(analyze_pdf(pdf, file("r.pdf", pages), a, &error)) << error.toStdString();
    return page_report(a, Module1::pref_unit, table);
  }
  TestDir dir;
  PdfLib pdf;
  ScriptedPrompter prompts;
};

TEST_F(PdfInfo, ReportTable) {
  const QString both = QStringLiteral("Page Size - Min : %1 mm     Max : %2 mm\rPage Count : 2     Different Page Orientation\r\r"
                                      "Page\tSize (mm) & Orientation\r1\t\t210.000 x 297.000\t0\r2\t\t%3\t%4\r");
  struct Case {
    std::vector<FixturePage> pages;
    QString unit;
    QString expected;
  };
  FixturePage thin_crop = a4();
  thin_crop.crop = FixtureRect{10, 10, 10.5, 400};  // narrower than a point: the media box counts
  FixturePage no_crop_odd = a4(-270);
  FixturePage tall_thin = a4();
  tall_thin.crop = FixtureRect{0, 0, 1, 0.5};  // a point wide is used, whatever its height
  const Case cases[] = {
      {{a4(), a4()}, "mm", "Page Size : 210.000 x 297.000 mm     Rotation : 0\r\rPage Count : 2"},
      {{a4(), a4(90)}, "mm", both.arg("210.000 x 210.000", "297.000 x 297.000", "297.000 x 210.000", "90")},
      {{a4(), a4(180)}, "mm", both.arg("210.000 x 297.000", "210.000 x 297.000", "210.000 x 297.000", "180")},
      {{no_crop_odd}, "mm", "Page Size : 297.000 x 210.000 mm     Rotation : -270\r\rPage Count : 1"},
      {{thin_crop}, "mm", "Page Size : 210.000 x 297.000 mm     Rotation : 0\r\rPage Count : 1"},
      {{tall_thin}, "pt", "Page Size : 1.000 x 0.500 pt     Rotation : 0\r\rPage Count : 1"},
      {{a4(), a4()}, "pt", "Page Size : 595.276 x 841.890 pt     Rotation : 0\r\rPage Count : 2"},
  };
  for (const Case& c : cases) {
    Module1::pref_unit = c.unit;
    EXPECT_EQ(report(c.pages), c.expected);
  }
  // Sizes that differ by any amount give the table, without the orientation column.
  FixturePage a_bit = a4();
  a_bit.w = kA4w + 0.001;
  Module1::pref_unit = "mm";
  bool table = false;
  const QString r = report({a4(), a_bit}, &table);
  EXPECT_TRUE(table);
  EXPECT_TRUE(r.contains("Page\tSize (mm)\r1\t\t210.000 x 297.000\r")) << r.toStdString();
  EXPECT_FALSE(r.contains("Orientation"));
}

TEST_F(PdfInfo, BoxView) {
  FixturePage full = a4();
  full.crop = FixtureRect{10, 10, 585.276, 831.89};
  full.art = FixtureRect{-10, 0, 100, 100};
  full.trim = FixtureRect{0, 0, 0, 0};  // written as zeros: still a box the page has
  full.bleed = FixtureRect{0, 0, 200, 200};
  PdfAnalysis a;
  ASSERT_TRUE(analyze_pdf(pdf, file("b.pdf", {full, full, full}), a, nullptr));
  EXPECT_EQ(box_rows(a, "").size(), 18);
  const QList<QStringList> two = box_rows(a, "2.9");
  ASSERT_EQ(two.size(), 6);
  EXPECT_EQ(two[0], (QStringList{"Media Box", "2", "0.00", "0.00", "210.00", "297.00"}));
  EXPECT_EQ(two[1], (QStringList{"Crop Box", "2", "3.53", "3.53", "202.94", "289.94"}));
  EXPECT_EQ(two[2][2], "-3.53");
  EXPECT_EQ(two[3], (QStringList{"Trim Box", "2", "0.00", "0.00", "0.00", "0.00"}));
  EXPECT_EQ(two[5], QStringList(6, QString()));
  EXPECT_TRUE(box_rows(a, "0").isEmpty());
  EXPECT_TRUE(box_rows(a, "9").isEmpty());

  // Inherited boxes are the page's; absent trim and bleed add no rows.
  FixturePage inherit = a4();
  inherit.crop = FixtureRect{0, 0, 500, 700};
  inherit.inherit_media = inherit.inherit_crop = true;
  ASSERT_TRUE(analyze_pdf(pdf, file("i.pdf", {inherit}), a, nullptr));
  const QList<QStringList> rows = box_rows(a, "1");
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0][0], "Media Box");
  EXPECT_EQ(rows[1][0], "Crop Box");
  Module1::pref_unit = "in";
  EXPECT_EQ(box_rows(a, "1")[0][4], "8.27");
}

TEST_F(PdfInfo, UnreadableFilesAreNamedAndLeaveNoResults) {
  struct Case {
    const char* name;
    std::function<bool(const QString&)> make;
    bool readable;
  };
  const Case cases[] = {
      {"damaged.pdf", write_damaged_pdf, false},
      {"text.pdf", write_not_pdf, false},
      {"locked.pdf", [](const QString& p) { return write_encrypted_pdf(p, "user", "owner"); }, false},
      {"pageless.pdf", [](const QString& p) { return write_fixture(p, {}); }, false},
      {"owner_only.pdf", [](const QString& p) { return write_encrypted_pdf(p, "", "owner"); }, true},
  };
  Module1::openwindows << "pdf_info";
  pdf_info* w = pdf_info::instance();
  w->show();
  for (const Case& c : cases) {
    // A good file first, so that a failure has results to clear.
    w->action_button_DropObject({file("good.pdf", {a4(), a4()})});
    ASSERT_EQ(w->result.pc, 2);
    prompts.log.clear();
    const QString path = dir.file(c.name);
    ASSERT_TRUE(c.make(path)) << c.name;
    w->action_button_DropObject({path});
    if (c.readable) {
      EXPECT_TRUE(prompts.messages().isEmpty()) << c.name;
      EXPECT_EQ(w->result.pc, 1) << c.name;
      continue;
    }
    ASSERT_EQ(prompts.messages().size(), 1) << c.name;
    EXPECT_TRUE(prompts.messages()[0].startsWith(QStringLiteral("Unable to open ") + c.name + "\r")) << c.name;
    EXPECT_EQ(w->result.pc, 0) << c.name;
    EXPECT_TRUE(w->report_text().isEmpty()) << c.name;
  }
}

TEST_F(PdfInfo, WindowViewsDropAndAlignment) {
  Module1::openwindows << "pdf_info";
  pdf_info* w = pdf_info::instance();
  w->show();
  EXPECT_EQ(w->page_no->text(), "1");
  // Before any analysis "View Page" shows an empty report.
  w->view_page_Action();
  EXPECT_TRUE(w->report_text().isEmpty());
  EXPECT_TRUE(prompts.log.isEmpty());

  // Only the first of several dropped files is analysed.
  const QString one = file("one.pdf", {a4()});
  const QString mixed = file("mixed.pdf", {a4(), a4(90), a4()});
  w->action_button_DropObject({mixed, one});
  EXPECT_EQ(w->pdf_file->text(), "mixed.pdf");
  EXPECT_EQ(w->result.pc, 3);
  EXPECT_TRUE(w->report_left_aligned());

  // The box list replaces the report; a dropped file brings the report back.
  w->view_bbox_Action();
  EXPECT_TRUE(w->property_list->isVisible());
  EXPECT_FALSE(w->content->isVisible());
  EXPECT_EQ(w->property_list->topLevelItemCount(), 2);
  w->view_bbox_Action();
  EXPECT_EQ(w->property_list->topLevelItemCount(), 2);  // the same rows once, not twice
  w->action_button_DropObject({one});
  EXPECT_TRUE(w->content->isVisible());
  EXPECT_FALSE(w->property_list->isVisible());
  EXPECT_TRUE(w->report_text().startsWith("Page Size : "));
  EXPECT_TRUE(w->report_left_aligned());  // once a table was shown, for the window's life

  // "Select", then cancel: the name goes, the results stay.
  w->PushButton16_Action();
  EXPECT_TRUE(w->pdf_file->text().isEmpty());
  w->view_page_Action();
  EXPECT_TRUE(w->report_text().startsWith("Page Size : "));

  w->close();
  EXPECT_TRUE(Module1::openwindows.isEmpty());
  pdf_info* again = pdf_info::instance();
  EXPECT_NE(again, w);
  again->show();
  EXPECT_TRUE(again->report_text().isEmpty());
  EXPECT_FALSE(again->report_left_aligned());
}

}  // namespace
