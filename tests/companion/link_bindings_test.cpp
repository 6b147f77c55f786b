// Binding of the link libraries: the libwaplink.so test double in its three builds, an
// absent library, and the results the double plays when a test tells it.
#include "companion/link_bindings.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "waplink_double.h"

namespace {

using vyk::companion::BindTlsLink;
using vyk::companion::BindWapLink;
using vyk::companion::WapLink;

// Each test starts with no stored binding and a freshly reset double. It ends with the binding
// cleared and the library directory set back to "".
class LinkBindings : public ::testing::Test {
 protected:
  void SetUp() override {
    vyk::companion::ResetLinkBindingsForTests();
    WapLinkDouble_Reset();
  }
  void TearDown() override {
    vyk::companion::ResetLinkBindingsForTests();
    vyk::companion::SetLinkLibraryDirectoryForTests("");
  }
  // Clears the stored binding first, because a binding, or a failure to bind, is kept for the
  // whole process; without the reset the directory change would be ignored.
  static const WapLink* BindFrom(const char* dir) {
    vyk::companion::ResetLinkBindingsForTests();
    vyk::companion::SetLinkLibraryDirectoryForTests(dir);
    return BindWapLink();
  }
};

// The eleven exports a build must have to bind at all. RasGetModemName is the one the broken build
// lacks.
bool RequiredBound(const WapLink& w) {
  return w.WSPRasDial && w.WSPRasHangUp && w.WSPConnect && w.WSPDisconnect && w.WSPRequest &&
         w.ModemAllocate && w.ModemRequested && w.ModemRelease && w.RasLoadListOrComboBox &&
         w.RasGetUserAndPassword && w.RasGetModemName;
}

TEST_F(LinkBindings, FullBuildBindsEveryExportAndKeepsItsStateForTheProcess) {
  const WapLink* w = BindFrom(VYK_WAPLINK_DOUBLE_FULL_DIR);
  ASSERT_NE(nullptr, w);
  EXPECT_TRUE(RequiredBound(*w));
  EXPECT_TRUE(w->ModemGetCIDForAPN && w->ModemDriverUpdateInitStrings && w->WSPRasGetErrorString &&
              w->ModemReset);

  // Later calls return the stored binding without trying again.
  vyk::companion::SetLinkLibraryDirectoryForTests(VYK_WAPLINK_DOUBLE_BROKEN_DIR);
  // The same pointer comes back even though the directory now names the broken build.
  EXPECT_EQ(w, BindWapLink());
}

TEST_F(LinkBindings, OptionalExportsMissingOnlySwitchOffTheirFeatures) {
  const WapLink* w = BindFrom(VYK_WAPLINK_DOUBLE_NO_OPTIONAL_DIR);
  ASSERT_NE(nullptr, w);
  EXPECT_TRUE(RequiredBound(*w));
  // Each missing optional export is a null pointer, while the required ones still work, as the
  // dial below shows.
  EXPECT_EQ(nullptr, w->ModemGetCIDForAPN);
  EXPECT_EQ(nullptr, w->ModemDriverUpdateInitStrings);
  EXPECT_EQ(nullptr, w->WSPRasGetErrorString);
  EXPECT_EQ(nullptr, w->ModemReset);
  WapLinkDouble_SetDialResult(691);
  EXPECT_EQ(691, w->WSPRasDial("Modem: M", "apn", "u", "p", "10.0.0.1"));
}

TEST_F(LinkBindings, AMissingRequiredExportLeavesTheLibraryAbsentAndUnloaded) {
  EXPECT_EQ(nullptr, BindFrom(VYK_WAPLINK_DOUBLE_BROKEN_DIR));
  const std::string path = std::string(VYK_WAPLINK_DOUBLE_BROKEN_DIR) + "/libwaplink.so";
  // RTLD_NOLOAD returns a handle only for a library that is already loaded, so null here shows
  // that the failed binding closed the library again.
  EXPECT_EQ(nullptr, ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) << "unloaded again";
  // Zero, because none of the broken library's exports were ever called.
  EXPECT_EQ(0, WapLinkDouble_Calls("WSPRasDial"));
}

TEST_F(LinkBindings, AbsentLibrariesStayAbsentForTheProcess) {
  vyk::test::TempDir empty;
  // Both bindings look in the directory set for tests, so an empty directory leaves each of them
  // absent.
  EXPECT_EQ(nullptr, BindFrom(empty.path().c_str()));
  EXPECT_EQ(nullptr, BindTlsLink());
  // No retry, even when the library turns up later.
  vyk::companion::SetLinkLibraryDirectoryForTests(VYK_WAPLINK_DOUBLE_FULL_DIR);
  // The failure is remembered: binding again with the full build's directory still gives null.
  EXPECT_EQ(nullptr, BindWapLink());
}

TEST_F(LinkBindings, TlsLinkIsFoundByNameBesideTheProgram) {
  const vyk::companion::TlsLink* t = BindTlsLink();
  ASSERT_NE(nullptr, t);
  // All eleven functions must be bound. The server-name export checked next is extra.
  EXPECT_TRUE(t->sslInitSession && t->sslAcceptSession && t->sslFreeSession && t->sslSend &&
              t->sslRecv && t->sslDataPending && t->sslInitLib && t->sslTermLib &&
              t->sslServerCertExists && t->sslSignedCertExists && t->sslGenerateCertificate);
  EXPECT_NE(nullptr, t->sslInitSessionForHost) << "this project's build names the server";
  // A second call returns the stored binding.
  EXPECT_EQ(t, BindTlsLink());
}

TEST_F(LinkBindings, ATlsLinkWithoutTheServerNameExportStillBinds) {
  // Points at the tlslink_required_only double, which exports everything except
  // sslInitSessionForHost.
  vyk::companion::SetLinkLibraryDirectoryForTests(VYK_TLSLINK_REQUIRED_ONLY_DIR);
  const vyk::companion::TlsLink* t = BindTlsLink();
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(nullptr, t->sslInitSessionForHost);
  char error[64] = "";
  // The double refuses every session by returning 0, and writes its message into `error`.
  EXPECT_EQ(0, t->sslInitSession(-1, error, sizeof error));
  EXPECT_STREQ("test double: no sessions", error) << "the double is what was bound";
  // The client start falls back to the session without a server name.
  std::strcpy(error, "untouched");
  // Without the host export, the start calls sslInitSession, which overwrites "untouched" with the
  // double's message; the host name is not used.
  EXPECT_EQ(0, vyk::companion::StartTlsClientSession(*t, -1, "gw.example", error, sizeof error));
  EXPECT_STREQ("test double: no sessions", error);
}

TEST_F(LinkBindings, DoublePlaysTheDialResultsItIsGivenAndLogsEveryCall) {
  const WapLink* w = BindFrom(VYK_WAPLINK_DOUBLE_FULL_DIR);
  ASSERT_NE(nullptr, w);
  // 0 means up, 1 gateway unreachable, 691 and 777 dial-up errors, and 5 any other failure; each
  // is returned unchanged.
  for (int result : {0, 1, 691, 777, 5}) {
    WapLinkDouble_SetDialResult(result);
    EXPECT_EQ(result, w->WSPRasDial("Modem: X", "apn", "login", "pass", "10.0.0.1"));
  }
  EXPECT_EQ(5, WapLinkDouble_Calls("WSPRasDial"));
  // The log line lists the arguments in call order and ends in a newline.
  EXPECT_NE(nullptr,
            std::strstr(WapLinkDouble_Log(), "WSPRasDial(Modem: X,apn,login,pass,10.0.0.1)\n"));

  struct ErrorText {
    unsigned code;
    const char* text;
  } texts[] = {
      {691, "Access was denied because the username and/or password was invalid on the domain."},
      {678, "The remote computer did not respond."},
      {650, "Dial-up networking error 650."},
  };
  // 691 and 678 have texts of their own. 650 is in the dial-up range but not listed, so it gets
  // the numbered text.
  for (const ErrorText& t : texts) {
    char buf[200] = "";
    EXPECT_EQ(0, w->WSPRasGetErrorString(t.code, buf, sizeof buf));
    EXPECT_STREQ(t.text, buf);
  }
  char small[10];
  // Room 10 keeps nine characters plus the terminator.
  EXPECT_EQ(0, w->WSPRasGetErrorString(691, small, sizeof small));
  EXPECT_STREQ("Access wa", small) << "cut and terminated within the room given";
}

TEST_F(LinkBindings, DoublePlaysAllocationContextIdsAndDriverUpdates) {
  const WapLink* w = BindFrom(VYK_WAPLINK_DOUBLE_FULL_DIR);
  ASSERT_NE(nullptr, w);
  int extra = -1;
  // The default allocation result is 1; `extra` is overwritten with 0.
  EXPECT_EQ(1, w->ModemAllocate("M", 30000, &extra)) << "allocates by default";
  WapLinkDouble_SetAllocateResult(0);
  EXPECT_EQ(0, w->ModemAllocate("M", 60, &extra)) << "the service keeps the modem";
  w->ModemRelease(1);

  EXPECT_EQ(0u, w->ModemGetCIDForAPN("M", "apn", 0)) << "no context by default";
  WapLinkDouble_SetCidAnswers(0, 3, 3);
  // The lookup made before SetCidAnswers was counted, but SetCidAnswers resets the count, so this
  // lookup again gets firstLookup.
  EXPECT_EQ(0u, w->ModemGetCIDForAPN("M", "apn", 0));
  EXPECT_EQ(3u, w->ModemGetCIDForAPN("M", "apn", 1));
  EXPECT_EQ(3u, w->ModemGetCIDForAPN("M", "apn", 0));
  EXPECT_EQ(0, w->ModemDriverUpdateInitStrings("M", "apn"));
  WapLinkDouble_SetUpdateInitStrings(1);
  EXPECT_EQ(1, w->ModemDriverUpdateInitStrings("M", "apn"));

  WapLinkDouble_AddConnection("Office VPN");
  WapLinkDouble_AddConnection("Modem: M");
  std::vector<std::string> listed;
  // The captureless lambda converts to the plain function pointer the export takes; names arrive
  // in the order they were added.
  EXPECT_EQ(2, w->RasLoadListOrComboBox(&listed, [](void* c, const char* name) {
    static_cast<std::vector<std::string>*>(c)->push_back(name);
  }));
  EXPECT_EQ((std::vector<std::string>{"Office VPN", "Modem: M"}), listed);

  EXPECT_EQ(2, WapLinkDouble_Calls("ModemAllocate"));
  EXPECT_EQ(1, WapLinkDouble_Calls("ModemRelease"));
  // The whole log, in call order, with every line ending in a newline.
  EXPECT_STREQ(
      "ModemAllocate(M,30000)\nModemAllocate(M,60)\nModemRelease(1)\n"
      "ModemGetCIDForAPN(M,apn,0)\nModemGetCIDForAPN(M,apn,0)\nModemGetCIDForAPN(M,apn,1)\n"
      "ModemGetCIDForAPN(M,apn,0)\nModemDriverUpdateInitStrings(M,apn)"
      "\nModemDriverUpdateInitStrings(M,apn)\n"
      "RasLoadListOrComboBox()\n",
      WapLinkDouble_Log());
  // Reset empties both the log and the call counts.
  WapLinkDouble_Reset();
  EXPECT_STREQ("", WapLinkDouble_Log());
  EXPECT_EQ(0, WapLinkDouble_Calls("ModemAllocate"));
}

}  // namespace
