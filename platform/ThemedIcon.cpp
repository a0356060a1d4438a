// Theme icons with fallbacks; see ThemedIcon.h.
#include "platform/ThemedIcon.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace oskra::platform {

QIcon themedIcon(const char* themeName, const QWidget* widget, QStyle::StandardPixmap fallback)
{
    // A widget may have a style of its own, so its standard icon is preferred to the
    // application's.
    const QStyle* style = widget ? widget->style() : QApplication::style();
    return QIcon::fromTheme(QString::fromLatin1(themeName), style->standardIcon(fallback));
}

// Draws the tile once for each size, so that Qt can pick a fitting pixmap instead of scaling a
// single one.
QIcon letterTile(QRgb colour, const QString& letter)
{
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        // A new pixmap has undefined contents; without this the area outside the rounded corners
        // would show them.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The alpha part of colour counts, so a value with alpha 0 leaves the tile invisible.
        painter.setBrush(QColor::fromRgba(colour));
        // The margin and corners grow with the size: at 32 the margin is 2, the tile 28 wide and
        // the corner radius 6.4.
        const qreal inset = size / 16.0;
        painter.drawRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset),
                                size / 5.0, size / 5.0);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(size * 2 / 3);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(pixmap.rect(), Qt::AlignCenter, letter);
        // Painting must end before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon themedTile(const char* themeName, QRgb colour, const QString& letter)
{
    return QIcon::fromTheme(QString::fromLatin1(themeName), letterTile(colour, letter));
}

void applyProgramIcon(const char* desktopId, QRgb colour, const QString& letter)
{
    // desktopId serves both as the desktop file name and as the theme icon name. Call this once
    // the QApplication exists, because the fallback tile is painted on pixmaps.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktopId));
    QApplication::setWindowIcon(themedTile(desktopId, colour, letter));
}

} // namespace oskra::platform
