// The mobile broadband provider database reader (expat) and what the Modem page takes from
// the access points it yields.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/text.h"
#include "pages/operator_presets.h"
#include "store_utf8_check.h"

namespace {

using vyk::pages::ApnUsage;
using vyk::pages::MmsLinkFields;
using vyk::pages::OperatorApn;
using vyk::pages::OperatorProvider;

bool Trimmed(const std::string& s) {
  return s.empty() || (std::string_view(" \t\r\n").find(s.front()) == std::string_view::npos &&
                       std::string_view(" \t\r\n").find(s.back()) == std::string_view::npos);
}

// A page field: fits the page's buffer, whole characters only.
bool FitsField(const std::string& s) {
  return s.size() < vyk::pages::kMmsFieldCapacity && IsValidUtf8(s);
}

void CheckApn(const OperatorApn& apn) {
  for (const std::string* s : {&apn.name, &apn.username, &apn.password, &apn.mmsc})
    if (!Trimmed(*s) || !IsValidUtf8(*s)) __builtin_trap();
  if (!IsValidUtf8(apn.apn) || !IsValidUtf8(apn.mmsProxy) || !IsValidUtf8(apn.mmsProxyPort))
    __builtin_trap();

  const MmsLinkFields chosen = vyk::pages::ChosenOperatorSettings(apn);
  for (const std::string* s : {&chosen.apn, &chosen.apnLogin, &chosen.apnPassword,
                               &chosen.wapGateway, &chosen.mmsServerUrl})
    if (!FitsField(*s)) __builtin_trap();
  // Each field is the database's text, cut where it does not fit.
  if (apn.apn.compare(0, chosen.apn.size(), chosen.apn) != 0 ||
      apn.mmsc.compare(0, chosen.mmsServerUrl.size(), chosen.mmsServerUrl) != 0)
    __builtin_trap();

  // Applied to a page, the page shows the choice; applied again, nothing changes.
  MmsLinkFields page{"internet", "user", "secret", "10.0.0.1", "http://mms.example/"};
  vyk::pages::ApplyOperatorSettings(chosen, page);
  if (!vyk::config::EqualNoCase(page.apn, chosen.apn) ||
      !vyk::config::EqualNoCase(page.wapGateway, chosen.wapGateway) ||
      page.mmsServerUrl != chosen.mmsServerUrl)
    __builtin_trap();
  const MmsLinkFields applied = page;
  if (vyk::pages::ApplyOperatorSettings(chosen, page) || !(page == applied)) __builtin_trap();
}

void CheckOrder(const OperatorProvider& provider) {
  const std::vector<const OperatorApn*> apns = vyk::pages::ApnsForMms(provider);
  if (apns.size() != provider.apns.size()) __builtin_trap();
  bool others = false;
  for (const OperatorApn* a : apns) {
    if (a->usage != ApnUsage::Mms) others = true;
    else if (others) __builtin_trap();  // an MMS access point after another kind
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  vyk::pages::OperatorPresets presets;
  std::string error;
  const bool ok = vyk::pages::ParseOperatorPresets(xml, presets, error);
  // A refusal gives a reason and nothing else; a success gives no reason.
  if (ok != error.empty() || (!ok && !presets.countries.empty())) __builtin_trap();
  if (!ok) return 0;

  for (const vyk::pages::OperatorCountry& country : presets.countries) {
    if (!Trimmed(country.name) || !IsValidUtf8(country.code) || !IsValidUtf8(country.name))
      __builtin_trap();
    if (presets.FindCountry(country.code) == nullptr) __builtin_trap();
    std::size_t withApns = 0;
    for (const OperatorProvider& p : country.providers) {
      if (!Trimmed(p.name) || !IsValidUtf8(p.name)) __builtin_trap();
      if (!p.apns.empty()) ++withApns;
      CheckOrder(p);
      for (const OperatorApn& apn : p.apns) CheckApn(apn);
    }
    // The chooser lists the providers with access points, MMS ones first. The first
    // country of a code is the one found.
    if (presets.FindCountry(country.code) != &country) continue;
    const std::vector<const OperatorProvider*> listed =
        vyk::pages::ProvidersForCountry(presets, country.code);
    if (listed.size() != withApns) __builtin_trap();
    bool others = false;
    for (const OperatorProvider* p : listed) {
      if (p->apns.empty()) __builtin_trap();
      if (!p->HasMmsApn()) others = true;
      else if (others) __builtin_trap();
    }
  }
  return 0;
}
