// What the user arranged in the windows (sizes, column widths), kept between runs in a
// settings file of the user's own configuration folder ($XDG_CONFIG_HOME, else ~/.config):
// never in the data directory, which the services and other users share.
#pragma once

#include <QString>

#include <memory>

class QSettings;

namespace vyk::ui {

// <configuration folder>/vyksms-console/windows.conf
QString WindowSettingsPath();
std::unique_ptr<QSettings> WindowSettings();

}  // namespace vyk::ui
