/*
 * Builds a named action and splits its hint at the first bar: "Open| Opens a file" gives the tool
 * tip "Open" and the status text "Opens a file", and a hint without a bar leaves the status text
 * empty.
 */
#include "platform/HintedAction.h"

namespace oskra::platform {

QAction* makeAction(QObject* owner, const char* name, const QString& text, const QString& hint,
                    const QKeySequence& keys)
{
    auto* action = new QAction(text, owner);
    action->setObjectName(name);
    action->setShortcut(keys);
    action->setToolTip(hint.section('|', 0, 0).trimmed());
    action->setStatusTip(hint.section('|', 1).trimmed());
    return action;
}

} // namespace oskra::platform
