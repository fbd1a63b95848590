#include "window/window_step.h"

#include <memory>

#include "core/dialogs.h"
#include "core/path.h"
#include "webview/webview.h"
#include "window/bridge.h"
#include "window/exit_flag_watcher.h"
#include "window/launch_page.h"
#include "window/screen.h"
#include "window/shutdown_signals.h"

namespace {

struct AppWindow;

struct BoundFunction {
  AppWindow* window;
  NativeFunction function;
};

// The one window of the process. Never freed: work handed to the main loop
// may still point at it while the window is being destroyed.
struct AppWindow {
  webview_t view = nullptr;
  bool open = true;  // main thread only
  std::unique_ptr<ExitFlagWatcher> watcher;
  BoundFunction bound[std::size(kNativeBindings)];
};

void terminateIfOpen(webview_t, void* arg) {
  auto* window = static_cast<AppWindow*>(arg);
  if (window->open) webview_terminate(window->view);
}

// Called from the watcher and the signal thread: only dispatch is allowed
// off the main thread.
void requestStop(AppWindow* window) { webview_dispatch(window->view, terminateIfOpen, window); }

void answer(const char* id, const char* request, void* arg) {
  auto* bound = static_cast<BoundFunction*>(arg);
  BridgeReply reply = answerCall(bound->function, request ? request : "");
  webview_return(bound->window->view, id, reply.status, reply.json.c_str());
}

// The threads that could still reach the window are ended first, so that
// nothing they hand over arrives after it is gone.
void destroyWindow(AppWindow* window) {
  stopShutdownSignals();
  if (window->watcher) window->watcher->stop();
  window->open = false;
  webview_destroy(window->view);
}

}  // namespace

void runWindow(LaunchMode mode, const std::string& baseUrl, const std::string& webAppDir,
               const std::string& dataDir, ExitSteps& exitSteps) {
  ScreenSize size = screenSize();

  webview_t view = webview_create(0, nullptr);
  if (!view) {
    // Nothing to show the application in: the server would only be left
    // behind, serving no one.
    exitSteps.run();
    fatal(kNoWindowMessage);
  }
  auto* window = new AppWindow{.view = view};
  exitSteps.add([window] { destroyWindow(window); });
  handShutdownTo([window] { requestStop(window); });

  webview_set_title(view, windowTitle(mode, webAppDir).c_str());
  webview_set_size(view, static_cast<int>(size.width), static_cast<int>(size.height),
                   WEBVIEW_HINT_NONE);

  for (size_t i = 0; i < std::size(kNativeBindings); ++i) {
    window->bound[i] = {window, kNativeBindings[i].function};
    webview_bind(view, kNativeBindings[i].pageName, answer, &window->bound[i]);
  }

  std::string flag = joinPath({dataDir, "exit.flag"});
  removeExitFlag(flag);
  window->watcher = std::make_unique<ExitFlagWatcher>(flag, [window] { requestStop(window); });

  webview_navigate(view, startPage(mode, baseUrl).c_str());
  webview_run(view);
}
