// The actions of the programs' menus and toolbars carry a hint "short| long": the short
// part becomes the tool tip, the long part the status-bar text.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QString>

namespace oskra::platform {

QAction* makeAction(QObject* owner, const char* name, const QString& text, const QString& hint,
                    const QKeySequence& keys = {});

} // namespace oskra::platform
