// The remembered masks of a list page's mask box: newest first, at most MaskHistoryLimit
// entries, kept one a line in the box's settings value.
#pragma once

#include <QString>
#include <QStringList>

namespace oskra::controlcenter {

inline constexpr int MaskHistoryLimit = 32;

// Moves the trimmed mask to the top: an equal entry is taken out first; otherwise, while
// the list holds the limit or more, the last one is dropped. False (list unchanged) for
// an empty mask.
bool recordMask(QStringList& masks, const QString& mask);

// The stored form (one mask a line) and back; empty lines are skipped.
QString masksToText(const QStringList& masks);
QStringList masksFromText(const QString& text);

} // namespace oskra::controlcenter
