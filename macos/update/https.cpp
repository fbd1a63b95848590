/*
 * Runs one GET through libcurl and streams the body to a caller's sink. httpsGet builds the handle
 * and the header list, and points the write callback at a Transfer that carries the handle, the
 * sink and any sink error. After curl_easy_perform it reports the sink's error ahead of libcurl's
 * own.
 */
#include "update/https.h"

#include <curl/curl.h>
#include <memory>
#include <optional>

namespace {

struct Transfer {
  CURL* curl = nullptr;
  const BodySink* sink = nullptr;
  std::optional<Error> sinkError;
};

size_t onBody(char* data, size_t size, size_t count, void* userdata) {
  auto* t = static_cast<Transfer*>(userdata);
  long status = 0;
  // Reading the status as each piece arrives gives the sink the code of the response whose body it
  // is receiving.
  curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
  auto taken = (*t->sink)(status, std::string_view(data, size * count));
  if (!taken) {
    t->sinkError = taken.error();
    // Makes libcurl abort with a write error, which httpsGet then replaces with the stored sink
    // error.
    return CURL_WRITEFUNC_ERROR;
  }
  return size * count;
}

void initOnce() {
  // A function-local static is initialised only once, even when called from several threads, so
  // global setup runs once per process.
  static const bool done = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)done;
}

}  // namespace

Result<long> httpsGet(const HttpsRequest& request, const BodySink& sink) {
  initOnce();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return fail("curl: cannot create a request");
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
  for (const std::string& h : request.headers) {
    curl_slist* grown = curl_slist_append(headers.get(), h.c_str());
    if (!grown) return fail("curl: cannot build the request headers");
    // The returned head can be the same pointer as before, and reset with that pointer would free
    // the list it is about to own. Releasing first avoids this. On failure, the old list stays
    // owned and is freed.
    headers.release();
    headers.reset(grown);
  }

  Transfer transfer{curl.get(), &sink, std::nullopt};
  char errorText[CURL_ERROR_SIZE] = "";
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  // A URL from the manifest must not lead the client to file:, ftp: or any
  // other scheme, neither at first nor through a redirect.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  // Keeps libcurl from using signals for its timeouts, which matters in a process with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // The extra CA file takes the place of the default bundle file only; the
  // system's certificate directory stays trusted through CURLOPT_CAPATH.
  if (!request.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.caFile.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);

  CURLcode code = curl_easy_perform(c);
  if (transfer.sinkError) return std::unexpected(*transfer.sinkError);
  if (code != CURLE_OK) {
    return fail(errorText[0] ? std::string(errorText) : curl_easy_strerror(code));
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  return status;
}
