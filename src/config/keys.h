// Every configuration file, section and key the Console reads or writes, in one place.
// Buffer sizes are the capacities (terminator included) through which values are read.
#pragma once

#include <cstddef>

namespace vyk::config::keys {

// Files in the program-data directory.
inline constexpr const char* kGatewayIni = "SMSGW.INI";
inline constexpr const char* kMmscIni = "MMSC.INI";
inline constexpr const char* kMmsWapIni = "MMSWAP.INI";
inline constexpr const char* kModemTestIni = "MODEMTEST.INI";

// Sections.
inline constexpr const char* kSectionGateway = "SMSGW";
inline constexpr const char* kSectionMmsc = "MMSC";
inline constexpr const char* kSectionMmsWap = "MMSWAP";
inline constexpr const char* kSectionModemTest = "ModemTest";
inline constexpr const char* kSectionInboundRouting = "Inbound SMS Routing";
inline constexpr const char* kSectionVasp = "VASP";

// [SMSGW] of SMSGW.INI.
inline constexpr const char* kModem1 = "Modem1";
inline constexpr const char* kModemN = "Modem%u";
inline constexpr const char* kDebug = "Debug";
inline constexpr const char* kWebPort = "WebPort";
inline constexpr const char* kSmppPort = "SMPPPort";
inline constexpr const char* kIpAddress = "IPAddress";
inline constexpr const char* kAlertQueueSize = "AlertEMailQueueSize";
inline constexpr const char* kLogDirectory = "LogDirectory";
inline constexpr const char* kQueueDir = "QDir";
inline constexpr const char* kSmsInDir = "SmsInDir";
inline constexpr const char* kMmsDir = "MMSDir";
inline constexpr const char* kWebAuth = "WebAuth";
inline constexpr const char* kReceiveSms = "ReceiveSMS";
inline constexpr const char* kReceiveMms = "ReceiveMMS";
inline constexpr const char* kReceiveSmsCharset = "ReceiveSMSCharset";
inline constexpr const char* kReceiveSmsCommandN = "ReceiveSMSCommand%u";

// The modem's own section of SMSGW.INI.
inline constexpr const char* kPin = "PIN";
inline constexpr const char* kReceiveTo = "ReceiveTo";
inline constexpr const char* kSmsAccess = "SMSAccess";
inline constexpr const char* kApn = "APN";
inline constexpr const char* kApnLogin = "APNLogin";
inline constexpr const char* kApnPass = "APNPass";
inline constexpr const char* kWapGatewayIp = "WAPGatewayIP";
inline constexpr const char* kMmsUrl = "MMSURL";
inline constexpr const char* kUseDial = "UseDial";
inline constexpr const char* kUseModem = "UseModem";
inline constexpr const char* kDialUpProfile = "DialUpProfile";
inline constexpr const char* kRouteLocal = "RouteLocal";
inline constexpr const char* kMmsRouting = "MMSRouting";

// [MMSC] of MMSC.INI.
inline constexpr const char* kVaspQueueDir = "VASPQDir";
inline constexpr const char* kDefaultOutboundRoute = "DefaultOutboundRoute";

// [ModemTest] of MODEMTEST.INI.
inline constexpr const char* kModemName = "ModemName";
inline constexpr const char* kResult = "Result";

// Defaults.
inline constexpr unsigned kDefaultWebPort = 8800;
inline constexpr unsigned kDefaultAlertQueueSize = 100;

// Read capacities.
inline constexpr std::size_t kDirectoryCapacity = 260;
inline constexpr std::size_t kModem1Capacity = 261;
inline constexpr std::size_t kSelectedModemLength = 249;
inline constexpr std::size_t kModemScanCapacity = 1024;
inline constexpr std::size_t kPageValueCapacity = 500;
inline constexpr std::size_t kLongPageValueCapacity = 1024;
inline constexpr std::size_t kModemTestValueCapacity = 250;
inline constexpr std::size_t kModemTestResultCapacity = 500;

}  // namespace vyk::config::keys
