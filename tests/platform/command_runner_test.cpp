/*
 * Exercises RealCommandRunner against real processes: a nonzero exit or a failed start becomes an
 * error message, arguments reach the program without shell expansion, and the output modes,
 * working directory and environment behave as pinned here. Children from start keep running and
 * are reaped later, by reapStartedChildren or by any later runner call. The tests therefore wait
 * with waitid and WNOWAIT, which leaves the reap to the runner. ScopedCommandRunner swaps the
 * process-wide runner and puts the old one back when the scope ends.
 */
#include "platform/command_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/temp_dir.h"

TEST(CommandRunner, RunReportsTheExitStatus) {
  RealCommandRunner r;
  EXPECT_TRUE(r.run({"true", {}}));
  auto failed = r.run({"false", {}});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "false: exit status 1");
  auto missing = r.run({"/nonexistent/tool", {"x"}});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("/nonexistent/tool"), std::string::npos);
  EXPECT_NE(missing.error().message.find("cannot start"), std::string::npos);
}

TEST(CommandRunner, ArgumentsReachTheProgramUnchanged) {
  RealCommandRunner r;
  // "sh" fills $0, so printf sees exactly the four later arguments, the empty one included;
  // "$HOME" stays literal because no shell stands between the runner and the program.
  auto out = r.output({"/bin/sh", {"-c", "printf '%s|' \"$@\"", "sh", "a b", "$HOME", "'\"", ""}});
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, "a b|$HOME|'\"||");
}

TEST(CommandRunner, OutputAndCombined) {
  RealCommandRunner r;
  auto out = r.output({"/bin/sh", {"-c", "echo out; echo err >&2"}});
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, "out\n");
  // A nonzero exit makes output fail even though text was printed before it.
  EXPECT_FALSE(r.output({"/bin/sh", {"-c", "echo partial; exit 3"}}));

  auto both = r.combinedOutput({"/bin/sh", {"-c", "echo out; echo err >&2; exit 2"}});
  // stderr lands in the same text, and that text is kept even when a failure is also reported.
  EXPECT_EQ(both.text, "out\nerr\n");
  ASSERT_TRUE(both.failure);
  EXPECT_EQ(both.failure->message, "/bin/sh: exit status 2");
  auto ok = r.combinedOutput({"/bin/sh", {"-c", "echo fine"}});
  EXPECT_FALSE(ok.failure);
}

TEST(CommandRunner, WorkingDirectoryAndEnvironment) {
  TempDir tmp;
  RealCommandRunner r;
  Command cmd{"/bin/sh", {"-c", "pwd; echo \"$ONLY\"; echo \"${HOME-unset}\""}};
  cmd.workDir = tmp.path();
  // The list replaces the parent's environment rather than adding to it, so HOME is unset in the
  // child.
  cmd.env = std::vector<std::string>{"ONLY=this"};
  auto out = r.output(cmd);
  ASSERT_TRUE(out);
  char real[4096];
  // The child reports the physical directory, so the expected text is built from realpath of the
  // temporary folder.
  ASSERT_TRUE(realpath(tmp.path().c_str(), real));
  EXPECT_EQ(*out, std::string(real) + "\nthis\nunset\n");

  cmd.workDir = tmp / "missing";
  EXPECT_FALSE(r.output(cmd));
}

TEST(CommandRunner, StartedChildWritesToTheOutputFileAndIsReaped) {
  TempDir tmp;
  RealCommandRunner r;
  std::string log = tmp / "out.log";
  putFile(log, "earlier\n");
  int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  // The failing read shows that stdin is at end of input; both streams are appended after the
  // file's earlier content.
  Command cmd{"/bin/sh", {"-c", "echo to-out; echo to-err >&2; read x || echo stdin-null"}};
  cmd.outputFd = fd;
  auto pid = r.start(cmd);
  ASSERT_TRUE(pid);
  ::close(fd);
  // Wait for the child to end without reaping it ourselves.
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, *pid, &info, WEXITED | WNOWAIT), 0);
  EXPECT_EQ(slurp(log), "earlier\nto-out\nto-err\nstdin-null\n");

  reapStartedChildren();
  // Reaped: no zombie of that id is left.
  EXPECT_EQ(::waitpid(*pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(CommandRunner, ManyStartedChildrenLeaveNoZombies) {
  RealCommandRunner r;
  std::vector<pid_t> pids;
  for (int i = 0; i < 20; ++i) {
    auto pid = r.start({"true", {}});
    ASSERT_TRUE(pid);
    pids.push_back(*pid);
  }
  for (pid_t pid : pids) {
    siginfo_t info{};
    ::waitid(P_PID, pid, &info, WEXITED | WNOWAIT);
  }
  EXPECT_TRUE(r.run({"true", {}}));  // any later call reaps
  for (pid_t pid : pids) {
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1) << pid;
  }
}

TEST(CommandRunner, ScopedReplacement) {
  RealCommandRunner other;
  CommandRunner* before = &commandRunner();
  {
    ScopedCommandRunner scope(other);
    EXPECT_EQ(&commandRunner(), &other);
  }
  EXPECT_EQ(&commandRunner(), before);
}
