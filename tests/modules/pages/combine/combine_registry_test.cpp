// The combining window is one the launcher and the replay can open, and its help text speaks of the
// window's own captions.
#include "combine_test_support.h"

#include "app/window_list.h"
#include "help/help_combine.h"
#include "shared/frame/drop_button.h"
#include "shared/window_registry.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>

TEST_F(CombineTest, RegisteredAndItsHelpMatchesTheCaptions) {
  register_windows();
  EXPECT_TRUE(window_registry::available("combine"));
  combine* w = open();
  const QString help = QString::fromUtf8(help_combine::text);
  const QStringList captions = {w->file_list->headerItem()->text(0), w->PushButton4->text(), w->constant->text(),
                                w->action_button->text(), w->PushButton2->text(), w->PushButton3->text(),
                                w->PushButton1->text()};
  for (const QString& c : captions) EXPECT_TRUE(help.contains("\"" + c + "\"")) << c.toStdString();
  for (const char* suffix : {"_Combined", "_Inserted", "_Replaced", "_Merged", "_Join_left", "_Join_right",
                             "_Join_top", "_Join_bottom", "_Join_Hor", "_Join_Ver"})
    EXPECT_TRUE(help.contains(suffix)) << suffix;
}
