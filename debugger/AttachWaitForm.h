// TAttachWaitForm, "Wait Next Process to Attach": asks the server every 50 ms whether a
// new process was caught, with a clock face so the user sees it is still waiting.
// Cancel withdraws the waiting on the server. A watch may end the waiting by itself (the
// console that was to be caught has ended, say), and a bound ends it at the latest.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <string>

class QTimer;

namespace oskra::debugger {

// An analogue clock face showing the current time.
class TAnalogClock : public QWidget
{
    Q_OBJECT

public:
    explicit TAnalogClock(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TAttachWaitForm : public QDialog
{
    Q_OBJECT

public:
    // poll: the caught process ("0" while none); cancel: ends the waiting on the server.
    TAttachWaitForm(std::function<std::string()> poll, std::function<void()> cancel,
                    QWidget* parent = nullptr);

    // stopReason: why the waiting must end now, "" while it goes on; after boundMs the
    // waiting ends with boundText. Either way the server stops waiting too.
    void SetWatch(std::function<QString()> stopReason, int boundMs, const QString& boundText);

    // The process caught, 0 when cancelled or ended by the watch.
    int Run();

    int AttachedPid = 0;
    QString StopReason; // why the watch ended the waiting, "" otherwise
    QTimer* WaitAttach;
    TAnalogClock* Clock;

public slots:
    void WaitAttachTimer();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Ends the waiting after a failed request; Run() raises it.
    void fail();
    std::exception_ptr m_failure;

    std::function<std::string()> m_poll;
    std::function<void()> m_cancel;
    std::function<QString()> m_stopReason;
    int m_boundMs = 0;
    QString m_boundText;
    QElapsedTimer m_waited;
};

} // namespace oskra::debugger
