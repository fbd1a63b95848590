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

struct Geometry {
  int x = -1, y = -1, width = -1, height = -1;
};

// Position and size as the X server has them.
Geometry xGeometry(unsigned long xid) {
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

GdkRectangle workArea() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return area;
}

WebKitSettings* settingsOf(webview_t w) {
  auto* view = static_cast<WebKitWebView*>(webview_get_native_handle(w, WEBVIEW_NATIVE_HANDLE_KIND_BROWSER_CONTROLLER));
  return webkit_web_view_get_settings(view);
}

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
    EXPECT_EQ(webview_get_native_handle(page.w(), static_cast<webview_native_handle_kind_t>(7)), nullptr);
    // Shown without any further call.
    EXPECT_TRUE(pumpUntil(10, [&] { return gtk_widget_get_mapped(window); }));
    EXPECT_TRUE(xWindowExists(xWindowOf(page.w())));

    WebKitSettings* settings = settingsOf(page.w());
    EXPECT_EQ(webkit_settings_get_enable_developer_extras(settings), debug != 0);
    EXPECT_TRUE(webkit_settings_get_javascript_can_access_clipboard(settings));
    ASSERT_TRUE(page.load("<script>report(document.fullscreenEnabled)</script>"));
    EXPECT_EQ(page.report(0), true);
  }
}

TEST(Webview, TitleAndSizeReachTheWindow) {
  PageWindow page;
  ASSERT_EQ(webview_set_title(page.w(), "Vorkanta Vux — Studio"), WEBVIEW_ERROR_OK);
  ASSERT_EQ(webview_set_size(page.w(), 1000, 700, WEBVIEW_HINT_NONE), WEBVIEW_ERROR_OK);
  unsigned long xid = xWindowOf(page.w());
  GdkRectangle area = workArea();
  Geometry expected{area.x + (area.width - 1000) / 2, area.y + (area.height - 700) / 2, 1000, 700};
  Geometry got;
  pumpUntil(10, [&] {
    got = xGeometry(xid);
    return got.width == 1000 && got.height == 700 && got.x == expected.x && got.y == expected.y;
  });
  EXPECT_EQ(got.width, 1000);
  EXPECT_EQ(got.height, 700);
  EXPECT_EQ(got.x, expected.x);
  EXPECT_EQ(got.y, expected.y);
  EXPECT_EQ(runTool({"xdotool", "getwindowname", std::to_string(xid)}), "Vorkanta Vux — Studio\n");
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
    EXPECT_EQ(gtk_window_get_resizable(window), c.resizable);
    std::string hints;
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
  runTool({VUX_TEST_SUPPORT_DIR "/wm-close", std::to_string(xid)}, &status);
  ASSERT_EQ(status, 0);
  runWithWatchdog(page.w());

  EXPECT_EQ(webview_get_window(page.w()), nullptr);
  EXPECT_EQ(webview_set_title(page.w(), "x"), WEBVIEW_ERROR_INVALID_STATE);
  EXPECT_EQ(webview_navigate(page.w(), "about:blank"), WEBVIEW_ERROR_INVALID_STATE);
  // Closed already: run has nothing to wait for.
  runWithWatchdog(page.w(), 5);
  page.destroy();
  EXPECT_FALSE(xWindowExists(xid));

  // The process and the toolkit go on: a new window works.
  PageWindow again;
  ASSERT_TRUE(again.w());
  ASSERT_TRUE(again.load("<script>report('again')</script>"));
}

TEST(Webview, TerminateEndsRunAlsoWhenAskedBeforeIt) {
  PageWindow page;
  EXPECT_EQ(webview_terminate(page.w()), WEBVIEW_ERROR_OK);
  runWithWatchdog(page.w(), 5);
  // The request was used up: a later run waits for the next one.
  bool fired = false;
  struct Later { webview_t w; bool* fired; } later{page.w(), &fired};
  g_timeout_add(300, [](gpointer data) -> gboolean {
    auto* l = static_cast<Later*>(data);
    *l->fired = true;
    webview_terminate(l->w);
    return G_SOURCE_REMOVE;
  }, &later);
  runWithWatchdog(page.w(), 5);
  EXPECT_TRUE(fired);
  EXPECT_NE(webview_get_window(page.w()), nullptr);
}

TEST(Webview, DestroyTakesTheWindowOffTheScreenAtOnce) {
  webview_t w = webview_create(0, nullptr);
  ASSERT_TRUE(w);
  ASSERT_TRUE(pumpUntil(10, [&] { return gtk_widget_get_mapped(GTK_WIDGET(webview_get_window(w))); }));
  unsigned long xid = xWindowOf(w);
  ASSERT_TRUE(xWindowExists(xid));
  EXPECT_EQ(webview_destroy(w), WEBVIEW_ERROR_OK);
  EXPECT_FALSE(xWindowExists(xid));
  // The handle is dead for every call.
  EXPECT_EQ(webview_get_window(w), nullptr);
  EXPECT_EQ(webview_set_title(w, "x"), WEBVIEW_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(webview_run(w), WEBVIEW_ERROR_INVALID_ARGUMENT);
}

TEST(Webview, InitRunsBeforeEachDocumentAndEvalInTheCurrentOne) {
  PageWindow page;
  ASSERT_EQ(webview_init(page.w(), "window.seen = (window.seen || 0) + 1; window.early = document.readyState;"),
            WEBVIEW_ERROR_OK);
  ASSERT_TRUE(page.load("<script>report([window.seen, window.early])</script>"));
  EXPECT_EQ(page.report(0), json::parse(R"([1, "loading"])"));
  ASSERT_EQ(webview_eval(page.w(), "report(['eval', window.seen])"), WEBVIEW_ERROR_OK);
  ASSERT_TRUE(page.waitReports(2));
  EXPECT_EQ(page.report(1), json::parse(R"(["eval", 1])"));
  ASSERT_TRUE(page.load("<script>report(window.seen)</script>"));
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
  std::string out = runTool({WEBVIEW_C_CLIENT}, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "page said [\"init\"]\n");
}

TEST(Webview, WithoutADisplayCreateGivesNull) {
  // A child of its own: this process has its display open already.
  for (const char* display : {static_cast<const char*>(nullptr), ":4242"}) {
    SCOPED_TRACE(display ? display : "unset");
    ScopedEnv unsetDisplay("DISPLAY", display ? std::optional<std::string>(display) : std::nullopt);
    ScopedEnv unsetWayland("WAYLAND_DISPLAY", std::nullopt);
    int status = -1;
    std::string out = runTool({WEBVIEW_C_CLIENT}, &status);
    EXPECT_EQ(status, 2) << out;
    EXPECT_EQ(out, "no window (library 0.11.0)\n");
  }
}
