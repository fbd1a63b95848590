/*
 * Helpers for tests that drive real webview windows. They spin the default GLib main context until
 * a condition holds or time runs out, and guard webview_run with a timer that ends the process.
 * They also spawn programs with standard output captured through a pipe and look up a window's X
 * id. PageWindow binds "report" to a CallLog that records each call and answers "null" at once, so
 * load and waitReports just count recorded calls while pumping. HttpServer starts python3's server
 * on port 0, reads the chosen port from its first line, and kills and reaps it on destruction.
 */
#include "webview_harness.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <csignal>
#include <fcntl.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// done is checked before each iteration and once more after the tick is gone. With seconds <= 0,
// no iteration runs and the result is simply done().
bool pumpUntil(double seconds, const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // A ticking source, so that a blocking iteration wakes to look at the clock.
  // Its priority is the lowest: when `done` is slow (it runs a tool), a tick
  // that is always due would otherwise starve GTK's layout and drawing.
  guint tick = g_timeout_add_full(G_PRIORITY_LOW, 10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; },
                                  nullptr, nullptr);
  while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  // Each call adds its own tick, so it must be removed here or it would keep waking every later
  // loop.
  g_source_remove(tick);
  return done();
}

void pumpFor(double seconds) {
  // done never holds, so this always runs until the deadline and the result is dropped.
  pumpUntil(seconds, [] { return false; });
}

void runWithWatchdog(webview_t w, int seconds) {
  // The callback becomes a plain function pointer and cannot capture, so the limit for its message
  // goes through a static.
  static int limit;
  limit = seconds;
  guint watchdog = g_timeout_add_seconds(
      static_cast<guint>(seconds),
      [](gpointer) -> gboolean {
        std::fprintf(stderr, "webview_run did not return within %d s\n", limit);
        // _Exit skips destructors and atexit handlers, so a window stuck in its loop cannot also
        // hang teardown; the status is 3.
        std::_Exit(3);
      },
      nullptr);
  webview_error_t result = webview_run(w);
  // Removed after a normal return, or a later pump could fire it and end the process.
  g_source_remove(watchdog);
  EXPECT_EQ(result, WEBVIEW_ERROR_OK);
}

namespace {

// Spawns argv with standard output into a pipe; returns the read end.
pid_t spawnWithPipe(const std::vector<std::string>& argv, int* readFd) {
  int fds[2];
  // O_CLOEXEC keeps both ends out of every spawned program; the dup2 copy on descriptor 1 is a new
  // descriptor without the flag, so the child keeps it. If the pipe cannot be made, *readFd is
  // left untouched.
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  *readFd = fds[0];
  return pid;
}

}  // namespace

std::string runTool(const std::vector<std::string>& argv, int* status) {
  int fd = -1;
  pid_t pid = spawnWithPipe(argv, &fd);
  std::string out;
  char buf[4096];
  // All output is read before waitpid, so a child that fills the pipe cannot block while the
  // parent waits. If spawning failed, fd stays -1 or at end of file, and the output is empty.
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  ::close(fd);
  int st = -1;
  if (pid > 0) ::waitpid(pid, &st, 0);
  // -1 when spawning failed or the child did not exit normally, for instance when it was killed by
  // a signal.
  if (status) *status = pid > 0 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

unsigned long xWindowOf(webview_t w) {
  auto* window = static_cast<GtkWidget*>(webview_get_window(w));
  GdkWindow* gdk = window ? gtk_widget_get_window(window) : nullptr;
  // 0 when there is no widget or it has no GdkWindow yet; the id lookup assumes the X11 backend.
  return gdk ? gdk_x11_window_get_xid(gdk) : 0;
}

void CallLog::record(const char* id, const char* req, void* self) {
  auto* log = static_cast<CallLog*>(self);
  log->calls.push_back({id, req});
  // With an empty answer the call stays open, and the test must answer it itself with the stored
  // id.
  if (!log->answer.empty()) webview_return(log->w, id, 0, log->answer.c_str());
}

PageWindow::PageWindow(int debug) {
  w_ = webview_create(debug, nullptr);
  if (!w_) return;
  // Set before binding, so record can answer the first call.
  reports_.w = w_;
  reports_.answer = "null";
  webview_bind(w_, "report", &CallLog::record, &reports_);
}

PageWindow::~PageWindow() {
  destroy();
}

void PageWindow::destroy() {
  // Clearing w_ makes a second call, and the destructor's, do nothing.
  if (w_) webview_destroy(w_);
  w_ = nullptr;
}

bool PageWindow::waitReports(size_t count, double seconds) {
  return pumpUntil(seconds, [&] { return reports_.calls.size() >= count; });
}

bool PageWindow::load(const std::string& html) {
  // Counting first means waiting for one more report: with 2 already, it waits for 3.
  size_t before = reports_.calls.size();
  webview_set_html(w_, html.c_str());
  return waitReports(before + 1);
}

HttpServer::HttpServer(const std::string& dir) {
  int fd = -1;
  // Port 0 lets the system choose. -u keeps python unbuffered, so the announcement reaches the
  // pipe at once; its standard error goes to /dev/null.
  pid_ = spawnWithPipe({"python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", dir}, &fd);
  if (pid_ <= 0) return;
  // It announces its port on its first line.
  std::string line;
  char c;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  ::close(fd);
  std::smatch m;
  // Without a match, port_ stays 0 and ok() is false.
  if (std::regex_search(line, m, std::regex("port ([0-9]+)"))) port_ = std::stoi(m[1]);
}

HttpServer::~HttpServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::string HttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}
