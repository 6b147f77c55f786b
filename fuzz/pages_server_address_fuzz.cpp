// The MM7 server address as the connection test takes it apart.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/text.h"
#include "pages/mm7_connect.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view address(reinterpret_cast<const char*>(data), size);
  const vyk::pages::ServerAddress a = vyk::pages::ParseServerAddress(address);

  // The scheme decides TLS; the host is the text after it up to the first ':' or '/'.
  const bool https = vyk::config::StartsWithNoCase(address, "https://");
  if (a.tls != https) __builtin_trap();
  std::string_view rest = address;
  if (https) rest.remove_prefix(8);
  else if (vyk::config::StartsWithNoCase(address, "http://")) rest.remove_prefix(7);
  const std::string_view authority = rest.substr(0, rest.find('/'));
  if (a.host != authority.substr(0, authority.find(':'))) __builtin_trap();

  // Without a port the scheme's own; with one, a port the connection may use (up to 65535)
  // is exactly the number written, never what is left of a longer one.
  const std::size_t colon = authority.find(':');
  if (colon == std::string_view::npos) {
    if (a.port != (https ? 443u : 80u)) __builtin_trap();
    return 0;
  }
  std::string_view digits = authority.substr(colon + 1);
  std::size_t n = 0;
  while (n < digits.size() && digits[n] >= '0' && digits[n] <= '9') ++n;
  digits = digits.substr(0, n);
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  if (a.port <= 65535 && std::to_string(a.port) != (digits.empty() ? "0" : digits))
    __builtin_trap();
  if (a.port > 65535 && digits.size() < 5) __builtin_trap();
  return 0;
}
