// The user-interaction port. Every message box, question, wait cursor, wait dialog,
// viewer start and system "open" of the core goes through it, so the core runs without a
// display: the windows implement it with Qt, runs without a display use the terminal, and
// tests script it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vyk {

// Title of every message box unless a caller names another.
inline constexpr const char* kProductTitle = "Vyk SMS/MMS Gateway Lite Edition (v2010.01.27)";

enum class Icon { None, Error, Information, Question, Warning };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Answer { Ok, Cancel, Yes, No, Retry };

struct Message {
  std::string text;
  std::string title = kProductTitle;
  Icon icon = Icon::None;
  Buttons buttons = Buttons::Ok;
  bool owned = false;       // shown over the caller's window (otherwise no owner)
  bool foreground = false;  // brought to the foreground
  bool taskModal = false;   // blocks every window of the program
  int defaultButton = 1;    // 1-based
};

class Interaction {
 public:
  virtual ~Interaction() = default;

  // Shows a message box and returns the button pressed.
  virtual Answer Show(const Message& message) = 0;

  // Wait cursor around a long operation; calls nest.
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;

  // The small modeless wait dialog with its caption and text.
  virtual void ShowWaitDialog(std::string_view caption, std::string_view text) = 0;
  // The same with a Cancel button: `cancel` runs on the window's thread when it is pressed
  // (the operation then ends as it sees fit and closes the dialog). A port without buttons
  // shows the plain one.
  virtual void ShowCancellableWaitDialog(std::string_view caption, std::string_view text,
                                         std::function<void()> cancel) {
    (void)cancel;
    ShowWaitDialog(caption, text);
  }
  virtual void CloseWaitDialog() = 0;

  // Shows a file as text (never by the program its name is associated with) without
  // waiting; false when it is not shown (the port has said why).
  virtual bool OpenInViewer(const std::string& path) = 0;
  // Asks the desktop to open a file with its default application, without waiting.
  virtual bool OpenWithSystem(const std::string& path, const std::string& workingDirectory) = 0;
  // Shows the details of a received MMS (its header file's full path), modally.
  virtual void ShowMmsDetails(const std::string& headerPath) = 0;
};

// The port of this process. Until one is set, the terminal port serves.
Interaction& Ui();
void SetUi(Interaction* port);

// Sets a port for the life of the object and puts the previous one back afterwards.
class ScopedUi {
 public:
  explicit ScopedUi(Interaction& port);
  ~ScopedUi();
  ScopedUi(const ScopedUi&) = delete;
  ScopedUi& operator=(const ScopedUi&) = delete;

 private:
  Interaction* previous_;
};

// Shorthands for the common boxes (no owner, product title).
Answer ShowError(std::string_view text, bool foreground = false);
Answer ShowInfo(std::string_view text, bool foreground = false);
Answer Ask(std::string_view text, Buttons buttons = Buttons::YesNo, bool foreground = false);
// A box owned by the current window (product title), for the pages and dialogs.
Answer ShowOwned(std::string_view text, Icon icon, Buttons buttons = Buttons::Ok);

// Brackets a scope with the wait cursor.
class WaitCursor {
 public:
  WaitCursor() { Ui().BeginWaitCursor(); }
  ~WaitCursor() { Ui().EndWaitCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The terminal port: messages go to standard error with their title; a question is asked
// on the terminal when standard input is one, otherwise it is answered No (or Cancel when
// there is no No) and says so. A file for the viewer is named on standard error, not
// opened; the desktop's "open" goes through xdg-open.
std::unique_ptr<Interaction> MakeTerminalInteraction();

// Starts a program detached (not waited for: process::StartDetached); false when it could
// not be started.
bool StartDetached(const std::string& program, const std::string& argument,
                   const std::string& workingDirectory = {});
// The same with a whole argument vector (the program first).
bool StartDetached(const std::vector<std::string>& arguments,
                   const std::string& workingDirectory = {});

}  // namespace vyk
