/*
 * Drives maybeUpdate and updateStep against the local HTTPS server, with HOME moved into a
 * temporary folder. A recording runner logs each command and supplies scripted dialog answers.
 * recordEnd stores the status handed to the end callback in endedWith, so -1 afterwards means the
 * end callback was never called.
 */
#include "update/maybe_update.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "https_fixture.h"
#include "support/recording_runner.h"
#include "support/temp_dir.h"
#include "update/file_sha.h"
#include "zip_fixture.h"

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

namespace {

// A plain function has no fixture to write to, so the result lives here, and each Fixture resets
// it.
int endedWith = -1;
void recordEnd(int status) { endedWith = status; }

struct Fixture {
  TempDir tmp;
  // HOME points inside tmp, so the update folder and the log below land there and are removed with
  // it.
  ScopedEnv home{"HOME", tmp / "home"};
  TestCertificates certs = makeCertificates(tmp / "certs");
  TestHttpsServer server{certs, tmp.path()};
  std::string webApp = tmp / "app";
  std::string update = tmp / "home/Library/Application Support/Vorkanta Vux/update";
  std::string updateLog = tmp / "home/Library/Application Support/Vorkanta Vux/vux-update.log";
  RecordingScope rec;

  Fixture() { endedWith = -1; }
  UpdateServer updateServer() const { return {server.baseUrl(), certs.caFile}; }
  void announce(const std::string& manifest) {
    server.route("/vux/update/latest.json", {{"body", manifest}});
  }
  // zenity's question, answered yes (status 0) or no.
  void answer(bool yes) { rec.runner.answer({.exitStatus = yes ? 0 : 1}); }
};

// The exact arguments of the yes/no question, with the offered version placed in its text.
Args question(const std::string& version) {
  return {"--title=Vorkanta Vux", "--question", "--no-markup", "--ok-label=Ναι", "--cancel-label=Όχι",
          "--text=Υπάρχει νέα έκδοση " + version + " (δωρεάν).\nΘέλεις να την εγκαταστήσω τώρα;"};
}

}  // namespace

TEST(MaybeUpdate, WhatIsOffered) {
  struct Case {
    const char* installed;  // VERSION; nullptr: none, so the build's 1.5.11
    const char* manifest;
    const char* asked;      // the version in the question; nullptr: no question
  } cases[] = {
      {nullptr, R"({"version":"1.5.12"})", "1.5.12"},
      {"1.9.9\n", R"({"version":"1.10.0"})", "1.10.0"},
      {nullptr, R"({"version":"2.0.0-beta"})", "2.0.0-beta"},
      {nullptr, R"({"version":"1.5.11"})", nullptr},
      {nullptr, R"({"version":"v1.5.11"})", nullptr},
      {nullptr, R"({"version":"V2.0.0"})", nullptr},
      {"1.6.0\n", R"({"version":"1.5.12"})", nullptr},
      {nullptr, R"({"version":""})", nullptr},
      {nullptr, R"({})", nullptr},
  };
  // A question appears only for a version newer than the installed one. 1.10.0 beats 1.9.9, so the
  // parts compare as numbers. An equal, older, empty, missing or v-prefixed version asks nothing.
  for (const Case& c : cases) {
    Fixture f;
    // The installed version is read from VERSION despite its trailing newline.
    if (c.installed) putFile(f.webApp + "/VERSION", c.installed);
    f.announce(c.manifest);
    f.answer(false);
    auto updated = maybeUpdate(f.webApp, f.updateServer(), recordEnd);
    // Nothing to offer and a declined offer both count as success.
    EXPECT_TRUE(updated) << c.manifest << ": " << updated.error().message;
    if (c.asked) {
      ASSERT_EQ(f.rec.runner.calls().size(), 1u) << c.manifest;
      EXPECT_EQ(f.rec.runner.calls()[0].command.args, question(c.asked)) << c.manifest;
    } else {
      EXPECT_TRUE(f.rec.runner.calls().empty()) << c.manifest;
    }
    EXPECT_FALSE(fs::exists(f.update)) << c.manifest;
    EXPECT_EQ(endedWith, -1);
  }
}

TEST(MaybeUpdate, YesHandsOverToTheRelaunchScript) {
  Fixture f;
  std::string zip = f.tmp / "package.zip";
  writeZip(zip, bundleEntries("VorkantaVux.app/", "1.5.12"));
  f.server.route("/vux/download/VorkantaVux-Mac.zip", {{"file", zip}});
  // The manifest carries the zip's real digest, so the download passes its check.
  f.announce(R"({"version":"1.5.12","mac_sha256":")" + *fileSHA(zip) + "\"}");
  f.answer(true);

  auto updated = maybeUpdate(f.webApp, f.updateServer(), recordEnd);
  ASSERT_TRUE(updated) << updated.error().message;
  EXPECT_EQ(endedWith, 0);
  auto& calls = f.rec.runner.calls();
  // Two calls: the question, then /bin/bash started on the relaunch script.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].way, "start");
  EXPECT_EQ(calls[1].command.program, "/bin/bash");
  EXPECT_EQ(calls[1].command.args, Args{f.update + "/relaunch.sh"});
  // The test binary lives in no bundle: the home install location is the target.
  std::string script = slurp(f.update + "/relaunch.sh");
  // With no enclosing bundle, DEST is the Desktop copy in HOME, and NEW is the bundle unpacked
  // under extract/.
  EXPECT_NE(script.find("DEST='" + f.tmp / "home/Desktop/VorkantaVux.app'\n"), std::string::npos) << script;
  EXPECT_NE(script.find("NEW='" + f.update + "/extract/VorkantaVux.app'\n"), std::string::npos) << script;
  EXPECT_EQ(slurp(f.updateLog), "<missing>");
}

TEST(MaybeUpdate, FailuresAreLoggedAndShown) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> setUp;
    std::string error;
  } cases[] = {
      {"manifest missing",
       [](Fixture& f) { f.server.route("/vux/update/latest.json", {{"status", 404}}); },
       "latest.json HTTP 404"},
      {"no digest", [](Fixture& f) { f.announce(R"({"version":"1.5.12"})"); f.answer(true); },
       "λείπει το SHA-256 του πακέτου Mac"},
      {"no package",
       [](Fixture& f) { f.announce(R"({"version":"1.5.12","mac_sha256":"ab"})"); f.answer(true); },
       "δεν κατέβηκε το πακέτο Mac:\nHTTP 404"},
  };
  for (const Case& c : cases) {
    Fixture f;
    c.setUp(f);
    // updateStep reports the failure itself: one log line and an info dialog.
    updateStep(f.webApp, f.updateServer(), recordEnd);
    std::string log = slurp(f.updateLog);
    // "YYYY-MM-DD HH:MM:SS update: <error>\n"
    ASSERT_GT(log.size(), 20u) << c.name;
    // The timestamp "YYYY-MM-DD HH:MM:SS" is 19 characters plus a space, so the message starts at
    // index 20.
    EXPECT_EQ(log.substr(20), "update: " + c.error + "\n") << c.name;
    auto& calls = f.rec.runner.calls();
    // In the first case no question is asked, so the info dialog is the only call.
    ASSERT_FALSE(calls.empty()) << c.name;
    EXPECT_EQ(calls.back().command.args,
              (Args{"--title=Vorkanta Vux", "--info", "--no-markup", "--ok-label=OK",
                    "--text=Η αναβάθμιση δεν ολοκληρώθηκε.\n\n" + c.error +
                        "\n\nΘα ανοίξει η έκδοση που έχεις τώρα."}))
        << c.name;
    // A failure never calls the end callback.
    EXPECT_EQ(endedWith, -1);
  }
}

TEST(MaybeUpdate, DeclinedLeavesNoTrace) {
  Fixture f;
  f.announce(R"({"version":"1.5.12","mac_sha256":"ab"})");
  f.answer(false);
  // Declining stops before any download: one dialog, no log, and only the manifest request reached
  // the server.
  updateStep(f.webApp, f.updateServer(), recordEnd);
  EXPECT_EQ(f.rec.runner.calls().size(), 1u);  // the question, no message after it
  EXPECT_EQ(slurp(f.updateLog), "<missing>");
  EXPECT_EQ(f.server.requests().size(), 1u);   // nothing downloaded
}
