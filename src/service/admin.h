// Rights tests of the service operations.
#pragma once

namespace vyk::service {

// Administrator = effective user id 0 (what the system manager needs for changes); always
// true when the service layer works with the user's own manager (UseUserManager).
bool IsAdministrator();
// Elevation through pkexec is always available on this platform.
bool IsVistaOrLater();

}  // namespace vyk::service
