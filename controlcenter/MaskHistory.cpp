/*
 * Keeps masks without duplicates, the latest first, and converts the list to text with one mask a
 * line and back.
 */
#include "controlcenter/MaskHistory.h"

namespace oskra::controlcenter {

bool recordMask(QStringList& masks, const QString& mask)
{
    const QString trimmed = mask.trimmed();
    if (trimmed.isEmpty())
        return false;
    const qsizetype existing = masks.indexOf(trimmed);
    // A known mask only moves to the front, so old entries are dropped only for a new one.
    if (existing >= 0)
        masks.removeAt(existing);
    else
        while (masks.size() >= MaskHistoryLimit)
            masks.removeLast();
    masks.prepend(trimmed);
    return true;
}

QString masksToText(const QStringList& masks)
{
    return masks.join('\n');
}

QStringList masksFromText(const QString& text)
{
    QStringList masks;
    for (const QString& line : text.split('\n')) {
        QString mask = line;
        if (mask.endsWith('\r'))
            mask.chop(1);
        if (!mask.isEmpty())
            masks << mask;
    }
    return masks;
}

} // namespace oskra::controlcenter
