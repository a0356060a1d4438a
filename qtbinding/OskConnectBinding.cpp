// The connection's event-loop binding; see OskConnectBinding.h.
#include "qtbinding/OskConnectBinding.h"

#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

namespace oskra::qtbinding {

using namespace platform;
using namespace connection;

OskConnectBinding::OskConnectBinding(TOskConnect& connect, QObject* parent)
    : QObject(parent), m_connect(connect)
{
    m_connect.OnSocketDescriptorChanged = [this](TOskConnect*) { descriptorChanged(); };
    m_connect.PumpHook = [] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    descriptorChanged();
}

OskConnectBinding::~OskConnectBinding()
{
    m_connect.OnSocketDescriptorChanged = nullptr;
    m_connect.PumpHook = nullptr;
    dropNotifier();
}

int OskConnectBinding::watchedDescriptor() const
{
    return m_notifier && m_notifier->isEnabled() ? static_cast<int>(m_notifier->socket()) : -1;
}

// A notifier is never deleted inside its own signal: it is switched off at once (so it
// stops watching a descriptor that may be closed and reused) and deleted later.
void OskConnectBinding::dropNotifier()
{
    if (!m_notifier)
        return;
    m_notifier->setEnabled(false);
    m_notifier->deleteLater();
    m_notifier = nullptr;
}

void OskConnectBinding::descriptorChanged()
{
    const int descriptor = m_connect.SocketDescriptor();
    if (!(m_notifier && m_notifier->isEnabled() && m_notifier->socket() == descriptor)) {
        dropNotifier();
        if (descriptor < 0)
            return;
        m_notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &OskConnectBinding::dataArrived);
    }
    // Frames that arrived behind a reply are already buffered: the descriptor will not
    // turn readable for them, so hand them over from the event loop.
    if (m_connect.IdleDataPending())
        QTimer::singleShot(0, this, [this] {
            if (m_connect.SocketDescriptor() >= 0 && m_connect.IdleDataPending())
                dataArrived();
        });
}

void OskConnectBinding::dataArrived()
{
    // The handlers may send (which takes the descriptor away for the request and gives
    // it back) or close the connection; the notifier follows through descriptorChanged.
    try {
        m_connect.SocketReadHandler();
    } catch (const std::exception& error) {
        showException(m_errorParent, error);
    }
}

} // namespace oskra::qtbinding
