// The application's idle event: a handler run each time the GUI thread's event loop has
// handled what was waiting and is about to sleep, the moment a program decides which of
// its commands are enabled. Runs on the GUI thread only; a handler that itself waits in
// an event loop (a message box, say) is not entered again meanwhile. An exception out
// of the handler is shown by the standard exception display.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>

namespace oskra::platform {

class ApplicationIdle : public QObject
{
    Q_OBJECT

public:
    // Needs the application object; the handler runs until this object is destroyed.
    explicit ApplicationIdle(std::function<void()> handler, QObject* parent = nullptr);
    ~ApplicationIdle() override;

    ApplicationIdle(const ApplicationIdle&) = delete;
    ApplicationIdle& operator=(const ApplicationIdle&) = delete;

private:
    void idle();

    std::function<void()> m_handler;
    QMetaObject::Connection m_connection;
    bool m_running = false;
};

} // namespace oskra::platform
