// The ports of the Server page: the gateway's web interface and optional SMPP server, the
// MMSC's optional MM7/EAIF receiver, and the texts that show the services' state.
#pragma once

#include <string>
#include <string_view>

#include "service/services.h"

namespace vyk::pages {

// The decimal number at the start of the text (leading blanks skipped, reading stops at the
// first non-digit) as "%u"; the empty text when there is none or it is 0.
std::string NormalisePort(std::string_view text);

// The web interface port from a field or a stored value: its leading number, 8800 when
// there is none or it is 0.
unsigned WebPortNumber(std::string_view text);

struct ServerSettings {
  unsigned webPort = 8800;
  bool smpp = false;     // SMPP server on
  std::string smppPort;  // as shown in the field
  bool mm7 = false;      // MM7/EAIF receiver on
  std::string mm7Port;
  bool operator==(const ServerSettings&) const = default;
};

// [SMSGW] WebPort and SMPPPort of SMSGW.INI, [MMSC] WebPort of MMSC.INI.
ServerSettings ReadServerSettings();

// Writes the three keys: the web port always; a protocol that is off, or whose port text
// holds no number other than 0, removes its key. False when a file could not be written.
bool WriteServerSettings(const ServerSettings& settings);

// What the page shows for the services' state: "Active" / "Not Active", and the action of
// its button: "Stop Service", "Start Service" (both installed) or "Install Service".
struct ServerStateTexts {
  const char* status;
  const char* button;
  bool stops;  // the button stops the services
};
ServerStateTexts ServerStateFor(const service::ServiceStates& states);

}  // namespace vyk::pages
