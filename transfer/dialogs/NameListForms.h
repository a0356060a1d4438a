// The selection dialogs of the global and bytecode exports, laid out as the routine
// dialogs are (a list of names, a name box with its history, OK and Cancel; no type): the
// list holds the names the server has that fit the name box's mask ("*" and "?" filter,
// other text lists every name); choosing names in the list writes them into the name box
// as comma text; OK with a mask lists again, OK with names closes the dialog.
//   TOpenGlobalsForm ("Select Globals"): the globals of the namespace, with their caret.
//   TOpenBytecodeForm ("Select Bytecodes"): the compiled routines of ^rOBJ.
// The name history is the routine dialogs' own (the same stored list).
#pragma once

#include "connection/Oskconnect.h"

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace oskra::transfer {

class TransferServer;

class TNameListForm : public QDialog
{
    Q_OBJECT

public:
    TNameListForm(connection::TOskConnect& connection, QWidget* parent);
    ~TNameListForm() override;

    QListWidget* lwNames;
    QComboBox* cbName;
    QLabel* lblNames;
    QLabel* lblName;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QTimer* Timer1;
    QString NameMask;

    QString NameText() const;
    // The name box's text split as comma text, each name trimmed, empty ones left out.
    std::vector<std::string> Names() const;
    void FillList();
    void AddToHistory(const QString& name);

public slots:
    void btnOKClick();
    void lwNamesSelectItem();

protected:
    virtual std::vector<std::string> ListNames(TransferServer& server, const std::string& mask) = 0;
    void showEvent(QShowEvent* event) override;

    connection::TOskConnect& m_connection;
};

class TOpenGlobalsForm : public TNameListForm
{
    Q_OBJECT
public:
    explicit TOpenGlobalsForm(connection::TOskConnect& connection, QWidget* parent = nullptr);

protected:
    std::vector<std::string> ListNames(TransferServer& server, const std::string& mask) override;
};

class TOpenBytecodeForm : public TNameListForm
{
    Q_OBJECT
public:
    explicit TOpenBytecodeForm(connection::TOskConnect& connection, QWidget* parent = nullptr);

protected:
    std::vector<std::string> ListNames(TransferServer& server, const std::string& mask) override;
};

} // namespace oskra::transfer
