// TWaitForm ("Data Transfer"), the progress window of the imports and exports: a label
// saying what runs, a progress bar with its figures (bytes of the file read, or items done
// of items known; a moving bar when neither is known) and Cancel (also Esc), which only
// sets a flag. The window is not modal; the loop that uses it polls the flag through
// TWaitMonitor, which also lets pending window messages run so the button can be pressed.
#pragma once

#include "transfer/TransferMonitor.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace oskra::transfer {

class TWaitForm : public QDialog
{
    Q_OBJECT

public:
    explicit TWaitForm(QWidget* parent = nullptr);

    QLabel* Label1;
    QProgressBar* pbProgress;
    QLabel* lblFigures;
    QPushButton* Button1;
    // Set by Cancel; the running loop stops at its next check.
    bool Cancelled = false;

    void ShowProgress(const TransferProgress& progress);

public slots:
    void Button1Click();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
};

// The monitor of a transfer run under a wait window. Questions and result lines go to
// message boxes captioned with the parent's title; a null window only runs messages.
class TWaitMonitor : public TransferMonitor
{
public:
    explicit TWaitMonitor(TWaitForm* form, QWidget* questionParent = nullptr)
        : m_form(form), m_parent(questionParent)
    {
    }

    bool cancelled() override;
    void progress(const TransferProgress& progress) override;
    OverwriteAnswer askOverwrite(const std::string& question) override;

private:
    TWaitForm* m_form;
    QWidget* m_parent;
};

// The question box of an overwrite question: Yes, No, Cancel with the question icon.
OverwriteAnswer AskOverwriteBox(QWidget* parent, const std::string& question);

} // namespace oskra::transfer
