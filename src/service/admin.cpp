#include "service/admin.h"

#include <unistd.h>

#include "service/services.h"

namespace vyk::service {

// With the user's own service manager every change is the user's own business.
bool IsAdministrator() { return CurrentServiceSetup().userManager || ::geteuid() == 0; }
bool IsVistaOrLater() { return true; }

}  // namespace vyk::service
