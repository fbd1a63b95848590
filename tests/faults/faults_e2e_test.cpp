// The launcher under faults it must live through: no PHP, a PHP that dies, a
// home it cannot write, an update server that misbehaves in every way. For
// each: no crash, the dialog and the log line the launcher promises, nothing
// written outside its own places, and start-up goes on where it should.
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sys/resource.h>

#include "https_fixture.h"
#include "support/launcher.h"
#include "support/processes.h"
#include "support/temp_dir.h"
#include "update/file_sha.h"
#include "zip_fixture.h"

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using json = nlohmann::json;

namespace {

const std::string kSupport = "Library/Application Support/Vorkanta Vux";

// Every path under `root` with its size and modification time.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  if (!fs::exists(root, ec)) return out;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    auto status = it->symlink_status();
    std::string what = std::to_string(static_cast<int>(status.type()));
    if (status.type() == fs::file_type::regular) {
      what += " " + std::to_string(it->file_size()) + " " +
              std::to_string(fs::last_write_time(it->path()).time_since_epoch().count());
    }
    out[fs::relative(it->path(), root).string()] = what;
  }
  return out;
}

// A home's snapshot without the places the launcher owns: its support folder,
// the web view's data and cache folders, and the toolkit's settings cache,
// with their parents.
std::map<std::string, std::string> outsideOwnPlaces(const std::string& home) {
  const std::string own[] = {kSupport, ".local/share/VorkantaVux", ".cache/VorkantaVux", ".cache/dconf"};
  auto all = snapshot(home);
  std::erase_if(all, [&](const auto& entry) {
    for (const std::string& place : own) {
      const std::string& p = entry.first;
      if (p == place || p.starts_with(place + "/") || place.starts_with(p + "/")) return true;
    }
    return false;
  });
  return all;
}

Args infoDialog(const std::string& text) {
  return {"--title=Vorkanta Vux", "--info", "--no-markup", "--ok-label=OK", "--text=" + text};
}

// A launcher in a temporary bundle with its own home.
struct Stage {
  TempDir tmp;
  std::string home = tmp / "home";
  std::string support = home + "/" + kSupport;
  std::string bundle;
  std::string exe;
  LaunchEnv env{.home = home, .zenity = FakeZenity(tmp / "zenity")};

  explicit Stage(const std::string& executable = VUX_EXECUTABLE) {
    fs::create_directories(home + "/Desktop");
    bundle = makeTestBundle(tmp / "Programs", "VorkantaVux.app");
    exe = bundle + "/Contents/MacOS/VorkantaVux";
    fs::copy_file(executable, exe, fs::copy_options::overwrite_existing);
  }
  ~Stage() { killProcessesUnder(tmp.path()); }

  // The launcher started inside its own mount namespace, after `mounts` (a
  // shell snippet) has run there.
  pid_t startWithMounts(const std::string& mounts, const Args& words) {
    Args args{"-m", "/bin/sh", "-c", mounts + " && exec \"$0\" \"$@\"", exe};
    args.insert(args.end(), words.begin(), words.end());
    return startLauncher("/usr/bin/unshare", args, env, tmp / "launcher.out");
  }
  pid_t start(const Args& words) { return startLauncher(exe, words, env, tmp / "launcher.out"); }

  // True once the kiosk page has told its server that it loaded.
  bool pageLoaded(const std::string& dataDir) {
    return slurp(dataDir + "/reports.log").find("\"load\"") != std::string::npos;
  }
  // The page's way out, then the exit status.
  int closeByFlag(pid_t pid, const std::string& dataDir) {
    putFile(dataDir + "/exit.flag", "");
    return waitExit(pid, 20);
  }
};

// True when a process of that id shows a visible window.
bool showsWindow(pid_t pid) {
  std::string cmd = "xdotool search --onlyvisible --pid " + std::to_string(pid) + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

}  // namespace

TEST(FaultsE2E, NoPHPAnywhereIsFatal) {
  ASSERT_FALSE(fs::exists("/usr/local/bin/php")) << "this case hides only Debian's php";
  Stage s;
  // Debian's /usr/bin/php is a link through /etc/alternatives: an empty
  // tmpfs there leaves it dangling, so no interpreter qualifies.
  pid_t pid = s.startWithMounts("mount -t tmpfs none /etc/alternatives", {"noupdate"});
  EXPECT_EQ(waitExit(pid, 60), 1);
  EXPECT_EQ(s.env.zenity->calls(),
            std::vector<Args>{infoDialog("Δεν βρέθηκε PHP:\nβάλε το php μέσα στο Resources/php του .app")});
  EXPECT_TRUE(processesUnder(s.tmp.path()).empty());
}

TEST(FaultsE2E, PHPThatExitsAtOnceGivesTheReadinessFatal) {
  Stage s;
  putFile(s.bundle + "/Contents/Resources/php/php", "#!/bin/sh\necho 'broken build' >&2\nexit 1\n", 0755);
  pid_t pid = s.start({"noupdate"});
  EXPECT_EQ(waitExit(pid, 60), 1);
  EXPECT_EQ(s.env.zenity->calls(),
            std::vector<Args>{infoDialog("Ο διακομιστής δεν άνοιξε στη θύρα 8091.\nΔες το αρχείο vux.log στις "
                                         "Υποστήριξη εφαρμογών.")});
  EXPECT_NE(slurp(s.support + "/vux.log").find("broken build"), std::string::npos);
}

TEST(FaultsE2E, HomeUnsetRunsUnderTheTemporaryFolder) {
  Stage s;
  std::string tmpdir = s.tmp / "T";
  fs::create_directories(tmpdir);
  s.env.extra["HOME"] = std::nullopt;
  s.env.extra["TMPDIR"] = tmpdir;
  // startLauncher sets HOME from env.home; an unset HOME is asked for here.
  s.env.home = "";
  std::string data = tmpdir + "/" + kSupport + "/data";
  pid_t pid = s.start({"noupdate"});
  ASSERT_TRUE(eventually(90, [&] { return s.pageLoaded(data); })) << "the page never loaded";
  EXPECT_EQ(s.closeByFlag(pid, data), 0);
  EXPECT_TRUE(s.env.zenity->calls().empty());
  EXPECT_TRUE(fs::exists(tmpdir + "/" + kSupport + "/machine.id"));
}

TEST(FaultsE2E, UnwritableHomeOrDataDirectoryStillOpensTheWindow) {
  struct Case {
    std::string name;
    std::function<std::string(Stage&)> mounts;  // made read-only in the launcher's namespace
  } cases[] = {
      {"home read-only", [](Stage& s) { return "mount --bind -o ro '" + s.home + "' '" + s.home + "'"; }},
      {"data directory read-only",
       [](Stage& s) {
         fs::create_directories(s.support + "/data");
         return "mount --bind -o ro '" + s.support + "/data' '" + s.support + "/data'";
       }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s;
    auto homeBefore = outsideOwnPlaces(s.home);
    pid_t pid = s.startWithMounts(c.mounts(s), {"noupdate"});
    ASSERT_TRUE(eventually(90, [&] { return showsWindow(pid); }))
        << "no window; dialogs: " << s.env.zenity->calls().size() << "; launcher said: "
        << slurp(s.tmp / "launcher.out");
    // The page cannot write the exit flag here: the user's way out instead.
    ::kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid, 20), 0);
    EXPECT_TRUE(s.env.zenity->calls().empty());
    EXPECT_EQ(outsideOwnPlaces(s.home), homeBefore);
    EXPECT_TRUE(eventually(5, [&] { return processesUnder(s.tmp.path()).empty(); }));
  }
}

TEST(FaultsE2E, ExitFlagAsADirectoryClosesTheWindow) {
  Stage s;
  std::string data = s.support + "/data";
  pid_t pid = s.start({"noupdate"});
  ASSERT_TRUE(eventually(90, [&] { return s.pageLoaded(data); }));
  fs::create_directories(data + "/exit.flag");
  EXPECT_EQ(waitExit(pid, 20), 0);
  EXPECT_FALSE(fs::exists(data + "/exit.flag"));
  EXPECT_TRUE(eventually(5, [&] { return processesUnder(s.tmp.path()).empty(); }));
}

namespace {

// The update faults: the launcher built for the local test server.
struct UpdateStage : Stage {
  TestCertificates certs;
  std::unique_ptr<TestHttpsServer> server;

  UpdateStage() : Stage(VUX_TESTUPDATE_EXECUTABLE) {
    certs = makeCertificates(tmp / "certs");
    fs::copy_file(certs.caFile, VUX_E2E_UPDATE_CA, fs::copy_options::overwrite_existing);
  }
  void serve(const TestCertificates& with) {
    server = std::make_unique<TestHttpsServer>(with, tmp / "server", VUX_E2E_UPDATE_PORT);
  }
  // A manifest offering 1.5.12 from `packagePath` on the test server.
  void offer(const std::string& packagePath, const std::string& sha) {
    server->route("/vux/update/latest.json",
                  {{"body", json{{"version", "1.5.12"}, {"mac_url", server->baseUrl() + packagePath},
                                 {"mac_sha256", sha}}
                                .dump()}});
    env.zenity->answer("question.status", "0");
  }
  // A real package of a 1.5.12 bundle at `file`.
  void package(const std::string& file) { writeZip(file, bundleEntries("VorkantaVux.app/", "1.5.12")); }
};

// Runs the launcher through a failing update and checks what it promises:
// one "update: " log entry, the same message in the info dialog, the window
// opening afterwards, and the bundle and home untouched elsewhere.
void expectFailedUpdate(UpdateStage& s, pid_t pid, const std::function<void(const std::string&)>& checkMessage) {
  std::string data = s.support + "/data";
  ASSERT_TRUE(eventually(120, [&] { return s.pageLoaded(data); })) << "start-up did not go on";
  std::string log = slurp(s.support + "/vux-update.log");
  ASSERT_GT(log.size(), 28u) << log;
  EXPECT_EQ(log.substr(19, 9), " update: ") << log;
  std::string message = log.substr(28, log.size() - 29);
  checkMessage(message);
  auto calls = s.env.zenity->calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), infoDialog("Η αναβάθμιση δεν ολοκληρώθηκε.\n\n" + message +
                                     "\n\nΘα ανοίξει η έκδοση που έχεις τώρα."));
  EXPECT_EQ(s.closeByFlag(pid, data), 0);
  EXPECT_EQ(slurp(s.bundle + "/Contents/Resources/app/VERSION"), slurp(VUX_SOURCE_DIR "/app/VERSION"));
}

}  // namespace

TEST(FaultsE2E, UpdateServerFaults) {
  struct Case {
    std::string name;
    std::function<void(UpdateStage&)> setup;
    std::function<void(const std::string&)> check;
  } cases[] = {
      {"refused", [](UpdateStage&) {},
       [](const std::string& m) { EXPECT_NE(m.find("8193"), std::string::npos) << m; }},
      {"status 500",
       [](UpdateStage& s) {
         s.serve(s.certs);
         s.server->route("/vux/update/latest.json", {{"status", 500}, {"body", "oops"}});
       },
       [](const std::string& m) { EXPECT_EQ(m, "latest.json HTTP 500"); }},
      {"stalled",
       [](UpdateStage& s) {
         s.serve(s.certs);
         s.server->route("/vux/update/latest.json", {{"delay", 30}, {"body", "{}"}});
       },
       [](const std::string& m) { EXPECT_NE(m.find("timed out after 12"), std::string::npos) << m; }},
      {"not JSON",
       [](UpdateStage& s) {
         s.serve(s.certs);
         s.server->route("/vux/update/latest.json", {{"body", "<html>maintenance</html>"}});
       },
       [](const std::string& m) { EXPECT_FALSE(m.empty()); }},
      {"wrong types",
       [](UpdateStage& s) {
         s.serve(s.certs);
         s.server->route("/vux/update/latest.json", {{"body", R"({"version": 2, "free": "yes"})"}});
       },
       [](const std::string& m) { EXPECT_FALSE(m.empty()); }},
      {"untrusted certificate",
       [](UpdateStage& s) {
         s.serve(makeCertificates(s.tmp / "other-ca"));
         s.server->route("/vux/update/latest.json", {{"body", R"({"version":"1.5.12"})"}});
       },
       [](const std::string& m) { EXPECT_NE(m.find("certificate"), std::string::npos) << m; }},
      {"redirect loop",
       [](UpdateStage& s) {
         s.serve(s.certs);
         s.server->route("/vux/update/latest.json",
                         {{"status", 302}, {"headers", {{"Location", "/vux/update/latest.json"}}}});
       },
       [](const std::string& m) { EXPECT_NE(m.find("redirect"), std::string::npos) << m; }},
      {"package 404",
       [](UpdateStage& s) {
         s.serve(s.certs);
         s.offer("/gone.zip", std::string(64, 'a'));
       },
       [](const std::string& m) { EXPECT_EQ(m, "δεν κατέβηκε το πακέτο Mac:\nHTTP 404"); }},
      {"digest mismatch",
       [](UpdateStage& s) {
         s.serve(s.certs);
         s.package(s.tmp / "p.zip");
         s.server->route("/p.zip", {{"file", s.tmp / "p.zip"}});
         s.offer("/p.zip", std::string(64, '0'));
       },
       [](const std::string& m) { EXPECT_EQ(m, "το πακέτο Mac δεν ταιριάζει (SHA-256)"); }},
      {"truncated download",
       [](UpdateStage& s) {
         s.serve(s.certs);
         s.package(s.tmp / "p.zip");
         s.server->route("/p.zip", {{"file", s.tmp / "p.zip"}, {"truncate", 100}});
         s.offer("/p.zip", *fileSHA(s.tmp / "p.zip"));
       },
       [](const std::string& m) { EXPECT_TRUE(m.starts_with("δεν κατέβηκε το πακέτο Mac:\n")) << m; }},
      {"huge number of entries, no bundle",
       [](UpdateStage& s) {
         s.serve(s.certs);
         std::vector<ZipEntry> many;
         for (int i = 0; i < 20000; ++i) many.push_back({"junk/" + std::to_string(i), ZipEntry::file, "x"});
         writeZip(s.tmp / "many.zip", many);
         s.server->route("/many.zip", {{"file", s.tmp / "many.zip"}});
         s.offer("/many.zip", *fileSHA(s.tmp / "many.zip"));
       },
       [](const std::string& m) { EXPECT_EQ(m, "δεν βρέθηκε το VorkantaVux.app στο πακέτο"); }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateStage s;
    c.setup(s);
    auto homeBefore = outsideOwnPlaces(s.home);
    auto bundleBefore = snapshot(s.bundle);
    pid_t pid = s.start({});
    expectFailedUpdate(s, pid, c.check);
    EXPECT_EQ(snapshot(s.bundle), bundleBefore);
    EXPECT_EQ(outsideOwnPlaces(s.home), homeBefore) << "written outside the launcher's places";
  }
}

TEST(FaultsE2E, DiskFullDuringTheDownload) {
  // A package larger than the tmpfs that holds the update folder, and one
  // larger than the process's file-size limit.
  struct Case {
    std::string name;
    bool fileSizeLimit;
  } cases[] = {{"small tmpfs", false}, {"file-size limit", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateStage s;
    s.serve(s.certs);
    std::vector<ZipEntry> entries = bundleEntries("VorkantaVux.app/", "1.5.12");
    std::string noise(3 << 20, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    entries.push_back({"VorkantaVux.app/Contents/Resources/noise.bin", ZipEntry::file, noise});
    writeZip(s.tmp / "big.zip", entries);
    s.server->route("/big.zip", {{"file", s.tmp / "big.zip"}});
    s.offer("/big.zip", *fileSHA(s.tmp / "big.zip"));
    std::string update = s.support + "/update";
    fs::create_directories(update);
    pid_t pid;
    if (c.fileSizeLimit) {
      pid = s.startWithMounts("ulimit -f 1024", {});  // 1024 blocks of 1 KiB
    } else {
      pid = s.startWithMounts("mount -t tmpfs -o size=1m none '" + update + "'", {});
    }
    expectFailedUpdate(s, pid, [](const std::string& m) {
      EXPECT_TRUE(m.starts_with("δεν κατέβηκε το πακέτο Mac:\n")) << m;
    });
  }
}

TEST(FaultsE2E, SecondLauncherRunningDuringAnUpdate) {
  UpdateStage s;
  s.serve(s.certs);
  // The new version: the launcher and its web application at 1.5.12.
  std::string staged = makeTestBundle(s.tmp / "staged", "VorkantaVux.app");
  putFile(staged + "/Contents/Resources/app/VERSION", "1.5.12\n");
  writeZip(s.tmp / "new.zip", treeEntries(s.tmp / "staged", ""));
  s.server->route("/new.zip", {{"file", s.tmp / "new.zip"}});
  s.offer("/new.zip", *fileSHA(s.tmp / "new.zip"));

  // Another launcher of the same user, window open.
  std::string other = makeTestBundle(s.tmp / "Other", "VorkantaVux.app");
  std::string data = s.support + "/data";
  pid_t running = startLauncher(other + "/Contents/MacOS/VorkantaVux", {"noupdate"}, s.env);
  ASSERT_TRUE(eventually(90, [&] { return s.pageLoaded(data); }));

  pid_t updating = s.start({});
  EXPECT_EQ(waitExit(updating, 120), 0);
  // The relaunch script ends it like a shutdown request: exit steps, status 0.
  EXPECT_EQ(waitExit(running, 60), 0);
  EXPECT_TRUE(eventually(10, [&] { return processesUnder(other).empty(); })) << "its server outlived it";
  EXPECT_TRUE(eventually(60, [&] { return slurp(s.bundle + "/Contents/Resources/app/VERSION") == "1.5.12\n"; }));
  EXPECT_TRUE(eventually(60, [&] { return !processesUnder(s.bundle).empty(); })) << "the new version did not start";
  EXPECT_EQ(slurp(s.support + "/vux-update.log"), "<missing>");
}
