#pragma once
// Finding and ending processes that a launcher under test left running on
// its own (detached copies, their PHP servers).

#include <string>
#include <sys/types.h>
#include <vector>

// Processes whose executable or working directory lies under `dir`.
std::vector<pid_t> processesUnder(const std::string& dir);

// SIGKILLs every process under `dir` until none is left (at most a few
// seconds, for children that were being started meanwhile).
void killProcessesUnder(const std::string& dir);
