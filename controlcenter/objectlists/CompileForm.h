// TCompileForm, "Compile Routines": compiles the routines of the captions once it is
// shown and reports under "Compilation result:"; it stays open until closed, and keeps
// its size and position in the Control Center's settings.
#pragma once

#include "routineeditor/RoutineAccess.h"

#include <QDialog>

#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;

namespace oskra::controlcenter {

class TCompileForm : public QDialog
{
    Q_OBJECT

public:
    // settingsKey: where the dialog keeps its placement.
    TCompileForm(routineeditor::RoutineAccess& access, std::vector<std::string> captions,
                 const QString& settingsKey, QWidget* parent = nullptr);
    ~TCompileForm() override;

    // The compilation (run once, on the first show); errors of the server end it and are
    // shown in the standard exception box.
    void Run();

    QPlainTextEdit* Memo;
    QPushButton* btnClose;

protected:
    void showEvent(QShowEvent* event) override;

private:
    routineeditor::RoutineAccess& m_access;
    std::vector<std::string> m_captions;
    QString m_settingsKey;
    bool m_ran = false;
};

} // namespace oskra::controlcenter
