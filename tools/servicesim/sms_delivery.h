// gatesvc --deliver: sends the requests of the outbound SMS queue through the configured
// modem with AT+CMGS, as the gateway service does, and keeps the files the Console reads
// (daily log, counters, retry state, modem error file) up to date.
#pragma once

#include <string>

namespace servicesim {

struct SmsDeliveryOptions {
  bool pduMode = false;  // AT+CMGF=0 and an SMS-SUBMIT PDU; text mode otherwise
  bool receive = false;  // also store the messages the modem announces (+CMTI, AT+CMGR)
  int maxAttempts = 3;   // a request that failed this often is given up (logged, removed)
};

// One pass over the queue (its directory and immediate sub-directories); the number of
// requests sent.
int DeliverSmsQueue(const SmsDeliveryOptions& options);

// The SMS-SUBMIT PDU for `number` and `text` (7-bit default alphabet, characters outside it
// sent as "?"), in hexadecimal with a leading "00" for the default service centre;
// `tpduLength` receives the octet count that AT+CMGS wants (without that "00").
std::string EncodeSubmitPdu(const std::string& number, const std::string& text,
                            unsigned* tpduLength);

}  // namespace servicesim
