// The windows the screenshot program renders. Each file adds its shots to the list.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace vyk::shots {

struct Shot {
  QString name;                           // the PNG file's name without ".png"
  std::function<QWidget*()> make;         // builds the window, not shown yet
  std::function<void(QWidget*)> prepare;  // after it is shown (select a tab, click, ...)
};

std::vector<Shot> ShellShots();
std::vector<Shot> ModemShots();
std::vector<Shot> UsersShots();
std::vector<Shot> ViewShots();
std::vector<Shot> TestMessageShots();

// A `prepare` that brings the main sheet's tab of that title to the front.
std::function<void(QWidget*)> ShowTab(const char* tab);

// The demo data directory's path (ends in '/').
const std::string& DataDir();
// Fills the data directory with a demo configuration, queues, stores and counters.
void FillDemoData();

}  // namespace vyk::shots
