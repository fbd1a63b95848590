#pragma once
// Driving real webview windows from a test: pumping the main loop, a page
// that reports back through a bound function, the window's X id, a local
// HTTP server, and outside tools run without a shell.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/types.h>
#include <vector>

#include "webview/webview.h"

// Processes events until `done` holds or `seconds` pass; returns `done()`.
bool pumpUntil(double seconds, const std::function<bool()>& done);
// Processes events for `seconds`.
void pumpFor(double seconds);

// webview_run(w), expected to return OK within `seconds`; a run that does
// not return ends the test process with a message instead of hanging it.
void runWithWatchdog(webview_t w, int seconds = 20);

// Runs a program (looked up in PATH) and returns its standard output; the
// exit status goes to `status` when given.
std::string runTool(const std::vector<std::string>& argv, int* status = nullptr);

// The X window id of the webview's top-level window, 0 if it has none.
unsigned long xWindowOf(webview_t w);

// A page call as the bound function received it.
struct BoundCall {
  std::string id;
  std::string req;
  nlohmann::json args() const { return nlohmann::json::parse(req); }
};

// Records the calls of one bound function. With `answer`, each call is
// answered at once with status 0 and that JSON text.
struct CallLog {
  webview_t w = nullptr;
  std::vector<BoundCall> calls;
  std::string answer;  // empty: the test answers itself
  static void record(const char* id, const char* req, void* self);
};

// A fresh window with "report(value)" bound: the page tells the test what it
// saw by calling it, and the test reads the values in order.
class PageWindow {
 public:
  explicit PageWindow(int debug = 0);
  ~PageWindow();
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  webview_t w() const { return w_; }
  // Waits until the page has reported `count` values in all.
  bool waitReports(size_t count, double seconds = 20);
  // The first argument of report call `i`.
  nlohmann::json report(size_t i) const { return reports_.calls.at(i).args().at(0); }
  size_t reportCount() const { return reports_.calls.size(); }
  // Loads `html` and waits for its first report.
  bool load(const std::string& html);
  // Destroys the window now (the destructor then does nothing).
  void destroy();

 private:
  webview_t w_ = nullptr;
  CallLog reports_;
};

// python3's HTTP server on a free loopback port, serving `dir`.
class HttpServer {
 public:
  explicit HttpServer(const std::string& dir);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  bool ok() const { return port_ > 0; }
  // http://127.0.0.1:PORT/path
  std::string url(const std::string& path) const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};
