// Pictures for buttons, lists and windows: the desktop's icon theme by the freedesktop
// icon names where it has one, so the programs look native, and a fallback that is always
// there (the style's own picture, or a tile drawn here), so they are complete on a
// desktop without a theme.
#pragma once

#include <QIcon>
#include <QStyle>

class QWidget;

namespace oskra::platform {

// The theme's icon themeName, else the widget's style picture.
QIcon themedIcon(const char* themeName, const QWidget* widget, QStyle::StandardPixmap fallback);

// A rounded square in colour with a short white text (a letter) on it, at 16, 24, 32 and
// 48 pixels: the drawn fallback of list images and window icons.
QIcon letterTile(QRgb colour, const QString& letter);

// The theme's icon themeName, else letterTile(colour, letter).
QIcon themedTile(const char* themeName, QRgb colour, const QString& letter);

// Names the program's desktop entry (window managers match windows to it) and sets the
// icon every window shows: the program's installed icon desktopId, else a tile drawn here.
void applyProgramIcon(const char* desktopId, QRgb colour, const QString& letter);

} // namespace oskra::platform
