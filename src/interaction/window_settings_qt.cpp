/*
 * Builds INI-format settings for window layout in a fixed file under the user's generic
 * configuration location.
 */
#include "interaction/window_settings_qt.h"

#include <QSettings>
#include <QStandardPaths>

namespace vyk::ui {

QString WindowSettingsPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         "/vyksms-console/windows.conf";
}

std::unique_ptr<QSettings> WindowSettings() {
  // A new object on each call, owned by the caller.
  return std::make_unique<QSettings>(WindowSettingsPath(), QSettings::IniFormat);
}

}  // namespace vyk::ui
