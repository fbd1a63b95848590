// The webview C API over GTK 3 and WebKitGTK 4.1.
//
// Handles are not pointers: each window gets a number that is never reused,
// and every entry point looks the number up in a table that only the main
// thread touches. Work dispatched from another thread therefore carries just
// the number, and when it finally runs on the main thread a window destroyed
// in the meantime is simply not found; an address reused by a later window
// could not be told apart that way.

#include "webview/webview.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <sys/random.h>
#include <vector>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include "webview/page_scripts.h"

namespace {

using webview_gtk::bindScript;
using webview_gtk::bridgeScript;
using webview_gtk::isJson;
using webview_gtk::settleScript;
using webview_gtk::unbindScript;

constexpr const char* kHandlerName = "vuxWebviewCall";
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
// Bounds the event processing in webview_destroy, in case some source stays
// ready for ever.
constexpr int kMaxDrainIterations = 10000;
// Queued work (dispatched functions, calls from the page) runs after input
// and messages from the web process but before GTK lays out and draws, so
// that it waits neither for a busy page nor for a repaint.
constexpr int kQueuedPriority = G_PRIORITY_HIGH_IDLE;

using BoundFn = void (*)(const char* id, const char* req, void* arg);
using DispatchFn = void (*)(webview_t w, void* arg);

struct Binding {
  BoundFn fn;
  void* arg;
  WebKitUserScript* script;
};

struct Window {
  uintptr_t handle;
  GtkWindow* window;         // null once destroyed
  WebKitWebView* view;       // null once destroyed
  bool ownsWindow;           // made by webview_create, not given by the caller
  WebKitUserContentManager* content;
  std::string token;         // proves a message comes from the top document
  bool bridgeReady = false;
  std::map<std::string, Binding> bindings;
  std::vector<WebKitUserScript*> initScripts;
  std::vector<gulong> windowSignals;
  std::vector<gulong> viewSignals;
  gulong messageSignal = 0;
  int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
};

// Main-thread state.
std::map<uintptr_t, std::unique_ptr<Window>> liveWindows;
uintptr_t lastHandle = 0;
int ownWindowsOpen = 0;
GMainLoop* runningLoop = nullptr;
bool stopRequested = false;

Window* find(webview_t w) {
  auto it = liveWindows.find(reinterpret_cast<uintptr_t>(w));
  return it == liveWindows.end() ? nullptr : it->second.get();
}

webview_t handleOf(const Window& win) {
  return reinterpret_cast<webview_t>(win.handle);
}

// Stops webview_run now, or makes the next one return at once.
void requestStop() {
  if (runningLoop) {
    g_main_loop_quit(runningLoop);
  } else {
    stopRequested = true;
  }
}

std::string randomToken() {
  unsigned char bytes[16] = {};
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  static const char digits[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += digits[b >> 4];
    token += digits[b & 15];
  }
  return token;
}

void evalIn(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

// Whether the view shows a document already; scripts for "the current
// document" are pointless before the first load and would only start the
// web process early.
bool hasDocument(WebKitWebView* view) {
  return webkit_web_view_get_uri(view) != nullptr;
}

WebKitUserScript* topFrameScript(const std::string& source) {
  return webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
}

// --- Calls from the page ---------------------------------------------------

struct PageCall {
  uintptr_t handle;
  std::string id;
  std::string name;
  std::string args;
};

// Runs from the main loop rather than inside WebKit's signal emission, so
// that a bound function may destroy the window, unbind itself or spin a
// dialog without pulling WebKit's objects away under its feet.
gboolean deliverCall(gpointer data) {
  auto* call = static_cast<PageCall*>(data);
  Window* win = find(reinterpret_cast<webview_t>(call->handle));
  if (win && win->view) {
    auto it = win->bindings.find(call->name);
    if (it != win->bindings.end()) {
      it->second.fn(call->id.c_str(), call->args.c_str(), it->second.arg);
    } else {
      // Unbound while the call was on its way: the page still gets an answer.
      evalIn(win->view, settleScript(call->id, 1, webview_gtk::quoteJson(call->name + " is not bound")));
    }
  }
  return G_SOURCE_REMOVE;
}

void freeCall(gpointer data) {
  delete static_cast<PageCall*>(data);
}

void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto handle = reinterpret_cast<uintptr_t>(data);
  Window* win = find(reinterpret_cast<webview_t>(handle));
  if (!win) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  nlohmann::json envelope = nlohmann::json::parse(text, nullptr, false);
  g_free(text);
  if (!envelope.is_object()) return;
  auto field = [&](const char* key) -> const std::string* {
    auto it = envelope.find(key);
    return it != envelope.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
  };
  const std::string* token = field("token");
  const std::string* id = field("id");
  const std::string* name = field("name");
  const std::string* args = field("args");
  if (!token || *token != win->token || !id || !name || !args) return;
  auto* call = new PageCall{handle, *id, *name, *args};
  g_idle_add_full(kQueuedPriority, deliverCall, call, freeCall);
}

// Makes the page side of calls available: once per window, at its first
// binding, so that windows without bindings carry nothing extra.
void ensureBridge(Window& win) {
  if (win.bridgeReady) return;
  win.bridgeReady = true;
  win.token = randomToken();
  std::string detailed = std::string("script-message-received::") + kHandlerName;
  win.messageSignal = g_signal_connect(win.content, detailed.c_str(), G_CALLBACK(onScriptMessage),
                                       reinterpret_cast<gpointer>(win.handle));
  webkit_user_content_manager_register_script_message_handler(win.content, kHandlerName);
  std::string bridge = bridgeScript(kHandlerName, win.token);
  WebKitUserScript* script = topFrameScript(bridge);
  webkit_user_content_manager_add_script(win.content, script);
  win.initScripts.push_back(script);
  if (hasDocument(win.view)) evalIn(win.view, bridge);
}

// --- Window bookkeeping ----------------------------------------------------

void onViewDestroyed(GtkWidget*, gpointer data) {
  Window* win = find(reinterpret_cast<webview_t>(data));
  if (win) win->view = nullptr;
}

// The user closed the window (or the caller destroyed a window it gave us):
// forget the widgets and, when it was the last window of our own, end
// webview_run. The process itself goes on.
void onWindowDestroyed(GtkWidget*, gpointer data) {
  Window* win = find(reinterpret_cast<webview_t>(data));
  if (!win || !win->window) return;
  win->window = nullptr;
  win->view = nullptr;
  win->windowSignals.clear();
  win->viewSignals.clear();
  if (win->ownsWindow && --ownWindowsOpen == 0) requestStop();
}

void releaseScripts(Window& win) {
  for (auto& [name, binding] : win.bindings) webkit_user_script_unref(binding.script);
  win.bindings.clear();
  for (WebKitUserScript* script : win.initScripts) webkit_user_script_unref(script);
  win.initScripts.clear();
}

// --- Work from other threads -----------------------------------------------

struct Dispatched {
  // GLib hands the item over with its own futex-based locks, which a thread
  // checker does not always see; this flag makes the hand-over (and what the
  // caller wrote into `arg` before dispatching) an ordering it can see.
  std::atomic<bool> published{false};
  uintptr_t handle;
  DispatchFn fn;
  void* arg;
};

gboolean runDispatched(gpointer data) {
  auto* item = static_cast<Dispatched*>(data);
  if (item->published.load(std::memory_order_acquire)) {
    webview_t w = reinterpret_cast<webview_t>(item->handle);
    if (find(w)) item->fn(w, item->arg);
  }
  return G_SOURCE_REMOVE;
}

void freeDispatched(gpointer data) {
  delete static_cast<Dispatched*>(data);
}

void applyGeometryHints(Window& win) {
  GdkGeometry geometry = {};
  int mask = 0;
  if (win.minWidth > 0) {
    geometry.min_width = win.minWidth;
    geometry.min_height = win.minHeight;
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (win.maxWidth > 0) {
    geometry.max_width = win.maxWidth;
    geometry.max_height = win.maxHeight;
    mask |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(win.window, nullptr, mask ? &geometry : nullptr, static_cast<GdkWindowHints>(mask));
}

// Centres the window on the monitor it is on (the primary one before it is
// mapped), keeping its top-left corner on that monitor's work area.
void centre(GtkWindow* window, int width, int height) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* monitor = gdkWindow ? gdk_display_get_monitor_at_window(display, gdkWindow) : nullptr;
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int x = area.x + (area.width - width) / 2;
  int y = area.y + (area.height - height) / 2;
  gtk_window_move(window, x < area.x ? area.x : x, y < area.y ? area.y : y);
}

bool validUtf8(const char* text) {
  return g_utf8_validate(text, -1, nullptr);
}

}  // namespace

extern "C" {

webview_t webview_create(int debug, void* window) {
  if (window && !GTK_IS_WINDOW(window)) return nullptr;
  // Without a display GTK cannot start; say so by returning null, as the
  // caller may want to show its own message, rather than aborting.
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;

  auto win = std::make_unique<Window>();
  win->handle = ++lastHandle;
  win->ownsWindow = window == nullptr;
  win->window = window ? GTK_WINDOW(window) : GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  win->content = webkit_user_content_manager_new();
  win->view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(win->content));

  WebKitSettings* settings = webkit_web_view_get_settings(win->view);
  webkit_settings_set_enable_developer_extras(settings, debug != 0);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_fullscreen(settings, TRUE);

  auto data = reinterpret_cast<gpointer>(win->handle);
  win->viewSignals.push_back(g_signal_connect(win->view, "destroy", G_CALLBACK(onViewDestroyed), data));
  win->windowSignals.push_back(g_signal_connect(win->window, "destroy", G_CALLBACK(onWindowDestroyed), data));
  if (win->ownsWindow) {
    gtk_window_set_default_size(win->window, kDefaultWidth, kDefaultHeight);
    gtk_window_set_position(win->window, GTK_WIN_POS_CENTER);
    ++ownWindowsOpen;
  }
  gtk_container_add(GTK_CONTAINER(win->window), GTK_WIDGET(win->view));
  gtk_widget_show_all(GTK_WIDGET(win->window));
  gtk_widget_grab_focus(GTK_WIDGET(win->view));

  webview_t handle = handleOf(*win);
  liveWindows.emplace(win->handle, std::move(win));
  return handle;
}

webview_error_t webview_destroy(webview_t w) {
  auto it = liveWindows.find(reinterpret_cast<uintptr_t>(w));
  if (it == liveWindows.end()) return WEBVIEW_ERROR_INVALID_ARGUMENT;
  // Out of the table first: anything that runs from here on, dispatched work
  // and page calls included, no longer finds this window.
  std::unique_ptr<Window> win = std::move(it->second);
  liveWindows.erase(it);

  if (win->messageSignal) g_signal_handler_disconnect(win->content, win->messageSignal);
  if (win->view) {
    for (gulong id : win->viewSignals) g_signal_handler_disconnect(win->view, id);
  }
  if (win->window) {
    for (gulong id : win->windowSignals) g_signal_handler_disconnect(win->window, id);
    if (win->ownsWindow) {
      gtk_widget_destroy(GTK_WIDGET(win->window));
      if (--ownWindowsOpen == 0 && runningLoop) g_main_loop_quit(runningLoop);
    } else if (win->view) {
      gtk_widget_destroy(GTK_WIDGET(win->view));
    }
  }
  releaseScripts(*win);
  g_object_unref(win->content);
  win.reset();

  // Let the window disappear from the screen now rather than whenever the
  // loop runs next.
  for (int i = 0; i < kMaxDrainIterations && g_main_context_pending(nullptr); ++i) {
    g_main_context_iteration(nullptr, FALSE);
  }
  return WEBVIEW_ERROR_OK;
}

webview_error_t webview_run(webview_t w) {
  Window* win = find(w);
  if (!win) return WEBVIEW_ERROR_INVALID_ARGUMENT;
  if (runningLoop) return WEBVIEW_ERROR_INVALID_STATE;
  if (stopRequested || (win->ownsWindow && !win->window)) {
    stopRequested = false;
    return WEBVIEW_ERROR_OK;
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  runningLoop = loop;
  g_main_loop_run(loop);
  runningLoop = nullptr;
  stopRequested = false;
  g_main_loop_unref(loop);
  return WEBVIEW_ERROR_OK;
}

webview_error_t webview_terminate(webview_t w) {
  if (!find(w)) return WEBVIEW_ERROR_INVALID_ARGUMENT;
  requestStop();
  return WEBVIEW_ERROR_OK;
}

webview_error_t webview_dispatch(webview_t w, void (*fn)(webview_t w, void* arg), void* arg) {
  // Any thread: nothing here may look at the window table.
  if (!w || !fn) return WEBVIEW_ERROR_INVALID_ARGUMENT;
  auto* item = new Dispatched;
  item->handle = reinterpret_cast<uintptr_t>(w);
  item->fn = fn;
  item->arg = arg;
  item->published.store(true, std::memory_order_release);
  g_idle_add_full(kQueuedPriority, runDispatched, item, freeDispatched);
  return WEBVIEW_ERROR_OK;
}

void* webview_get_window(webview_t w) {
  Window* win = find(w);
  return win ? win->window : nullptr;
}

void* webview_get_native_handle(webview_t w, webview_native_handle_kind_t kind) {
  Window* win = find(w);
  if (!win) return nullptr;
  switch (kind) {
    case WEBVIEW_NATIVE_HANDLE_KIND_UI_WINDOW: return win->window;
    case WEBVIEW_NATIVE_HANDLE_KIND_UI_WIDGET: return win->view;
    case WEBVIEW_NATIVE_HANDLE_KIND_BROWSER_CONTROLLER: return win->view;
  }
  return nullptr;
}

webview_error_t webview_set_title(webview_t w, const char* title) {
  Window* win = find(w);
  if (!win || !title) return WEBVIEW_ERROR_INVALID_ARGUMENT;
  if (!win->window) return WEBVIEW_ERROR_INVALID_STATE;
  gtk_window_set_title(win->window, title);
  return WEBVIEW_ERROR_OK;
}

webview_error_t webview_set_size(webview_t w, int width, int height, webview_hint_t hints) {
  Window* win = find(w);
  if (!win || width <= 0 || height <= 0) return WEBVIEW_ERROR_INVALID_ARGUMENT;
  if (!win->window) return WEBVIEW_ERROR_INVALID_STATE;
  switch (hints) {
    case WEBVIEW_HINT_NONE:
    case WEBVIEW_HINT_FIXED: {
      bool fixed = hints == WEBVIEW_HINT_FIXED;
      gtk_window_set_resizable(win->window, !fixed);
      // A window that cannot be resized takes its size request as its size.
      gtk_widget_set_size_request(GTK_WIDGET(win->window), fixed ? width : -1, fixed ? height : -1);
      gtk_window_resize(win->window, width, height);
      centre(win->window, width, height);
      return WEBVIEW_ERROR_OK;
    }
    case WEBVIEW_HINT_MIN:
      win->minWidth = width;
      win->minHeight = height;
      applyGeometryHints(*win);
      return WEBVIEW_ERROR_OK;
    case WEBVIEW_HINT_MAX:
      win->maxWidth = width;
      win->maxHeight = height;
      applyGeometryHints(*win);
      return WEBVIEW_ERROR_OK;
  }
  return WEBVIEW_ERROR_INVALID_ARGUMENT;
}

webview_error_t webview_navigate(webview_t w, const char* url) {
  Window* win = find(w);
  if (!win || !url) return WEBVIEW_ERROR_INVALID_ARGUMENT;
  if (!win->view) return WEBVIEW_ERROR_INVALID_STATE;
  webkit_web_view_load_uri(win->view, url);
  return WEBVIEW_ERROR_OK;
}

webview_error_t webview_set_html(webview_t w, const char* html) {
  Window* win = find(w);
  if (!win || !html) return WEBVIEW_ERROR_INVALID_ARGUMENT;
  if (!win->view) return WEBVIEW_ERROR_INVALID_STATE;
  webkit_web_view_load_html(win->view, html, nullptr);
  return WEBVIEW_ERROR_OK;
}

webview_error_t webview_init(webview_t w, const char* js) {
  Window* win = find(w);
  if (!win || !js) return WEBVIEW_ERROR_INVALID_ARGUMENT;
  if (!win->view) return WEBVIEW_ERROR_INVALID_STATE;
  WebKitUserScript* script = topFrameScript(js);
  webkit_user_content_manager_add_script(win->content, script);
  win->initScripts.push_back(script);
  return WEBVIEW_ERROR_OK;
}

webview_error_t webview_eval(webview_t w, const char* js) {
  Window* win = find(w);
  if (!win || !js) return WEBVIEW_ERROR_INVALID_ARGUMENT;
  if (!win->view) return WEBVIEW_ERROR_INVALID_STATE;
  evalIn(win->view, js);
  return WEBVIEW_ERROR_OK;
}

webview_error_t webview_bind(webview_t w, const char* name, void (*fn)(const char* id, const char* req, void* arg),
                             void* arg) {
  Window* win = find(w);
  if (!win || !name || !*name || !fn || !validUtf8(name)) return WEBVIEW_ERROR_INVALID_ARGUMENT;
  if (!win->view) return WEBVIEW_ERROR_INVALID_STATE;
  if (win->bindings.count(name)) return WEBVIEW_ERROR_DUPLICATE;
  ensureBridge(*win);
  std::string source = bindScript(name);
  WebKitUserScript* script = topFrameScript(source);
  webkit_user_content_manager_add_script(win->content, script);
  win->bindings.emplace(name, Binding{fn, arg, script});
  if (hasDocument(win->view)) evalIn(win->view, source);
  return WEBVIEW_ERROR_OK;
}

webview_error_t webview_unbind(webview_t w, const char* name) {
  Window* win = find(w);
  if (!win || !name) return WEBVIEW_ERROR_INVALID_ARGUMENT;
  auto it = win->bindings.find(name);
  if (it == win->bindings.end()) return WEBVIEW_ERROR_NOT_FOUND;
  webkit_user_content_manager_remove_script(win->content, it->second.script);
  if (win->view && hasDocument(win->view)) evalIn(win->view, unbindScript(name));
  webkit_user_script_unref(it->second.script);
  win->bindings.erase(it);
  return WEBVIEW_ERROR_OK;
}

webview_error_t webview_return(webview_t w, const char* id, int status, const char* result) {
  Window* win = find(w);
  // The result is data for the page's JSON parser and is checked as such
  // here: it never reaches the page as script.
  if (!win || !id || !result || !validUtf8(id) || !isJson(result)) return WEBVIEW_ERROR_INVALID_ARGUMENT;
  if (!win->view) return WEBVIEW_ERROR_INVALID_STATE;
  evalIn(win->view, settleScript(id, status, result));
  return WEBVIEW_ERROR_OK;
}

const webview_version_info_t* webview_version(void) {
  static const webview_version_info_t info = {{0, 11, 0}, "0.11.0", "", ""};
  return &info;
}

}  // extern "C"
