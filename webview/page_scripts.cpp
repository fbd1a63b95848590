/*
 * Builds the script texts that give a top-level page promise-returning calls over a WebKit script
 * message handler. bridgeScript fills the bridge template's placeholders with quoted literals. The
 * bind and settle snippets act only through the frozen window.__vuxWebview object the bridge
 * installs, and do nothing where it is absent. Every piece of caller text passes through
 * quoteJson, and isJson lets results be checked as data before they are settled.
 */
#include "webview/page_scripts.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace webview_gtk {

namespace {

// The page half of a call. Everything it relies on is captured before the
// page's own scripts run, so a page that later replaces JSON or Promise
// does not change how answers are read. Call ids start with a random
// per-document part: a late answer meant for an earlier document can never
// match a call of the current one.
constexpr const char* kBridge = R"JS((function () {
  'use strict';
  if (window.top !== window || Object.prototype.hasOwnProperty.call(window, '__vuxWebview')) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers[@HANDLER@];
  if (!channel) return;
  var post = channel.postMessage.bind(channel);
  var token = @TOKEN@;
  var stringify = JSON.stringify, parse = JSON.parse;
  var slice = Array.prototype.slice;
  var PromiseCtor = Promise;
  var words = new Uint32Array(4);
  crypto.getRandomValues(words);
  var documentId = Array.prototype.map.call(words, function (n) { return n.toString(16); }).join('');
  var sequence = 0;
  var pending = new Map();
  function call(name, args) {
    var text;
    try { text = stringify(args); } catch (e) { return PromiseCtor.reject(String(e)); }
    return new PromiseCtor(function (resolve, reject) {
      var id = documentId + '.' + (++sequence);
      pending.set(id, { resolve: resolve, reject: reject });
      post(stringify({ token: token, id: id, name: name, args: text }));
    });
  }
  function settle(id, status, result) {
    var waiting = pending.get(id);
    if (!waiting) return;
    pending.delete(id);
    var value;
    try { value = parse(result); } catch (e) { waiting.reject(String(e)); return; }
    if (status === 0) waiting.resolve(value); else waiting.reject(value);
  }
  function bind(name) {
    window[name] = function () { return call(name, slice.call(arguments)); };
  }
  Object.defineProperty(window, '__vuxWebview', { value: Object.freeze({ bind: bind, settle: settle }) });
})();
)JS";

void replaceAll(std::string& text, std::string_view from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that itself contains the
  // placeholder is not expanded again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string quoteJson(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else if (c == 0xe2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xa8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
          // Line and paragraph separators end a line in older script parsers.
          out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
          i += 2;
        } else {
          // Other bytes from 0x80 up are copied unchanged, so the literal is UTF-8 only when the
          // input is.
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

bool isJson(std::string_view text) {
  // accept validates without building a value.
  return nlohmann::json::accept(text);
}

std::string bridgeScript(std::string_view handler, std::string_view token) {
  std::string script = kBridge;
  replaceAll(script, "@HANDLER@", quoteJson(handler));
  replaceAll(script, "@TOKEN@", quoteJson(token));
  return script;
}

std::string bindScript(std::string_view name) {
  // The bridge object is passed in as an argument. In a document where the bridge never ran, such
  // as a frame, the snippet does nothing.
  return "(function (b) { if (b) b.bind(" + quoteJson(name) + "); })(window.__vuxWebview);";
}

std::string unbindScript(std::string_view name) {
  return "delete window[" + quoteJson(name) + "];";
}

std::string settleScript(std::string_view id, int status, std::string_view result) {
  // The result stays a quoted string, and only the page's saved parse turns it into a value. For
  // example, id "a.1", status 0 and result [1] give settle("a.1", 0, "[1]").
  return "(function (b) { if (b) b.settle(" + quoteJson(id) + ", " + std::to_string(status) + ", " +
         quoteJson(result) + "); })(window.__vuxWebview);";
}

}  // namespace webview_gtk
