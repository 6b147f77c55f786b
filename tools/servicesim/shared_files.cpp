/*
 * Formats local time as text, cleans fields and appends lines for the shared logs, and changes one
 * day's entry in a yearly counter file. Each function opens and closes its own file. The counter
 * files hold kCounterFileBytes bytes, with each day's value as four little-endian bytes at
 * DayIndex times 4. Both counter writers lock the file, read all of it, change one entry and write
 * all of it back.
 */
#include "shared_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "companion/directories.h"
#include "config/fileops.h"
#include "monitor/counters.h"

namespace servicesim {

namespace {

// localtime_r fills the caller's zeroed tm instead of a shared static buffer.
std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  return tm;
}

}  // namespace

std::string LocalTimestamp() {
  std::tm tm = LocalNow();
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0, so tm_mon 0 prints as "01".
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

std::string CompactTimestamp() {
  std::tm tm = LocalNow();
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

std::string TodaysLogName(const char* prefix) {
  std::tm tm = LocalNow();
  char text[64];
  std::snprintf(text, sizeof text, "%s-%04u%02u%02u.LOG", prefix,
                static_cast<unsigned>(tm.tm_year + 1900), static_cast<unsigned>(tm.tm_mon + 1),
                static_cast<unsigned>(tm.tm_mday));
  return text;
}

std::string LogField(std::string text) {
  for (char& c : text) {
    // A comma would split the comma-separated record and a line break would end it, so "a,b\n"
    // becomes "a;b ".
    if (c == ',') c = ';';
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

void AppendLogLine(const std::string& directory, const std::string& fileName,
                   const std::string& line) {
  vyk::config::CreateSharedDirectory(directory);
  // O_APPEND puts each line at the current end even when other processes write the same log.
  int fd = vyk::config::OpenShared(directory + fileName, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    std::perror("log file");
    return;
  }
  // The whole line goes out in one write call, so it is not split across two writes.
  std::string text = line + "\r\n";
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    std::perror("log file");
  ::close(fd);
}

void SetCounter(const std::string& counter, int year, int month, int day, unsigned value) {
  vyk::config::CreateSharedDirectory(vyk::companion::PrivateDataDirectory() + "STATS");
  std::string path = vyk::monitor::CounterPath(counter, year);
  int fd = vyk::config::OpenShared(path, O_RDWR | O_CREAT | O_CLOEXEC);
  if (fd < 0) return;
  ::flock(fd, LOCK_EX);
  unsigned char bytes[vyk::monitor::kCounterFileBytes] = {};
  // A new or short file leaves the rest zeroed, so missing days read as 0.
  if (::pread(fd, bytes, sizeof bytes, 0) < 0) std::perror("counter file");
  std::size_t k = static_cast<std::size_t>(vyk::monitor::DayIndex({year, month, day})) * 4;
  for (int b = 0; b < 4; ++b) bytes[k + b] = static_cast<unsigned char>(value >> (8 * b));
  if (::pwrite(fd, bytes, sizeof bytes, 0) < 0) std::perror("counter file");
  ::close(fd);
}

void CountToday(const std::string& counter, unsigned by) {
  // The date is taken once, so the year file and the day index agree.
  vyk::monitor::CivilDate today = vyk::monitor::LocalToday();
  vyk::config::CreateSharedDirectory(vyk::companion::PrivateDataDirectory() + "STATS");
  std::string path = vyk::monitor::CounterPath(counter, today.year);
  int fd = vyk::config::OpenShared(path, O_RDWR | O_CREAT | O_CLOEXEC);
  if (fd < 0) return;
  ::flock(fd, LOCK_EX);  // the read-change-write of one entry is not interleaved
  unsigned char bytes[vyk::monitor::kCounterFileBytes] = {};
  if (::pread(fd, bytes, sizeof bytes, 0) < 0) std::perror("counter file");
  std::size_t k = static_cast<std::size_t>(vyk::monitor::DayIndex(today)) * 4;
  unsigned value = 0;
  // Bytes 05 01 00 00 give 261; adding 1 stores 06 01 00 00.
  for (int b = 0; b < 4; ++b) value |= static_cast<unsigned>(bytes[k + b]) << (8 * b);
  value += by;
  for (int b = 0; b < 4; ++b) bytes[k + b] = static_cast<unsigned char>(value >> (8 * b));
  if (::pwrite(fd, bytes, sizeof bytes, 0) < 0) std::perror("counter file");
  ::close(fd);
}

}  // namespace servicesim
