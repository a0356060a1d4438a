// Drives the modal dialogs a test expects, in order: each step names the dialog's
// objectName and what to do with it (fill edits, press a button). While the code under
// test sits in a dialog's exec(), a short timer finds the active modal window and runs
// the step. A dialog shown again after a step (the same object reopened) is matched
// afresh once it has been hidden in between.
//
// Nothing hangs and nothing slips by: while the script lives, a modal window that is not
// the next expected one fails the test and is closed at once; a step not reached within
// its time, or by the end of the script, fails the test too.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>

class ModalScript : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<void(QDialog* dialog)>;

    explicit ModalScript(int stepTimeoutMs = 10000);
    ~ModalScript() override;

    // Queues a step: when a modal dialog named objectName is shown, run action on it.
    void expect(const QString& objectName, Action action);

    int pending() const { return static_cast<int>(m_steps.size()); }
    // How many steps ran.
    int handled() const { return m_handled; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Step
    {
        QString objectName;
        Action action;
    };

    void poll();

    std::deque<Step> m_steps;
    QTimer m_timer;
    QElapsedTimer m_sinceLastStep;
    QPointer<QWidget> m_lastDialog;
    int m_stepTimeoutMs;
    int m_handled = 0;
};
