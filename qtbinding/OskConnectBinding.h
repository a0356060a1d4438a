// Binds a TOskConnect to the Qt event loop of the GUI thread. While the connection is
// idle its socket descriptor is watched by a QSocketNotifier, so frames the server sends
// on its own (callbacks, event notifications) are handled on the GUI thread between user
// actions; while a request waits, the connection's pump hook lets Qt repaint and run
// timers but never delivers user input, so no command starts inside a request.
// Not the connection itself: all protocol work stays in TOskConnect.
#pragma once

#include "connection/Oskconnect.h"

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

namespace oskra::qtbinding {

using connection::TOskConnect;

class OskConnectBinding : public QObject
{
    Q_OBJECT

public:
    // Binds at once (a connection already active is watched from now on). The binding
    // must not outlive the connection; its destructor unbinds.
    explicit OskConnectBinding(TOskConnect& connect, QObject* parent = nullptr);
    ~OskConnectBinding() override;

    OskConnectBinding(const OskConnectBinding&) = delete;
    OskConnectBinding& operator=(const OskConnectBinding&) = delete;

    // The window whose exception display reports failures of server-event handling.
    void setErrorParent(QWidget* parent) { m_errorParent = parent; }

    // The descriptor being watched, -1 when none.
    int watchedDescriptor() const;

private:
    void descriptorChanged();
    void dataArrived();
    void dropNotifier();

    TOskConnect& m_connect;
    QPointer<QSocketNotifier> m_notifier;
    QPointer<QWidget> m_errorParent;
};

} // namespace oskra::qtbinding
