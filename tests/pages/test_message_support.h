// What the tests of the test message play of the services: the queue directories and the
// configuration of a fresh data directory, log lines written as the services write them,
// and a queue file that a service holds (it cannot be deleted until released).
#pragma once

#include <functional>
#include <string>

#include "pages/test_message.h"
#include "support/scripted_interaction.h"
#include "support/undeletable.h"

namespace vyk::test {

// Empties the data directory's queues, logs and error files and writes SMSGW.INI and
// MMSC.INI with Modem1 and the queue directories Q and VASPQ. Returns the directory.
std::string FreshTestMessageData();

// The queue files of a test (directory + "TEST%04X" + extension).
std::string SmsRequestPath(unsigned number);
std::string MmsMessagePath(unsigned number);
std::string MmsControlPath(unsigned number);

// Appends a line to today's log of the gateway ("SMSOUT-…") or of the MMSC ("MMSC-…"),
// in the services' field order: SMS: time, queue file, recipient, modem, outcome; MMS:
// time, message id, sender, recipient, route, outcome, queue file.
void LogSms(unsigned number, const std::string& outcome);
void LogMms(unsigned number, const std::string& outcome, const std::string& reason = {});

// A request the gateway holds: it cannot be deleted until released.
using HeldFile = Undeletable;

// Service queries and operations as if both services were installed and running (the
// service manager cannot run here); counts the operations asked of it.
struct RunningServicesDouble {
  int installs = 0;
  int starts = 0;
  int stops = 0;
  bool gatewayRunning = true;
  bool mmscRunning = true;
  pages::ServiceControl Control();
};

// Passes everything to a scripted port, calling `before` ahead of each box (from the
// thread that raises it).
class HookedInteraction final : public ForwardingInteraction {
 public:
  using ForwardingInteraction::ForwardingInteraction;
  Answer Show(const Message& m) override {
    if (before) before(m);
    return ForwardingInteraction::Show(m);
  }
  std::function<void(const Message&)> before;
};

}  // namespace vyk::test
