// The idle event on QAbstractEventDispatcher::aboutToBlock; see ApplicationIdle.h.
#include "platform/ApplicationIdle.h"

#include "platform/MessageBox.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

namespace oskra::platform {

ApplicationIdle::ApplicationIdle(std::function<void()> handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler))
{
    QAbstractEventDispatcher* dispatcher =
        QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
    if (dispatcher)
        m_connection = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                               &ApplicationIdle::idle);
}

ApplicationIdle::~ApplicationIdle()
{
    disconnect(m_connection);
}

void ApplicationIdle::idle()
{
    if (m_running || !m_handler)
        return;
    m_running = true;
    // An exception must not cross Qt's event loop: it is shown like any other.
    try {
        m_handler();
    } catch (const std::exception& error) {
        showException(nullptr, error);
    }
    m_running = false;
}

} // namespace oskra::platform
