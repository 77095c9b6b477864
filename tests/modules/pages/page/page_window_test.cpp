// The extraction window: its opening, the fields each operation shows, the page field's
// shorthands, the two options, and the "page" step read back on replay.
#include "page_test_support.h"

#include "shared/frame/drop_button.h"
#include "shared/window_registry.h"
#include "support/window_area.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTabWidget>

namespace {

// "+"/"-" ticked, "v"/"h" shown, for the option controls; ex_pages and inter_pages by text.
QString state(page* w) {
  auto box = [](QCheckBox* b) {
    return QString(b->isChecked() ? "+" : "-") + (b->isHidden() ? "h" : "v");
  };
  return QStringList{QString::number(w->ex_index),
                     "pages:" + QString(w->ex_pages->isHidden() ? "h" : "v") + w->ex_pages->text(),
                     "hint:" + QString(w->Label13->isHidden() ? "h" : "v") + w->Label13->text().left(8),
                     "back:" + box(w->back), "last:" + box(w->last_page),
                     "sec:" + QString(w->sec_label->isHidden() ? "h" : "v") +
                         QString(w->inter_pages->isHidden() ? "h" : "v") + w->inter_pages->text() +
                         (w->inter_pages->isEnabled() ? "" : "d")}
      .join(' ');
}

}  // namespace

TEST_F(PageTest, OpensOnSelectPages) {
  page* w = open();
  EXPECT_EQ(w->windowTitle(), "Document Pages");
  EXPECT_EQ(own_area(w), QSize(900, 600));
  EXPECT_EQ(w->TabPanel1->tabText(0), "DOCUMENT PAGES");
  EXPECT_EQ(w->action_button->text(), "Extract PDF");
  EXPECT_TRUE(w->even_odd(0)->isChecked());
  EXPECT_EQ(w->even_odd(8)->text(), "Separate B&&W and Color Pages");
  EXPECT_EQ(state(w).toStdString(), "0 pages:v hint:ve.g. 1,5 back:-v last:-h sec:hh2");
  EXPECT_TRUE(w->progress->isHidden());
  EXPECT_TRUE(w->script_button->isHidden());
  EXPECT_EQ(w->copyright_label->text(), "Copyright line");
  EXPECT_EQ(w->open_dialog_title(), "Select PDF files to insert blank pages");
  EXPECT_TRUE(window_registry::available("page"));  // the launcher's "PAGES" button opens it
}

TEST_F(PageTest, EachOperationShowsItsFields) {
  page* w = open();
  w->ex_pages->setText("1,3");
  const char* expected[9] = {
      "0 pages:v hint:ve.g. 1,5 back:-v last:-h sec:hh1",
      "1 pages:h hint:h back:-h last:-h sec:hh1",
      "2 pages:h hint:h back:-h last:-h sec:hh1",
      "3 pages:h hint:h back:-h last:-h sec:hh1",
      "4 pages:h hint:h back:-h last:-v sec:vv2",
      "5 pages:v hint:ve.g. 1,5 back:-v last:-h sec:hh2",
      "6 pages:v hint:v30 (Spli back:-h last:-h sec:hh2",
      "7 pages:h hint:h back:-h last:-h sec:vv1",
      "8 pages:h hint:h back:+v last:-h sec:hh1",
  };
  for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 0}) {
    w->even_odd(i)->setChecked(true);
    EXPECT_EQ(state(w).toStdString(), expected[i]) << i;
  }
  w->even_odd(6)->setChecked(true);
  EXPECT_EQ(w->Label13->text(),
            "30 (Split into 30 page files) or 1-20,35-60,70-80 to split into three files, S2 to split as odd "
            "and even, Sn to split into n sections, PL for Portrait and Landscale");

  // Interleave: Last Page locks the count; leaving it for Even unticks it and frees the count.
  w->even_odd(4)->setChecked(true);
  w->last_page->setChecked(true);
  EXPECT_FALSE(w->inter_pages->isEnabled());
  w->last_page->setChecked(false);
  EXPECT_TRUE(w->inter_pages->isEnabled());
  w->last_page->setChecked(true);
  w->even_odd(1)->setChecked(true);
  EXPECT_EQ(state(w).toStdString(), "1 pages:h hint:h back:-h last:-h sec:hh1");
  // The separation ticks Include Back; Odd keeps the tick hidden; Select shows it unticked.
  w->even_odd(8)->setChecked(true);
  w->even_odd(2)->setChecked(true);
  EXPECT_EQ(state(w).toStdString(), "2 pages:h hint:h back:+h last:-h sec:hh1");
  w->even_odd(0)->setChecked(true);
  EXPECT_EQ(state(w).toStdString(), "0 pages:v hint:ve.g. 1,5 back:-v last:-h sec:hh1");
}

TEST_F(PageTest, PageFieldShorthands) {
  page* w = open();
  struct Case {
    const char* key;
    const char* before;
    const char* after;
  } cases[] = {{"o", "1-3", "O,E"}, {"E", "", "O,E"}, {"l", "x", "PL"}, {"P", "", "PL"},
               {"S", "S", "S"},     {"2", "S2", "S2"}, {"0", "30", "30"}};
  for (const Case& c : cases) {
    w->ex_pages->setText(c.before);
    w->ex_pages_KeyUp(c.key);
    EXPECT_EQ(w->ex_pages->text().toStdString(), c.after) << c.key;
  }
}

TEST_F(PageTest, StepReaderEdgeCases) {
  struct Case {
    const char* line;
    const char* expected;  // state after the reader
  } cases[] = {
      // The recorded operation first, then its fields.
      {"even_odd~0,0,0,1,0,0,0,0,0|ex_pages~|back~1|last_page~0|inter_pages~7|",
       "3 pages:h hint:h back:+h last:-h sec:hh7"},
      // The separation ticks Include Back; the later item unticks it.
      {"even_odd~0,0,0,0,0,0,0,0,1|back~0|", "8 pages:h hint:h back:-v last:-h sec:hh2"},
      // Several "1": the last one turned on decides.
      {"even_odd~0,1,0,0,0,1,0,0,0|", "5 pages:v hint:ve.g. 1,5 back:-v last:-h sec:hh1"},
      // All "0": Select Pages is turned off, the operation stays the opened one.
      {"even_odd~0,0,0,0,0,0,0,0,0|", "0 pages:v hint:ve.g. 1,5 back:-v last:-h sec:hh2"},
      // Keys in any case; a tenth value has no button; other windows' keys are passed over.
      {"EVEN_ODD~0,0,0,0,0,0,1,0,0,1|Ex_Pages~S2|sh_wd~3|", "6 pages:vS2 hint:v30 (Spli back:-h last:-h sec:hh2"},
      // Variables in braces are expanded in the fields, a missing one to nothing.
      {"even_odd~0,0,0,0,1,0,0,0,0|inter_pages~{n}{none}|last_page~1|", "4 pages:h hint:h back:-h last:+v sec:vv3d"},
      {"", "0 pages:v hint:ve.g. 1,5 back:-v last:-h sec:hh2"},
  };
  Module1::script_key = {"n"};
  Module1::script_var = {"3"};
  for (const Case& c : cases) {
    replay(c.line);
    QPointer<page> w = open();
    EXPECT_EQ(state(w).toStdString(), c.expected) << c.line;
    if (QString(c.line).startsWith("even_odd~0,0,0,0,0,0,0,0,0")) {
      for (int j = 0; j < 9; ++j) EXPECT_FALSE(w->even_odd(j)->isChecked());
    }
    delete w.data();
    Module1::script_file.close();
    Module1::openwindows.clear();
  }
}
