// The AT dialogue over any port: sending a command line, reading a response until it ends or
// its time-out passes, and deciding whether it is positive.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "modem/port.h"

namespace vyk::modem {

// Size of a response buffer: a response holds at most 499 characters.
inline constexpr std::size_t kResponseCapacity = 500;

// Writes the whole command text (commands carry their own final "\r").
bool SendAtCommand(Port& port, std::string_view text);

// Reads into `buffer` (of `capacity` characters, kept zero-terminated) everything the modem
// sends until the text holds "\nOK", "\rOK" or "ERROR" (which also covers "+CMS ERROR" and
// "+CME ERROR"), or until more than `timeoutSeconds` whole seconds have passed. Returns the
// number of characters in the buffer; 0 on a read error (even when characters had arrived;
// they stay in the buffer) or when nothing came. NUL bytes from the line are dropped. When
// more than capacity - 1 characters arrive, the oldest are dropped so that the final result
// code is kept. A cancelled operation (modem/cancel.h) ends the read at once with 0.
std::size_t ReadAtResponse(Port& port, char* buffer, std::size_t capacity, int timeoutSeconds);

// True when the text contains "\nOK" or "\rOK" (letter case counts; an "OK" at the very
// start without a line break before it does not count).
bool ResponseHasOk(std::string_view text);

// The port time-outs of the modem test.
void SetTestTimeouts(Port& port);

// Pauses for `ms` milliseconds of the modem clock; ends early when this thread's operation
// is cancelled (modem/cancel.h).
void PauseMs(long ms);

// Reporting of the dialogue as it happens: every command sent and every response read, the
// SIM PIN hidden (HidePin of modem/sim_pin.h).
enum class TranscriptKind { Sent, Received, ReadFailed };
using TranscriptSink = std::function<void(TranscriptKind kind, std::string_view text)>;

// Sets the sink for the life of the object (on this thread) and restores the previous one.
class ScopedTranscript {
 public:
  explicit ScopedTranscript(TranscriptSink sink);
  ~ScopedTranscript();
  ScopedTranscript(const ScopedTranscript&) = delete;
  ScopedTranscript& operator=(const ScopedTranscript&) = delete;

 private:
  TranscriptSink previous_;
};

}  // namespace vyk::modem
