// The built launcher, configured for the local update server on
// 127.0.0.1:VUX_E2E_UPDATE_PORT, updating itself for real: the package is
// downloaded, checked, unpacked, and the relaunch script swaps the bundle
// and starts the new launcher. The script ends every launcher on the
// machine, so this test holds the "launchers" lock.
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

#include "https_fixture.h"
#include "support/launcher.h"
#include "support/processes.h"
#include "support/temp_dir.h"
#include "update/file_sha.h"
#include "zip_fixture.h"

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

namespace {

// A bundle holding the test-server launcher and the development web
// application at the given version.
std::string makeBundle(const std::string& bundle, const std::string& version) {
  fs::create_directories(bundle + "/Contents/MacOS");
  fs::copy_file(VUX_TESTUPDATE_EXECUTABLE, bundle + "/Contents/MacOS/VorkantaVux");
  fs::create_directories(bundle + "/Contents/Resources");
  fs::copy(std::string(VUX_SOURCE_DIR) + "/app", bundle + "/Contents/Resources/app",
           fs::copy_options::recursive);
  putFile(bundle + "/Contents/Resources/app/VERSION", version + "\n");
  return bundle;
}

// Processes running exactly this executable file.
std::vector<pid_t> running(const std::string& exe) {
  std::vector<pid_t> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code linkError;
    if (fs::read_symlink(entry.path() / "exe", linkError) == exe) out.push_back(std::stoi(name));
  }
  return out;
}

// True when the process shows a window with exactly this title.
bool hasWindow(pid_t pid, const std::string& title) {
  std::string pattern = "^" + std::regex_replace(title, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") + "$";
  std::string cmd = "xdotool search --onlyvisible --pid " + std::to_string(pid) + " --name '" + pattern + "' 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return false;
  char buf[256];
  bool found = std::fgets(buf, sizeof buf, p) != nullptr;
  ::pclose(p);
  return found;
}

struct E2E {
  TempDir tmp;
  std::string home = tmp / "home";
  std::string support = home + "/Library/Application Support/Vorkanta Vux";
  std::string bundle = makeBundle(tmp / "Programs/VorkantaVux.app", "1.5.11");
  std::string exe = bundle + "/Contents/MacOS/VorkantaVux";
  LaunchEnv env{.home = home, .zenity = FakeZenity(tmp / "zenity")};

  ~E2E() {
    // The page's way out first, so the launcher takes its server down itself.
    putFile(support + "/data/exit.flag", "");
    eventually(10, [&] { return running(exe).empty(); });
    killProcessesUnder(tmp.path());
  }

  TestCertificates certificates() {
    TestCertificates certs = makeCertificates(tmp / "certs");
    fs::copy_file(certs.caFile, VUX_E2E_UPDATE_CA, fs::copy_options::overwrite_existing);
    return certs;
  }

  // Starts the installed launcher without words, as Finder would.
  pid_t launch() { return startLauncher(exe, {}, env, tmp / "launcher.out"); }

  // A launcher running from the bundle that shows the kiosk window of this
  // version; -1 when none does in time.
  pid_t windowOf(const std::string& version) {
    pid_t shown = -1;
    eventually(90, [&] {
      for (pid_t pid : running(exe)) {
        if (hasWindow(pid, "Vorkanta Vux " + version)) shown = pid;
      }
      return shown > 0;
    });
    return shown;
  }
};

Args questionFor(const std::string& version) {
  return {"--title=Vorkanta Vux", "--question", "--no-markup", "--ok-label=Ναι", "--cancel-label=Όχι",
          "--text=Υπάρχει νέα έκδοση " + version + " (δωρεάν).\nΘέλεις να την εγκαταστήσω τώρα;"};
}

}  // namespace

TEST(UpdateE2E, AcceptedUpdateReplacesTheBundleInPlace) {
  E2E t;
  TestCertificates certs = t.certificates();
  TestHttpsServer server(certs, t.tmp / "server", VUX_E2E_UPDATE_PORT);
  std::string staged = makeBundle(t.tmp / "staged/VorkantaVux.app", "1.5.12");
  writeZip(t.tmp / "package.zip", treeEntries(t.tmp / "staged", ""));
  server.route("/vux/download/VorkantaVux-Mac.zip", {{"file", t.tmp / "package.zip"}});
  server.route("/vux/update/latest.json",
               {{"body", nlohmann::json{{"version", "1.5.12"}, {"mac_sha256", *fileSHA(t.tmp / "package.zip")}}
                             .dump()}});
  t.env.zenity->answer("question.status", "0");

  pid_t old = t.launch();
  EXPECT_EQ(waitExit(old, 120), 0);
  pid_t fresh = t.windowOf("1.5.12");
  ASSERT_GT(fresh, 0) << "the new launcher shows no kiosk window";
  EXPECT_EQ(slurp(t.bundle + "/Contents/Resources/app/VERSION"), "1.5.12\n");
  EXPECT_FALSE(fs::exists(t.tmp / "Programs/VorkantaVux-new.app"));
  EXPECT_FALSE(fs::exists(t.support + "/update/VorkantaVux.app"));  // the stage was moved in
  // Asked once; the new launcher found nothing newer than itself.
  EXPECT_EQ(t.env.zenity->calls(), std::vector<Args>{questionFor("1.5.12")});
  EXPECT_EQ(slurp(t.support + "/vux-update.log"), "<missing>");
}

TEST(UpdateE2E, DeclinedUpdateOpensTheWindow) {
  E2E t;
  TestCertificates certs = t.certificates();
  TestHttpsServer server(certs, t.tmp / "server", VUX_E2E_UPDATE_PORT);
  server.route("/vux/update/latest.json", {{"body", R"({"version":"1.5.12","mac_sha256":"ab"})"}});
  t.env.zenity->answer("question.status", "1");

  t.launch();
  EXPECT_GT(t.windowOf("1.5.11"), 0) << "no kiosk window";
  EXPECT_EQ(t.env.zenity->calls(), std::vector<Args>{questionFor("1.5.12")});
  EXPECT_EQ(slurp(t.support + "/vux-update.log"), "<missing>");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(UpdateE2E, ServerDownIsLoggedShownAndStartUpGoesOn) {
  E2E t;
  t.certificates();  // nothing listens on the port
  t.launch();
  EXPECT_GT(t.windowOf("1.5.11"), 0) << "no kiosk window";

  std::string log = slurp(t.support + "/vux-update.log");
  ASSERT_GT(log.size(), 20u) << log;
  std::string entry = log.substr(20);
  ASSERT_TRUE(entry.starts_with("update: ")) << log;
  ASSERT_TRUE(entry.ends_with("\n")) << log;
  std::string error = entry.substr(8, entry.size() - 9);
  EXPECT_NE(error.find(std::to_string(VUX_E2E_UPDATE_PORT)), std::string::npos) << error;
  Args info{"--title=Vorkanta Vux", "--info", "--no-markup", "--ok-label=OK",
            "--text=Η αναβάθμιση δεν ολοκληρώθηκε.\n\n" + error + "\n\nΘα ανοίξει η έκδοση που έχεις τώρα."};
  EXPECT_EQ(t.env.zenity->calls(), std::vector<Args>{info});
}
