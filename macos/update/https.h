#pragma once
// GET over HTTPS (or plain HTTP) with a time limit for the whole exchange,
// at most 10 redirects, and certificate verification that is never off.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

struct HttpsRequest {
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::chrono::milliseconds timeout{0};  // the whole exchange, body included
  std::string caFile;  // trusted besides the system's store; empty: none
};

// Receives the body piece by piece with the final response's status. An
// error stops the transfer and becomes httpsGet's own error.
using BodySink = std::function<Result<>(long status, std::string_view piece)>;

// The final status code once the whole body has reached the sink. Fails
// with the client's text (bad URL, a scheme other than http or https for
// the request or any redirect, lookup, connection, certificate, time limit,
// too many redirects), or with the sink's error.
Result<long> httpsGet(const HttpsRequest& request, const BodySink& sink);
