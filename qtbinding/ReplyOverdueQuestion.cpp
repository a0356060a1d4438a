// The keep-waiting question; see ReplyOverdueQuestion.h.
#include "qtbinding/ReplyOverdueQuestion.h"

#include "platform/MessageBox.h"
#include "platform/TimerSuspension.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace oskra::qtbinding {

// Words the question about a silent server and installs it as the connection's OnReplyOverdue
// handler, which hands the user's choice back through keepWaiting.
QString replyOverdueQuestion(int waitedMilliseconds)
{
    // Whole seconds, at least one: a short test time-out still reads as a sentence.
    const int seconds = std::max(1, (waitedMilliseconds + 500) / 1000);
    // 1499 ms reads as "1 second", 1500 ms as "2 seconds".
    return QString("The server has not answered for %1 %2.\nKeep waiting?")
        .arg(seconds)
        .arg(seconds == 1 ? "second" : "seconds");
}

void askWhenReplyOverdue(connection::TOskConnect& connect, QWidget* window,
                         std::initializer_list<QTimer*> heldTimers)
{
    // The handler stays in connect after this call returns, so it keeps copies of guarded
    // pointers, which turn null when the window or a timer is deleted.
    const QPointer<QWidget> parent = window;
    std::vector<QPointer<QTimer>> timers(heldTimers.begin(), heldTimers.end());
    connect.OnReplyOverdue = [parent, timers](connection::TOskConnect*, int waitedMilliseconds,
                                              bool& keepWaiting) {
        // Declared first, so the timers stay stopped until the box has closed and the answer is
        // stored.
        platform::TimerSuspension held(timers);
        const QString caption = parent ? parent->windowTitle() : platform::applicationTitle();
        keepWaiting =
            platform::showMessage(parent, caption, replyOverdueQuestion(waitedMilliseconds),
                                  QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::Yes) == QMessageBox::Yes;
    };
}

} // namespace oskra::qtbinding
