// TAttachWaitForm, "Wait Next Process to Attach": asks the server every 50 ms whether a
// new process was caught, with a clock face so the user sees it is still waiting.
// Cancel withdraws the waiting on the server.
#pragma once

#include <QDialog>
#include <QWidget>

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

    // The process caught, 0 when cancelled.
    int Run();

    int AttachedPid = 0;
    QTimer* WaitAttach;
    TAnalogClock* Clock;

public slots:
    void WaitAttachTimer();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<std::string()> m_poll;
    std::function<void()> m_cancel;
};

} // namespace oskra::debugger
