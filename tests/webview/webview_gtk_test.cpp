// The window itself: creation, title and size, page loading, the end of the
// loop, destroy, and a program in C using the API.

#include <gtest/gtest.h>

#include <cstring>
#include <gtk/gtk.h>
#include <regex>
#include <webkit2/webkit2.h>

#include "support/temp_dir.h"
#include "webview_harness.h"

using nlohmann::json;

namespace {

// Each field stays -1 when the xdotool output lacks it, so a failed parse never matches an
// expected size or position.
struct Geometry {
  int x = -1, y = -1, width = -1, height = -1;
};

// Position and size as the X server has them.
Geometry xGeometry(unsigned long xid) {
  // Two lines of xdotool getwindowgeometry output are searched; if either is missing, its fields
  // keep their -1.
  std::string out = runTool({"xdotool", "getwindowgeometry", std::to_string(xid)});
  Geometry g;
  std::smatch m;
  if (std::regex_search(out, m, std::regex(R"(Position: (-?\d+),(-?\d+))"))) {
    g.x = std::stoi(m[1]);
    g.y = std::stoi(m[2]);
  }
  if (std::regex_search(out, m, std::regex(R"(Geometry: (\d+)x(\d+))"))) {
    g.width = std::stoi(m[1]);
    g.height = std::stoi(m[2]);
  }
  return g;
}

// Work area of the primary monitor, or of monitor 0 when none is marked primary; the expected
// centred position is computed from it.
GdkRectangle workArea() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return area;
}

// The browser-controller handle is the WebKitWebView, whose settings the creation test inspects.
WebKitSettings* settingsOf(webview_t w) {
  auto* view = static_cast<WebKitWebView*>(webview_get_native_handle(w, WEBVIEW_NATIVE_HANDLE_KIND_BROWSER_CONTROLLER));
  return webkit_web_view_get_settings(view);
}

// The file chooser would try to save its settings through dconf, which has
// no session bus here.
const bool memorySettings = setenv("GSETTINGS_BACKEND", "memory", 1) == 0;

// Gives the last mapped file chooser dialog among this process's top-level windows, or null; the
// list is freed but not the windows it points to.
GtkFileChooser* openFileChooser() {
  GtkFileChooser* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* it = toplevels; it; it = it->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(it->data) && gtk_widget_get_mapped(GTK_WIDGET(it->data))) {
      found = GTK_FILE_CHOOSER(it->data);
    }
  }
  g_list_free(toplevels);
  return found;
}

// xwininfo exits with status 0 only when the X server knows the window id.
bool xWindowExists(unsigned long xid) {
  int status = -1;
  runTool({"xwininfo", "-id", std::to_string(xid)}, &status);
  return status == 0;
}

}  // namespace

TEST(Webview, CreateShowsAWindowAtOnceWithTheDebugModeAsked) {
  for (int debug : {0, 1}) {
    SCOPED_TRACE(debug);
    PageWindow page(debug);
    ASSERT_TRUE(page.w());
    auto* window = static_cast<GtkWidget*>(webview_get_native_handle(page.w(), WEBVIEW_NATIVE_HANDLE_KIND_UI_WINDOW));
    auto* widget = static_cast<GtkWidget*>(webview_get_native_handle(page.w(), WEBVIEW_NATIVE_HANDLE_KIND_UI_WIDGET));
    ASSERT_TRUE(GTK_IS_WINDOW(window));
    EXPECT_EQ(window, webview_get_window(page.w()));
    ASSERT_TRUE(WEBKIT_IS_WEB_VIEW(widget));
    EXPECT_EQ(gtk_widget_get_parent(widget), window);
    // A handle kind outside the known values gives null.
    EXPECT_EQ(webview_get_native_handle(page.w(), static_cast<webview_native_handle_kind_t>(7)), nullptr);
    // Shown without any further call.
    EXPECT_TRUE(pumpUntil(10, [&] { return gtk_widget_get_mapped(window); }));
    EXPECT_TRUE(xWindowExists(xWindowOf(page.w())));

    WebKitSettings* settings = settingsOf(page.w());
    EXPECT_EQ(webkit_settings_get_enable_developer_extras(settings), debug != 0);
    // Pages may use the clipboard whatever the debug mode; PagesMayCopyAndPaste exercises it from
    // a page.
    EXPECT_TRUE(webkit_settings_get_javascript_can_access_clipboard(settings));
    ASSERT_TRUE(page.load("<script>report(document.fullscreenEnabled)</script>"));
    EXPECT_EQ(page.report(0), true);
  }
}

TEST(Webview, AWindowOfTheCallersHoldsTheViewAndOutlivesIt) {
  // A caller with windows of its own has started GTK itself.
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  GtkWidget* button = gtk_button_new();
  g_object_ref_sink(button);
  // A widget that is not a window is refused with null; the button's floating reference is sunk
  // and then dropped, freeing it.
  EXPECT_EQ(webview_create(0, button), nullptr) << "only a window can hold the view";
  g_object_unref(button);

  GtkWidget* own = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  webview_t w = webview_create(0, own);
  ASSERT_TRUE(w);
  EXPECT_EQ(webview_get_window(w), own);
  auto* view = static_cast<GtkWidget*>(webview_get_native_handle(w, WEBVIEW_NATIVE_HANDLE_KIND_UI_WIDGET));
  EXPECT_EQ(gtk_widget_get_parent(view), own);
  EXPECT_EQ(webview_set_title(w, "caller's"), WEBVIEW_ERROR_OK);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(own)), "caller's");
  EXPECT_EQ(webview_destroy(w), WEBVIEW_ERROR_OK);
  // The view is gone, the caller's window stays the caller's.
  EXPECT_TRUE(GTK_IS_WINDOW(own));
  // Destroy removes the view from the caller's window, leaving it with no child, and leaves
  // destroying the window itself to the caller.
  EXPECT_EQ(gtk_bin_get_child(GTK_BIN(own)), nullptr);
  gtk_widget_destroy(own);
}

TEST(Webview, TitleAndSizeReachTheWindow) {
  PageWindow page;
  ASSERT_EQ(webview_set_title(page.w(), "Vorkanta Vux — Studio"), WEBVIEW_ERROR_OK);
  ASSERT_EQ(webview_set_size(page.w(), 1000, 700, WEBVIEW_HINT_NONE), WEBVIEW_ERROR_OK);
  unsigned long xid = xWindowOf(page.w());
  GdkRectangle area = workArea();
  // The window is centred in the work area: with a 1920 by 1080 area at 0,0 it sits at 460,190,
  // from (1920 - 1000) / 2 and (1080 - 700) / 2.
  Geometry expected{area.x + (area.width - 1000) / 2, area.y + (area.height - 700) / 2, 1000, 700};
  Geometry got;
  // The X server's geometry catches up only as events are processed, so it is polled; the checks
  // below then report the last reading.
  pumpUntil(10, [&] {
    got = xGeometry(xid);
    return got.width == 1000 && got.height == 700 && got.x == expected.x && got.y == expected.y;
  });
  EXPECT_EQ(got.width, 1000);
  EXPECT_EQ(got.height, 700);
  EXPECT_EQ(got.x, expected.x);
  EXPECT_EQ(got.y, expected.y);
  // xdotool prints the name followed by a newline.
  EXPECT_EQ(runTool({"xdotool", "getwindowname", std::to_string(xid)}), "Vorkanta Vux — Studio\n");
  // With no hint the window stays resizable.
  EXPECT_TRUE(gtk_window_get_resizable(GTK_WINDOW(webview_get_window(page.w()))));
}

TEST(Webview, SizeHintsBecomeTheWindowsSizeLimits) {
  struct Case {
    webview_hint_t hint;
    bool resizable;
    const char* normalHints;  // what xprop shows of WM_NORMAL_HINTS
  } cases[] = {
      {WEBVIEW_HINT_MIN, true, "program specified minimum size: 420 by 310"},
      {WEBVIEW_HINT_MAX, true, "program specified maximum size: 420 by 310"},
      {WEBVIEW_HINT_FIXED, false, "program specified maximum size: 420 by 310"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.normalHints);
    PageWindow page;
    ASSERT_EQ(webview_set_size(page.w(), 420, 310, c.hint), WEBVIEW_ERROR_OK);
    auto* window = GTK_WINDOW(webview_get_window(page.w()));
    // MIN and MAX set only the matching limit and keep the window resizable; FIXED makes it
    // unresizable, which xprop shows as a maximum size equal to the request.
    EXPECT_EQ(gtk_window_get_resizable(window), c.resizable);
    std::string hints;
    // The hints reach the X server only once GTK has realized the window and flushed, so they are
    // polled.
    EXPECT_TRUE(pumpUntil(10, [&] {
      hints = runTool({"xprop", "-id", std::to_string(xWindowOf(page.w())), "WM_NORMAL_HINTS"});
      return hints.find(c.normalHints) != std::string::npos;
    })) << hints;
  }
}

TEST(Webview, ClosingTheWindowEndsRunAndNothingElse) {
  PageWindow page;
  ASSERT_TRUE(page.load("<script>report('up')</script>"));
  unsigned long xid = xWindowOf(page.w());
  // As a window manager's close button does.
  int status = -1;
  // Runs the close helper from the test support directory on the window's X id and requires it to
  // succeed.
  runTool({VUX_TEST_SUPPORT_DIR "/wm-close", std::to_string(xid)}, &status);
  ASSERT_EQ(status, 0);
  // The close alone must end webview_run; the watchdog bounds the wait.
  runWithWatchdog(page.w());

  // After a close the handle is still known but has no window, so calls that need one give
  // INVALID_STATE rather than INVALID_ARGUMENT.
  EXPECT_EQ(webview_get_window(page.w()), nullptr);
  EXPECT_EQ(webview_set_title(page.w(), "x"), WEBVIEW_ERROR_INVALID_STATE);
  EXPECT_EQ(webview_navigate(page.w(), "about:blank"), WEBVIEW_ERROR_INVALID_STATE);
  // Closed already: run has nothing to wait for.
  runWithWatchdog(page.w(), 5);
  // Destroy still works on a closed handle, and afterwards the X window is gone.
  page.destroy();
  EXPECT_FALSE(xWindowExists(xid));

  // The process and the toolkit go on: a new window works.
  PageWindow again;
  ASSERT_TRUE(again.w());
  ASSERT_TRUE(again.load("<script>report('again')</script>"));
}

TEST(Webview, TerminateEndsRunAlsoWhenAskedBeforeIt) {
  PageWindow page;
  // A terminate asked for before run is kept, and ends the next run at once.
  EXPECT_EQ(webview_terminate(page.w()), WEBVIEW_ERROR_OK);
  runWithWatchdog(page.w(), 5);
  // The request was used up: a later run waits for the next one.
  bool fired = false;
  // The struct lives on the test's stack; the timeout fires inside the run below, while it is
  // still in scope.
  struct Later { webview_t w; bool* fired; } later{page.w(), &fired};
  g_timeout_add(300, [](gpointer data) -> gboolean {
    auto* l = static_cast<Later*>(data);
    *l->fired = true;
    webview_terminate(l->w);
    return G_SOURCE_REMOVE;
  }, &later);
  // This run lasts until the 300 ms timeout calls terminate, showing the earlier request did not
  // carry over.
  runWithWatchdog(page.w(), 5);
  EXPECT_TRUE(fired);
  // Terminate ends the loop but keeps the window.
  EXPECT_NE(webview_get_window(page.w()), nullptr);
}

TEST(Webview, DestroyTakesTheWindowOffTheScreenAtOnce) {
  webview_t w = webview_create(0, nullptr);
  ASSERT_TRUE(w);
  ASSERT_TRUE(pumpUntil(10, [&] { return gtk_widget_get_mapped(GTK_WIDGET(webview_get_window(w))); }));
  unsigned long xid = xWindowOf(w);
  ASSERT_TRUE(xWindowExists(xid));
  EXPECT_EQ(webview_destroy(w), WEBVIEW_ERROR_OK);
  // The X window is gone as soon as destroy returns, with no pumping in between.
  EXPECT_FALSE(xWindowExists(xid));
  // The handle is dead for every call.
  EXPECT_EQ(webview_get_window(w), nullptr);
  // A destroyed handle gives INVALID_ARGUMENT, where a closed one gives INVALID_STATE.
  EXPECT_EQ(webview_set_title(w, "x"), WEBVIEW_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(webview_run(w), WEBVIEW_ERROR_INVALID_ARGUMENT);
}

TEST(Webview, AFileInputOpensTheSystemChooser) {
  ASSERT_TRUE(memorySettings);
  struct Case {
    const char* input;
    std::vector<std::string> choose;  // none: cancel
    const char* reported;
  } cases[] = {
      {"<input type=file id=f>", {}, R"(["cancel", 0])"},
      {"<input type=file id=f>", {"a.jpg"}, R"(["change", ["a.jpg"]])"},
      {"<input type=file id=f multiple>", {"a.jpg", "b.png"}, R"(["change", ["a.jpg", "b.png"]])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported);
    PageWindow page;
    // The input is stretched over the whole 600 by 400 view, so the click at 300,200 below lands
    // on it.
    webview_set_size(page.w(), 600, 400, WEBVIEW_HINT_NONE);
    ASSERT_TRUE(page.load(std::string("<style>input { position: fixed; inset: 0; width: 100%; height: 100%; }</style>") +
                          c.input + R"(<script>
      f.addEventListener('cancel', function () { report(['cancel', f.files.length]); });
      f.addEventListener('change', function () {
        report(['change', Array.from(f.files).map(function (x) { return x.name; }).sort()]);
      });
      report('ready');
    </script>)"));
    // A real click: pages may open the chooser only on a user's gesture.
    int status = -1;
    runTool({"xdotool", "mousemove", "--window", std::to_string(xWindowOf(page.w())), "300", "200", "click", "1"},
            &status);
    ASSERT_EQ(status, 0);
    GtkFileChooser* chooser = nullptr;
    // The chooser is a GTK dialog in this same process, found among its top-level windows.
    ASSERT_TRUE(pumpUntil(20, [&] { return (chooser = openFileChooser()) != nullptr; }));
    EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_OPEN);
    // Multiple selection is on only for the input marked multiple, the one case that chooses two
    // files.
    EXPECT_EQ(gtk_file_chooser_get_select_multiple(chooser), c.choose.size() > 1);

    if (c.choose.empty()) {
      gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    } else {
      // The folder holds exactly the files to choose.
      TempDir folder;
      // Each file holds its own name as its contents.
      for (const auto& name : c.choose) putFile(folder / name, name);
      gtk_file_chooser_set_current_folder(chooser, folder.path().c_str());
      // Selecting works once the folder has loaded, when its files show.
      ASSERT_TRUE(pumpUntil(10, [&] {
        gtk_file_chooser_select_filename(chooser, (folder / c.choose[0]).c_str());
        GSList* shown = gtk_file_chooser_get_filenames(chooser);
        bool loaded = shown != nullptr;
        g_slist_free_full(shown, g_free);
        return loaded;
      }));
      // select_all is retried until every file in the folder is selected, and only then is the
      // dialog accepted.
      ASSERT_TRUE(pumpUntil(10, [&] {
        gtk_file_chooser_select_all(chooser);
        GSList* chosen = gtk_file_chooser_get_filenames(chooser);
        size_t count = g_slist_length(chosen);
        g_slist_free_full(chosen, g_free);
        return count == c.choose.size();
      }));
      gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    }
    // Report 0 is ready; report 1 comes from the input's cancel or change event, with names sorted
    // so selection order does not matter.
    ASSERT_TRUE(page.waitReports(2));
    EXPECT_EQ(page.report(1), json::parse(c.reported));
  }
}

TEST(Webview, PagesMayCopyAndPaste) {
  TempDir site;
  // Served from the loopback address, the page is a secure context and has
  // the asynchronous clipboard too.
  putFile(site / "clip.html", R"(<meta charset="utf-8"><textarea id=t></textarea><textarea id=u></textarea><script>
      t.value = 'από τη σελίδα';
      t.select();
      report(document.execCommand('copy'));
    </script>)");
  HttpServer server(site.path());
  ASSERT_TRUE(server.ok());
  PageWindow page;
  webview_navigate(page.w(), server.url("clip.html").c_str());
  ASSERT_TRUE(page.waitReports(1));
  EXPECT_EQ(page.report(0), true);
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  // Blocks in a nested loop until the clipboard text arrives, showing the page's copy reached the
  // system clipboard.
  gchar* copied = gtk_clipboard_wait_for_text(clipboard);
  EXPECT_STREQ(copied, "από τη σελίδα");
  g_free(copied);

  gtk_clipboard_set_text(clipboard, "from the user", -1);
  // Both the paste command and navigator.clipboard.readText must see the text set from GTK; a
  // rejected read would report its message instead and fail the comparison.
  webview_eval(page.w(), R"(
      u.focus();
      var pasted = document.execCommand('paste');
      navigator.clipboard.readText().then(function (text) { report([pasted, u.value, text]); },
                                          function (e) { report(String(e)); });)");
  ASSERT_TRUE(page.waitReports(2));
  EXPECT_EQ(page.report(1), json::parse(R"([true, "from the user", "from the user"])"));
}

TEST(Webview, InitRunsBeforeEachDocumentAndEvalInTheCurrentOne) {
  PageWindow page;
  ASSERT_EQ(webview_init(page.w(), "window.seen = (window.seen || 0) + 1; window.early = document.readyState;"),
            WEBVIEW_ERROR_OK);
  ASSERT_TRUE(page.load("<script>report([window.seen, window.early])</script>"));
  // The init script ran once before the page's own script, while the document was still loading.
  EXPECT_EQ(page.report(0), json::parse(R"([1, "loading"])"));
  ASSERT_EQ(webview_eval(page.w(), "report(['eval', window.seen])"), WEBVIEW_ERROR_OK);
  ASSERT_TRUE(page.waitReports(2));
  // Eval runs in the current document and does not run init again, so seen stays 1.
  EXPECT_EQ(page.report(1), json::parse(R"(["eval", 1])"));
  ASSERT_TRUE(page.load("<script>report(window.seen)</script>"));
  // A new document starts with a fresh window object, so seen is 1 again, not 2.
  EXPECT_EQ(page.report(2), 1);
}

TEST(Webview, NavigateLoadsTheAddress) {
  TempDir site;
  putFile(site / "start.html", "<script>report(location.pathname)</script>");
  HttpServer server(site.path());
  ASSERT_TRUE(server.ok());
  PageWindow page;
  ASSERT_EQ(webview_navigate(page.w(), server.url("start.html").c_str()), WEBVIEW_ERROR_OK);
  ASSERT_TRUE(page.waitReports(1));
  EXPECT_EQ(page.report(0), "/start.html");
}

TEST(Webview, NullAndUnknownHandlesAreRefused) {
  webview_t dead = webview_create(0, nullptr);
  ASSERT_TRUE(dead);
  webview_destroy(dead);
  // The same refusals hold for a null handle and for one already destroyed.
  for (webview_t w : {static_cast<webview_t>(nullptr), dead}) {
    EXPECT_EQ(webview_destroy(w), WEBVIEW_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(webview_run(w), WEBVIEW_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(webview_terminate(w), WEBVIEW_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(webview_set_title(w, "t"), WEBVIEW_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(webview_set_size(w, 10, 10, WEBVIEW_HINT_NONE), WEBVIEW_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(webview_navigate(w, "about:blank"), WEBVIEW_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(webview_set_html(w, "<p>"), WEBVIEW_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(webview_init(w, "1"), WEBVIEW_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(webview_eval(w, "1"), WEBVIEW_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(webview_get_window(w), nullptr);
    EXPECT_EQ(webview_get_native_handle(w, WEBVIEW_NATIVE_HANDLE_KIND_UI_WINDOW), nullptr);
  }
  PageWindow page;
  EXPECT_EQ(webview_set_title(page.w(), nullptr), WEBVIEW_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(webview_navigate(page.w(), nullptr), WEBVIEW_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(webview_set_html(page.w(), nullptr), WEBVIEW_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(webview_init(page.w(), nullptr), WEBVIEW_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(webview_eval(page.w(), nullptr), WEBVIEW_ERROR_INVALID_ARGUMENT);
  // Width and height must be positive, and the hint must be one of the known values.
  EXPECT_EQ(webview_set_size(page.w(), 0, 100, WEBVIEW_HINT_NONE), WEBVIEW_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(webview_set_size(page.w(), 100, -1, WEBVIEW_HINT_NONE), WEBVIEW_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(webview_set_size(page.w(), 100, 100, static_cast<webview_hint_t>(9)), WEBVIEW_ERROR_INVALID_ARGUMENT);
}

TEST(Webview, ReportsVersion0110) {
  const webview_version_info_t* v = webview_version();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->version.major, 0u);
  EXPECT_EQ(v->version.minor, 11u);
  EXPECT_EQ(v->version.patch, 0u);
  EXPECT_STREQ(v->version_number, "0.11.0");
  EXPECT_STREQ(v->pre_release, "");
  EXPECT_STREQ(v->build_metadata, "");
}

TEST(Webview, ACProgramBuildsAgainstTheApiAndRuns) {
  int status = -1;
  // The C client's whole output must be the line done printed: init sets 'init', answer gets
  // ["init"] and strips the brackets to return "init", and done then receives ["init"].
  std::string out = runTool({WEBVIEW_C_CLIENT}, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "page said [\"init\"]\n");
}

TEST(Webview, WithoutADisplayCreateGivesNull) {
  // A child of its own: this process has its display open already.
  for (const char* display : {static_cast<const char*>(nullptr), ":4242"}) {
    SCOPED_TRACE(display ? display : "unset");
    // With DISPLAY unset or naming a display no server holds, and no Wayland display,
    // webview_create in the child gives null, so the client exits with 2.
    ScopedEnv unsetDisplay("DISPLAY", display ? std::optional<std::string>(display) : std::nullopt);
    ScopedEnv unsetWayland("WAYLAND_DISPLAY", std::nullopt);
    int status = -1;
    std::string out = runTool({WEBVIEW_C_CLIENT}, &status);
    EXPECT_EQ(status, 2) << out;
    EXPECT_EQ(out, "no window (library 0.11.0)\n");
  }
}
