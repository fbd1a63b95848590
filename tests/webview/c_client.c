/* A plain C program written against the webview C API, as a program made for
 * the library would be: it must compile as C and link against our
 * implementation unchanged.
 *
 * Exit status: 0 when a window was made, used and closed; 2 when
 * webview_create gave no window; 1 when a call failed. */
#include <stdio.h>
#include <string.h>

#include "webview/webview.h"

static void answer(const char *id, const char *req, void *arg) {
  webview_t w = (webview_t)arg;
  /* The page passes one string; it comes back as the result. */
  char result[256];
  size_t n = strlen(req);
  if (n < 2 || n - 2 >= sizeof result) {
    webview_return(w, id, 1, "\"bad request\"");
    return;
  }
  memcpy(result, req + 1, n - 2); /* strip [ and ] */
  result[n - 2] = '\0';
  webview_return(w, id, 0, result);
}

static void done(const char *id, const char *req, void *arg) {
  webview_t w = (webview_t)arg;
  webview_return(w, id, 0, "null");
  printf("page said %s\n", req);
  webview_terminate(w);
}

int main(void) {
  const webview_version_info_t *version = webview_version();
  webview_t w = webview_create(0, NULL);
  if (!w) {
    printf("no window (library %s)\n", version->version_number);
    return 2;
  }
  if (webview_get_window(w) == NULL || webview_get_native_handle(w, WEBVIEW_NATIVE_HANDLE_KIND_UI_WIDGET) == NULL)
    return 1;
  if (webview_set_title(w, "C client") != WEBVIEW_ERROR_OK) return 1;
  if (webview_set_size(w, 480, 320, WEBVIEW_HINT_NONE) != WEBVIEW_ERROR_OK) return 1;
  if (webview_init(w, "window.fromInit = 'init';") != WEBVIEW_ERROR_OK) return 1;
  if (webview_bind(w, "answer", answer, w) != WEBVIEW_ERROR_OK) return 1;
  if (webview_bind(w, "done", done, w) != WEBVIEW_ERROR_OK) return 1;
  if (webview_unbind(w, "missing") != WEBVIEW_ERROR_NOT_FOUND) return 1;
  if (webview_set_html(w, "<script>answer(window.fromInit).then(done);</script>") != WEBVIEW_ERROR_OK) return 1;
  if (webview_run(w) != WEBVIEW_ERROR_OK) return 1;
  if (webview_eval(w, "void 0") != WEBVIEW_ERROR_OK) return 1;
  if (webview_navigate(w, "about:blank") != WEBVIEW_ERROR_OK) return 1;
  if (webview_destroy(w) != WEBVIEW_ERROR_OK) return 1;
  return 0;
}
