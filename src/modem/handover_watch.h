// The GPRS test instance's watch over its hand-off file. The page that started the instance
// gives up on it by removing MODEMTEST.INI: an instance elevated through pkexec runs as
// another user and takes no signal from the page. An instance the page can signal gets
// SIGTERM, which the instance turns into the same notice (WatchForTermination).
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vyk::modem {

class HandOverWatch {
 public:
  // Starts watching `path` as it is now (a file that is not there counts as given up at
  // once). Every 100 ms it looks whether the file is gone or replaced by another, or SIGTERM
  // came; the first time it sees one, it runs `abandon` on its own thread.
  HandOverWatch(std::string path, std::function<void()> abandon);
  ~HandOverWatch();
  HandOverWatch(const HandOverWatch&) = delete;
  HandOverWatch& operator=(const HandOverWatch&) = delete;

  // True once the page has given up on the test (looked at again now).
  bool Abandoned();

 private:
  bool Gone() const;
  void Watch();
  void Notice();

  const std::string path_;
  std::function<void()> abandon_;
  bool present_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool abandoned_ = false;
  std::thread thread_;
};

// Makes SIGTERM a notice for the watch of this process instead of its end.
void WatchForTermination();

}  // namespace vyk::modem
