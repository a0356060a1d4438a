/*
 * Polls through a callback from a timer while a modal dialog is open, and gives the caught process
 * number to the caller of Run(). Each tick repaints the clock, polls, and then either accepts with
 * the number or asks the watch and the time bound whether to give up. The timer's active state
 * also tells Run() whether the waiting has already been ended. Exceptions from the callbacks are
 * held in m_failure until the event loop has returned.
 */
#include "debugger/AttachWaitForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <charconv>
#include <utility>

namespace oskra::debugger {

TAnalogClock::TAnalogClock(QWidget* parent) : QWidget(parent)
{
    setObjectName("Clock");
    setFixedSize(96, 96);
}

void TAnalogClock::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the centre and the face is drawn in a 200-unit square, so the lengths
    // below do not depend on the widget's size.
    painter.translate(width() / 2.0, height() / 2.0);
    const double side = std::min(width(), height());
    painter.scale(side / 200.0, side / 200.0);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 3));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawEllipse(QPointF(0, 0), 95, 95);
    // Twelve turns of 30 degrees make a full circle, which leaves the painter upright for the
    // hands. Marks 0, 3, 6 and 9 are 13 units long, the others 7.
    for (int mark = 0; mark < 12; ++mark) {
        painter.drawLine(0, -85, 0, mark % 3 == 0 ? -72 : -78);
        painter.rotate(30);
    }
    const QTime now = QTime::currentTime();
    // Save and restore keep one hand's rotation from being added to the next.
    auto hand = [&painter](double degrees, int length, int thickness, const QColor& colour) {
        painter.save();
        painter.rotate(degrees);
        painter.setPen(QPen(colour, thickness, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(0, 10, 0, -length);
        painter.restore();
    };
    const QColor ink = palette().color(QPalette::WindowText);
    // The hour hand moves 30 degrees an hour and creeps with the minutes: 15:30 gives 30 * (3 +
    // 0.5) = 105 degrees, with the minute hand at 180.
    hand(30.0 * (now.hour() % 12 + now.minute() / 60.0), 50, 7, ink);
    hand(6.0 * (now.minute() + now.second() / 60.0), 75, 5, ink);
    hand(6.0 * now.second(), 82, 2, Qt::red);
}

TAttachWaitForm::TAttachWaitForm(std::function<std::string()> poll, std::function<void()> cancel,
                                 QWidget* parent)
    : QDialog(parent), m_poll(std::move(poll)), m_cancel(std::move(cancel))
{
    setObjectName("AttachWaitForm");
    setWindowTitle("Wait Next Process to Attach");
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    Clock = new TAnalogClock(this);
    row->addWidget(Clock);
    auto* text = new QLabel("Oskra Debugger waits a new Oskra process to attach and debug.\r\n\r\n"
                            "Run your application to activate debugger or press the Cancel button.",
                            this);
    text->setObjectName("lblText");
    text->setWordWrap(true);
    row->addWidget(text, 1);
    layout->addLayout(row);
    auto* cancelButton = new QPushButton("Cancel", this);
    cancelButton->setObjectName("btnCancel");
    layout->addWidget(cancelButton, 0, Qt::AlignHCenter);
    connect(cancelButton, &QPushButton::clicked, this, &TAttachWaitForm::btnCancelClick);
    WaitAttach = new QTimer(this);
    WaitAttach->setObjectName("WaitAttach");
    WaitAttach->setInterval(50);
    connect(WaitAttach, &QTimer::timeout, this, &TAttachWaitForm::WaitAttachTimer);
    resize(420, 150);
    // A request that fails (the connection is gone, say) ends the waiting: the dialog
    // closes and Run() raises the error to the command that opened it, outside the
    // dialog's own event loop.
    m_poll = [this, poll = std::move(m_poll)]() -> std::string {
        // "0" after a failure sends WaitAttachTimer() down its nothing-caught path, so it does not
        // go on to accept the dialog.
        try {
            return poll();
        } catch (...) {
            fail();
            return "0";
        }
    };
    m_cancel = [this, cancel = std::move(m_cancel)] {
        try {
            cancel();
        } catch (...) {
            fail();
        }
    };
}

void TAttachWaitForm::fail()
{
    // Must be called from a catch block, where current_exception() is set. The first failure is
    // kept, so a cancel that fails afterwards does not hide the cause.
    if (!m_failure)
        m_failure = std::current_exception();
    WaitAttach->stop();
    AttachedPid = 0;
    reject();
}

void TAttachWaitForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The bound is measured from the moment the dialog is shown, not from its construction.
    m_waited.start();
    WaitAttach->start();
}

void TAttachWaitForm::SetWatch(std::function<QString()> stopReason, int boundMs,
                               const QString& boundText)
{
    m_stopReason = std::move(stopReason);
    m_boundMs = boundMs;
    m_boundText = boundText;
}

void TAttachWaitForm::WaitAttachTimer()
{
    Clock->update();
    const std::string reply = m_poll();
    if (reply == "0" || reply.empty()) {
        // The watch is asked first and its reason wins over the bound. A boundMs of 0 or less
        // means no limit, and the bound takes effect only with a non-empty boundText.
        QString reason = m_stopReason ? m_stopReason() : QString();
        if (reason.isEmpty() && m_boundMs > 0 && m_waited.isValid() &&
            m_waited.elapsed() >= m_boundMs)
            reason = m_boundText;
        if (!reason.isEmpty()) {
            btnCancelClick();
            StopReason = reason;
        }
        return;
    }
    WaitAttach->stop();
    int pid = 0;
    // Reads the leading digits, so "1234" gives 1234; pid stays 0 when the reply does not begin
    // with a number.
    std::from_chars(reply.data(), reply.data() + reply.size(), pid);
    AttachedPid = pid;
    accept();
}

void TAttachWaitForm::btnCancelClick()
{
    // Stopping the timer comes first: it prevents further polls and tells Run() that the cancel
    // request has been dealt with.
    WaitAttach->stop();
    AttachedPid = 0;
    m_cancel();
    reject();
}

int TAttachWaitForm::Run()
{
    exec();
    // Closing the window counts as Cancel: the server must not keep waiting.
    if (result() != QDialog::Accepted && WaitAttach->isActive())
        btnCancelClick();
    // Checked after the cancel above, so a failure of that request is raised too. The exchange
    // empties m_failure, so a later Run() does not raise it again.
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    return AttachedPid;
}

} // namespace oskra::debugger
