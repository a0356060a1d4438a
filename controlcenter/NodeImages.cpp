// Each index names a theme icon and a fallback: a rounded square in a colour of its own
// with a letter, so that images stay distinct where no icon theme is installed.
#include "controlcenter/NodeImages.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

#include <array>

namespace oskra::controlcenter {

namespace {

struct ImageEntry
{
    int index;
    const char* themeName;
    const char* letter;
    QRgb colour;
};

constexpr std::array kImages{
    ImageEntry{NodeImage::Job, "system-run", "J", 0xff2e7d32},
    ImageEntry{NodeImage::Log, "text-x-generic", "L", 0xff6d4c41},
    ImageEntry{NodeImage::DatabaseList, "drive-multidisk", "D", 0xff1565c0},
    ImageEntry{NodeImage::Database, "drive-harddisk", "d", 0xff1e88e5},
    ImageEntry{NodeImage::Lock, "changes-prevent", "K", 0xffc62828},
    ImageEntry{NodeImage::CompiledRoutine, "application-x-executable", "B", 0xff4527a0},
    ImageEntry{NodeImage::Routine, "text-x-script", "R", 0xff00838f},
    ImageEntry{NodeImage::Global, "x-office-spreadsheet", "G", 0xffef6c00},
    ImageEntry{NodeImage::MacroRoutine, "text-x-makefile", "M", 0xff00695c},
    ImageEntry{NodeImage::IncludeRoutine, "text-x-chdr", "I", 0xff558b2f},
    ImageEntry{NodeImage::Performance, "utilities-system-monitor", "P", 0xffad1457},
};

QIcon drawnImage(const ImageEntry& entry)
{
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(entry.colour));
        painter.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 5.0, size / 5.0);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(size * 2 / 3);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(pixmap.rect(), Qt::AlignCenter, QString::fromLatin1(entry.letter));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon NodeImageIcon(int index)
{
    for (const ImageEntry& entry : kImages)
        if (entry.index == index)
            return QIcon::fromTheme(QString::fromLatin1(entry.themeName), drawnImage(entry));
    return {};
}

} // namespace oskra::controlcenter
