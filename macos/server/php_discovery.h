#pragma once
// Finding the PHP interpreter: the one travelling in the bundle first, with a
// php.ini the launcher owns, else a system installation with its own settings.

#include <string>
#include <vector>

#include "core/error.h"

struct PHPInterpreter {
  std::string interpreter;  // the program to run
  std::string iniFile;      // passed with "-c"; empty for a system interpreter
};

// The launcher's php.ini, byte for byte.
inline constexpr const char* kPHPIni =
    "[PHP]\n"
    "date.timezone = Europe/Athens\n"
    "display_errors = Off\n"
    "log_errors = On\n"
    "upload_max_filesize = 64M\n"
    "post_max_size = 2G\n"
    "max_file_uploads = 300\n"
    "memory_limit = 512M\n"
    "max_execution_time = 300\n"
    "max_input_time = 300\n";

// Where a system interpreter is looked for, in order, on this platform.
const std::vector<std::string>& systemPHPPlaces();

// Writes php.ini into the directory and returns its path, whether or not the
// write succeeded.
std::string writePHPIni(const std::string& dir);

// The first of <root>/php/php, <root>/php/bin/php (php.ini rewritten beside
// it) and the system places that exists and is no directory. Fails with
// "βάλε το php μέσα στο Resources/php του .app" when none does.
Result<PHPInterpreter> ensurePHP(const std::string& resourcesRoot);
Result<PHPInterpreter> ensurePHP(const std::string& resourcesRoot,
                                 const std::vector<std::string>& systemPlaces);
