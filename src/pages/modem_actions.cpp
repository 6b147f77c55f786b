/*
 * Connects the modem pages to the modem and service layers. CheckModemPin and TestModemForPage put
 * a check or test behind a box or owned options. OfferModemManagerRule asks the user a question
 * and then writes a udev rule, either directly or through an elevated copy of the program, and
 * reports the result. TestConnectionForPage fills in an administrator check that the caller left
 * empty before starting the GPRS test. TranscriptLines splits the text sent to and received from
 * the modem into display lines, shows control characters in readable form and adds a note after a
 * line that reads as a modem error.
 */
#include "pages/modem_actions.h"

#include <cstdio>

#include "interaction/interaction.h"
#include "modem/discovery.h"
#include "modem/error_codes.h"
#include "modem/mm_ignore_rule.h"
#include "modem/modem_test.h"
#include "modem/sim_pin.h"
#include "service/admin.h"
#include "service/services.h"

namespace vyk::pages {

// A refused PIN shows the fixed kPinRefused box; an accepted one shows nothing.
bool CheckModemPin(const std::string& pin) {
  if (modem::IsAcceptablePin(pin)) return true;
  ShowOwned(modem::kPinRefused, Icon::Error);
  return false;
}

modem::TestOutcome TestModemForPage(const std::string& modemName, const std::string& pin,
                                    const modem::TranscriptSink& transcript,
                                    const modem::CancelToken* cancel) {
  modem::ModemTestOptions options;
  options.owned = true;
  options.transcript = transcript;
  options.cancel = cancel;
  return modem::RunModemTest(modemName, pin, options);
}

std::string ModemManagerRuleQuestion(const std::string& device, const std::string& line,
                                     const std::string& file) {
  // The parts are joined with "\r\n" pairs, which leave blank lines between paragraphs of the
  // question.
  return "The modem's port " + device +
         " is held by ModemManager, which probes serial modems and keeps them from other "
         "programs.\r\n\r\nThis udev rule makes ModemManager leave the modem alone:\r\n\r\n" +
         line + "\r\n\r\nIt goes into " + file +
         ".\r\n\r\nDo you want to write it now with administrator rights?";
}

namespace {

// The rule written by the elevated copy; false, after a box, when it was not.
bool WriteThroughElevatedCopy(const std::string& device, const LongRunner& runLong) {
  // The device always comes first. "--rules-dir" is added only when the udev setup names a
  // directory other than the standard one.
  std::vector<std::string> arguments = {device};
  const modem::UdevSetup& udev = modem::CurrentUdevSetup();
  if (udev.rulesDirectory != modem::kUdevRulesDirectory) {
    arguments.push_back("--rules-dir");
    arguments.push_back(udev.rulesDirectory);
  }
  // The same wait both limits the elevated run and is quoted in the time-out message.
  const auto wait = service::CurrentServiceSetup().elevationWait;
  service::ElevatedRun run;
  runLong(
      [&] { run = service::RunElevatedCopy("--ignore-modem-for-modemmanager", arguments, wait); });
  if (!run.ran) return false;  // declined in the system's dialog, or an error box was shown
  if (run.ended && run.exitCode == 0) return true;
  // A box is shown only when the copy showed none, so the user never gets two explanations of one
  // failure.
  if (run.boxes == 0) {  // the copy said nothing of why
    char text[200];
    // The wait's count is divided by 1000 to give seconds. For example, 30500 gives "30 seconds".
    if (run.ended)
      std::snprintf(text, sizeof text, "The rule could not be written (exit code %d).",
                    run.exitCode);
    else
      std::snprintf(text, sizeof text,
                    "Writing the rule did not end within %lld seconds; it may not be written.",
                    static_cast<long long>(wait.count() / 1000));
    ShowOwned(text, Icon::Error);
  }
  return false;
}

}  // namespace

bool OfferModemManagerRule(const std::string& modemName, const LongRunner& runLong) {
  const std::string device = modem::ModemDevice(modemName);
  // Without a device, or when ModemManager does not hold it, this returns false without showing a
  // box.
  if (device.empty() || !modem::HeldByModemManager(device)) return false;
  const modem::IgnoreRule rule = modem::ModemIgnoreRule(device);
  if (rule.line.empty()) return false;  // nothing a rule could match safely
  Message question;
  question.text = ModemManagerRuleQuestion(device, rule.line, rule.file);
  question.icon = Icon::Question;
  question.buttons = Buttons::YesNo;
  question.owned = true;
  // Any answer other than Yes declines, and nothing is written.
  if (Ui().Show(question) != Answer::Yes) return false;
  bool written = false;
  // When writing directly, the error text from the failed write is shown as it is.
  if (modem::WritesRuleDirectly()) {
    std::string error;
    runLong([&] { written = modem::WriteModemIgnoreRule(device, &error); });
    if (!written) ShowOwned(error, Icon::Error);
  } else {
    written = WriteThroughElevatedCopy(device, runLong);
  }
  // Both ways of writing end with the same confirmation box.
  if (written) ShowOwned(kModemRuleWritten, Icon::Information);
  return written;
}

bool TestConnectionForPage(const modem::GprsTestInput& input, const modem::GprsTestHooks& hooks) {
  modem::GprsTestHooks withRights = hooks;
  // A check supplied by the caller is kept; the service check is used only when none was given.
  if (!withRights.isAdministrator)
    withRights.isAdministrator = [] { return service::IsAdministrator(); };
  // Any outcome other than Passed counts as false.
  return modem::StartGprsTest(input, withRights) == modem::TestOutcome::Passed;
}

namespace {

// Control characters other than line ends shown as "<ESC>", "<1A>"...
std::string Printable(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    // ESC is named; other codes below 32, and 127, appear as two hex digits in angle brackets. For
    // example, 0x1A gives "<1A>" and 127 gives "<7F>". CR and LF reach this function only when
    // they are inside a piece; the callers remove them at the ends.
    if (c == 27) {
      out += "<ESC>";
    } else if (c < 32 || c == 127) {
      out += '<';
      out += kHex[c >> 4];
      out += kHex[c & 15];
      out += '>';
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

std::vector<TranscriptLine> TranscriptLines(modem::TranscriptKind kind, std::string_view text) {
  std::vector<TranscriptLine> lines;
  switch (kind) {
    case modem::TranscriptKind::Sent: {
      std::string_view command = text;
      // Trailing line ends are removed, so "AT\r\n" shows as a single Sent line "AT".
      while (!command.empty() && (command.back() == '\r' || command.back() == '\n'))
        command.remove_suffix(1);
      lines.push_back({TranscriptLine::Sent, Printable(command)});
      break;
    }
    case modem::TranscriptKind::Received:
    case modem::TranscriptKind::ReadFailed: {
      std::size_t start = 0;
      // The loop runs once past the last separator, and empty pieces are skipped. For example,
      // "OK\r\n" splits into "OK", "" and "" and gives one Received line.
      while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty()) {
          lines.push_back({TranscriptLine::Received, Printable(line)});
          // A line that describes a modem error gets a Note line straight after it.
          std::string meaning = modem::DescribeModemError(line);
          if (!meaning.empty()) lines.push_back({TranscriptLine::Note, meaning});
        }
        start = end + 1;
      }
      // A failed read always adds its note, even after received lines. "(no answer)" is added only
      // when a Received text gave no non-empty line.
      if (kind == modem::TranscriptKind::ReadFailed)
        lines.push_back({TranscriptLine::Note, "(the line reported a read error)"});
      else if (lines.empty()) lines.push_back({TranscriptLine::Note, "(no answer)"});
      break;
    }
  }
  return lines;
}

}  // namespace vyk::pages
