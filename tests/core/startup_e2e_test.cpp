/*
 * Runs the built launcher from a test bundle that has no web application, and expects exit status
 * 1 after exactly one info dialog through the fake dialog tool.
 */
#include <gtest/gtest.h>

#include "support/launcher.h"

TEST(StartupE2E, MissingWebApplicationIsFatal) {
  TempDir tmp;
  std::string bundle = makeTestBundle(tmp.path(), "X.app", /*withApp=*/false);
  LaunchEnv env{.home = tmp / "home", .zenity = FakeZenity(tmp / "zenity")};
  pid_t pid = startLauncher(bundle + "/Contents/MacOS/VorkantaVux", {"noupdate"}, env);
  EXPECT_EQ(waitExit(pid, 30), 1);
  auto calls = env.zenity->calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{
                          "--title=Vorkanta Vux", "--info", "--no-markup", "--ok-label=OK",
                          "--text=Λείπει ο φάκελος app μέσα στο Vorkanta Vux.app."}));
}
