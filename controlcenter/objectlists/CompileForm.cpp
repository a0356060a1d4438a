// CompileForm.h.
#include "controlcenter/objectlists/CompileForm.h"

#include "controlcenter/objectlists/CompileRun.h"
#include "platform/ByteText.h"
#include "platform/HourglassCursor.h"
#include "platform/MessageBox.h"
#include "platform/WindowPlacement.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace oskra::controlcenter {

// The access object is held by reference and must outlive the dialog, while the captions are the
// dialog's own copy.
TCompileForm::TCompileForm(routineeditor::RoutineAccess& access, std::vector<std::string> captions,
                           const QString& settingsKey, QWidget* parent)
    : QDialog(parent), m_access(access), m_captions(std::move(captions)), m_settingsKey(settingsKey)
{
    setObjectName("CompileForm");
    setWindowTitle("Compile Routines");
    auto* label = new QLabel("Compilation result:", this);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo");
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    btnClose = new QPushButton("Close", this);
    btnClose->setObjectName("btnClose");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(Memo);
    layout->addWidget(btnClose, 0, Qt::AlignRight);
    resize(520, 360);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    platform::restoreWindowPlacement(this, m_settingsKey);
}

TCompileForm::~TCompileForm()
{
    platform::saveWindowPlacement(this, m_settingsKey);
}

void TCompileForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The zero timer lets showEvent return to the event loop before the blocking compilation
    // starts. With this as context, the call is dropped if the dialog is destroyed first.
    if (!m_ran)
        QTimer::singleShot(0, this, [this] { Run(); });
}

void TCompileForm::Run()
{
    // A second show before the timer fires can queue another call, so the flag is tested here as
    // well as in showEvent.
    if (m_ran)
        return;
    // Set before the work, so that a failed compilation is not repeated when the dialog is shown
    // again.
    m_ran = true;
    platform::HourglassCursor hourglass;
    CompileReport report;
    auto show = [&] {
        Memo->setPlainText(platform::toQString(report.text()));
        // The event loop does not run during the compilation; repaint draws the text at once,
        // where update would wait.
        Memo->repaint();
    };
    try {
        CompileCaptions(m_access, m_captions, report, show);
    } catch (const std::exception& error) {
        // Puts what was reported up to the error on screen before the message box opens.
        show();
        platform::showException(this, error);
    }
    show();
}

} // namespace oskra::controlcenter
