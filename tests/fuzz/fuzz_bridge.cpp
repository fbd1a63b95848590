// Whatever the page sends, the bridge answers with valid JSON and a status
// of 0 or -1. The choosers' tool is answered by a runner that runs nothing.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/command_runner.h"
#include "window/bridge.h"

namespace {
struct SilentRunner : CommandRunner {
  Result<> run(const Command&) override { return {}; }
  Result<std::string> output(const Command& cmd) override {
    // Paths as a chooser prints them, one a line, some with blanks around.
    return cmd.args.empty() ? "" : "/tmp/a b.jpg \n\n /tmp/\"q\".png\n";
  }
  CommandOutput combinedOutput(const Command&) override { return {}; }
  Result<pid_t> start(const Command&) override { return 1; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static SilentRunner runner;
  static ScopedCommandRunner scope(runner);
  auto function = static_cast<NativeFunction>(data[0] % 3);
  std::string_view request(reinterpret_cast<const char*>(data) + 1, size - 1);
  BridgeReply reply = answerCall(function, request);
  if (reply.status != 0 && reply.status != -1) std::abort();
  if (!nlohmann::json::accept(reply.json)) std::abort();
  if (reply.status == -1 && !nlohmann::json::parse(reply.json).is_string()) std::abort();
  return 0;
}
