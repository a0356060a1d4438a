// The hourglass-cursor guard; see HourglassCursor.h.
#include "platform/HourglassCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace oskra::platform {

HourglassCursor::HourglassCursor()
{
    // The cast gives null both without an application and with a plain QCoreApplication, which has
    // no cursor to set.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_set = true;
    }
}

HourglassCursor::~HourglassCursor()
{
    // Only a guard that pushed a cursor pops one, and only while the application still exists.
    if (m_set && QCoreApplication::instance())
        QGuiApplication::restoreOverrideCursor();
}

} // namespace oskra::platform
