// TChildForm, one routine editor window: a QsciScintilla (SynEdit) showing the routine
// through MumpsLexer with the window's two highlighters (M for INT, macro source for MAC
// and INC), the routine's identity on the server, its context menu with right-click label
// navigation, the replace confirmation, and the hooks the debugger draws through
// (TDebugSupportPlugin, GutterPressPoint, HintTimer, HintWindow, HintPoint). The window
// lives inside a QMdiSubWindow of the main window and forwards its commands to it.
#pragma once

#include "routineeditor/MumpsLexer.h"
#include "routineeditor/SynHighlighterMumps.h"
#include "routineeditor/SynHighlighterMumpsMAC.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QsciScintilla;

namespace oskra::routineeditor {

class TMainForm;
class TChildForm;

// What the replace-text event answers for one match.
enum class TSynReplaceAction
{
    raCancel,
    raSkip,
    raReplace,
    raReplaceAll
};
using enum TSynReplaceAction;

// The debugger's plug-in on the editor: after a paint it draws the gutter glyphs (through
// OnAfterPaint, bound by the debugger); inserted and deleted lines need nothing.
class TDebugSupportPlugin
{
public:
    explicit TDebugSupportPlugin(TChildForm& form) : m_form(form) {}
    void AfterPaint(int firstRow, int lastRow);
    void LinesInserted(int firstLine, int count) { (void)firstLine, (void)count; }
    void LinesDeleted(int firstLine, int count) { (void)firstLine, (void)count; }
    std::function<void(TChildForm& form, int firstRow, int lastRow)> OnAfterPaint;

private:
    TChildForm& m_form;
};

class TChildForm : public QWidget
{
    Q_OBJECT

public:
    explicit TChildForm(TMainForm& mainForm, QWidget* parent = nullptr);
    ~TChildForm() override;

    // ---- the routine shown -------------------------------------------------------
    std::string RoutineName;      // empty for a new unnamed routine
    std::string RoutineType;      // "INT", "MAC", "INC" or empty
    std::string RoutineNameSpace; // upper case, or empty
    std::string TimeStamp;        // the stamp last read or written
    QString LabelReference;       // the reference under the last right click

    // ---- debugger hooks -----------------------------------------------------------
    QWidget* HintWindow = nullptr;
    QPoint HintPoint{-100, -100};
    QPoint GutterPressPoint{-100, -100};
    QTimer* HintTimer;
    std::unique_ptr<TDebugSupportPlugin> DebugPlugin;
    // A click in the gutter (line 0-based); the debugger toggles a breakpoint there.
    std::function<void(TChildForm& form, int line)> OnGutterClick;
    // The mouse over the editor's text area, and its leaving it (the value hint).
    std::function<void(TChildForm& form, const QPoint& point)> OnEditorMouseMove;
    std::function<void(TChildForm& form)> OnEditorLeave;

    // ---- components -------------------------------------------------------------
    QsciScintilla* SynEdit;
    std::unique_ptr<TSynMumps> SynMumps;
    std::unique_ptr<TSynMumpsMAC> SynMumpsMAC;
    MumpsLexer* Lexer;
    QAction* WindowMenuItem;
    QMenu* PopupMenu1;
    QAction* Undo1;
    QAction* Redo1;
    QAction* Copy1;
    QAction* Cut1;
    QAction* Paste1;
    QAction* Save1;
    QAction* Search1;
    QAction* Replace1;
    QAction* Compile1;
    QAction* Close1;
    QAction* N5;
    QAction* GoToLabel1;

    // ---- the text ---------------------------------------------------------------
    // The editor's lines as byte strings (a final line end adds no line).
    std::vector<std::string> Lines() const;
    // Replaces the text; the undo history starts afresh.
    void SetLines(const std::vector<std::string>& lines);
    // Removes the blanks (spaces and tabs) at the end of every line, as one undo step,
    // as saving does; true when there were any.
    bool TrimTrailingBlanks();
    bool Modified() const;
    void SetModified(bool modified);
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);

    // The MDI window that holds this one.
    QMdiSubWindow* SubWindow() const;
    // Shows the text through a highlighter (one of the window's two).
    void UseHighlighter(TSynCustomHighlighter& highlighter);
    // NAME.TYPE, or "" while the window has no name.
    std::string RoutineEntry() const;

    // The editor's replace-text event for one match at (line, index): a search text equal
    // to its replacement is skipped; otherwise the confirmation is asked, through
    // ConfirmReplace when set (the search dialogs' own), else a message box.
    TSynReplaceAction SynEditReplaceText(const QString& search, const QString& replace, int line,
                                         int index);
    std::function<TSynReplaceAction(const QString& search, const QRect& clientArea,
                                    const QPoint& match, int lineHeight)>
        ConfirmReplace;

    // A mouse press on the editor at a point of its viewport.
    void SynEditMouseDown(Qt::MouseButton button, const QPoint& point);

public slots:
    void GoToLabelReference();
    void WindowMenuItemClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createEditor();
    void createPopupMenu();

    TMainForm& m_main;
    // A new routine created on request counts as changed before anything is typed.
    bool m_markedModified = false;
};

} // namespace oskra::routineeditor
