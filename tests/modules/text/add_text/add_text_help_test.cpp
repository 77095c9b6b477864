// The help window speaks of the window's own captions, and the launcher can open the window.
#include "add_text_test_support.h"

#include "app/window_list.h"
#include "help/help_add_text.h"
#include "shared/window_registry.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>

TEST_F(AddTextTest, HelpTextQuotesTheWindowsCaptions) {
  add_text* w = open();
  QStringList captions;
  for (QLabel* l : w->findChildren<QLabel*>()) captions << l->text();
  for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) captions << b->text();
  // Words that stand in fields rather than on controls.
  const QStringList field_words = {"Right,Left", "Bottom,Top", "$", "_text", "VDP", "1 of 120"};
  const QRegularExpression quoted("\"([^\"]+)\"");
  int checked = 0;
  for (auto it = quoted.globalMatch(QString::fromUtf8(help_add_text::text)); it.hasNext(); ++checked) {
    const QString q = it.next().captured(1);
    EXPECT_TRUE(captions.contains(q) || field_words.contains(q)) << q.toStdString();
  }
  EXPECT_GE(checked, 5);
}

TEST_F(AddTextTest, TheWindowIsRegistered) {
  register_windows();
  EXPECT_TRUE(window_registry::available("add_text"));
}
