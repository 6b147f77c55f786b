#include "service/admin.h"

#include <unistd.h>

namespace vyk::service {

bool IsAdministrator() { return ::geteuid() == 0; }
bool IsVistaOrLater() { return true; }

}  // namespace vyk::service
