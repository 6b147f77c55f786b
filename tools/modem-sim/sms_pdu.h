// SMS PDUs as a modem exchanges them over AT commands in PDU mode: the SMS-SUBMIT a client
// hands to AT+CMGS (decoded to its destination and text) and the SMS-DELIVER the modem
// hands back for AT+CMGR / AT+CMGL, with the service centre address in front.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace modemsim {

struct SubmitPdu {
  std::string destination;  // "+" in front for an international number
  std::string text;         // UTF-8
  std::string coding;       // "gsm7", "8bit" (text as hex) or "ucs2"
  int concatRef = -1;       // concatenation reference, -1 when the message is whole
  int concatSeq = 0;
  int concatTotal = 0;
};

// Decodes the hexadecimal PDU that follows AT+CMGS=<length> (service centre part first).
// `tpduLength` is that <length>: the octets after the service centre part. False, with a
// reason, when the PDU is malformed, is no SMS-SUBMIT or does not have that length.
bool DecodeSubmitPdu(std::string_view hex, int tpduLength, SubmitPdu& out, std::string& error);

// The SMS-DELIVER PDU of a received message: hex (service centre part included) and the
// length AT+CMGR reports (the octets after the service centre part). The text is coded in
// the GSM 7-bit alphabet when it can be, otherwise in UCS-2. False when the text does not
// fit one message (160 septets or 70 UCS-2 characters).
bool EncodeDeliverPdu(const std::string& sender, const std::string& text,
                      const std::string& timestamp /* "yyMMddhhmmss" */, std::string& hex,
                      int& tpduLength);

// True when the text fits one message (of either coding).
bool FitsOneMessage(const std::string& text);

// UTF-8 <-> hexadecimal UCS-2 (UTF-16 units) for AT+CSCS="UCS2".
std::string Utf8ToUcs2Hex(const std::string& text);
bool Ucs2HexToUtf8(std::string_view hex, std::string& out);

}  // namespace modemsim
