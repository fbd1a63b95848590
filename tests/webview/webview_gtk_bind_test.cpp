// Bound functions as a page sees them, in a real WebKitGTK window.

#include <gtest/gtest.h>

#include <set>

#include "support/temp_dir.h"
#include "webview_harness.h"

using nlohmann::json;

namespace {

// Page prefix that counts uncaught errors and unhandled rejections, so a test can see whether an
// answer caused one in the document that received it.
const char* kErrorCounter = R"(
  <script>
    window.pageErrors = 0;
    window.addEventListener('error', function () { window.pageErrors++; });
    window.addEventListener('unhandledrejection', function () { window.pageErrors++; });
  </script>)";

}  // namespace

TEST(WebviewBind, ConcurrentCallsEachGetTheirOwnAnswer) {
  PageWindow page;
  ASSERT_TRUE(page.w());
  CallLog echo{page.w()};
  ASSERT_EQ(webview_bind(page.w(), "echo", &CallLog::record, &echo), WEBVIEW_ERROR_OK);
  webview_set_html(page.w(), R"(<script>
    var calls = [];
    for (var i = 0; i < 10; i++) calls.push(echo(i, 'x'));
    Promise.all(calls).then(report);
  </script>)");
  // All ten calls are in flight before any is answered; the test waits until every one has reached
  // the bound function.
  ASSERT_TRUE(pumpUntil(20, [&] { return echo.calls.size() == 10; }));

  std::set<std::string> ids;
  for (const auto& call : echo.calls) ids.insert(call.id);
  EXPECT_EQ(ids.size(), 10u) << "call ids collide";
  // Answered newest first: only the id can pair an answer with its call.
  for (auto it = echo.calls.rbegin(); it != echo.calls.rend(); ++it) {
    json args = it->args();
    ASSERT_EQ(args.size(), 2u);
    // Each answer is ten times the call's first argument, so the call echo(3, 'x') gets 30, and
    // the report, in call order, shows which answer each promise received.
    std::string result = json(args[0].get<int>() * 10).dump();
    ASSERT_EQ(webview_return(page.w(), it->id.c_str(), 0, result.c_str()), WEBVIEW_ERROR_OK);
  }
  ASSERT_TRUE(page.waitReports(1));
  EXPECT_EQ(page.report(0), json::parse("[0,10,20,30,40,50,60,70,80,90]"));
}

TEST(WebviewBind, ArgumentsArriveAsTheJsonTextOfAnArray) {
  PageWindow page;
  // Built with a third argument, the log answers each call with that text by itself, which is why
  // these promises settle without any webview_return.
  CallLog f{page.w(), {}, "null"};
  webview_bind(page.w(), "f", &CallLog::record, &f);
  ASSERT_TRUE(page.load(R"(<script>
    Promise.all([f(), f(undefined, 'a"b\\c', 1.5, {x: [1, null]}, '\u2028Ω')]).then(report);
  </script>)"));
  ASSERT_EQ(f.calls.size(), 2u);
  // A call with no arguments arrives as the text of an empty array, not as an empty string.
  EXPECT_EQ(f.calls[0].req, "[]");
  // undefined becomes null, as it does inside a JSON array, and quotes, backslashes, U+2028 and
  // non-ASCII text arrive unchanged.
  EXPECT_EQ(f.calls[1].args(), json::parse(R"([null, "a\"b\\c", 1.5, {"x": [1, null]}, "\u2028Ω"])"));
  EXPECT_EQ(page.report(0), json::parse("[null, null]"));
}

TEST(WebviewBind, StatusZeroResolvesAnyOtherRejectsWithThePlainValue) {
  PageWindow page;
  CallLog check{page.w()};
  webview_bind(page.w(), "check", &CallLog::record, &check);
  webview_set_html(page.w(), R"(<script>
    function outcome(p) {
      return p.then(function (v) { return ['resolved', typeof v, v]; },
                    function (e) { return ['rejected', typeof e, e]; });
    }
    Promise.all([outcome(check()), outcome(check()), outcome(check()), outcome(check()), outcome(check())])
      .then(report);
  </script>)");
  ASSERT_TRUE(pumpUntil(20, [&] { return check.calls.size() == 5; }));
  struct Case {
    int status;
    const char* result;
  } cases[] = {{0, R"("done")"}, {-1, R"("it failed")"}, {1, R"("one")"}, {2, R"({"code": 2})"}, {0, "null"}};
  for (size_t i = 0; i < 5; ++i) {
    ASSERT_EQ(webview_return(page.w(), check.calls[i].id.c_str(), cases[i].status, cases[i].result),
              WEBVIEW_ERROR_OK);
  }
  ASSERT_TRUE(page.waitReports(1));
  EXPECT_EQ(page.report(0), json::parse(R"([
    ["resolved", "string", "done"],
    ["rejected", "string", "it failed"],
    ["rejected", "string", "one"],
    ["rejected", "object", {"code": 2}],
    ["resolved", "object", null]])"));
}

TEST(WebviewBind, TheResultIsParsedAsJsonAndNeverRunAsScript) {
  PageWindow page;
  CallLog give{page.w()};
  webview_bind(page.w(), "give", &CallLog::record, &give);
  webview_set_html(page.w(), R"(<script>
    give().then(function (v) { report([v, typeof window.hacked]); });
    // Only a JSON parser makes "__proto__" an own key; a script would set
    // the object's prototype with it.
    give().then(function (v) { report([Object.keys(v), v.polluted === undefined]); });
  </script>)");
  ASSERT_TRUE(pumpUntil(20, [&] { return give.calls.size() == 2; }));
  const char* id = give.calls[0].id.c_str();

  // Not JSON: refused, and the call stays open for a proper answer.
  for (const char* bad : {"", "window.hacked = 1", "{", "'single'", "undefined", "\"\xff\""}) {
    // Each is refused with INVALID_ARGUMENT and does not settle the call, so the same id is
    // answered properly right after.
    EXPECT_EQ(webview_return(page.w(), id, 0, bad), WEBVIEW_ERROR_INVALID_ARGUMENT) << bad;
  }
  EXPECT_EQ(webview_return(page.w(), id, 0, nullptr), WEBVIEW_ERROR_INVALID_ARGUMENT);
  // Valid JSON whose string holds a quote break, script end tags and U+2028; it must arrive as
  // exactly that string while window.hacked stays undefined.
  std::string sneaky = R"("\"); window.hacked = 1; (\"</script><script>window.hacked = 2</script>\u2028")";
  ASSERT_EQ(webview_return(page.w(), id, 0, sneaky.c_str()), WEBVIEW_ERROR_OK);
  ASSERT_TRUE(page.waitReports(1));
  EXPECT_EQ(page.report(0), json::array({json::parse(sneaky), "undefined"}));

  // Parsed as JSON, __proto__ becomes an ordinary own key, so Object.keys lists it and the object
  // gets no prototype carrying polluted.
  ASSERT_EQ(webview_return(page.w(), give.calls[1].id.c_str(), 0, R"({"__proto__": {"polluted": true}})"),
            WEBVIEW_ERROR_OK);
  ASSERT_TRUE(page.waitReports(2));
  EXPECT_EQ(page.report(1), json::parse(R"([["__proto__"], true])"));
}

TEST(WebviewBind, NamesAreTextNotCode) {
  PageWindow page;
  CallLog odd{page.w(), {}, "7"};
  // The name holds quotes, a bracket and a comment marker; binding still succeeds, and the page
  // reaches the function through the very same string used as a property key.
  const char* name = "x'];window.hacked=1;//\"";
  ASSERT_EQ(webview_bind(page.w(), name, &CallLog::record, &odd), WEBVIEW_ERROR_OK);
  ASSERT_TRUE(page.load(R"(<script>
    window["x'];window.hacked=1;//\""]().then(function (v) { report([v, typeof window.hacked]); });
  </script>)"));
  EXPECT_EQ(page.report(0), json::parse(R"([7, "undefined"])"));
}

TEST(WebviewBind, BindingsReachEveryLaterTopDocumentButNoFrame) {
  TempDir site;
  // Each page reports, from a script in its head, whether "probe" is there
  // before any of its own code could have defined it.
  putFile(site / "one.html", R"(<html><head><script>
      report(['one', typeof window.probe]);
    </script></head><body>
    <iframe src="frame.html"></iframe>
    <iframe sandbox="allow-scripts" srcdoc="<script>
      var h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vuxWebviewCall;
      if (h) h.postMessage(JSON.stringify({token: '', id: 'forged', name: 'probe', args: '[]'}));
      parent.postMessage(['sandboxed', typeof window.probe], '*');
    </script>"></iframe>
    <script>
      var frames = 0;
      window.addEventListener('message', function (e) {
        report(e.data);
        if (++frames === 2) probe().then(function () { location.href = 'two.html'; });
      });
    </script></body></html>)");
  // Loaded by a plain iframe of one.html; a frame must not see probe even though it shares the
  // origin.
  putFile(site / "frame.html", R"(<script>
      parent.postMessage(['frame', typeof window.probe], '*');
    </script>)");
  putFile(site / "two.html", R"(<html><head><script>
      report(['two', typeof window.probe]);
    </script></head></html>)");
  HttpServer server(site.path());
  ASSERT_TRUE(server.ok());

  PageWindow page;
  CallLog probe{page.w(), {}, "null"};
  webview_bind(page.w(), "probe", &CallLog::record, &probe);
  webview_navigate(page.w(), server.url("one.html").c_str());
  // Four reports are expected: the head script of one.html, the two frames' messages forwarded by
  // the top page, and the head script of two.html, which loads once the top page's probe call
  // resolves.
  ASSERT_TRUE(page.waitReports(4));

  std::vector<json> seen;
  for (size_t i = 0; i < 4; ++i) seen.push_back(page.report(i));
  EXPECT_EQ(seen[0], json::parse(R"(["one", "function"])"));
  // The two frames may post in either order, so their reports are compared as a set.
  std::set<json> frames{seen[1], seen[2]};
  EXPECT_EQ(frames, (std::set<json>{json::parse(R"(["frame", "undefined"])"),
                                    json::parse(R"(["sandboxed", "undefined"])")}));
  EXPECT_EQ(seen[3], json::parse(R"(["two", "function"])"));
  // Only the top document's own call got through, not the frame's forgery.
  ASSERT_EQ(probe.calls.size(), 1u);
  // The sandboxed frame posted a call with the id forged straight to the message handler; only the
  // top page's own probe() may reach the log.
  EXPECT_NE(probe.calls[0].id, "forged");
}

TEST(WebviewBind, AnAnswerForADocumentThatIsGoneIsDropped) {
  PageWindow page;
  CallLog slow{page.w()};
  webview_bind(page.w(), "slow", &CallLog::record, &slow);
  std::string html = std::string(kErrorCounter) + R"(<script>
    report('loaded');
    slow().then(function (v) { report([v, window.pageErrors]); });
  </script>)";
  ASSERT_TRUE(page.load(html));
  ASSERT_TRUE(pumpUntil(20, [&] { return slow.calls.size() == 1; }));
  // The very same page again: a new document whose counter starts afresh.
  ASSERT_TRUE(page.load(html));
  ASSERT_TRUE(pumpUntil(20, [&] { return slow.calls.size() == 2; }));
  // Loading the same HTML again makes a new document, and its call gets an id different from the
  // first document's.
  EXPECT_NE(slow.calls[0].id, slow.calls[1].id);

  // Answering the first document's call still returns OK, yet that document is gone; only the
  // second answer may reach the page, and the new document must see no error from the first.
  EXPECT_EQ(webview_return(page.w(), slow.calls[0].id.c_str(), 0, R"("late")"), WEBVIEW_ERROR_OK);
  EXPECT_EQ(webview_return(page.w(), slow.calls[1].id.c_str(), 0, R"("mine")"), WEBVIEW_ERROR_OK);
  ASSERT_TRUE(page.waitReports(3));
  EXPECT_EQ(page.report(2), json::parse(R"(["mine", 0])"));
  // Waits a while longer so that a report caused by the stale answer would have time to show up.
  pumpFor(0.3);
  EXPECT_EQ(page.reportCount(), 3u);
}

TEST(WebviewBind, MisuseIsReportedNotFatal) {
  PageWindow page;
  CallLog log{page.w(), {}, "null"};
  auto fn = &CallLog::record;
  EXPECT_EQ(webview_bind(nullptr, "a", fn, &log), WEBVIEW_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(webview_bind(page.w(), nullptr, fn, &log), WEBVIEW_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(webview_bind(page.w(), "", fn, &log), WEBVIEW_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(webview_bind(page.w(), "a", nullptr, &log), WEBVIEW_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(webview_bind(page.w(), "a", fn, &log), WEBVIEW_ERROR_OK);
  // A name already bound is DUPLICATE; report is already bound on this window by the harness, so
  // binding it fails the same way.
  EXPECT_EQ(webview_bind(page.w(), "a", fn, &log), WEBVIEW_ERROR_DUPLICATE);
  EXPECT_EQ(webview_bind(page.w(), "report", fn, &log), WEBVIEW_ERROR_DUPLICATE);
  EXPECT_EQ(webview_unbind(page.w(), "nope"), WEBVIEW_ERROR_NOT_FOUND);
  EXPECT_EQ(webview_unbind(page.w(), nullptr), WEBVIEW_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(webview_unbind(nullptr, "a"), WEBVIEW_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(webview_return(nullptr, "1", 0, "null"), WEBVIEW_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(webview_return(page.w(), nullptr, 0, "null"), WEBVIEW_ERROR_INVALID_ARGUMENT);
  // An id no document knows is harmless.
  EXPECT_EQ(webview_return(page.w(), "no such call", 0, "null"), WEBVIEW_ERROR_OK);
}

TEST(WebviewBind, UnbindRemovesTheNameNowAndLaterAndAllowsBindingAgain) {
  PageWindow page;
  CallLog gone{page.w(), {}, "1"};
  webview_bind(page.w(), "gone", &CallLog::record, &gone);
  ASSERT_TRUE(page.load("<script>report(typeof gone)</script>"));
  EXPECT_EQ(page.report(0), "function");

  // Unbinding removes the name from the document on screen at once and from every document loaded
  // afterwards.
  ASSERT_EQ(webview_unbind(page.w(), "gone"), WEBVIEW_ERROR_OK);
  webview_eval(page.w(), "report(typeof gone)");
  ASSERT_TRUE(page.waitReports(2));
  EXPECT_EQ(page.report(1), "undefined");
  ASSERT_TRUE(page.load("<script>report(typeof gone)</script>"));
  EXPECT_EQ(page.report(2), "undefined");
  // The name is gone, so a second unbind finds nothing to remove.
  EXPECT_EQ(webview_unbind(page.w(), "gone"), WEBVIEW_ERROR_NOT_FOUND);

  // Bound again while a document is showing: that document gets it too.
  ASSERT_EQ(webview_bind(page.w(), "gone", &CallLog::record, &gone), WEBVIEW_ERROR_OK);
  // The rebound function is called from the document already showing, and the log answers it with
  // 1.
  webview_eval(page.w(), "gone().then(report)");
  ASSERT_TRUE(page.waitReports(4));
  EXPECT_EQ(page.report(3), 1);
}

TEST(WebviewBind, ACallStillOnItsWayWhenUnboundIsRejected) {
  PageWindow page;
  CallLog racer{page.w(), {}, "null"};
  webview_bind(page.w(), "racer", &CallLog::record, &racer);
  ASSERT_TRUE(page.load("<script>report('ready')</script>"));
  // The page calls, and the name is unbound before the call is delivered.
  webview_eval(page.w(), "racer().then(function () { report('resolved'); }, function (e) { report(typeof e); })");
  // Unbind follows the eval with no pumping in between, so the page's call arrives only after the
  // name is gone; it must be rejected with a string reason and never reach the log.
  webview_unbind(page.w(), "racer");
  ASSERT_TRUE(page.waitReports(2));
  EXPECT_EQ(page.report(1), "string");
  EXPECT_TRUE(racer.calls.empty());
}
