// A connection to the system service manager (systemd) over D-Bus, with the few calls the
// service operations make. One object per operation; the connection closes with it.
#pragma once

#include <chrono>
#include <string>

struct sd_bus;

namespace vyk::service {

struct UnitState {
  bool loaded = false;  // LoadState "loaded": the unit file is there and valid
  bool active = false;  // ActiveState active, activating, deactivating or reloading
};

// Which service manager: the system's (the product's) or this user's own (a demo without
// administrator rights).
enum class ManagerBus { System, User };

class SystemdManager {
 public:
  explicit SystemdManager(ManagerBus bus = ManagerBus::System);  // connects to that manager
  // Borrows this thread's query connection to that manager instead.
  struct Shared {};
  explicit SystemdManager(Shared, ManagerBus bus = ManagerBus::System);
  ~SystemdManager();
  SystemdManager(const SystemdManager&) = delete;
  SystemdManager& operator=(const SystemdManager&) = delete;

  bool Connected() const { return bus_ != nullptr; }
  // The error number of the failed connection (0 when connected).
  int ConnectError() const { return connectError_; }

  // Loads the unit's state; a unit that cannot be asked about reads as neither.
  UnitState State(const std::string& unit);
  // Both units with one call (the state queries of the Status page, every second).
  void States(const std::string& first, UnitState& firstState, const std::string& second,
              UnitState& secondState);

  // Asks the manager whether it answers at all (a short call with a bounded wait); 0 or an
  // error number. A bus without a service manager on it fails here instead of later.
  int Ping();

  // Each returns 0 or a positive error number.
  int Reload();
  int Enable(const std::string& unit);
  int Disable(const std::string& unit);
  int Stop(const std::string& unit);  // queues the stop job, does not wait for it
  // Starts the unit and waits (at most `jobWait`) for the start job to finish. A job that
  // ends other than "done" gives the exit status of the command that failed when there is
  // one, else EIO (ETIMEDOUT, ECANCELED for a timed-out or cancelled job).
  int Start(const std::string& unit, std::chrono::milliseconds jobWait);

 private:
  sd_bus* bus_ = nullptr;
  int connectError_ = 0;
  bool shared_ = false;
};

}  // namespace vyk::service
