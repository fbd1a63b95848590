#include "core/dialogs.h"

#include <gtest/gtest.h>

#include "support/recording_runner.h"

// On this system the dialogs go through the active backend; the backends'
// exact argument lists are checked in the platform tests.

TEST(Dialogs, AskYesOnlyForTheYesAnswer) {
  RecordingScope rec;
  rec.runner.answer({.text = ""});
  EXPECT_TRUE(askYes("Υπάρχει νέα έκδοση 1.5.12 (δωρεάν).\nΘέλεις να την εγκαταστήσω τώρα;"));
  rec.runner.answer({.exitStatus = 1});
  EXPECT_FALSE(askYes("q"));
  rec.runner.answer({.cannotStart = true});
  EXPECT_FALSE(askYes("q"));
  ASSERT_EQ(rec.runner.calls().size(), 3u);
}

TEST(Dialogs, InfoIgnoresAFailingTool) {
  RecordingScope rec;
  rec.runner.answer({.cannotStart = true});
  info("Η αναβάθμιση δεν ολοκληρώθηκε.");
  ASSERT_EQ(rec.runner.calls().size(), 1u);
}

TEST(DialogsDeathTest, FatalExitsWithStatusOneEvenWithoutADialog) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        RecordingScope rec;
        rec.runner.answer({.cannotStart = true});
        fatal("Λείπει ο φάκελος app μέσα στο Vorkanta Vux.app.");
      },
      ::testing::ExitedWithCode(1), "");
}
