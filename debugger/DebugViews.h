// The debugger's four views, MDI children of the Routine Editor's main window, each
// showing the session's data and forwarding the user's commands: "Breakpoint List",
// "Watch List" (with the "Watch Properties" dialog), "Call Stack" and "System Variables".
// Esc closes the breakpoint, stack and variable views.
#pragma once

#include "debugger/OskraDebugger.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <string>

class QAction;
class QButtonGroup;
class QLineEdit;
class QTreeWidget;

namespace oskra::debugger {

// Runs one command of a view that may talk to the server; whatever it raises ends in an
// error box, never beyond the view's handler.
using DebugCommandRunner = std::function<void(const std::function<void()>& command)>;

class TDebugView : public QWidget
{
    Q_OBJECT

public:
    TDebugView(TOskraDebugger& debugger, const char* name, const QString& caption, QWidget* parent);
    // Shows the session's current data.
    virtual void Redisplay() = 0;

    // The main window puts its guard of the debugger's commands here (it also holds the
    // poll and the change check meanwhile); by default an error is shown in a box.
    DebugCommandRunner RunCommand;

protected:
    QTreeWidget* makeList(const char* name, const QStringList& columns, const QList<int>& widths);
    void closeOnEscape();
    TOskraDebugger& m_debugger;
};

class TBreakpointsForm : public TDebugView
{
    Q_OBJECT

public:
    TBreakpointsForm(TOskraDebugger& debugger, QWidget* parent = nullptr);
    void Redisplay() override;

    QTreeWidget* lwBreakpoints;
    QAction *miGoto, *miDelete, *miDeleteAll;
    // Opens the routine of a row at its 1-based line.
    std::function<void(const TBreakpoint& b)> OnOpenSource;

private:
    void deleteRow();
    void deleteAll();
};

class TWatchEditForm : public QDialog
{
    Q_OBJECT

public:
    explicit TWatchEditForm(QWidget* parent = nullptr);
    QLineEdit* edtExpression;
    QButtonGroup* rgStyle;
    TWatchViewStyle Style() const;
    void SetStyle(TWatchViewStyle style);
};

class TWatchesForm : public TDebugView
{
    Q_OBJECT

public:
    TWatchesForm(TOskraDebugger& debugger, QWidget* parent = nullptr);
    void Redisplay() override;
    // The value cell of a watch as the list shows it.
    static std::string ShownValue(const TOskraDebugger& debugger, const TWatch& watch);

    QTreeWidget* lwWatches;
    QAction *miAdd, *miEdit, *miDelete, *miDeleteAll;
    // Runs the properties dialog (tests replace it); false on Cancel.
    std::function<bool(TWatchEditForm& dialog)> RunDialog;

private:
    void addWatch();
    void editWatch();
    void deleteWatch();
    void deleteAll();
};

class TStackForm : public TDebugView
{
    Q_OBJECT

public:
    TStackForm(TOskraDebugger& debugger, QWidget* parent = nullptr);
    void Redisplay() override;
    QTreeWidget* lwStack;
    // Shows a place's source without moving the execution point.
    std::function<void(const std::string& place)> OnShowPlace;
};

class TSVNForm : public TDebugView
{
    Q_OBJECT

public:
    TSVNForm(TOskraDebugger& debugger, QWidget* parent = nullptr);
    void Redisplay() override;
    QTreeWidget* lwSVN;
};

} // namespace oskra::debugger
