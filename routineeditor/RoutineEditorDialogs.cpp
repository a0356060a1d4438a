// The Welcome, Window List and About dialogs; see RoutineEditorDialogs.h.
#include "routineeditor/RoutineEditorDialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace oskra::routineeditor {

namespace {

// The parent owns the button and deletes it. The object name is what findChild and style sheets
// can look it up by.
QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* created = new QPushButton(text, parent);
    created->setObjectName(name);
    return created;
}

} // namespace

// Keeps the two radio buttons and the list in step: picking a row selects Open, and picking New
// clears the selection. The dialog acts on nothing itself, so the caller reads the widgets after
// exec returns.
TWelcomeForm::TWelcomeForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("WelcomeForm");
    setWindowTitle("Welcome");
    rbNew = new QRadioButton("Create a &new empty routine", this);
    rbNew->setObjectName("rbNew");
    // Set before the signals are connected, so the toggled handlers do not run during
    // construction. The radio buttons share a parent, which makes them exclusive: checking one
    // unchecks the other.
    rbNew->setChecked(true);
    rbOpen = new QRadioButton("&Open an existing routine", this);
    rbOpen->setObjectName("rbOpen");
    lbRoutines = new QListWidget(this);
    lbRoutines->setObjectName("lbRoutines");
    // This fixed entry takes row 0, so routines appended later start at row 1.
    lbRoutines->addItem("More routines...");
    cbDontShow = new QCheckBox("&Don't show this dialog again", this);
    cbDontShow->setObjectName("cbDontShow");
    btnOK = button(this, "btnOK", "OK");
    btnOK->setDefault(true);
    btnCancel = button(this, "btnCancel", "Cancel");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rbNew);
    layout->addWidget(rbOpen);
    layout->addWidget(lbRoutines, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cbDontShow);
    bottom->addStretch();
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);
    resize(490, 322);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // toggled also fires when a button is switched off, hence the test. clearSelection leaves the
    // current row alone, so currentRowChanged does not fire and switch the choice back to Open.
    connect(rbNew, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            lbRoutines->clearSelection();
    });
    // Open needs a row to act on, so the first entry is chosen if nothing is selected; an existing
    // selection is kept.
    connect(rbOpen, &QRadioButton::toggled, this, [this](bool on) {
        if (on && lbRoutines->selectedItems().isEmpty())
            lbRoutines->setCurrentRow(0);
    });
    // Covers a press on the row that is already current. If row 2 is current and New is then
    // chosen, pressing row 2 changes no current row, yet it must still select Open.
    connect(lbRoutines, &QListWidget::itemPressed, this, [this] { rbOpen->setChecked(true); });
    // Covers moves by keyboard or by code. Row -1 means there is no current row, as when the list
    // is emptied, and must not select Open.
    connect(lbRoutines, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            rbOpen->setChecked(true);
    });
    connect(lbRoutines, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// The button used is told by the result of exec: Accepted, Rejected or CloseWindowResult. No
// handler checks that a row is selected, so the caller has to allow for an empty choice.
TWindowsForm::TWindowsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("WindowsForm");
    setWindowTitle("Window List");
    lbWindows = new QListWidget(this);
    lbWindows->setObjectName("lbWindows");
    btnActivate = button(this, "btnActivate", "Activate");
    btnActivate->setDefault(true);
    btnCloseWindow = button(this, "btnCloseWindow", "Close Window");
    btnCancel = button(this, "btnCancel", "Cancel");
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(lbWindows, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnActivate);
    buttons->addWidget(btnCloseWindow);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    resize(412, 374);
    connect(btnActivate, &QPushButton::clicked, this, &QDialog::accept);
    // The value 3 differs from Rejected (0) and Accepted (1), so the caller can tell closing a
    // window from activating one or cancelling.
    connect(btnCloseWindow, &QPushButton::clicked, this, [this] { done(CloseWindowResult); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbWindows, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("AboutForm");
    setWindowTitle("About Oskra Routine Editor");
    auto* title = new QLabel("<b>Oskra Routine Editor</b>", this);
    // The version is read once, when the dialog is built, so the application version must be set
    // before that; while it is empty the label shows "Version 0.1.0".
    lblVersion = new QLabel(QString("Version %1")
                                .arg(QCoreApplication::applicationVersion().isEmpty()
                                         ? QStringLiteral("0.1.0")
                                         : QCoreApplication::applicationVersion()),
                            this);
    lblVersion->setObjectName("lblVersion");
    auto* notice = new QLabel("The Oskra desktop tools.", this);
    // Needs no member: the dialog owns it as its parent, and the only use made of it is to close
    // the dialog.
    auto* ok = button(this, "btnOK", "OK");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(lblVersion);
    layout->addWidget(notice);
    layout->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace oskra::routineeditor
