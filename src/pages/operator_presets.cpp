/*
 * Reads an XML mobile provider database with expat into countries, their providers and each
 * provider's GSM access points, and turns a chosen access point into the Modem page's MMS link
 * fields. The Reader keeps a stack of open element names and the depths at which the current
 * country, provider and access point opened, and it always fills the entry added last. Any failure
 * clears the whole result. LoadOperatorPresets reads a file for the parse, SystemOperatorPresets
 * does that once for the run, and the listing functions put MMS providers and access points first.
 * ApplyOperatorSettings merges chosen fields into the page's fields and reports whether any of
 * them changed.
 */
#include "pages/operator_presets.h"

#include <expat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "config/text.h"

namespace vyk::pages {

namespace {

// 64 MiB; a larger file is refused before it is parsed.
constexpr std::size_t kMaxFileBytes = 64u << 20;

// Spaces, tabs and line breaks are removed at both ends, and an all-blank text becomes empty.
std::string Trimmed(const std::string& text) {
  std::size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  std::size_t e = text.find_last_not_of(" \t\r\n");
  return text.substr(b, e - b + 1);
}

// An empty text does not count as digits, so "host:" keeps its colon and gets no port.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "host:port" (or "[v6]:port") into its parts; a text without a port stays whole.
void SplitProxy(const std::string& text, std::string& host, std::string& port) {
  host = text;
  port.clear();
  std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || !AllDigits(std::string_view(text).substr(colon + 1))) return;
  std::string_view head = std::string_view(text).substr(0, colon);
  // A bare IPv6 address has more colons and no brackets: no port in it.
  if (head.find(':') != std::string_view::npos &&
      !(head.size() > 1 && head.front() == '[' && head.back() == ']'))
    return;
  host = std::string(head);
  port = text.substr(colon + 1);
}

// The parse, as expat hands over the elements.
class Reader {
 public:
  explicit Reader(OperatorPresets& out) : out_(out) {}

  void Start(const char* element, const char** attributes) {
    // Every start pushes its name and clears text_, so an element's collected text is only what
    // follows its last child.
    stack_.emplace_back(element);
    const std::string& e = stack_.back();
    const std::string parent = stack_.size() > 1 ? stack_[stack_.size() - 2] : std::string();
    text_.clear();
    if (stack_.size() == 1) {
      // The failure is only recorded; the parse loop checks it after each piece and stops feeding.
      if (e != "serviceproviders") Fail("the root element is <" + e + ">, not <serviceproviders>");
      return;
    }
    // A country, provider or access point opens only where it belongs and only while no
    // other one of its kind is open, so the one being filled is always the last one added.
    const int depth = static_cast<int>(stack_.size());
    if (e == "country" && !country_ && depth == 2) {
      out_.countries.emplace_back();
      out_.countries.back().code = Attribute(attributes, "code");
      country_ = depth;
      nameTaken_ = false;
    } else if (e == "provider" && country_ && !provider_ && depth == country_ + 1) {
      out_.countries.back().providers.emplace_back();
      provider_ = depth;
      nameTaken_ = false;
    } else if (e == "apn" && provider_ && !apn_ && parent == "gsm" && depth == provider_ + 2) {
      Provider().apns.emplace_back();
      Provider().apns.back().apn = Attribute(attributes, "value");
      apn_ = depth;
      nameTaken_ = false;
    } else if (e == "usage" && apn_ && depth == apn_ + 1) {
      const std::string type = Attribute(attributes, "type");
      Apn().usage = type == "internet" ? ApnUsage::Internet
                    : type == "mms"    ? ApnUsage::Mms
                    : type == "wap"    ? ApnUsage::Wap
                                       : ApnUsage::Other;
    } else if (e == "mmsproxy" && apn_ && depth == apn_ + 1) {
      // The port attribute is kept for End, where a non-empty one overrides a port written in the
      // proxy text. Each <mmsproxy> start resets it, to empty when the attribute is absent.
      proxyPortAttribute_ = Attribute(attributes, "port");
    } else if (e == "name") {
      // Remembered for this <name>'s End, which decides from it whether the name may replace one
      // already stored.
      nameHasLanguage_ = !Attribute(attributes, "xml:lang").empty();
    }
  }

  void End() {
    if (stack_.empty()) return;
    const std::string e = stack_.back();
    stack_.pop_back();
    const std::string text = Trimmed(text_);
    text_.clear();
    // Closing the element that opened a country, provider or access point also closes everything
    // opened under it.
    const int depth = static_cast<int>(stack_.size()) + 1;  // the depth `e` had
    if (depth == country_) {
      country_ = provider_ = apn_ = 0;
    } else if (depth == provider_) {
      provider_ = apn_ = 0;
    } else if (depth == apn_) {
      apn_ = 0;
    } else if (e == "name") {
      // The name without a language wins; otherwise the first one stays.
      // Only a direct child of the entry names it.
      const int parentDepth = depth - 1;
      std::string* target = apn_ && parentDepth == apn_             ? &Apn().name
                            : provider_ && parentDepth == provider_ ? &Provider().name
                            : country_ && parentDepth == country_   ? &out_.countries.back().name
                                                                    : nullptr;
      // With <name xml:lang="de">A</name> and then <name>B</name>, A is stored because the target
      // is empty, and B replaces it and marks the name taken, so a later plain <name>C</name> is
      // ignored. With only language-tagged names, the first one stays.
      if (target && (target->empty() || (!nameHasLanguage_ && !nameTaken_))) {
        *target = text;
        if (!nameHasLanguage_) nameTaken_ = true;
      }
    } else if (apn_ && depth == apn_ + 1) {
      if (e == "username") Apn().username = text;
      else if (e == "password") Apn().password = text;
      else if (e == "mmsc") Apn().mmsc = text;
      else if (e == "mmsproxy") {
        SplitProxy(text, Apn().mmsProxy, Apn().mmsProxyPort);
        if (!proxyPortAttribute_.empty()) Apn().mmsProxyPort = proxyPortAttribute_;
      }
    }
  }

  void Text(const char* s, int length) {
    // Text arrives in pieces. Collecting stops once 4096 bytes or more are held, which bounds
    // memory for an element with a huge text.
    if (length > 0 && text_.size() < 4096) text_.append(s, static_cast<std::size_t>(length));
  }

  bool failed() const { return !failure_.empty(); }
  const std::string& failure() const { return failure_; }
  // Only the first reason is kept.
  void Fail(std::string reason) {
    if (failure_.empty()) failure_ = std::move(reason);
  }

 private:
  // Expat passes attributes as a null-terminated array of name and value pairs. A missing
  // attribute reads as empty.
  static std::string Attribute(const char** attributes, const char* name) {
    for (const char** a = attributes; a && a[0]; a += 2)
      if (std::strcmp(a[0], name) == 0) return a[1];
    return {};
  }
  OperatorProvider& Provider() { return out_.countries.back().providers.back(); }
  OperatorApn& Apn() { return Provider().apns.back(); }

  OperatorPresets& out_;
  std::vector<std::string> stack_;
  std::string text_;
  std::string proxyPortAttribute_;
  std::string failure_;
  // The depth at which the current country, provider and access point were opened; 0: none.
  int country_ = 0;
  int provider_ = 0;
  int apn_ = 0;
  bool nameHasLanguage_ = false;
  bool nameTaken_ = false;
};

// These are expat's callbacks; their user data is the Reader that ParseOperatorPresets sets.
void XMLCALL OnStart(void* data, const XML_Char* element, const XML_Char** attributes) {
  static_cast<Reader*>(data)->Start(element, attributes);
}
void XMLCALL OnEnd(void* data, const XML_Char*) { static_cast<Reader*>(data)->End(); }
void XMLCALL OnText(void* data, const XML_Char* s, int length) {
  static_cast<Reader*>(data)->Text(s, length);
}

std::string Position(XML_Parser parser) {
  // Builds the error prefix from the parser's current line and column.
  char where[64];
  std::snprintf(where, sizeof where, "line %lu, column %lu: ",
                static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)),
                static_cast<unsigned long>(XML_GetCurrentColumnNumber(parser)));
  return where;
}

// Cuts a text to fit a buffer of `capacity` bytes with its terminator, never inside a UTF-8
// character.
std::string Fit(const std::string& text, std::size_t capacity) {
  // A text shorter than the capacity is kept. Otherwise the cut starts at capacity - 1 and steps
  // back over UTF-8 continuation bytes (10xxxxxx). With capacity 5, "abc" plus a two-byte
  // character is 5 bytes: the cut at 4 lands on the second byte, steps back to 3, and "abc" is
  // returned.
  if (text.size() < capacity) return text;
  std::size_t cut = capacity - 1;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

}  // namespace

bool OperatorProvider::HasMmsApn() const {
  // A provider without access points has no MMS access point.
  for (const OperatorApn& a : apns)
    if (a.usage == ApnUsage::Mms) return true;
  return false;
}

const OperatorCountry* OperatorPresets::FindCountry(std::string_view code) const {
  // Returns the first country whose code matches without regard to letter case.
  for (const OperatorCountry& c : countries)
    if (config::EqualNoCase(c.code, code)) return &c;
  return nullptr;
}

bool ParseOperatorPresets(std::string_view xml, OperatorPresets& out, std::string& error) {
  // Output and error are cleared first, so a failure never leaves an earlier result behind.
  out.countries.clear();
  error.clear();
  XML_Parser parser = XML_ParserCreate("UTF-8");
  if (!parser) {
    error = "out of memory";
    return false;
  }
  // "xml:lang" reaches the handlers as it is written: no namespace processing. No external
  // entity or DTD is ever read.
  Reader reader(out);
  XML_SetUserData(parser, &reader);
  XML_SetElementHandler(parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser, OnText);
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
  bool ok = true;
  // Fed in pieces so that a length beyond int is no problem.
  constexpr std::size_t kPiece = 1u << 20;
  std::size_t at = 0;
  do {
    // Each call takes at most 1 MiB, and the call whose piece reaches the end of the text is
    // marked final. An empty text still makes one final call with no bytes.
    const std::size_t n = xml.size() - at < kPiece ? xml.size() - at : kPiece;
    const bool last = at + n == xml.size();
    if (XML_Parse(parser, xml.data() + at, static_cast<int>(n), last) == XML_STATUS_ERROR) {
      error = Position(parser) + XML_ErrorString(XML_GetErrorCode(parser));
      ok = false;
      break;
    }
    // The Reader can only record a failure and cannot stop expat, so it is checked after every
    // piece and the rest of the text is not fed.
    if (reader.failed()) {
      error = Position(parser) + reader.failure();
      ok = false;
      break;
    }
    at += n;
  } while (at < xml.size());
  if (ok && reader.failed()) {
    error = reader.failure();
    ok = false;
  }
  XML_ParserFree(parser);
  // A failed parse leaves no countries rather than a partial list.
  if (!ok) out.countries.clear();
  return ok;
}

bool LoadOperatorPresets(const std::string& path, OperatorPresets& out, std::string& error) {
  out.countries.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  char buffer[65536];
  // Reads 64 KiB at a time. The last, short read reports failure but still has gcount bytes, and
  // those are kept. The size check after each append refuses a file over 64 MiB before any
  // parsing.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes) {
      error = path + ": the file is too large for a provider database";
      return false;
    }
  }
  // bad() reports an error of the stream itself rather than the normal end of the file.
  if (in.bad()) {
    error = path + ": read error";
    return false;
  }
  if (!ParseOperatorPresets(text, out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

const OperatorPresets* SystemOperatorPresets(std::string* error) {
  static std::once_flag once;
  static OperatorPresets presets;
  static std::string reason;
  static bool loaded = false;
  // call_once loads the database on the first call only. The result and the failure reason stay
  // for the run, so a failed load is not retried and every later call gives the same reason. The
  // returned pointer stays valid for the whole run.
  std::call_once(once,
                 [] { loaded = LoadOperatorPresets(kServiceProvidersFile, presets, reason); });
  if (!loaded) {
    if (error) *error = reason;
    return nullptr;
  }
  return &presets;
}

std::vector<const OperatorProvider*> ProvidersForCountry(const OperatorPresets& presets,
                                                         std::string_view code) {
  // Providers with an MMS access point come first and the rest follow, each group in database
  // order. A provider with no access point is left out, and an unknown code gives an empty list.
  std::vector<const OperatorProvider*> result;
  const OperatorCountry* country = presets.FindCountry(code);
  if (!country) return result;
  for (const OperatorProvider& p : country->providers)
    if (p.HasMmsApn()) result.push_back(&p);
  for (const OperatorProvider& p : country->providers)
    if (!p.HasMmsApn() && !p.apns.empty()) result.push_back(&p);
  return result;
}

std::vector<const OperatorApn*> ApnsForMms(const OperatorProvider& provider) {
  // Returns every access point, MMS ones first, each group in database order.
  std::vector<const OperatorApn*> result;
  for (const OperatorApn& a : provider.apns)
    if (a.usage == ApnUsage::Mms) result.push_back(&a);
  for (const OperatorApn& a : provider.apns)
    if (a.usage != ApnUsage::Mms) result.push_back(&a);
  return result;
}

MmsLinkFields ChosenOperatorSettings(const OperatorApn& apn) {
  MmsLinkFields f;
  // Each field is cut with Fit to fit a buffer of kMmsFieldCapacity bytes.
  f.apn = Fit(apn.apn, kMmsFieldCapacity);
  f.apnLogin = Fit(apn.username, kMmsFieldCapacity);
  f.apnPassword = Fit(apn.password, kMmsFieldCapacity);
  // The WAP gateway field takes a bare dotted address or an "http:" address (the connection
  // test refuses anything else): a proxy named by host name or with a port is written in
  // the "http://host:port" form.
  std::string gateway = apn.mmsProxy;
  std::string dotted = gateway;
  if (!gateway.empty() && (!apn.mmsProxyPort.empty() || !config::NormalizeIpAddress(dotted))) {
    gateway = "http://" + gateway;
    if (!apn.mmsProxyPort.empty()) gateway += ":" + apn.mmsProxyPort;
  }
  f.wapGateway = Fit(gateway, kMmsFieldCapacity);
  f.mmsServerUrl = Fit(apn.mmsc, kMmsFieldCapacity);
  return f;
}

bool ApplyOperatorSettings(const MmsLinkFields& chosen, MmsLinkFields& page) {
  bool untested = false;
  // A field is replaced, and the result marked untested, only when the chosen value differs by
  // more than letter case. A difference in case alone keeps the page's text.
  auto replace = [&](const std::string& value, std::string& field) {
    if (config::EqualNoCase(value, field)) return;
    field = value;
    untested = true;
  };
  replace(chosen.apn, page.apn);
  replace(chosen.apnLogin, page.apnLogin);
  replace(chosen.apnPassword, page.apnPassword);
  replace(chosen.wapGateway, page.wapGateway);
  // The MMS server URL is always taken over and never marks the settings untested.
  page.mmsServerUrl = chosen.mmsServerUrl;
  return untested;
}

}  // namespace vyk::pages
