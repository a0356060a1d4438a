// Drawn type pictures; see RoutineTypeIcons.h.
#include "routineeditor/RoutineTypeIcons.h"

#include <QPainter>
#include <QPixmap>

namespace oskra::routineeditor {

QIcon routineTypeIcon(int image)
{
    struct Look
    {
        QColor colour;
        const char* letter;
    };
    static const Look looks[] = {{QColor(0x2e, 0x6d, 0xb4), "I"},
                                 {QColor(0x2e, 0x8b, 0x3e), "M"},
                                 {QColor(0xb0, 0x6a, 0x1c), "C"}};
    const Look& look = looks[image >= 0 && image < 3 ? image : 0];
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(look.colour);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, look.letter);
    return QIcon(pixmap);
}

} // namespace oskra::routineeditor
