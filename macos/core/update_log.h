#pragma once
// The update log: why a relocation or an update failed, one time-stamped
// entry per event, appended to vux-update.log.

// Formats the message printf-style and appends "YYYY-MM-DD HH:MM:SS message\n"
// (local time) in one write. Every failure is silent.
void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));
