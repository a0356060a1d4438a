// The idle event on QAbstractEventDispatcher::aboutToBlock; see ApplicationIdle.h.
#include "platform/ApplicationIdle.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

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
    try {
        m_handler();
    } catch (...) {
        m_running = false;
        throw;
    }
    m_running = false;
}
