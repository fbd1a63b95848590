/*
 * Implements the macOS backend by building AppleScript or JavaScript for osascript, or argument
 * lists for ioreg, ditto, xattr and open, and running them through the process-wide command
 * runner. Each text placed inside an AppleScript string literal goes through appleQuote first. The
 * two parsers at the end turn the printed output of the screen query and of ioreg into values.
 * They work on plain text and never call the runner.
 */
#include <unistd.h>

#include "core/path.h"
#include "platform/applescript.h"
#include "platform/command_runner.h"
#include "platform/tools.h"

namespace {

// The whole script is a single argument after -e, so no shell parses it.
Command osascript(const std::string& script) { return {"osascript", {"-e", script}}; }

// Puts a newline between lines and none after the last, so each entry becomes one line of the
// script.
std::string joinLines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& line : lines) {
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

// Prints the main screen's frame as width, a comma, then height, each rounded; parseScreenSize
// reads this text.
constexpr const char* kScreenScript =
    "ObjC.import(\"AppKit\"); var f=$.NSScreen.mainScreen.frame; "
    "Math.round(f.size.width)+\",\"+Math.round(f.size.height)";

}  // namespace

void MacTools::message(const std::string& title, const std::string& text) {
  std::string script = "display dialog \"" + appleQuote(text) + "\" with title \"" +
                       appleQuote(title) + "\" buttons {\"OK\"} default button 1";
  (void)commandRunner().run(osascript(script));
}

bool MacTools::question(const std::string& title, const std::string& text,
                        const std::string& noLabel, const std::string& yesLabel) {
  // The dialog prints the label of the pressed button, so the answer is yes only when the trimmed
  // output equals yesLabel; a failed run also reads as no.
  std::string script = "button returned of (display dialog \"" + appleQuote(text) +
                       "\" with title \"" + appleQuote(title) + "\" buttons {\"" +
                       appleQuote(noLabel) + "\", \"" + appleQuote(yesLabel) +
                       "\"} default button \"" + appleQuote(yesLabel) + "\")";
  auto answer = commandRunner().output(osascript(script));
  return answer && trimSpace(*answer) == yesLabel;
}

std::string MacTools::chooseFolder(const std::string& prompt, const std::string& startFolder) {
  std::string choose = "set theFolder to choose folder with prompt \"" + appleQuote(prompt) + "\"";
  std::string start = trimSpace(startFolder);
  if (!start.empty()) choose += " default location (POSIX file \"" + appleQuote(start) + "\")";
  // The try block turns a cancelled or failed chooser into an empty text printed with status 0, so
  // both cases end as an empty result.
  std::string script = joinLines({"try", choose, "return POSIX path of theFolder", "on error",
                                  "return \"\"", "end try"});
  auto chosen = commandRunner().output(osascript(script));
  return chosen ? trimSpace(*chosen) : "";
}

Result<std::string> MacTools::chooseImages(const std::string& prompt) {
  // Each chosen path is followed by a linefeed. Cancelling returns an empty text through the try
  // block rather than a failure.
  std::string script = joinLines(
      {"try",
       "set theFiles to choose file with prompt \"" + appleQuote(prompt) +
           "\" with multiple selections allowed of type {\"public.jpeg\", \"public.png\", "
           "\"public.webp\", \"JPEG\", \"PNG\"}",
       "set out to \"\"", "repeat with f in theFiles",
       "set out to out & POSIX path of f & linefeed", "end repeat", "return out", "on error",
       "return \"\"", "end try"});
  return commandRunner().output(osascript(script));
}

void MacTools::bringToFront(pid_t pid) {
  std::string script =
      "tell application \"System Events\" to set frontmost of every process whose unix id is " +
      std::to_string(pid) + " to true";
  (void)commandRunner().run(osascript(script));
}

void MacTools::openPrinterSettings() {
  (void)commandRunner().start(
      {"open", {"x-apple.systempreferences:com.apple.Print-Scan-Settings.extension"}});
}

std::optional<ScreenSize> MacTools::screenSize() {
  // -l JavaScript runs kScreenScript as JavaScript instead of AppleScript.
  auto out = commandRunner().output({"osascript", {"-l", "JavaScript", "-e", kScreenScript}});
  if (!out) return std::nullopt;
  return parseScreenSize(*out);
}

std::string MacTools::hardwareUUID() {
  // Limits the listing to the IOPlatformExpertDevice class; parseIoregUUID picks the UUID line out
  // of the printed text.
  auto out = commandRunner().output({"ioreg", {"-rd1", "-c", "IOPlatformExpertDevice"}});
  return out ? parseIoregUUID(*out) : "";
}

Result<> MacTools::copyBundle(const std::string& source, const std::string& destination) {
  return commandRunner().run({"/usr/bin/ditto", {source, destination}});
}

void MacTools::clearAttributes(const std::string& path) {
  (void)commandRunner().run({"/usr/bin/xattr", {"-cr", path}});
}

Result<> MacTools::openBundle(const std::string& bundle, const std::string&) {
  auto started = commandRunner().start({"/usr/bin/open", {bundle}});
  if (!started) return std::unexpected(started.error());
  return {};
}

std::optional<ScreenSize> parseScreenSize(const std::string& text) {
  std::string trimmed = trimSpace(text);
  size_t comma = trimmed.find(',');
  // No comma, or more than one, means the text is not a size. For example, "1440,900" gives 1440
  // by 900, and "1440,900,1" gives none.
  if (comma == std::string::npos || trimmed.find(',', comma + 1) != std::string::npos) {
    return std::nullopt;
  }
  // A part that is empty, only a sign, or holds any non-digit counts as 0 instead of failing the
  // whole parse; "12a,900" gives 0 by 900.
  auto number = [](const std::string& part) -> long {
    if (part.empty()) return 0;
    size_t i = (part[0] == '+' || part[0] == '-') ? 1 : 0;
    if (i == part.size()) return 0;
    long value = 0;
    for (; i < part.size(); ++i) {
      if (part[i] < '0' || part[i] > '9') return 0;
      if (value > 100000000) return 0;  // no screen is this large
      value = value * 10 + (part[i] - '0');
    }
    return part[0] == '-' ? -value : value;
  };
  return ScreenSize{number(trimmed.substr(0, comma)), number(trimmed.substr(comma + 1))};
}

std::string parseIoregUUID(const std::string& output) {
  size_t start = 0;
  // Using <= reads a last line that has no newline. After the final newline, start becomes size
  // plus one and the loop ends.
  while (start <= output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    start = end + 1;
    if (line.find("IOPlatformUUID") == std::string::npos) continue;
    std::vector<std::string> pieces;
    size_t p = 0;
    for (;;) {
      // Splits at every double quote. A line like "IOPlatformUUID" = "ABC" with leading spaces
      // gives the pieces spaces, key, " = ", ABC and an empty tail, so the value is the second to
      // last piece.
      size_t q = line.find('"', p);
      pieces.push_back(line.substr(p, q == std::string::npos ? std::string::npos : q - p));
      if (q == std::string::npos) break;
      p = q + 1;
    }
    if (pieces.size() >= 4) return pieces[pieces.size() - 2];
  }
  return "";
}
