#include "window/native_functions.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "core/path.h"
#include "platform/tools.h"

namespace {

// The chooser's output as a JSON array: one path a line, each trimmed, blank
// lines dropped; "[]" when the paths cannot be encoded.
std::string imagePathsJson(const std::string& chooserOutput) {
  nlohmann::json paths = nlohmann::json::array();
  size_t start = 0;
  while (start <= chooserOutput.size()) {
    size_t end = chooserOutput.find('\n', start);
    if (end == std::string::npos) end = chooserOutput.size();
    std::string path = trimSpace(std::string_view(chooserOutput).substr(start, end - start));
    if (!path.empty()) paths.push_back(path);
    start = end + 1;
  }
  try {
    return paths.dump();
  } catch (const nlohmann::json::exception&) {
    // A file name that is not UTF-8 cannot travel as JSON text.
    return "[]";
  }
}

}  // namespace

void bringToFront() { tools().bringToFront(::getpid()); }

std::string browseFolder(const std::string& startFolder) {
  bringToFront();
  return tools().chooseFolder("Επιλογή φακέλου", startFolder);
}

std::string pickImages() {
  bringToFront();
  auto chosen = tools().chooseImages("Διάλεξε φωτογραφίες");
  if (!chosen) return "[]";
  return imagePathsJson(*chosen);
}

void addPrinterWizard() { tools().openPrinterSettings(); }
