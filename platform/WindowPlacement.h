// Window placement kept in the settings store: position, size and maximized state of a
// window (and, for a main window, its tool bars and docks), saved under a settings key
// and restored when the window is next shown. Each window has a subkey named after its
// objectName, so several windows may keep their placement under one program key.
// Not a general property store: other values go through SettingsKey directly.
#pragma once

#include <QString>

class QWidget;

namespace oskra::platform {

// Saves the window's placement under key/<objectName>.
void saveWindowPlacement(const QWidget* window, const QString& key);

// Restores a saved placement; false (window unchanged) when none was saved or it cannot
// be applied.
bool restoreWindowPlacement(QWidget* window, const QString& key);

} // namespace oskra::platform
