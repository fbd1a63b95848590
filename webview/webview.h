/*
 * The web-view window's C API (version 0.11). On macOS the build uses the
 * webview library itself; on Linux this project implements the same API over
 * WebKitGTK 4.1, so that code written against the library builds unchanged.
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
 * can be made (no display). debug 0: no inspector, no developer extras.
 * window: an existing native window to use, or NULL for a new one. */
webview_t webview_create(int debug, void *window);
/* Closes the window if still open, releases it, and processes what is still
 * queued; work dispatched later never reaches it. */
webview_error_t webview_destroy(webview_t w);
/* Runs the main loop until webview_terminate or the last window closes. */
webview_error_t webview_run(webview_t w);
/* Stops the main loop; call on the main thread (through dispatch elsewhere). */
webview_error_t webview_terminate(webview_t w);
/* Queues fn(w, arg) to run on the main thread; callable from any thread. */
webview_error_t webview_dispatch(webview_t w, void (*fn)(webview_t w, void *arg), void *arg);
void *webview_get_window(webview_t w);
void *webview_get_native_handle(webview_t w, webview_native_handle_kind_t kind);
webview_error_t webview_set_title(webview_t w, const char *title);
webview_error_t webview_set_size(webview_t w, int width, int height, webview_hint_t hints);
webview_error_t webview_navigate(webview_t w, const char *url);
webview_error_t webview_set_html(webview_t w, const char *html);
/* Script run at the start of every later document, before its own scripts. */
webview_error_t webview_init(webview_t w, const char *js);
/* Script run in the current document, result ignored. */
webview_error_t webview_eval(webview_t w, const char *js);
/* Makes name a global function of the page returning a Promise; fn gets the
 * call's id and the JSON text of the argument array. */
webview_error_t webview_bind(webview_t w, const char *name,
                             void (*fn)(const char *id, const char *req, void *arg), void *arg);
webview_error_t webview_unbind(webview_t w, const char *name);
/* Settles call id: status 0 resolves with result (JSON text), else rejects. */
webview_error_t webview_return(webview_t w, const char *id, int status, const char *result);
const webview_version_info_t *webview_version(void);

#ifdef __cplusplus
}
#endif

#endif
