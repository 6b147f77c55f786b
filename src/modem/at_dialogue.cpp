#include "modem/at_dialogue.h"

#include <cstring>
#include <utility>

#include "modem/cancel.h"
#include "modem/clock.h"
#include "modem/sim_pin.h"

namespace vyk::modem {

namespace {

thread_local TranscriptSink t_sink;

// The dialogue as it is reported: the SIM PIN never leaves this layer, neither in the
// command nor in the modem's echo of it.
void Report(TranscriptKind kind, std::string_view text) {
  if (t_sink) t_sink(kind, HidePin(text));
}

// Pauses look at the cancel token this often (modem-clock milliseconds).
constexpr std::int64_t kPauseSliceMs = 50;

bool HasEndToken(std::string_view text) {
  return text.find("\nOK") != std::string_view::npos ||
         text.find("\rOK") != std::string_view::npos ||
         text.find("ERROR") != std::string_view::npos;
}

}  // namespace

ScopedTranscript::ScopedTranscript(TranscriptSink sink) : previous_(std::move(t_sink)) {
  t_sink = std::move(sink);
}
ScopedTranscript::~ScopedTranscript() { t_sink = std::move(previous_); }

bool SendAtCommand(Port& port, std::string_view text) {
  Report(TranscriptKind::Sent, text);
  return port.Write(text);
}

std::size_t ReadAtResponse(Port& port, char* buffer, std::size_t capacity, int timeoutSeconds) {
  if (capacity == 0) return 0;
  std::memset(buffer, 0, capacity);
  const std::size_t limit = capacity - 1;
  std::size_t count = 0;
  Clock& clock = ModemClock();
  // Elapsed time counts in whole seconds since the read began, and the read goes on while
  // that count is not more than the time-out: a silent modem costs timeoutSeconds + 1 s.
  const std::int64_t start = clock.NowMs();
  const std::int64_t end = start + (static_cast<std::int64_t>(timeoutSeconds) + 1) * 1000;
  char chunk[256];
  for (std::int64_t now = start; now < end; now = clock.NowMs()) {
    if (CancelRequested()) {
      Report(TranscriptKind::ReadFailed, std::string_view(buffer, count));
      return 0;
    }
    long n = port.Read(chunk, sizeof chunk, static_cast<long>(end - now));
    if (n < 0) {
      // The exchange has failed; what arrived before stays in the buffer as the answer.
      Report(TranscriptKind::ReadFailed, std::string_view(buffer, count));
      return 0;
    }
    for (long i = 0; i < n; ++i) {
      if (chunk[i] == '\0') continue;  // would cut the text short; never part of an answer
      if (count == limit) {
        if (limit == 0) continue;  // room for the terminator alone
        // Keep the newest characters: the final result code comes last.
        std::memmove(buffer, buffer + 1, limit - 1);
        --count;
      }
      buffer[count++] = chunk[i];
    }
    buffer[count] = '\0';
    if (count > 0 && HasEndToken(std::string_view(buffer, count))) break;
  }
  Report(TranscriptKind::Received, std::string_view(buffer, count));
  return count;
}

bool ResponseHasOk(std::string_view text) {
  return text.find("\nOK") != std::string_view::npos || text.find("\rOK") != std::string_view::npos;
}

void SetTestTimeouts(Port& port) { port.SetTimeouts(kTestTimeouts); }

void PauseMs(long ms) {
  // In slices, so that a cancelled operation does not sit out a 15-second pause.
  Clock& clock = ModemClock();
  const std::int64_t end = clock.NowMs() + ms;
  for (std::int64_t now = clock.NowMs(); now < end && !CancelRequested(); now = clock.NowMs()) {
    std::int64_t left = end - now;
    clock.SleepMs(left < kPauseSliceMs ? left : kPauseSliceMs);
  }
}

}  // namespace vyk::modem
