#include "companion/link_bindings.h"

#include <dlfcn.h>

#include <mutex>

#include "companion/directories.h"

namespace vyk::companion {

namespace {

constexpr const char* kWapLinkFile = "libwaplink.so";
constexpr const char* kTlsLinkFile = "libtlslink.so";

enum class State { kUntried, kBound, kAbsent };

// Binding state of one library, kept for the whole process.
template <class Exports>
struct Binding {
  State state = State::kUntried;
  void* library = nullptr;
  Exports exports{};
};

std::mutex g_mutex;
std::string g_directory;
Binding<WapLink> g_wap;
Binding<TlsLink> g_tls;

// Looks up every name and stores it in its slot; false when one is missing.
template <class Fn>
bool Lookup(void* library, Fn*& slot, const char* name) {
  slot = reinterpret_cast<Fn*>(::dlsym(library, name));
  return slot != nullptr;
}

bool LookupRequired(void* library, WapLink& w) {
  bool all = true;
  all &= Lookup(library, w.WSPRasDial, "WSPRasDial");
  all &= Lookup(library, w.WSPRasHangUp, "WSPRasHangUp");
  all &= (w.WSPConnect = ::dlsym(library, "WSPConnect")) != nullptr;
  all &= (w.WSPDisconnect = ::dlsym(library, "WSPDisconnect")) != nullptr;
  all &= (w.WSPRequest = ::dlsym(library, "WSPRequest")) != nullptr;
  all &= Lookup(library, w.ModemAllocate, "ModemAllocate");
  all &= (w.ModemRequested = ::dlsym(library, "ModemRequested")) != nullptr;
  all &= Lookup(library, w.ModemRelease, "ModemRelease");
  all &= Lookup(library, w.RasLoadListOrComboBox, "RasLoadListOrComboBox");
  all &= (w.RasGetUserAndPassword = ::dlsym(library, "RasGetUserAndPassword")) != nullptr;
  all &= (w.RasGetModemName = ::dlsym(library, "RasGetModemName")) != nullptr;
  // Optional: a missing one only switches off its feature.
  Lookup(library, w.ModemGetCIDForAPN, "ModemGetCIDForAPN");
  Lookup(library, w.ModemDriverUpdateInitStrings, "ModemDriverUpdateInitStrings");
  Lookup(library, w.WSPRasGetErrorString, "WSPRasGetErrorString");
  w.ModemReset = ::dlsym(library, "ModemReset");
  return all;
}

bool LookupRequired(void* library, TlsLink& t) {
  bool all = true;
  all &= Lookup(library, t.sslInitSession, "sslInitSession");
  all &= Lookup(library, t.sslAcceptSession, "sslAcceptSession");
  all &= Lookup(library, t.sslFreeSession, "sslFreeSession");
  all &= Lookup(library, t.sslSend, "sslSend");
  all &= Lookup(library, t.sslRecv, "sslRecv");
  all &= Lookup(library, t.sslDataPending, "sslDataPending");
  all &= Lookup(library, t.sslInitLib, "sslInitLib");
  all &= Lookup(library, t.sslTermLib, "sslTermLib");
  all &= Lookup(library, t.sslServerCertExists, "sslServerCertExists");
  all &= Lookup(library, t.sslSignedCertExists, "sslSignedCertExists");
  all &= Lookup(library, t.sslGenerateCertificate, "sslGenerateCertificate");
  // Optional: without it sessions go out without a server name.
  Lookup(library, t.sslInitSessionForHost, "sslInitSessionForHost");
  return all;
}

// Tries the library once; later calls return the stored state.
template <class Exports>
const Exports* Bind(Binding<Exports>& b, const char* file) {
  std::lock_guard lock(g_mutex);
  if (b.state == State::kUntried) {
    b.state = State::kAbsent;
    void* library = nullptr;
    if (!g_directory.empty()) {
      library = ::dlopen((g_directory + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
    } else {
      // By name, the dynamic loader searches the standard path, including the executable's
      // run path ($ORIGIN). The loader takes the run path from the object that calls it, which
      // is not the executable when the call is intercepted (as sanitizers do), so the
      // executable's own directory is tried by hand after that.
      library = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
      if (!library)
        library = ::dlopen((RealProgramDirectory() + file).c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (library) {
      if (LookupRequired(library, b.exports)) {
        b.library = library;
        b.state = State::kBound;
      } else {
        b.exports = Exports{};
        ::dlclose(library);
      }
    }
  }
  return b.state == State::kBound ? &b.exports : nullptr;
}

template <class Exports>
void Forget(Binding<Exports>& b) {
  if (b.library) ::dlclose(b.library);
  b = Binding<Exports>{};
}

}  // namespace

std::intptr_t StartTlsClientSession(const TlsLink& tls, int socket, const std::string& host,
                                    char* error, unsigned errorSize) {
  if (tls.sslInitSessionForHost)
    return tls.sslInitSessionForHost(socket, host.c_str(), error, errorSize);
  return tls.sslInitSession(socket, error, errorSize);
}

const WapLink* BindWapLink() { return Bind(g_wap, kWapLinkFile); }
const TlsLink* BindTlsLink() { return Bind(g_tls, kTlsLinkFile); }

void SetLinkLibraryDirectoryForTests(const std::string& dir) {
  std::lock_guard lock(g_mutex);
  g_directory = dir;
}

void ResetLinkBindingsForTests() {
  std::lock_guard lock(g_mutex);
  Forget(g_wap);
  Forget(g_tls);
}

}  // namespace vyk::companion
