// The rotation window: its opening, the mode, page-choice and direction switches, the dialog, and
// its registration and help text.
#include "rotate_test_support.h"

#include "app/window_list.h"
#include "help/help_rotate.h"
#include "shared/controls/page_list.h"
#include "shared/frame/drop_button.h"
#include "shared/window_registry.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// caption | angle | field text and e(nabled)/d(isabled) | sindex | angle shown | Landscape shown |
// direction group shown | direction chosen
QString state(rotate* w) {
  // A group counts as shown only if both widgets looked at are visible; otherwise its place holds
  // "-". Joining everything into one line lets a case compare the whole window at once, so a side
  // effect on an unrelated control fails too.
  return QStringList{w->action_button->text(),
                     w->rot->currentText(),
                     w->ex_pages->text() + (w->ex_pages->isEnabled() ? ":e" : ":d"),
                     QString::number(w->sindex),
                     w->rot->isVisible() && w->Label12->isVisible() ? "angle" : "-",
                     w->sides(4)->isVisible() && w->sides(5)->isVisible() ? "orient" : "-",
                     w->Placard2->isVisible() && w->hor_ver(0)->isVisible() ? "dir" : "-",
                     w->hor_ver(0)->isChecked() ? "H" : w->hor_ver(1)->isChecked() ? "V" : "?"}
      .join(" | ");
}

void click(rotate* w, const QString& what) {
  // Every word used in a case, apart from those starting with "angle", needs an entry here, since
  // value() returns a null pointer for an unknown one.
  const QMap<QString, QRadioButton*> buttons = {
      {"rotate", w->rotate_flip(0)}, {"flip", w->rotate_flip(1)}, {"horizontal", w->hor_ver(0)},
      {"vertical", w->hor_ver(1)},   {"odd", w->sides(0)},        {"even", w->sides(1)},
      {"all", w->sides(2)},          {"select", w->sides(3)},     {"landscape", w->sides(4)},
      {"portrait", w->sides(5)}};
  // "angle180" selects the entry "180": the five letters are cut off.
  if (what.startsWith("angle")) w->rot->setCurrentText(what.mid(5));
  else buttons.value(what)->click();
}

} // namespace

TEST_F(RotateTest, SwitchesSetTheLayoutCaptionAngleAndPageField) {
  // The cases fix what each switch leaves alone. Leaving Landscape or Portrait for Odd keeps the
  // angle, whether set by the choice (270) or by hand (90). Going to Flip keeps the page choice
  // and the angle although both orientation buttons are hidden. The direction V lasts while
  // rotating, but entering Flip again sets it back to H.
  const struct {
    const char* clicks;
    const char* state;
  } cases[] = {
      {"", "Rotate Pages | 90 | All:d | 2 | angle | orient | - | H"},
      {"flip", "Flip Pages | 90 | All:d | 2 | - | - | dir | H"},
      {"flip vertical rotate", "Rotate Pages | 90 | All:d | 2 | angle | orient | - | V"},
      {"flip vertical rotate flip", "Flip Pages | 90 | All:d | 2 | - | - | dir | H"},
      {"landscape", "Rotate Pages | 270 | All:d | 4 | angle | orient | - | H"},
      {"landscape angle90 odd", "Rotate Pages | 90 | Odd:d | 0 | angle | orient | - | H"},
      {"portrait odd", "Rotate Pages | 270 | Odd:d | 0 | angle | orient | - | H"},
      {"landscape flip", "Flip Pages | 270 | All:d | 4 | - | - | dir | H"},
      {"select", "Rotate Pages | 90 | 1:e | 3 | angle | orient | - | H"},
      {"select even", "Rotate Pages | 90 | Even:d | 1 | angle | orient | - | H"},
      {"angle180 flip rotate", "Rotate Pages | 180 | All:d | 2 | angle | orient | - | H"},
  };
  for (const auto& c : cases) {
    rotate* w = open();
    // SkipEmptyParts makes the empty text mean no clicks at all, which checks the opening state.
    for (const QString& k : QString(c.clicks).split(' ', Qt::SkipEmptyParts)) click(w, k);
    // As a std::string the line is printed readably when a case fails.
    EXPECT_EQ(state(w).toStdString(), c.state) << c.clicks;
    delete w;
  }
}

TEST_F(RotateTest, OpensWithItsDefaults) {
  rotate* w = open();
  EXPECT_EQ(w->windowTitle(), "Rotate or Flip Pages");
  // Equal limits mean that the window has a fixed size.
  EXPECT_EQ(w->minimumSize(), w->maximumSize());
  EXPECT_EQ(w->TabPanel1->tabText(0), "ROTATE OR FLIP PAGES");
  EXPECT_FALSE(w->progress->isVisible());
  EXPECT_FALSE(w->script_button->isVisible());
  EXPECT_FALSE(w->pdf_file->isEnabled());
  EXPECT_TRUE(w->rotate_flip(0)->isChecked());
  EXPECT_EQ(w->copyright_label->text(), "Copyright line");
  // The hint shows the form a selection takes: single pages and ranges, separated by commas.
  EXPECT_EQ(w->Label13->text(), "e.g. 1,5-7,10");
  // The Select Pages field gets the focus with its text selected.
  w->activateWindow();
  w->sides(3)->click();
  // Lets events that are still waiting run before the selection is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(w->ex_pages->selectedText(), "1");
  // The dialog's title; cancelled, it changes nothing and runs no job.
  Module1::files = QStringList{"keep.pdf"};
  w->action_button->click();
  EXPECT_TRUE(prompts.log.contains("open: Select PDF files to insert blank pages"));
  EXPECT_EQ(Module1::files, QStringList({"keep.pdf"}));
}

TEST_F(RotateTest, RegisteredAndItsHelpMatchesTheCaptions) {
  // Fills the registry that the next line asks.
  register_windows();
  EXPECT_TRUE(window_registry::available("rotate"));
  const QString help = QString::fromUtf8(help_rotate::text);
  // The help quotes the button captions and the endings of the output names, so a change to either
  // has to be made in the help text as well.
  for (const char* caption : {"\"Rotate Pages\"", "\"Flip Pages\"", "_rotated", "_flipped"})
    EXPECT_TRUE(help.contains(caption)) << caption;
}
