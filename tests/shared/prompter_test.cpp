#include "shared/module1.h"
#include "support/scripted_prompter.h"

#include <gtest/gtest.h>

TEST(Prompter, ScriptedAnswersAndLogInOrder) {
  ScriptedPrompter p;
  p.yes_no_answers = {true};
  Module1::msgbox("Hello");
  EXPECT_TRUE(Module1::confirm("Save Preferences ?"));
  EXPECT_FALSE(Module1::clarification("Again ?"));  // queue empty: No
  EXPECT_EQ(p.messages(), QStringList{"Hello"});
  EXPECT_EQ(p.questions(), (QStringList{"Save Preferences ?", "Again ?"}));
}
