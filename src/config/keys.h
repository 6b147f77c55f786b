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

// Route files below the program-data directory.
inline constexpr const char* kBuiltInRouteIni = "VASPOUT/vuzovadova/VASP.INI";
inline constexpr const char* kMm7RouteIni = "VASPOUT/vyksmslitemm7/VASP.INI";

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

// [VASP] of the built-in outbound MMS route's VASP.INI (the MMS link settings; the route
// file also takes Protocol, UseDial, UseModem, DialUpProfile, APN, APNLogin, APNPass,
// WAPGatewayIP and Server, named above and below).
inline constexpr const char* kForceSenderAddress = "ForceSenderAddress";

// [ModemTest] of MODEMTEST.INI.
inline constexpr const char* kModemName = "ModemName";
inline constexpr const char* kResult = "Result";

// [VASP] of the MM7 route's VASP.INI.
inline constexpr const char* kProtocol = "Protocol";
inline constexpr const char* kServer = "Server";
inline constexpr const char* kDomain = "Domain";
inline constexpr const char* kVaspId = "VASPID";
inline constexpr const char* kVasId = "VASID";
inline constexpr const char* kServiceCode = "ServiceCode";
inline constexpr const char* kMm7DeliverReq = "mm7DeliverReq";
inline constexpr const char* kUserName = "UserName";
inline constexpr const char* kPassword = "Password";
inline constexpr const char* kMm7Version = "MM7Version";
inline constexpr const char* kMm7Schema = "MM7Schema";
inline constexpr const char* kStripWhiteSpace = "StripWhiteSpace";
inline constexpr const char* kAnnyWay = "AnnyWay";
inline constexpr const char* kLogicaCmg = "LogicaCMG";
inline constexpr const char* kPhpMultipartPost = "PHPMultipartPost";

// Defaults.
inline constexpr unsigned kDefaultWebPort = 8800;
inline constexpr unsigned kDefaultAlertQueueSize = 100;

// Read capacities (the caller's buffer, terminator included: a value is read to at most
// capacity - 1 characters).
inline constexpr std::size_t kDirectoryCapacity = 260;
inline constexpr std::size_t kModem1Capacity = 261;
inline constexpr std::size_t kSelectedModemLength = 249;  // of Modem1, the selected modem
inline constexpr std::size_t kModemScanCapacity = 1024;
inline constexpr std::size_t kLogDirectoryCapacity = 261;
inline constexpr std::size_t kInboundRoutingCapacity = 0x8000;  // a user's routing addresses
inline constexpr std::size_t kPageValueCapacity = 500;
inline constexpr std::size_t kLongPageValueCapacity = 1024;
inline constexpr std::size_t kModemTestValueCapacity = 250;
inline constexpr std::size_t kModemTestResultCapacity = 500;

}  // namespace vyk::config::keys
