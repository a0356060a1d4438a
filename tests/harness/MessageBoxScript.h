// Answers the message boxes of one test through the platform's seam: every call is
// recorded (caption, text, icon, buttons) and answered from a queue of scripted answers.
// When the queue is empty the answer is the one a user closing the box would give:
// Cancel, No or OK, whichever the box has. The previous answerer comes back when the
// script goes out of scope.
#pragma once

#include "platform/MessageBox.h"

#include <QList>

#include <deque>

class MessageBoxScript
{
public:
    MessageBoxScript()
    {
        m_previous = oskra::platform::setMessageBoxAnswerer(
            [this](const oskra::platform::MessageBoxCall& call) {
                m_calls.append(call);
                if (!m_answers.empty()) {
                    const QMessageBox::StandardButton answer = m_answers.front();
                    m_answers.pop_front();
                    return answer;
                }
                return closingAnswer(call.buttons);
            });
    }

    ~MessageBoxScript() { oskra::platform::setMessageBoxAnswerer(m_previous); }

    MessageBoxScript(const MessageBoxScript&) = delete;
    MessageBoxScript& operator=(const MessageBoxScript&) = delete;

    // Queues the answer to the next message box.
    void answer(QMessageBox::StandardButton button) { m_answers.push_back(button); }

    const QList<oskra::platform::MessageBoxCall>& calls() const { return m_calls; }
    int count() const { return static_cast<int>(m_calls.size()); }
    void clear() { m_calls.clear(); }

private:
    static QMessageBox::StandardButton closingAnswer(QMessageBox::StandardButtons buttons)
    {
        for (QMessageBox::StandardButton button :
             {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok}) {
            if (buttons.testFlag(button))
                return button;
        }
        return QMessageBox::NoButton;
    }

    oskra::platform::MessageBoxAnswerer m_previous;
    std::deque<QMessageBox::StandardButton> m_answers;
    QList<oskra::platform::MessageBoxCall> m_calls;
};
