/*
 * End-to-end tests that start the built launcher from a temporary bundle with its own HOME and
 * find its window with xdotool. They check the title, start page, full-screen geometry and native
 * functions as a page sees them, and that each way of closing ends with status 0 and no server
 * left. Launch owns the temporary folder and the launcher's pid, and its destructor kills whatever
 * still runs under the bundle, so a failed assertion leaves no processes behind. Fixture pages
 * report by POSTing JSON, and the tests read those reports back as the lines of a reports.log.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "core/files.h"
#include "platform/command_runner.h"
#include "support/launcher.h"
#include "support/processes.h"
#include "window/window_step.h"

using nlohmann::json;
using Args = std::vector<std::string>;

namespace {

// One run of the built launcher in a temporary X.app with its own HOME.
struct Launch {
  // Members initialize in declaration order: tmp must come first because bundle and env are built
  // from it.
  TempDir tmp;
  std::string bundle = makeTestBundle(tmp.path(), "X.app");
  LaunchEnv env{.home = tmp / "home"};
  pid_t pid = -1;

  // The launcher's data folder under the temporary HOME, where exit.flag and the first test's
  // reports.log live.
  std::string dataDir() const { return env.home + "/Library/Application Support/Vorkanta Vux/data"; }
  std::string exitFlag() const { return dataDir() + "/exit.flag"; }
  std::string publicDir() const { return bundle + "/Contents/Resources/app/public"; }

  // The stand-in application of fixture/ with `html` as its start page.
  void useFixture(const std::string& html) {
    // Overwrite so the router replaces any copy the bundle already has.
    std::filesystem::copy_file(std::string(VUX_SOURCE_DIR) + "/tests/window/fixture/router.php",
                               publicDir() + "/router.php",
                               std::filesystem::copy_options::overwrite_existing);
    putFile(publicDir() + "/fixture.html", html);
  }

  void start(const Args& args) {
    pid = startLauncher(bundle + "/Contents/MacOS/VorkantaVux", args, env, tmp / "launcher.out");
  }

  ~Launch() {
    // Tests set pid to -1 once they have waited, so this handles only a launcher left running
    // after a failure; the kill then sweeps up any server.
    if (pid > 0) waitExit(pid, 0);
    killProcessesUnder(bundle);
  }
};

std::string tool(const Args& argv) {
  auto out = commandRunner().output({argv[0], Args(argv.begin() + 1, argv.end())});
  // A tool that cannot run or fails gives the empty text.
  return out ? *out : "";
}

// The visible top-level window of the process, 0 when there is none yet.
unsigned long windowOf(pid_t pid) {
  std::string ids = tool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
  // stoul stops at the newline, so with several ids ("12\n34\n") the first, 12, is taken.
  return ids.empty() ? 0 : std::stoul(ids);
}

unsigned long waitWindow(pid_t pid) {
  unsigned long id = 0;
  // The timeout result is ignored: id stays 0, and callers assert it is nonzero.
  eventually(60, [&] { return (id = windowOf(pid)) != 0; });
  return id;
}

std::string windowName(unsigned long id) {
  std::string name = tool({"xdotool", "getwindowname", std::to_string(id)});
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

// Closes the window as a window manager's close button does.
void closeLikeTheUser(unsigned long id) {
  tool({std::string(VUX_TEST_SUPPORT_DIR) + "/wm-close", std::to_string(id)});
}

// The JSON lines of a reports.log.
std::vector<json> reports(const std::string& log) {
  std::vector<json> out;
  auto text = readFile(log);
  if (!text) return out;
  std::stringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    // Parsed without exceptions; a line that is not JSON, such as one still being written, is
    // skipped.
    json value = json::parse(line, nullptr, false);
    if (!value.is_discarded()) out.push_back(value);
  }
  return out;
}

// A fixture page that runs `body` (an async function body in which settle()
// and report() exist) once loaded.
std::string fixturePage(const std::string& body) {
  // settle turns a promise into {resolved} or {rejected, type}, so rejections can be compared as
  // data. body is pasted into the async load handler, so await works in it.
  return R"(<!doctype html><meta charset="utf-8"><title>fixture</title><script>
async function settle(p) {
  try { return {resolved: await p}; } catch (e) { return {rejected: e, type: typeof e}; }
}
function report(value) { return fetch('/report', {method: 'POST', body: JSON.stringify(value)}); }
window.addEventListener('load', async () => {
)" + body + "\n});\n</script>\n";
}

enum class Close { exitFlag, user, sigterm };

}  // namespace

TEST(WindowE2E, LaunchModesTitlesStartPagesAndTheWaysToClose) {
  struct Case {
    Args args;
    std::string title;
    std::string path;
    Close close;
  } cases[] = {
      {{"noupdate"}, "Vorkanta Vux 7.0.2", "/kiosk", Close::exitFlag},
      {{"--WEB", "noupdate"}, "Vorkanta Vux \xE2\x80\x94 Online", "/web", Close::user},
      {{"noupdate", "studio"}, "Vorkanta Vux \xE2\x80\x94 Studio", "/studio/login", Close::sigterm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Launch run;
    // The padded version must show trimmed in the kiosk title.
    putFile(run.bundle + "/Contents/Resources/app/VERSION", " 7.0.2\n");
    run.start(c.args);
    unsigned long window = waitWindow(run.pid);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(windowName(window), c.title);

    // The page tells the development application's server where it is.
    std::string log = run.dataDir() + "/reports.log";
    // The first report gives the page's path and whether the bridge was present.
    ASSERT_TRUE(eventually(60, [&] { return !reports(log).empty(); }));
    json load = reports(log).front();
    EXPECT_EQ(load["path"], c.path);
    EXPECT_EQ(load["bridge"], true);

    std::string screen = tool({"xdotool", "getdisplaygeometry"});
    std::string geometry = tool({"xdotool", "getwindowgeometry", std::to_string(window)});
    // "1920 1080\n" becomes "1920x1080", which must follow "Geometry: " in the window's geometry,
    // meaning the window fills the screen.
    std::replace(screen.begin(), screen.end(), ' ', 'x');
    screen.pop_back();
    EXPECT_NE(geometry.find("Geometry: " + screen), std::string::npos) << geometry;

    // Processes must exist before closing, or the later empty check would prove nothing.
    ASSERT_FALSE(processesUnder(run.bundle).empty());
    switch (c.close) {
      case Close::exitFlag:
        putFile(run.exitFlag(), "");
        break;
      case Close::user:
        closeLikeTheUser(window);
        break;
      case Close::sigterm:
        ::kill(run.pid, SIGTERM);
        break;
    }
    // Each way of closing must end the launcher with status 0 within 20 s; pid is then cleared so
    // the destructor does not wait again.
    EXPECT_EQ(waitExit(run.pid, 20), 0);
    run.pid = -1;
    EXPECT_FALSE(pathExists(run.exitFlag()));
    // The server was killed, not left behind.
    EXPECT_TRUE(eventually(5, [&] { return processesUnder(run.bundle).empty(); }));
  }
}

TEST(WindowE2E, AStaleExitFlagDoesNotCloseTheNewWindow) {
  Launch run;
  // A flag left over from before start must be removed at startup, not taken as a request to
  // close.
  putFile(run.exitFlag(), "");
  run.start({"noupdate"});
  unsigned long window = waitWindow(run.pid);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(eventually(60, [&] { return !reports(run.dataDir() + "/reports.log").empty(); }));
  EXPECT_FALSE(pathExists(run.exitFlag()));
  // Several turns of the watcher later the window is still there.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // The same window is still there, so the stale flag closed nothing.
  EXPECT_EQ(windowOf(run.pid), window);
  closeLikeTheUser(window);
  EXPECT_EQ(waitExit(run.pid, 20), 0);
  run.pid = -1;
}

TEST(WindowE2E, NativeFunctionsAsThePageSeesThem) {
  Launch run;
  // Zenity is faked with canned answers. The printer tool is a script that only touches a marker
  // file, so its start can be seen.
  run.env.zenity = FakeZenity(run.tmp / "zenity");
  run.env.zenity->answer("images.out", "/photos/a b.jpg\n/photos/Φωτό \"1\".png \n");
  run.env.zenity->answer("folder.out", "/home/e/Φάκελος/\n");
  putFile(run.env.zenity->binDir + "/system-config-printer",
          "#!/bin/sh\ntouch \"$FAKE_ZENITY_DIR/printer.started\"\n", 0755);
  const std::string start = "/tmp/a \"b\" \\c";
  // json dump makes the start path, with its space, quotes and backslash, a valid JavaScript
  // string literal.
  run.useFixture(fixturePage(R"(
  const start = )" + json(start).dump() + R"(;
  await report({
    images: await settle(pickImages()),
    folder: await settle(browseFolder(start)),
    blankStart: await settle(browseFolder(undefined)),
    noArgument: await settle(browseFolder()),
    twoArguments: await settle(browseFolder('/a', '/b')),
    number: await settle(browseFolder(5)),
    imagesWithArgument: await settle(pickImages(1)),
    printer: await settle(addPrinter()),
  });
)"));
  run.start({"noupdate"});
  std::string log = run.publicDir() + "/reports.log";
  // Up to 90 s, since the page awaits each native call in turn before reporting.
  ASSERT_TRUE(eventually(90, [&] { return !reports(log).empty(); }));
  json got = reports(log).front();

  // The photo list is a string holding a JSON array, trimmed paths in order.
  ASSERT_TRUE(got["images"]["resolved"].is_string()) << got;
  EXPECT_EQ(json::parse(got["images"]["resolved"].get<std::string>()),
            json({"/photos/a b.jpg", "/photos/Φωτό \"1\".png"}));
  EXPECT_EQ(got["folder"], json({{"resolved", "/home/e/Φάκελος/"}}));
  EXPECT_EQ(got["blankStart"], json({{"resolved", "/home/e/Φάκελος/"}}));
  const json mismatch = {{"rejected", "function arguments mismatch"}, {"type", "string"}};
  EXPECT_EQ(got["noArgument"], mismatch);
  EXPECT_EQ(got["twoArguments"], mismatch);
  EXPECT_EQ(got["imagesWithArgument"], mismatch);
  // The type rejection is a string that mentions "string".
  EXPECT_EQ(got["number"]["type"], "string");
  EXPECT_NE(got["number"]["rejected"].get<std::string>().find("string"), std::string::npos);
  EXPECT_EQ(got["printer"], json({{"resolved", nullptr}}));
  // The printer call resolves before its program has run, so the marker is awaited separately.
  EXPECT_TRUE(eventually(5, [&] { return pathExists(run.env.zenity->dir + "/printer.started"); }));

  auto calls = run.env.zenity->calls();
  // Only three calls reach zenity: the images call and the two accepted folder calls. The rejected
  // calls never start a tool, and the printer is not zenity.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0][0], "--title=Διάλεξε φωτογραφίες");
  EXPECT_EQ(calls[1], (Args{"--title=Επιλογή φακέλου", "--file-selection", "--directory",
                            "--filename=" + start + "/"}));
  EXPECT_EQ(calls[2], (Args{"--title=Επιλογή φακέλου", "--file-selection", "--directory"}));

  putFile(run.exitFlag(), "");
  EXPECT_EQ(waitExit(run.pid, 20), 0);
  run.pid = -1;
}

// The real folder chooser, answered with the keyboard: it opens in the start
// folder, quotes and backslash intact, and that folder comes back.
TEST(WindowE2E, RealFolderChooserAnsweredWithTheKeyboard) {
  Launch run;
  // A folder name with quotes and a backslash, and a subfolder to give the chooser something to
  // list.
  std::string start = run.tmp / "Φάκελος \"α\" \\β";
  ASSERT_TRUE(makeDirs(start + "/μέσα"));
  run.useFixture(fixturePage("  await report(await settle(browseFolder(" + json(start).dump() +
                             ")));"));
  run.start({"noupdate"});
  unsigned long chooser = 0;
  ASSERT_TRUE(eventually(90, [&] {
    // The regex is anchored, so only a window with exactly this title matches.
    std::string ids = tool({"xdotool", "search", "--onlyvisible", "--name", "^Επιλογή φακέλου$"});
    chooser = ids.empty() ? 0 : std::stoul(ids);
    return chooser != 0;
  }));
  // Give the chooser a moment to list the folder before answering.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  // --sync waits for focus, so Return goes to the chooser and accepts the folder it opened in.
  tool({"xdotool", "windowfocus", "--sync", std::to_string(chooser)});
  tool({"xdotool", "key", "--clearmodifiers", "Return"});

  std::string log = run.publicDir() + "/reports.log";
  ASSERT_TRUE(eventually(30, [&] { return !reports(log).empty(); }));
  // The result is the start folder exactly, quotes and backslash intact.
  EXPECT_EQ(reports(log).front(), json({{"resolved", start}}));

  putFile(run.exitFlag(), "");
  EXPECT_EQ(waitExit(run.pid, 20), 0);
  run.pid = -1;
}

TEST(WindowE2E, NoDisplayIsFatalAndLeavesNoServer) {
  Launch run;
  run.env.zenity = FakeZenity(run.tmp / "zenity");
  // nullopt removes the variable, so no display of either kind is available.
  run.env.extra["DISPLAY"] = std::nullopt;
  run.env.extra["WAYLAND_DISPLAY"] = std::nullopt;
  run.start({"noupdate"});
  // Without a display the launcher exits with status 1 within 60 s.
  EXPECT_EQ(waitExit(run.pid, 60), 1);
  run.pid = -1;
  auto calls = run.env.zenity->calls();
  ASSERT_EQ(calls.size(), 1u);
  // One zenity call, whose last argument carries the no-window message.
  EXPECT_EQ(calls[0].back(), std::string("--text=") + kNoWindowMessage);
  EXPECT_TRUE(eventually(5, [&] { return processesUnder(run.bundle).empty(); }));
}
