// Rights tests of the service operations.
#pragma once

namespace vyk::service {

// Administrator = effective user id 0 (what the service manager needs for changes).
bool IsAdministrator();
// Elevation through pkexec is always available on this platform.
bool IsVistaOrLater();

}  // namespace vyk::service
