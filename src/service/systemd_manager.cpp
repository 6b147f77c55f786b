#include "service/systemd_manager.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace vyk::service {

namespace {

constexpr const char* kDestination = "org.freedesktop.systemd1";
constexpr const char* kManagerPath = "/org/freedesktop/systemd1";
constexpr const char* kManager = "org.freedesktop.systemd1.Manager";
constexpr const char* kUnit = "org.freedesktop.systemd1.Unit";
constexpr const char* kService = "org.freedesktop.systemd1.Service";

int ErrorNumber(int r, const sd_bus_error* error) {
  int e = error && sd_bus_error_is_set(error) ? sd_bus_error_get_errno(error) : 0;
  if (e == 0) e = r < 0 ? -r : EIO;
  return e;
}

// Frees what the calls hand back, on every way out.
struct Call {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  ~Call() {
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
  }
};

std::string UnitPath(sd_bus* bus, const std::string& unit) {
  Call c;
  const char* path = nullptr;
  if (sd_bus_call_method(bus, kDestination, kManagerPath, kManager, "LoadUnit", &c.error, &c.reply,
                         "s", unit.c_str()) < 0)
    return {};
  if (sd_bus_message_read(c.reply, "o", &path) < 0 || !path) return {};
  return path;
}

std::string StringProperty(sd_bus* bus, const std::string& path, const char* interface,
                           const char* name) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  char* value = nullptr;
  int r =
      sd_bus_get_property_string(bus, kDestination, path.c_str(), interface, name, &error, &value);
  sd_bus_error_free(&error);
  if (r < 0 || !value) return {};
  std::string out = value;
  std::free(value);
  return out;
}

// The end of one job, reported by the manager's JobRemoved signal.
struct JobWatch {
  std::string job;  // the job's object path, once known
  std::string result;
  bool done = false;
};

int OnJobRemoved(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto* watch = static_cast<JobWatch*>(userdata);
  std::uint32_t id = 0;
  const char* path = nullptr;
  const char* unit = nullptr;
  const char* result = nullptr;
  if (sd_bus_message_read(m, "uoss", &id, &path, &unit, &result) < 0) return 0;
  if (path && watch->job == path) {
    watch->result = result ? result : "";
    watch->done = true;
  }
  return 0;
}

// The exit status of a command of a start that failed: the main process's, else the first
// non-zero one of the commands run before it; 0 when there is none.
int FailedCommandStatus(sd_bus* bus, const std::string& path) {
  if (path.empty()) return 0;
  int status = 0;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  if (sd_bus_get_property_trivial(bus, kDestination, path.c_str(), kService, "ExecMainStatus",
                                  &error, 'i', &status) >= 0 &&
      status > 0) {
    sd_bus_error_free(&error);
    return status;
  }
  sd_bus_error_free(&error);
  status = 0;
  Call c;
  if (sd_bus_get_property(bus, kDestination, path.c_str(), kService, "ExecStartPre", &c.error,
                          &c.reply, "a(sasbttttuii)") < 0 ||
      sd_bus_message_enter_container(c.reply, 'a', "(sasbttttuii)") < 0)
    return 0;
  while (status == 0 && sd_bus_message_enter_container(c.reply, 'r', "sasbttttuii") > 0) {
    const char* command = nullptr;
    int ignore = 0, code = 0, exitStatus = 0;
    std::uint64_t t1, t2, t3, t4;
    std::uint32_t pid = 0;
    if (sd_bus_message_read(c.reply, "s", &command) < 0 || sd_bus_message_skip(c.reply, "as") < 0 ||
        sd_bus_message_read(c.reply, "bttttuii", &ignore, &t1, &t2, &t3, &t4, &pid, &code,
                            &exitStatus) < 0)
      break;
    if (!ignore && exitStatus > 0) status = exitStatus;
    sd_bus_message_exit_container(c.reply);
  }
  return status;
}

// A user's manager may be missing from its bus, or the bus may be a plain session bus:
// calls to it are bounded so that nothing waits for the default 25 s.
constexpr std::uint64_t kUserCallTimeoutUs = 10'000'000;

// The user's manager straight through its own socket, as systemctl --user does when the
// user has no session bus (no dbus-user-session, a lingering user without a login).
int OpenUserManagerSocket(sd_bus** bus) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return ENOMEDIUM;
  int r = sd_bus_new(bus);
  if (r < 0) return -r;
  const std::string address = std::string("unix:path=") + runtime + "/systemd/private";
  if ((r = sd_bus_set_address(*bus, address.c_str())) >= 0) r = sd_bus_start(*bus);
  if (r < 0) {
    *bus = sd_bus_flush_close_unref(*bus);
    return -r;
  }
  return 0;
}

int OpenBus(ManagerBus which, sd_bus** bus) {
  int r = which == ManagerBus::User ? sd_bus_open_user(bus) : sd_bus_open_system(bus);
  if (r < 0) {
    *bus = nullptr;
    if (which == ManagerBus::System) return -r;
    // The session bus's reason is the one to tell: it is the usual way.
    if (OpenUserManagerSocket(bus) != 0) {
      *bus = nullptr;
      return -r;
    }
  }
  if (which == ManagerBus::User) sd_bus_set_method_call_timeout(*bus, kUserCallTimeoutUs);
  return 0;
}

}  // namespace

SystemdManager::SystemdManager(ManagerBus bus) { connectError_ = OpenBus(bus, &bus_); }

// The state queries run once a second for as long as the Status page is open; opening a
// bus connection (authentication and the bus's greeting) costs more than the queries
// themselves, so each thread keeps one connection for its queries and opens it again when
// it has been closed.
SystemdManager::SystemdManager(Shared, ManagerBus which) : shared_(true) {
  struct Kept {
    sd_bus* bus = nullptr;
    ~Kept() { sd_bus_flush_close_unref(bus); }
  };
  thread_local Kept kept[2];  // system, user
  Kept& k = kept[which == ManagerBus::User ? 1 : 0];
  if (k.bus && sd_bus_is_open(k.bus) <= 0) k.bus = sd_bus_flush_close_unref(k.bus);
  if (!k.bus) connectError_ = OpenBus(which, &k.bus);
  bus_ = k.bus;
}

int SystemdManager::Ping() {
  if (!bus_) return connectError_;
  Call c;
  int r = sd_bus_call_method(bus_, kDestination, kManagerPath, "org.freedesktop.DBus.Peer", "Ping",
                             &c.error, &c.reply, "");
  return r < 0 ? ErrorNumber(r, &c.error) : 0;
}

SystemdManager::~SystemdManager() {
  if (bus_ && !shared_) sd_bus_flush_close_unref(bus_);
}

void SystemdManager::States(const std::string& first, UnitState& firstState,
                            const std::string& second, UnitState& secondState) {
  firstState = secondState = UnitState{};
  if (!bus_) return;
  Call c;
  if (sd_bus_call_method(bus_, kDestination, kManagerPath, kManager, "ListUnitsByNames", &c.error,
                         &c.reply, "as", 2, first.c_str(), second.c_str()) < 0)
    return;
  if (sd_bus_message_enter_container(c.reply, 'a', "(ssssssouso)") < 0) return;
  const char *name, *description, *load, *active, *sub, *following, *path, *jobType, *jobPath;
  std::uint32_t jobId = 0;
  while (sd_bus_message_read(c.reply, "(ssssssouso)", &name, &description, &load, &active, &sub,
                             &following, &path, &jobId, &jobType, &jobPath) > 0) {
    UnitState s;
    s.loaded = std::string_view(load) == "loaded";
    std::string_view a = active;
    s.active = a == "active" || a == "activating" || a == "deactivating" || a == "reloading";
    if (first == name) firstState = s;
    if (second == name) secondState = s;
  }
}

UnitState SystemdManager::State(const std::string& unit) {
  UnitState state;
  if (!bus_) return state;
  std::string path = UnitPath(bus_, unit);
  if (path.empty()) return state;
  state.loaded = StringProperty(bus_, path, kUnit, "LoadState") == "loaded";
  std::string active = StringProperty(bus_, path, kUnit, "ActiveState");
  state.active = active == "active" || active == "activating" || active == "deactivating" ||
                 active == "reloading";
  return state;
}

int SystemdManager::Reload() {
  if (!bus_) return connectError_;
  Call c;
  int r = sd_bus_call_method(bus_, kDestination, kManagerPath, kManager, "Reload", &c.error,
                             &c.reply, "");
  return r < 0 ? ErrorNumber(r, &c.error) : 0;
}

int SystemdManager::Enable(const std::string& unit) {
  if (!bus_) return connectError_;
  Call c;
  // files, runtime = false, force = true (replace links that point elsewhere)
  int r = sd_bus_call_method(bus_, kDestination, kManagerPath, kManager, "EnableUnitFiles",
                             &c.error, &c.reply, "asbb", 1, unit.c_str(), 0, 1);
  return r < 0 ? ErrorNumber(r, &c.error) : 0;
}

int SystemdManager::Disable(const std::string& unit) {
  if (!bus_) return connectError_;
  Call c;
  int r = sd_bus_call_method(bus_, kDestination, kManagerPath, kManager, "DisableUnitFiles",
                             &c.error, &c.reply, "asb", 1, unit.c_str(), 0);
  return r < 0 ? ErrorNumber(r, &c.error) : 0;
}

int SystemdManager::Stop(const std::string& unit) {
  if (!bus_) return connectError_;
  Call c;
  int r = sd_bus_call_method(bus_, kDestination, kManagerPath, kManager, "StopUnit", &c.error,
                             &c.reply, "ss", unit.c_str(), "replace");
  return r < 0 ? ErrorNumber(r, &c.error) : 0;
}

int SystemdManager::Start(const std::string& unit, std::chrono::milliseconds jobWait) {
  if (!bus_) return connectError_;
  JobWatch watch;
  sd_bus_slot* slot = nullptr;
  // Listen before asking, so that a job that ends at once is not missed.
  if (sd_bus_match_signal(bus_, &slot, kDestination, kManagerPath, kManager, "JobRemoved",
                          OnJobRemoved, &watch) < 0)
    slot = nullptr;
  // The manager sends job signals on a bus only to clients that subscribed (a direct
  // connection gets them anyway); a refused subscription only means a longer wait.
  {
    Call c;
    sd_bus_call_method(bus_, kDestination, kManagerPath, kManager, "Subscribe", &c.error, &c.reply,
                       "");
  }
  int result = 0;
  {
    Call c;
    int r = sd_bus_call_method(bus_, kDestination, kManagerPath, kManager, "StartUnit", &c.error,
                               &c.reply, "ss", unit.c_str(), "replace");
    const char* job = nullptr;
    if (r < 0) {
      result = ErrorNumber(r, &c.error);
    } else if (sd_bus_message_read(c.reply, "o", &job) >= 0 && job) {
      watch.job = job;
    }
  }
  if (result == 0 && slot && !watch.job.empty()) {
    auto deadline = std::chrono::steady_clock::now() + jobWait;
    while (!watch.done) {
      int r = sd_bus_process(bus_, nullptr);
      if (r < 0) break;
      if (r > 0) continue;
      auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) break;
      sd_bus_wait(bus_, static_cast<std::uint64_t>(
                            std::chrono::duration_cast<std::chrono::microseconds>(left).count()));
    }
    if (watch.done && watch.result != "done") {
      if (watch.result == "timeout") result = ETIMEDOUT;
      else if (watch.result == "canceled") result = ECANCELED;
      else result = EIO;
      int status = FailedCommandStatus(bus_, UnitPath(bus_, unit));
      if (status > 0) result = status;
    }
  }
  sd_bus_slot_unref(slot);
  return result;
}

}  // namespace vyk::service
