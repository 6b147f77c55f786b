/*
 * Watches a hand-off file on a background thread and runs a callback once when the file is removed
 * or replaced, or when SIGTERM has arrived. The constructor records the file's device and inode, a
 * thread rechecks every 100 ms, and Abandoned() checks again on the caller's thread. Whichever
 * notices first runs the callback, outside the lock.
 */
#include "modem/handover_watch.h"

#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <utility>

namespace vyk::modem {

namespace {

std::atomic<bool> g_terminate{false};

// Only sets an atomic flag, which Gone() reads on its next check.
extern "C" void NoteTermination(int) { g_terminate.store(true); }

}  // namespace

void WatchForTermination() {
  struct sigaction action {};
  action.sa_handler = NoteTermination;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
}

HandOverWatch::HandOverWatch(std::string path, std::function<void()> abandon)
    : path_(std::move(path)), abandon_(std::move(abandon)) {
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0) {
    present_ = true;
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
  thread_ = std::thread([this] { Watch(); });
}

HandOverWatch::~HandOverWatch() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool HandOverWatch::Gone() const {
  if (!present_ || g_terminate.load()) return true;
  struct stat st {};
  return ::lstat(path_.c_str(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_;
}

bool HandOverWatch::Abandoned() {
  {
    std::lock_guard lock(mutex_);
    if (abandoned_) return true;
  }
  if (!Gone()) return false;
  Notice();
  return true;
}

void HandOverWatch::Notice() {
  std::function<void()> abandon;
  {
    std::lock_guard lock(mutex_);
    if (abandoned_) return;
    abandoned_ = true;
    abandon = std::move(abandon_);
  }
  if (abandon) abandon();
}

void HandOverWatch::Watch() {
  std::unique_lock lock(mutex_);
  while (!stop_ && !abandoned_) {
    wake_.wait_for(lock, std::chrono::milliseconds(100));
    if (stop_ || abandoned_) break;
    // The lock is dropped for the file check so Abandoned() and the destructor are not held up by
    // lstat.
    lock.unlock();
    if (Gone()) Notice();
    lock.lock();
  }
}

}  // namespace vyk::modem
