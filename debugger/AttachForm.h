// TAttachForm, "Attach to Oskra process": the four ways of attaching (a listed process,
// the next job, the console program with options, a job with options). The process list
// is handed in; the option texts and the chosen way are kept in the settings key given.
#pragma once

#include "debugger/DebugQueries.h"
#include "debugger/OskraDebugger.h"
#include "platform/Settings.h"

#include <QDialog>

#include <optional>
#include <vector>

class QLineEdit;
class QRadioButton;
class QTreeWidget;

namespace oskra::debugger {

class TAttachForm : public QDialog
{
    Q_OBJECT

public:
    TAttachForm(const std::vector<JobRow>& jobs, platform::SettingsKey settings,
                QWidget* parent = nullptr);

    // The choice after OK, nothing after Cancel.
    std::optional<AttachChoice> Run();

    QTreeWidget* lwProcessList;
    QRadioButton *rbAttachProcess, *rbAttachNextRun, *rbAttachConsole, *rbAttachNextJob;
    QLineEdit *edtConsoleOption, *edtJobOption;

public slots:
    void btnOkClick();

private:
    void enableOwnControl();
    TAttachMode checkedMode() const;

    platform::SettingsKey m_settings;
};

} // namespace oskra::debugger
