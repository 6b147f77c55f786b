// The pages of the main sheet and of the setup wizard, in order. Only pages that exist in
// this build are listed.
#pragma once

#include <functional>
#include <vector>

class QWidget;
class QWizardPage;

namespace vyk::ui {

class SheetPage;

struct SheetPageEntry {
  const char* name;   // the page's object name ("statusPage")
  const char* title;  // the tab title
  std::function<SheetPage*(QWidget* parent)> make;
};

// The main sheet's tabs, in order.
std::vector<SheetPageEntry> MainSheetPages();

// The object name of the wizard's test message step, where Yes on Configuration Complete leads.
inline constexpr const char* kTestMessageStep = "testMessageStep";

// The wizard's steps, in order: either a settings page shared with the main sheet (`make`
// set) or a page of the wizard's own (`makeWizardPage` set).
struct WizardPageEntry {
  const char* name;   // the step's object name ("modemSettingsStep")
  const char* title;  // the wizard page title
  std::function<SheetPage*(QWidget* parent)> make;
  std::function<QWizardPage*()> makeWizardPage;
};
std::vector<WizardPageEntry> WizardPages();

}  // namespace vyk::ui
