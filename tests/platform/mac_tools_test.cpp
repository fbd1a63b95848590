/*
 * Checks the osascript, ioreg, ditto, xattr and open commands that MacTools builds and how it
 * reads their canned answers, using the same recording runner. The way field shows whether run,
 * output or start was used for each call. A question counts as yes only when the trimmed output
 * equals the yes label exactly and the tool exited cleanly. screenSize and hardwareUUID parse
 * their tool's text and give no value or an empty string when the tool fails.
 */
#include <gtest/gtest.h>

#include "platform/tools.h"
#include "support/recording_runner.h"

using Args = std::vector<std::string>;

TEST(MacTools, MessageAndQuestionScripts) {
  RecordingScope rec;
  MacTools mac;
  mac.message("Vorkanta Vux", "Δεν βρέθηκε PHP:\nβάλε \"x\" \\");
  rec.runner.answer({.text = "Ναι\n"});
  EXPECT_TRUE(mac.question("Vorkanta Vux", "Θέλεις;", "Όχι", "Ναι"));
  auto& calls = rec.runner.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].way, "run");
  EXPECT_EQ(calls[0].command.program, "osascript");
  // message uses run with a single OK button, and its text goes through AppleScript quoting, so
  // quotes and backslashes each gain a backslash.
  EXPECT_EQ(calls[0].command.args,
            (Args{"-e",
                  "display dialog \"Δεν βρέθηκε PHP:\nβάλε \\\"x\\\" \\\\\" with title \"Vorkanta "
                  "Vux\" buttons {\"OK\"} default button 1"}));
  // question uses output because the name of the pressed button must be read back.
  EXPECT_EQ(calls[1].way, "output");
  EXPECT_EQ(calls[1].command.args,
            (Args{"-e",
                  "button returned of (display dialog \"Θέλεις;\" with title \"Vorkanta Vux\" "
                  "buttons {\"Όχι\", \"Ναι\"} default button \"Ναι\")"}));
}

TEST(MacTools, QuestionAnswers) {
  struct Case {
    CannedResult result;
    bool yes;
  } cases[] = {
      {{.text = "Ναι\n"}, true},
      {{.text = "  Ναι \n"}, true},
      {{.text = "ναι\n"}, false},
      {{.text = "Όχι\n"}, false},
      {{.text = ""}, false},
      {{.text = "Ναι\n", .exitStatus = 1}, false},
      {{.cannotStart = true}, false},
  };
  // Case counts, whitespace around the label does not, and a nonzero exit or a tool that cannot
  // start means no even when Ναι was printed.
  for (const Case& c : cases) {
    RecordingScope rec;
    rec.runner.answer(c.result);
    EXPECT_EQ(MacTools().question("Vorkanta Vux", "q", "Όχι", "Ναι"), c.yes) << c.result.text;
  }
}

TEST(MacTools, ChooserScripts) {
  RecordingScope rec;
  MacTools mac;
  rec.runner.answer({.text = "/Users/eleni/Φωτό/\n"});
  // The start folder is trimmed and quoted; only the newline is stripped from the answer, so its
  // trailing slash stays.
  EXPECT_EQ(mac.chooseFolder("Επιλογή φακέλου", "  /Users/a \"b\" \\c  "), "/Users/eleni/Φωτό/");
  rec.runner.answer({.text = "/x\n"});
  // A start folder of only whitespace counts as none, so the default location clause is left out.
  EXPECT_EQ(mac.chooseFolder("Επιλογή φακέλου", " \n"), "/x");
  rec.runner.answer({.exitStatus = 1});
  EXPECT_EQ(mac.chooseFolder("Επιλογή φακέλου", ""), "");
  // calls[2] is the third folder chooser and is not checked; the images chooser is calls[3].
  mac.chooseImages("Διάλεξε φωτογραφίες");
  mac.bringToFront(4321);

  auto& calls = rec.runner.calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].command.args,
            (Args{"-e",
                  "try\nset theFolder to choose folder with prompt \"Επιλογή φακέλου\" default "
                  "location (POSIX file \"/Users/a \\\"b\\\" \\\\c\")\nreturn POSIX path of "
                  "theFolder\non error\nreturn \"\"\nend try"}));
  EXPECT_EQ(calls[1].command.args,
            (Args{"-e",
                  "try\nset theFolder to choose folder with prompt \"Επιλογή φακέλου\"\nreturn "
                  "POSIX path of theFolder\non error\nreturn \"\"\nend try"}));
  // The try block turns a cancelled dialog into an empty string instead of an error, and every
  // chosen path ends with a linefeed.
  EXPECT_EQ(calls[3].command.args,
            (Args{"-e",
                  "try\nset theFiles to choose file with prompt \"Διάλεξε φωτογραφίες\" with "
                  "multiple selections allowed of type {\"public.jpeg\", \"public.png\", "
                  "\"public.webp\", \"JPEG\", \"PNG\"}\nset out to \"\"\nrepeat with f in "
                  "theFiles\nset out to out & POSIX path of f & linefeed\nend repeat\nreturn "
                  "out\non error\nreturn \"\"\nend try"}));
  // bringToFront uses run and targets the process by its unix id.
  EXPECT_EQ(calls[4].way, "run");
  EXPECT_EQ(calls[4].command.args,
            (Args{"-e",
                  "tell application \"System Events\" to set frontmost of every process whose "
                  "unix id is 4321 to true"}));
}

TEST(MacTools, ScreenSizeQuery) {
  const std::string script =
      "ObjC.import(\"AppKit\"); var f=$.NSScreen.mainScreen.frame; "
      "Math.round(f.size.width)+\",\"+Math.round(f.size.height)";
  // The exact length is fixed, so any change to the script text shows up here.
  ASSERT_EQ(script.size(), 112u);
  struct Case {
    CannedResult result;
    std::optional<std::pair<long, long>> size;
  } cases[] = {
      {{.text = "1920,1080\n"}, std::pair{1920L, 1080L}},
      {{.text = "640,480"}, std::pair{640L, 480L}},
      {{.text = "1920, 1080"}, std::pair{1920L, 0L}},
      {{.text = "1,2,3"}, std::nullopt},
      {{.text = "garbage"}, std::nullopt},
      {{.text = "1920,1080", .exitStatus = 1}, std::nullopt},
  };
  // A trailing newline is allowed and exactly one comma is needed; "1920, 1080" gives height 0
  // rather than failing, and a nonzero exit gives no size.
  for (const Case& c : cases) {
    RecordingScope rec;
    rec.runner.answer(c.result);
    auto size = MacTools().screenSize();
    ASSERT_EQ(rec.runner.calls().size(), 1u);
    EXPECT_EQ(rec.runner.calls()[0].command.program, "osascript");
    EXPECT_EQ(rec.runner.calls()[0].command.args, (Args{"-l", "JavaScript", "-e", script}));
    ASSERT_EQ(size.has_value(), c.size.has_value()) << c.result.text;
    if (size) {
      EXPECT_EQ(size->width, c.size->first) << c.result.text;
      EXPECT_EQ(size->height, c.size->second) << c.result.text;
    }
  }
}

TEST(MacTools, IoregUUID) {
  struct Case {
    std::string output, uuid;
  } cases[] = {
      {"+-o J314sAP  <class IOPlatformExpertDevice>\n    \"IOPlatformUUID\" = "
       "\"1A2B3C4D-0000-1111-2222-333344445555\"\n",
       "1A2B3C4D-0000-1111-2222-333344445555"},
      {"  IOPlatformUUID without a value\n  \"IOPlatformUUID\" = \"later\"\n", "later"},
      {"  \"IOPlatformSerialNumber\" = \"X\"\n", ""},
      {"", ""},
  };
  // The UUID is the quoted value on the first line that gives the key an = and a quoted value; a
  // line that only mentions the key is skipped.
  for (const Case& c : cases) {
    RecordingScope rec;
    rec.runner.answer({.text = c.output});
    EXPECT_EQ(MacTools().hardwareUUID(), c.uuid);
    EXPECT_EQ(rec.runner.calls()[0].command.program, "ioreg");
    EXPECT_EQ(rec.runner.calls()[0].command.args, (Args{"-rd1", "-c", "IOPlatformExpertDevice"}));
  }
  RecordingScope rec;
  // A well-formed line is ignored when ioreg exits nonzero.
  rec.runner.answer({.text = "\"IOPlatformUUID\" = \"X\"\n", .exitStatus = 1});
  EXPECT_EQ(MacTools().hardwareUUID(), "");
}

TEST(MacTools, BundleTools) {
  RecordingScope rec;
  MacTools mac;
  EXPECT_TRUE(mac.copyBundle("/a b/X.app", "/c/VorkantaVux.app.new"));
  mac.clearAttributes("/c/VorkantaVux.app");
  EXPECT_TRUE(mac.openBundle("/c/VorkantaVux.app", "VorkantaVux"));
  mac.openPrinterSettings();
  auto& calls = rec.runner.calls();
  // Here clearAttributes does run a command, xattr -cr, so four calls are recorded.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].way, "run");
  EXPECT_EQ(calls[0].command.program, "/usr/bin/ditto");
  // ditto takes the bundle path itself and merges it into the destination.
  EXPECT_EQ(calls[0].command.args, (Args{"/a b/X.app", "/c/VorkantaVux.app.new"}));
  EXPECT_EQ(calls[1].command.program, "/usr/bin/xattr");
  EXPECT_EQ(calls[1].command.args, (Args{"-cr", "/c/VorkantaVux.app"}));
  EXPECT_EQ(calls[2].way, "start");
  EXPECT_EQ(calls[2].command.program, "/usr/bin/open");
  EXPECT_EQ(calls[2].command.args, (Args{"/c/VorkantaVux.app"}));
  EXPECT_EQ(calls[3].way, "start");
  EXPECT_EQ(calls[3].command.program, "open");
  // Printer settings open through a settings URL handed to open, started rather than run.
  EXPECT_EQ(calls[3].command.args,
            (Args{"x-apple.systempreferences:com.apple.Print-Scan-Settings.extension"}));
}
