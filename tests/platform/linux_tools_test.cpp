/*
 * Drives LinuxTools through a RecordingScope whose runner logs each command and returns the answer
 * set before a call, then checks the exact zenity, cp, xdg-open and launch commands. A call with
 * no answer set succeeds with empty text, as the second question shows. The machine id and copy
 * tests use real files in a TempDir instead of the runner.
 */
#include <gtest/gtest.h>

#include "platform/tools.h"
#include "support/recording_runner.h"
#include "support/temp_dir.h"

using Args = std::vector<std::string>;

TEST(LinuxTools, DialogArguments) {
  RecordingScope rec;
  LinuxTools linux;
  linux.message("Vorkanta Vux", "Δεν βρέθηκε PHP:\n<b>x</b>");
  // Exit status 1 makes the first question read as the cancel button; the next question, with no
  // answer set, reads as yes.
  rec.runner.answer({.exitStatus = 1});
  EXPECT_FALSE(linux.question("Vorkanta Vux", "Θέλεις;", "Όχι", "Ναι"));
  EXPECT_TRUE(linux.question("Vorkanta Vux", "Θέλεις;", "Όχι", "Ναι"));
  auto& calls = rec.runner.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].command.program, "zenity");
  // --no-markup keeps the <b> tags as literal text, and the labels come straight from the
  // arguments.
  EXPECT_EQ(calls[0].command.args, (Args{"--title=Vorkanta Vux", "--info", "--no-markup",
                                         "--ok-label=OK", "--text=Δεν βρέθηκε PHP:\n<b>x</b>"}));
  EXPECT_EQ(calls[1].command.args,
            (Args{"--title=Vorkanta Vux", "--question", "--no-markup", "--ok-label=Ναι",
                  "--cancel-label=Όχι", "--text=Θέλεις;"}));
}

TEST(LinuxTools, ChooserArguments) {
  RecordingScope rec;
  LinuxTools linux;
  rec.runner.answer({.text = "/home/e/Φωτό\n"});
  // The start folder is trimmed and given a trailing slash; its quotes and backslashes pass
  // unescaped because no shell is involved, and the answer loses its newline.
  EXPECT_EQ(linux.chooseFolder("Επιλογή φακέλου", " /home/a \"b\" \\c "), "/home/e/Φωτό");
  rec.runner.answer({.exitStatus = 1});
  // A cancelled chooser (exit 1) yields an empty string, and an empty start folder leaves out
  // --filename.
  EXPECT_EQ(linux.chooseFolder("Επιλογή φακέλου", ""), "");
  rec.runner.answer({.text = "/a.jpg\n/b c.png\n"});
  // Image paths come back exactly as printed, one per line, with the trailing newline kept.
  EXPECT_EQ(linux.chooseImages("Διάλεξε φωτογραφίες"), "/a.jpg\n/b c.png\n");
  auto& calls = rec.runner.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].command.args,
            (Args{"--title=Επιλογή φακέλου", "--file-selection", "--directory",
                  "--filename=/home/a \"b\" \\c/"}));
  EXPECT_EQ(calls[1].command.args,
            (Args{"--title=Επιλογή φακέλου", "--file-selection", "--directory"}));
  EXPECT_EQ(calls[2].command.args,
            (Args{"--title=Διάλεξε φωτογραφίες", "--file-selection", "--multiple",
                  "--separator=\n",
                  "--file-filter=Εικόνες | *.jpg *.jpeg *.png *.webp *.JPG *.JPEG *.PNG *.WEBP"}));
}

TEST(LinuxTools, PrinterSettingsFallsBackToTheWebInterface) {
  RecordingScope rec;
  // Because system-config-printer cannot start, the web interface of the local print service is
  // opened instead.
  rec.runner.answer({.cannotStart = true});
  LinuxTools().openPrinterSettings();
  auto& calls = rec.runner.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].way, "start");
  EXPECT_EQ(calls[0].command.program, "system-config-printer");
  EXPECT_EQ(calls[1].command.program, "xdg-open");
  EXPECT_EQ(calls[1].command.args, (Args{"http://localhost:631/printers/"}));
}

TEST(LinuxTools, BundleTools) {
  RecordingScope rec;
  LinuxTools linux;
  EXPECT_TRUE(linux.copyBundle("/a b/X.app", "/c/VorkantaVux.app.new"));
  linux.clearAttributes("/c/VorkantaVux.app");
  EXPECT_TRUE(linux.openBundle("/c/VorkantaVux.app", "VorkantaVux"));
  auto& calls = rec.runner.calls();
  // clearAttributes records no command here, so only the copy and the launch appear.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].way, "run");
  EXPECT_EQ(calls[0].command.program, "/bin/cp");
  // The trailing "/." copies the source's contents into the destination, merging into it when it
  // already exists.
  EXPECT_EQ(calls[0].command.args, (Args{"-a", "/a b/X.app/.", "/c/VorkantaVux.app.new"}));
  EXPECT_EQ(calls[1].way, "start");
  EXPECT_EQ(calls[1].command.program, "/c/VorkantaVux.app/Contents/MacOS/VorkantaVux");
  // The launch runs the bundle's executable directly, in a new session.
  EXPECT_TRUE(calls[1].command.newSession);
}

TEST(LinuxTools, MachineIdFromTheFirstReadableFile) {
  TempDir tmp;
  LinuxTools linux;
  linux.machineIdFiles[0] = tmp / "etc-machine-id";
  linux.machineIdFiles[1] = tmp / "dbus-machine-id";
  // Neither file exists yet, so the id is empty; once both are readable the first in the list
  // wins, and whitespace is trimmed.
  EXPECT_EQ(linux.hardwareUUID(), "");
  putFile(tmp / "dbus-machine-id", "0123abcd\n");
  EXPECT_EQ(linux.hardwareUUID(), "0123abcd");
  putFile(tmp / "etc-machine-id", " ffee \n");
  EXPECT_EQ(linux.hardwareUUID(), "ffee");
}

TEST(LinuxTools, RealCopyMergesLikeDitto) {
  TempDir tmp;
  putFile(tmp / "src/Contents/MacOS/VorkantaVux", "#!/bin/sh\n", 0755);
  putFile(tmp / "dst/old.txt", "kept");
  // Files already in the destination survive the copy, a fresh destination is created, and a
  // missing source fails.
  ASSERT_TRUE(LinuxTools().copyBundle(tmp / "src", tmp / "dst"));
  EXPECT_EQ(slurp(tmp / "dst/Contents/MacOS/VorkantaVux"), "#!/bin/sh\n");
  EXPECT_EQ(slurp(tmp / "dst/old.txt"), "kept");
  ASSERT_TRUE(LinuxTools().copyBundle(tmp / "src", tmp / "fresh"));
  EXPECT_EQ(slurp(tmp / "fresh/Contents/MacOS/VorkantaVux"), "#!/bin/sh\n");
  EXPECT_FALSE(LinuxTools().copyBundle(tmp / "missing", tmp / "other"));
}
