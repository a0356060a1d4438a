/*
 * Builds a modal dialog with four exclusive radio buttons and turns the checked one, with its list
 * row or option text, into an AttachChoice. checkedMode() is the single reading of the buttons;
 * enabling the inputs, accepting OK and building the result all go through it. btnOkClick()
 * refuses to close while a needed process is missing, and Run() relies on that when it reads the
 * selected row. The mode is stored on OK, the two option texts after the dialog has closed.
 */
#include "debugger/AttachForm.h"

#include "platform/ByteText.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace oskra::debugger {

using platform::toBytes;
using platform::toQString;

TAttachForm::TAttachForm(const std::vector<JobRow>& jobs, platform::SettingsKey settings,
                         QWidget* parent)
    : QDialog(parent), m_settings(std::move(settings))
{
    setObjectName("AttachForm");
    setWindowTitle("Attach to Oskra process");
    auto* layout = new QVBoxLayout(this);
    // The buttons share this dialog as parent, which makes them exclude one another. The
    // connection is to clicked, which Qt emits for user actions but not for setChecked().
    auto radio = [this, layout](const char* name, const char* text) {
        auto* button = new QRadioButton(text, this);
        button->setObjectName(name);
        layout->addWidget(button);
        connect(button, &QRadioButton::clicked, this, &TAttachForm::enableOwnControl);
        return button;
    };
    rbAttachProcess = radio("rbAttachProcess", "Attach to Process:");
    lwProcessList = new QTreeWidget(this);
    lwProcessList->setObjectName("lwProcessList");
    lwProcessList->setHeaderLabels({"PID", "Database", "Principal device"});
    lwProcessList->setRootIsDecorated(false);
    // Column 0 must stay the process number, because Run() reads the chosen process back from the
    // text of that column.
    for (const JobRow& job : jobs)
        lwProcessList->addTopLevelItem(new QTreeWidgetItem(
            {toQString(job.Pid), toQString(job.Database), toQString(job.PrincipalDevice)}));
    layout->addWidget(lwProcessList);
    // A double click stands for OK, but only in the process mode; in the other modes the list has
    // no part in the choice.
    connect(lwProcessList, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (rbAttachProcess->isChecked())
            btnOkClick();
    });
    rbAttachNextRun = radio("rbAttachNextRun", "Attach to Next Oskra Job");
    rbAttachConsole = radio("rbAttachConsole", "Run Oskra Console with Option and Debug:");
    edtConsoleOption = new QLineEdit(
        m_settings.readString("RunConsoleOption", "-x \"d Label^Routine(param1,param2)\""), this);
    edtConsoleOption->setObjectName("edtConsoleOption");
    layout->addWidget(edtConsoleOption);
    rbAttachNextJob = radio("rbAttachNextJob", "Run Oskra Job with Option and Debug:");
    edtJobOption =
        new QLineEdit(m_settings.readString("RunJobOption", "Label^Routine(param1,param2)"), this);
    edtJobOption->setObjectName("edtJobOption");
    layout->addWidget(edtJobOption);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TAttachForm::btnOkClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The numbers must agree with the TAttachMode values that btnOkClick() writes. A stored number
    // other than 1, 2 or 3 selects the process list.
    switch (m_settings.readIntegerOr("AttachType", 0)) {
    case 1:
        rbAttachNextRun->setChecked(true);
        break;
    case 2:
        rbAttachConsole->setChecked(true);
        break;
    case 3:
        rbAttachNextJob->setChecked(true);
        break;
    default:
        rbAttachProcess->setChecked(true);
        break;
    }
    // setChecked() above did not emit clicked, so the inputs are matched to the restored mode
    // here.
    enableOwnControl();
    resize(460, 420);
}

TAttachMode TAttachForm::checkedMode() const
{
    if (rbAttachNextRun->isChecked())
        return amNextRun;
    if (rbAttachConsole->isChecked())
        return amConsole;
    if (rbAttachNextJob->isChecked())
        return amJob;
    return amProcess;
}

void TAttachForm::enableOwnControl()
{
    const TAttachMode mode = checkedMode();
    lwProcessList->setEnabled(mode == amProcess);
    edtConsoleOption->setEnabled(mode == amConsole);
    edtJobOption->setEnabled(mode == amJob);
}

void TAttachForm::btnOkClick()
{
    const TAttachMode mode = checkedMode();
    // A listed process must be chosen; the dialog stays open until one is.
    if (mode == amProcess && !lwProcessList->currentItem())
        return;
    // Stored only once the choice is complete, so an OK that was refused leaves the remembered
    // mode as it was.
    m_settings.writeInteger("AttachType", static_cast<int>(mode));
    accept();
}

std::optional<AttachChoice> TAttachForm::Run()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // Both texts are kept whichever mode was chosen, so an edit to the unused one is not lost;
    // after Cancel neither is written.
    m_settings.writeString("RunConsoleOption", edtConsoleOption->text());
    m_settings.writeString("RunJobOption", edtJobOption->text());
    AttachChoice choice;
    choice.Mode = checkedMode();
    // Only the field belonging to the mode is filled; for amNextRun both stay empty. In the
    // process mode currentItem() is set, because btnOkClick() accepts only with a row selected.
    if (choice.Mode == amConsole)
        choice.Option = toBytes(edtConsoleOption->text());
    else if (choice.Mode == amJob)
        choice.Option = toBytes(edtJobOption->text());
    else if (choice.Mode == amProcess)
        choice.ProcessId = toBytes(lwProcessList->currentItem()->text(0));
    return choice;
}

} // namespace oskra::debugger
