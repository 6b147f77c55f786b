// Operator presets: the system's provider database read whole, and the texts a chosen
// access point puts into the Modem page's MMS fields.
#include "pages/operator_presets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

#include "modem/gprs_test.h"
#include "support/temp_dir.h"

namespace vyk::pages {
namespace {

// Loads the installed database into a function-local static on first use and hands the same object
// to every later caller. A failed load is reported through EXPECT_TRUE with the parser's error
// text, and because loaded stays false, the next call tries again into the same object.
const OperatorPresets& System() {
  static OperatorPresets presets;
  static bool loaded = false;
  if (!loaded) {
    std::string error;
    // loaded only becomes true when LoadOperatorPresets succeeds, so a failure is never cached.
    loaded = LoadOperatorPresets(kServiceProvidersFile, presets, error);
    EXPECT_TRUE(loaded) << error;
  }
  return presets;
}

// Matches the provider name byte for byte, but the country code goes through ProvidersForCountry's
// own lookup, so "ad" and "AD" both work. Providers that function leaves out, such as those
// without access points, can never be found here; nullptr means no match.
const OperatorProvider* Find(const OperatorPresets& p, const char* country, const char* name) {
  for (const OperatorProvider* provider : ProvidersForCountry(p, country))
    if (provider->name == name) return provider;
  return nullptr;
}

// Returns the first access point with that exact value, as a pointer into provider.apns. It stays
// valid only while that vector is unchanged.
const OperatorApn* FindApn(const OperatorProvider& provider, const char* apn) {
  for (const OperatorApn& a : provider.apns)
    if (a.apn == apn) return &a;
  return nullptr;
}

// Every test on this fixture reads the installed provider database, so each one is reported as
// skipped rather than failed on a machine without the file.
class SystemDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP inside SetUp stops the test body from running at all.
    if (!std::filesystem::exists(kServiceProvidersFile))
      GTEST_SKIP() << kServiceProvidersFile << " is not installed";
  }
};

// Only lower bounds are checked, so a larger or updated installed file still passes.
TEST_F(SystemDatabase, HoldsHundredsOfProvidersWithAnMmsAccessPoint) {
  const OperatorPresets& p = System();
  EXPECT_GT(p.countries.size(), 100u);
  std::size_t providers = 0, withMms = 0;
  for (const OperatorCountry& c : p.countries) {
    EXPECT_EQ(c.code.size(), 2u) << c.code;
    EXPECT_FALSE(c.name.empty()) << c.code;
    for (const OperatorProvider& provider : c.providers) {
      ++providers;
      // HasMmsApn's bool adds 0 or 1, so withMms counts providers, not access points.
      withMms += provider.HasMmsApn();
    }
  }
  EXPECT_GT(providers, 500u);
  EXPECT_GT(withMms, 250u);
}

TEST_F(SystemDatabase, KnownEntries) {
  const OperatorPresets& p = System();
  // Asserted first so the dereference on the next line cannot touch a null pointer.
  ASSERT_TRUE(p.FindCountry("AD"));  // letter case ignored
  EXPECT_EQ(p.FindCountry("ad")->name, "Andorra");
  const OperatorProvider* andorra = Find(p, "ad", "Andorra Telecom (Mobiland)");
  ASSERT_TRUE(andorra);
  const OperatorApn* mms = FindApn(*andorra, "mms");
  ASSERT_TRUE(mms);
  EXPECT_EQ(mms->usage, ApnUsage::Mms);
  EXPECT_EQ(mms->name, "Andorra Telecom MMS");
  EXPECT_EQ(mms->mmsc, "http://mms.ad/mmsc");
  EXPECT_EQ(mms->mmsProxy, "192.168.21.50");
  EXPECT_EQ(mms->mmsProxyPort, "8080");
  // The same provider also keeps its non-MMS access point, told apart only by usage.
  EXPECT_EQ(FindApn(*andorra, "internetand")->usage, ApnUsage::Internet);

  // With login and password; a provider name given in several languages keeps the plain one.
  bool found = false;
  // Every country is searched, so the check does not depend on where this access point is filed.
  for (const OperatorCountry& c : p.countries)
    for (const OperatorProvider& provider : c.providers)
      if (const OperatorApn* a = FindApn(provider, "general.t-mobile.uk")) {
        found = true;
        EXPECT_EQ(a->username, "user");
        EXPECT_EQ(a->password, "wap");
        EXPECT_EQ(a->mmsc, "http://mmsc.t-mobile.co.uk:8002");
        EXPECT_EQ(ChosenOperatorSettings(*a), (MmsLinkFields{"general.t-mobile.uk", "user", "wap",
                                                             "http://149.254.201.135:8080",
                                                             "http://mmsc.t-mobile.co.uk:8002"}));
      }
  EXPECT_TRUE(found);
  // An unknown code yields null and an empty list, not an error.
  EXPECT_EQ(p.FindCountry("zz"), nullptr);
  EXPECT_TRUE(ProvidersForCountry(p, "zz").empty());
}

// For every country, pastMms turns true at the first provider without an MMS access point; any MMS
// provider listed after that fails the test.
TEST_F(SystemDatabase, ProvidersWithAnMmsAccessPointComeFirst) {
  const OperatorPresets& p = System();
  for (const OperatorCountry& c : p.countries) {
    std::vector<const OperatorProvider*> list = ProvidersForCountry(p, c.code);
    bool pastMms = false;
    for (const OperatorProvider* provider : list) {
      // A listed provider always has at least one access point.
      EXPECT_FALSE(provider->apns.empty());
      if (!provider->HasMmsApn()) pastMms = true;
      else EXPECT_FALSE(pastMms) << c.code << " " << provider->name;
    }
  }
  // Finland: DNA, Saunalahti and Telia (MMS) before Kuiri, Elisa and Welho, file order kept.
  std::vector<std::string> names;
  for (const OperatorProvider* provider : ProvidersForCountry(p, "fi"))
    names.push_back(provider->name);
  // Guards the begin() + 3 range below against a short list.
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
            (std::vector<std::string>{"DNA", "Saunalahti", "Telia"}));
}

TEST_F(SystemDatabase, ReadsFastEnoughToOpenADialog) {
  const auto start = std::chrono::steady_clock::now();
  OperatorPresets p;
  std::string error;
  ASSERT_TRUE(LoadOperatorPresets(kServiceProvidersFile, p, error)) << error;
  // Microseconds divided by 1000.0 keep a fraction, e.g. 1234 µs gives 1.2 ms.
  const auto ms = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count() /
                  1000.0;
  std::printf("serviceproviders.xml read and parsed in %.1f ms\n", ms);
  // The 500 ms limit covers both reading the file from disk and parsing it.
  EXPECT_LT(ms, 500.0);
  std::string again;
  // The accessor takes an optional pointer for its error text, which is streamed here if it yields
  // nothing.
  ASSERT_TRUE(SystemOperatorPresets(&again)) << again;
  EXPECT_EQ(SystemOperatorPresets(), SystemOperatorPresets());  // read once, kept
}

// A single country with two names, where the untagged one must win. It has three providers: one
// with only an internet access point, one with entities, blanks and a proxy without a port, and
// one with only a cdma block and no access point.
constexpr const char* kSmall = R"(<?xml version="1.0"?>
<serviceproviders format="2.0">
<country code="xx">
  <name xml:lang="de">Testland DE</name>
  <name>Testland</name>
  <provider>
    <name>Plain</name>
    <gsm><apn value="internet"><usage type="internet"/></apn></gsm>
  </provider>
  <provider>
    <name>Media &amp; Co</name>
    <gsm>
      <apn value="web"><usage type="internet"/></apn>
      <apn value="mms.media">
        <usage type="mms"/>
        <username> u </username>
        <password>p&lt;w</password>
        <mmsc>http://mmsc.media/</mmsc>
        <mmsproxy>10.0.0.1</mmsproxy>
      </apn>
    </gsm>
  </provider>
  <provider><name>No data</name><cdma><sid value="1"/></cdma></provider>
</country>
</serviceproviders>
)";

TEST(OperatorPresetsParse, ReadsProvidersAccessPointsAndEntities) {
  OperatorPresets p;
  std::string error;
  ASSERT_TRUE(ParseOperatorPresets(kSmall, p, error)) << error;
  ASSERT_EQ(p.countries.size(), 1u);
  EXPECT_EQ(p.countries[0].name, "Testland");
  // The upper-case code finds the lower-case "xx" of the file.
  std::vector<const OperatorProvider*> list = ProvidersForCountry(p, "XX");
  ASSERT_EQ(list.size(), 2u);  // the provider without access points is left out
  // "Media & Co" comes first because it has an MMS access point, and its &amp; arrives decoded.
  EXPECT_EQ(list[0]->name, "Media & Co");
  EXPECT_EQ(list[1]->name, "Plain");
  // Both of the provider's access points are offered, the MMS one first and then "web".
  std::vector<const OperatorApn*> apns = ApnsForMms(*list[0]);
  ASSERT_EQ(apns.size(), 2u);
  EXPECT_EQ(apns[0]->apn, "mms.media");
  // The blanks around " u " in the file are trimmed.
  EXPECT_EQ(apns[0]->username, "u");
  // &lt; is decoded to <.
  EXPECT_EQ(apns[0]->password, "p<w");
  // No port given: the gateway is the proxy alone.
  EXPECT_EQ(ChosenOperatorSettings(*apns[0]),
            (MmsLinkFields{"mms.media", "u", "p<w", "10.0.0.1", "http://mmsc.media/"}));
}

TEST(OperatorPresetsParse, APortAttributeAndLongTextsFitTheFields) {
  OperatorApn apn;
  // 120 bytes is more than the field takes, so the result must be cut to 103.
  apn.apn = std::string(120, 'a');
  apn.mmsProxy = "10.1.1.1";
  apn.mmsProxyPort = "9201";
  // 102 ASCII characters, then a two-byte character that would end past 103 bytes.
  apn.mmsc = std::string(102, 'x') + "é";
  MmsLinkFields f = ChosenOperatorSettings(apn);
  EXPECT_EQ(f.apn, std::string(103, 'a'));
  EXPECT_EQ(f.wapGateway, "http://10.1.1.1:9201");  // a form the connection test takes
  EXPECT_EQ(f.mmsServerUrl, std::string(102, 'x'));

  OperatorPresets p;
  std::string error;
  // The port comes from the mmsproxy element's port attribute, not from its text.
  ASSERT_TRUE(ParseOperatorPresets(
      "<serviceproviders><country code='yy'><name>Y</name><provider><name>P</name><gsm>"
      "<apn value='m'><usage type='mms'/><mmsproxy port='8080'>proxy.example</mmsproxy></apn>"
      "</gsm></provider></country></serviceproviders>",
      p, error))
      << error;
  OperatorApn m = p.countries.at(0).providers.at(0).apns.at(0);
  EXPECT_EQ(m.mmsProxy, "proxy.example");
  EXPECT_EQ(ChosenOperatorSettings(m).wapGateway, "http://proxy.example:8080");
  m.mmsProxyPort.clear();
  EXPECT_EQ(ChosenOperatorSettings(m).wapGateway, "http://proxy.example");
  m.mmsProxy = "10.2.3.4";
  EXPECT_EQ(ChosenOperatorSettings(m).wapGateway, "10.2.3.4");
  // Whatever form is chosen, the Test Connection address check accepts it.
  for (const char* proxy : {"10.2.3.4", "proxy.example"})
    for (const char* port : {"", "8080"}) {
      m.mmsProxy = proxy;
      m.mmsProxyPort = port;
      std::string address = ChosenOperatorSettings(m).wapGateway;
      // All four proxy and port combinations must pass the same check the connection test applies.
      EXPECT_TRUE(modem::CheckWapGatewayAddress(address)) << address;
    }
}

TEST(OperatorPresetsApply, FourFieldsChangeOnlyWhenTheyDifferAndTheUrlAlways) {
  const MmsLinkFields chosen{"mms.op", "user", "pass", "10.0.0.1:8080", "http://mmsc.op/"};
  struct Case {
    MmsLinkFields page;
    bool untested;
  } cases[] = {
      {{"", "", "", "", ""}, true},
      {{"MMS.OP", "User", "PASS", "10.0.0.1:8080", "http://old/"}, false},  // case only
      {{"mms.op", "user", "pass", "10.0.0.2", "http://mmsc.op/"}, true},
  };
  for (Case& c : cases) {
    // A copy, so every case starts from its own unchanged page fields.
    MmsLinkFields page = c.page;
    EXPECT_EQ(ApplyOperatorSettings(chosen, page), c.untested) << c.page.apn;
    EXPECT_EQ(page.mmsServerUrl, "http://mmsc.op/");
    // A field that differed only in letter case keeps the user's spelling.
    if (!c.untested) EXPECT_EQ(page.apn, "MMS.OP");
    else EXPECT_EQ(page.wapGateway, "10.0.0.1:8080");
  }
}

// Each broken text must fail, give an error containing the expected fragment, and empty the output
// even though it was pre-filled with three countries.
TEST(OperatorPresetsParse, BrokenInputGivesAClearErrorAndNoData) {
  struct Case {
    std::string text;
    const char* reason;
  } cases[] = {
      {"", "no element found"},
      {std::string(kSmall).substr(0, 400), "line "},
      {"<serviceproviders><country code='x'></serviceproviders>", "mismatched tag"},
      {"<html><body/></html>", "not <serviceproviders>"},
      {std::string("\x00\xff\xfe garbage", 11), "line 1"},
      {"<serviceproviders><country code='x' code='y'/></serviceproviders>", "duplicate attribute"},
  };
  for (const Case& c : cases) {
    OperatorPresets p;
    p.countries.resize(3);
    std::string error;
    EXPECT_FALSE(ParseOperatorPresets(c.text, p, error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_TRUE(p.countries.empty());
  }
  OperatorPresets p;
  std::string error;
  EXPECT_FALSE(LoadOperatorPresets("/nonexistent/providers.xml", p, error));
  // The error text is the path, then ": ", then the system's description of the failure.
  EXPECT_EQ(error, "/nonexistent/providers.xml: No such file or directory");
}

// Elements out of their place are passed over; the entries being filled stay the right ones.
TEST(OperatorPresetsParse, MisplacedElementsAreIgnored) {
  // Ignored here are a provider outside any country, a nested serviceproviders element with its
  // country "b", a provider and a gsm element inside an access point, and a country inside a
  // provider. The username after all of these still lands on access point "x".
  OperatorPresets p;
  std::string error;
  ASSERT_TRUE(ParseOperatorPresets(
      "<serviceproviders><provider><name>Stray</name></provider>"
      "<country code='a'><name>A</name><provider><name>P</name><gsm><apn value='x'>"
      "<serviceproviders><country code='b'><provider><gsm><apn value='y'/></gsm></provider>"
      "</country></serviceproviders><provider><name>Inner</name></provider>"
      "<username>u</username><gsm><apn value='z'/></gsm></apn></gsm>"
      "<country code='c'/></provider></country></serviceproviders>",
      p, error))
      << error;
  ASSERT_EQ(p.countries.size(), 1u);
  ASSERT_EQ(p.countries[0].providers.size(), 1u);
  const OperatorProvider& provider = p.countries[0].providers[0];
  EXPECT_EQ(provider.name, "P");
  ASSERT_EQ(provider.apns.size(), 1u);
  EXPECT_EQ(provider.apns[0].apn, "x");
  EXPECT_EQ(provider.apns[0].username, "u");
}

// Every cut of the real file and random damage to it: never a crash, and a failure always
// says why.
TEST_F(SystemDatabase, TruncatedOrDamagedCopiesNeverCrash) {
  std::FILE* f = std::fopen(kServiceProvidersFile, "rb");
  ASSERT_TRUE(f);
  std::string text;
  char buffer[65536];
  // Reads the whole file in 64 KiB pieces until fread returns 0.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  // A fixed seed makes every cut and damaged byte repeat from run to run.
  std::mt19937 random(20261213);
  for (int i = 0; i < 200; ++i) {
    // The prefix length runs from 0 to one byte short of the full file.
    std::string copy = text.substr(0, random() % text.size());
    // Odd rounds also overwrite 20 random positions with random byte values.
    if (i % 2)
      for (int k = 0; k < 20; ++k) copy[random() % copy.size()] = static_cast<char>(random() % 256);
    OperatorPresets p;
    std::string error;
    // A parse that succeeds is accepted; only a failure has to explain itself and leave no data.
    if (!ParseOperatorPresets(copy, p, error)) {
      EXPECT_FALSE(error.empty());
      EXPECT_TRUE(p.countries.empty());
    }
  }
}

}  // namespace
}  // namespace vyk::pages
