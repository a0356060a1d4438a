// The small dialogs of the Routine Editor's main window: TWelcomeForm (start with a new
// routine, the routine list or a recently used routine), TWindowsForm (the list of editor
// windows: activate or close one) and TAboutForm. Layout and the Welcome dialog's own
// rules only; the main window acts on their results.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace oskra::routineeditor {

class TWelcomeForm : public QDialog
{
    Q_OBJECT

public:
    explicit TWelcomeForm(QWidget* parent = nullptr);

    QRadioButton* rbNew;
    QRadioButton* rbOpen;
    QListWidget* lbRoutines; // first item "More routines..."
    QCheckBox* cbDontShow;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

class TWindowsForm : public QDialog
{
    Q_OBJECT

public:
    // "Close Window" ends the dialog with this result; "Activate" with Accepted.
    static constexpr int CloseWindowResult = 3;

    explicit TWindowsForm(QWidget* parent = nullptr);

    QListWidget* lbWindows;
    QPushButton* btnActivate;
    QPushButton* btnCloseWindow;
    QPushButton* btnCancel;
};

class TAboutForm : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutForm(QWidget* parent = nullptr);

    QLabel* lblVersion;
};

} // namespace oskra::routineeditor
