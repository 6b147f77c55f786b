// File writes the simulators share with the services: daily log lines and counter steps.
#pragma once

#include <string>

namespace servicesim {

// Appends one line (CR LF added) to `directory` + name, creating it shared.
void AppendLogLine(const std::string& directory, const std::string& fileName,
                   const std::string& line);
// "<prefix>-YYYYMMDD.LOG" for today (local time).
std::string TodaysLogName(const char* prefix);
// "YYYY-MM-DD hh:mm:ss", local time.
std::string LocalTimestamp();
// "YYYYMMDDhhmmss", local time (the queue files' timestamp form).
std::string CompactTimestamp();
// Adds `by` to today's entry of a daily counter file in the private data directory.
void CountToday(const std::string& counter, unsigned by = 1);
// Sets one day's entry of a counter file (read, change, write back).
void SetCounter(const std::string& counter, int year, int month, int day, unsigned value);
// A field of a comma-separated log line: commas and line breaks become blanks/semicolons.
std::string LogField(std::string text);

}  // namespace servicesim
