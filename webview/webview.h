/*
 * The web-view window's C API (version 0.11). On macOS the build uses the
 * webview library itself; on Linux this project implements the same API over
 * WebKitGTK 4.1, so that code written against the library builds unchanged.
 *
 * Threads: every function but webview_dispatch belongs to the main thread.
 * Errors: a NULL or destroyed handle, or a NULL required argument, gives
 * WEBVIEW_ERROR_INVALID_ARGUMENT; a call that needs the window after the
 * user has closed it gives WEBVIEW_ERROR_INVALID_STATE.
 */
#ifndef VUX_WEBVIEW_H
#define VUX_WEBVIEW_H

#ifdef __cplusplus
extern "C" {
#endif

typedef void *webview_t;

typedef enum {
  WEBVIEW_ERROR_MISSING_DEPENDENCY = -5,
  WEBVIEW_ERROR_CANCELED = -4,
  WEBVIEW_ERROR_INVALID_STATE = -3,
  WEBVIEW_ERROR_INVALID_ARGUMENT = -2,
  WEBVIEW_ERROR_UNSPECIFIED = -1,
  WEBVIEW_ERROR_OK = 0,
  WEBVIEW_ERROR_DUPLICATE = 1,
  WEBVIEW_ERROR_NOT_FOUND = 2
} webview_error_t;

typedef enum {
  WEBVIEW_HINT_NONE = 0,  /* resizable, the given size */
  WEBVIEW_HINT_MIN = 1,   /* the smallest size */
  WEBVIEW_HINT_MAX = 2,   /* the largest size */
  WEBVIEW_HINT_FIXED = 3  /* not resizable */
} webview_hint_t;

typedef enum {
  WEBVIEW_NATIVE_HANDLE_KIND_UI_WINDOW = 0,
  WEBVIEW_NATIVE_HANDLE_KIND_UI_WIDGET = 1,
  WEBVIEW_NATIVE_HANDLE_KIND_BROWSER_CONTROLLER = 2
} webview_native_handle_kind_t;

typedef struct {
  unsigned int major;
  unsigned int minor;
  unsigned int patch;
} webview_version_t;

typedef struct {
  webview_version_t version;
  char version_number[32];
  char pre_release[48];
  char build_metadata[48];
} webview_version_info_t;

/* A new window with a web view filling it, shown at once; NULL when no window
 * can be made (no display), never an abort. debug 0: no inspector, no
 * developer extras. Pages may use the clipboard and ask for full screen; a
 * file input opens the system's file chooser.
 * window: an existing native window (a GtkWindow on Linux) to put the web
 * view in, or NULL for a new window of the library's own. */
webview_t webview_create(int debug, void *window);
/* Closes the window if still open, releases it, and processes the events
 * still queued so that it leaves the screen at once. Work dispatched to it,
 * before or after, never runs. */
webview_error_t webview_destroy(webview_t w);
/* Runs the main loop until webview_terminate or until the last window of the
 * library's own closes; returns at once when terminate was asked before it
 * or the window is closed already. The process never exits by itself.
 * WEBVIEW_ERROR_INVALID_STATE when a loop is running already. */
webview_error_t webview_run(webview_t w);
/* Stops the main loop; call on the main thread (through dispatch elsewhere). */
webview_error_t webview_terminate(webview_t w);
/* Queues fn(w, arg) to run on the main thread inside the loop; callable from
 * any thread, returns at once. Dropped if w is destroyed before it runs. */
webview_error_t webview_dispatch(webview_t w, void (*fn)(webview_t w, void *arg), void *arg);
/* The native window (GtkWindow * on Linux); NULL once it is closed. */
void *webview_get_window(webview_t w);
/* UI_WINDOW: the window; UI_WIDGET and BROWSER_CONTROLLER: the web view
 * (WebKitWebView * on Linux). NULL for an unknown kind or a closed window. */
void *webview_get_native_handle(webview_t w, webview_native_handle_kind_t kind);
webview_error_t webview_set_title(webview_t w, const char *title);
/* NONE: resizable, that size, centred on its screen; FIXED: the same, not
 * resizable; MIN, MAX: limits only. INVALID_ARGUMENT for sizes below 1. */
webview_error_t webview_set_size(webview_t w, int width, int height, webview_hint_t hints);
webview_error_t webview_navigate(webview_t w, const char *url);
webview_error_t webview_set_html(webview_t w, const char *html);
/* Script run at the start of every later top-level document, before its own
 * scripts. */
webview_error_t webview_init(webview_t w, const char *js);
/* Script run in the current document, result ignored. */
webview_error_t webview_eval(webview_t w, const char *js);
/* Makes name a global function returning a Promise in the current document
 * and in the top frame of every later one (never in frames). fn runs on the
 * main thread with the call's id and the JSON text of the argument array,
 * and answers through webview_return, then or later.
 * WEBVIEW_ERROR_DUPLICATE when name is bound already. */
webview_error_t webview_bind(webview_t w, const char *name,
                             void (*fn)(const char *id, const char *req, void *arg), void *arg);
/* WEBVIEW_ERROR_NOT_FOUND when name is not bound. */
webview_error_t webview_unbind(webview_t w, const char *name);
/* Settles call id with what the page's JSON parser makes of result: status 0
 * resolves, any other rejects. result must be JSON text (it is never run as
 * script): WEBVIEW_ERROR_INVALID_ARGUMENT otherwise. An answer for a document
 * that has gone is dropped quietly. */
webview_error_t webview_return(webview_t w, const char *id, int status, const char *result);
const webview_version_info_t *webview_version(void);

#ifdef __cplusplus
}
#endif

#endif
