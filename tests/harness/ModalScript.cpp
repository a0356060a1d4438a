// The modal-dialog driver; see ModalScript.h.
#include "tests/harness/ModalScript.h"

#include <QApplication>
#include <QEvent>

#include <gtest/gtest.h>

ModalScript::ModalScript(int stepTimeoutMs) : m_stepTimeoutMs(stepTimeoutMs)
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalScript::poll);
    m_sinceLastStep.start();
    m_timer.start();
}

ModalScript::~ModalScript()
{
    for (const Step& step : m_steps)
        ADD_FAILURE() << "the dialog " << step.objectName.toStdString() << " was never shown";
}

void ModalScript::expect(const QString& objectName, Action action)
{
    if (m_steps.empty())
        m_sinceLastStep.restart();
    m_steps.push_back({objectName, std::move(action)});
}

// The dialog of the last step must be hidden before the same object can match again;
// the hide is seen here because a reopened dialog may be shown again before the next poll.
bool ModalScript::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && watched == m_lastDialog) {
        watched->removeEventFilter(this);
        m_lastDialog = nullptr;
    }
    return QObject::eventFilter(watched, event);
}

void ModalScript::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == m_lastDialog) {
        if (m_sinceLastStep.elapsed() <= m_stepTimeoutMs)
            return;
        m_sinceLastStep.restart();
        if (!m_steps.empty()) {
            ADD_FAILURE() << "timed out waiting for the dialog "
                          << m_steps.front().objectName.toStdString();
        } else if (modal) {
            // The last step left its dialog open and the test waits in its exec().
            ADD_FAILURE() << "the dialog " << modal->objectName().toStdString()
                          << " stayed open after its step";
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
        return;
    }
    if (m_steps.empty() || modal->objectName() != m_steps.front().objectName) {
        // A dialog nobody expected: fail, and close it so the test goes on.
        ADD_FAILURE() << "unexpected modal window " << modal->objectName().toStdString()
                      << " (expected "
                      << (m_steps.empty() ? std::string("none")
                                          : m_steps.front().objectName.toStdString())
                      << ")";
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        return;
    }
    auto* dialog = qobject_cast<QDialog*>(modal);
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    m_lastDialog = modal;
    modal->installEventFilter(this);
    ++m_handled;
    m_sinceLastStep.restart();
    if (dialog)
        step.action(dialog);
    else
        ADD_FAILURE() << step.objectName.toStdString() << " is not a QDialog";
}
