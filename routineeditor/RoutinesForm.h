// The routine list dialogs: TRoutinesForm lists the routines of one type (names streamed
// from the server, filtered on the client by the name box's mask) with a name box whose
// history of up to 32 names is kept in the settings; TOpenRoutineForm ("Open Routine",
// several names) and TSaveRoutineForm ("Save Routine As", one name, preset) derive from
// it. The dialog only chooses names; the main window opens and stores.
#pragma once

#include <QDialog>
#include <QString>

#include <string>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace oskra::routineeditor {

class RoutineAccess;

class TRoutinesForm : public QDialog
{
    Q_OBJECT

public:
    explicit TRoutinesForm(QWidget* parent = nullptr);
    ~TRoutinesForm() override;

    // The connection to list through; set before the dialog is shown.
    RoutineAccess* Connection = nullptr;
    QString NameMask;
    bool Filling = false;

    QListWidget* lwNames;
    QComboBox* cbName;
    QComboBox* cbType;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QLabel* lblNames;
    QLabel* lblName;
    QLabel* lblType;
    QTimer* Timer1;

    // Fills the list with the routines of the selected type that match the mask.
    virtual void FillList();
    // Puts a name at the top of the history (at most 32 names).
    void AddToHistory(const QString& name);
    // Selects a type in the type box; the first type when it is not there.
    void SelectType(const QString& type);
    QString NameText() const;
    QString TypeText() const;

public slots:
    void FormShow();
    virtual void Timer1Timer();
    void btnOKClick();
    void btnCancelClick();
    void lwNamesDblClick();
    void lwNamesSelectItem();
    void cbTypeChange();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void addName(const std::string& name, int image);
};

class TOpenRoutineForm : public TRoutinesForm
{
    Q_OBJECT
public:
    explicit TOpenRoutineForm(QWidget* parent = nullptr);
};

class TSaveRoutineForm : public TRoutinesForm
{
    Q_OBJECT
public:
    explicit TSaveRoutineForm(QWidget* parent = nullptr);
    QString PresetName;
    void Timer1Timer() override;
};

} // namespace oskra::routineeditor
