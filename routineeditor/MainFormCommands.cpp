// The main window's commands that are not routine access: the idle handler (captions,
// status panels), edit commands, view toggles, the label box, the window list, help and
// About, the timers of start-up, Reconnect and exit, and the places where options,
// printing, compiling and the debugger join.
#include "routineeditor/MainForm.h"

#include "platform/ByteText.h"
#include "platform/DropDownComboBox.h"
#include "platform/MessageBox.h"
#include "platform/RecentlyUsedList.h"
#include "platform/Shell.h"
#include "platform/TimerSuspension.h"
#include "platform/WindowPlacement.h"
#include "routineeditor/ChildForm.h"
#include "routineeditor/HelpDocuments.h"
#include "routineeditor/RoutineEditorDialogs.h"
#include "routineeditor/RoutineEditorStartup.h"
#include "routineeditor/RoutineLabels.h"
#include "routineeditor/RoutineQueries.h"
#include "routineeditor/RoutineStorage.h"
#include "routineeditor/SetupEditor.h"
#include "routineeditor/options/OptionsForm.h"
#include "routineeditor/print/RoutinePrint.h"
#include "savedconnections/ConnectForm.h"
#include "savedconnections/LoginToServer.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace oskra::routineeditor {

using platform::showMessage;
using platform::TimerSuspension;
using platform::toBytes;
using platform::toQString;

// ---- caption, idle and hints --------------------------------------------------------------

void TMainForm::SetCaption()
{
    // The host is preferred, and the server address stands in when the host is empty.
    // ConnectTimerTimer chooses the name for its failure message in the same way, so title and
    // message agree.
    const std::string& server =
        m_connect->GetHost().empty() ? m_connect->GetServerAddress() : m_connect->GetHost();
    const QString caption =
        "Oskra Routine Editor @ " + toQString(server) + " : " + toQString(m_connect->NameSpace);
    setWindowTitle(caption);
    QApplication::setApplicationName(caption);
}

// Builds the text shared by the subwindow title and the window's menu item. A namespace prefix
// appears when the window's namespace is known and differs from the connection's, ignoring case:
// connected to USER, a window from samples starts with |"SAMPLES"|, while one from user gets no
// prefix. A window without a routine name yields an empty caption, or " *" once it is modified.
QString TMainForm::editorCaption(const TChildForm& window) const
{
    QString caption;
    if (!window.RoutineName.empty()) {
        caption = toQString(window.RoutineEntry());
        if (!window.RoutineNameSpace.empty() &&
            upperCase(window.RoutineNameSpace) != upperCase(m_connect->NameSpace))
            caption = "|\"" + toQString(upperCase(window.RoutineNameSpace)) + "\"|" + caption;
    }
    if (window.Modified())
        caption += " *";
    return caption;
}

// Polls the state of the windows, so that no edit, save or cursor move has to announce itself
// here. Most texts are compared before they are set, so a pass over an unchanged window does not
// cause needless repaints.
void TMainForm::AppIdle()
{
    UpdateDebugActions();
    UpdateDebugMarks();
    TChildForm* active = ActiveChild();
    for (TChildForm* window : ChildForms()) {
        const QString caption = editorCaption(*window);
        if (QMdiSubWindow* sub = window->SubWindow(); sub && sub->windowTitle() != caption)
            sub->setWindowTitle(caption);
        if (window->WindowMenuItem->text() != caption)
            window->WindowMenuItem->setText(caption);
    }
    if (!active) {
        StatusPanels[0]->clear();
        StatusPanels[1]->clear();
        return;
    }
    int line = 0;
    int column = 0;
    active->SynEdit->getCursorPosition(&line, &column);
    // The editor counts lines and columns from 0 and the panel from 1, so a cursor at the very
    // start reads "1 : 1".
    const QString position = QString("%1 : %2").arg(line + 1).arg(column + 1);
    if (StatusPanels[0]->text() != position)
        StatusPanels[0]->setText(position);
    active->WindowMenuItem->setChecked(true);
    const QString mode = active->ReadOnly()                 ? "Read only"
                         : active->SynEdit->overwriteMode() ? "Overwrite"
                                                            : "Insert";
    if (StatusPanels[1]->text() != mode)
        StatusPanels[1]->setText(mode);
}

bool TMainForm::event(QEvent* event)
{
    // Status tips go to the third panel and the event ends here. Passed on, QMainWindow would show
    // the tip as a temporary status bar message, which can cover ordinary status bar widgets.
    if (event->type() == QEvent::StatusTip) {
        StatusPanels[2]->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the tooltip request. The menu item is read at each request, so
    // toggling it takes effect at once for the objects this window filters.
    if (event->type() == QEvent::ToolTip && !miShowHints->isChecked())
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// ---- edit commands ----------------------------------------------------------------------

namespace {

// The active window's editor when it has the keyboard focus.
QsciScintilla* focusedEditor(TChildForm* active)
{
    QWidget* focus = QApplication::focusWidget();
    if (!active || !focus)
        return nullptr;
    // The focus may rest on a widget inside the editor, so its descendants count as the editor
    // too.
    if (focus == active->SynEdit || active->SynEdit->isAncestorOf(focus))
        return active->SynEdit;
    return nullptr;
}

// Cut, copy or paste in whatever other control has the focus (a line edit, the label box).
void sendToFocus(const char* command)
{
    if (QWidget* focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, command);
}

} // namespace

void TMainForm::miUndoClick()
{
    if (QsciScintilla* editor = focusedEditor(ActiveChild()); editor && !editor->isReadOnly())
        editor->undo();
}

void TMainForm::miRedoClick()
{
    if (QsciScintilla* editor = focusedEditor(ActiveChild()); editor && !editor->isReadOnly())
        editor->redo();
}

// An editor with the focus settles the command even when it is read-only and nothing is cut: the
// return keeps the request from reaching sendToFocus, which would call the focused editor's own
// cut by name. Paste follows the same pattern.
void TMainForm::miCutClick()
{
    if (QsciScintilla* editor = focusedEditor(ActiveChild())) {
        if (!editor->isReadOnly())
            editor->cut();
        return;
    }
    sendToFocus("cut");
}

void TMainForm::miCopyClick()
{
    if (QsciScintilla* editor = focusedEditor(ActiveChild())) {
        editor->copy();
        return;
    }
    sendToFocus("copy");
}

void TMainForm::miPasteClick()
{
    if (QsciScintilla* editor = focusedEditor(ActiveChild())) {
        if (!editor->isReadOnly())
            editor->paste();
        return;
    }
    sendToFocus("paste");
}

void TMainForm::miSelectAllClick()
{
    if (QsciScintilla* editor = focusedEditor(ActiveChild()))
        editor->selectAll();
}

// ---- view -------------------------------------------------------------------------------

void TMainForm::miViewToolbarClick()
{
    ToolBar->setVisible(miViewToolbar->isChecked());
}

// Keeps the menu item, the tool button and the panel in step from one argument. ShowCompilePanel
// calls it with true to force the panel open, so it has to work from any starting state.
void TMainForm::miOutputWindowClick(bool checked)
{
    miOutputWindow->setChecked(checked);
    if (sbTools->isChecked() != checked)
        sbTools->setChecked(checked);
    BottomDocPanel->setVisible(checked);
}

void TMainForm::miViewStatusBarClick()
{
    // The status bar is never hidden: it shrinks to a strip of one pixel.
    statusBar()->setFixedHeight(miViewStatusBar->isChecked() ? statusBar()->sizeHint().height()
                                                             : 1);
}

void TMainForm::miShowSpecialClick()
{
    Settings.ShowSpecialChars = miShowSpecial->isChecked();
    routineEditorKey().writeBool("ShowSpecialChars", Settings.ShowSpecialChars);
    for (TChildForm* window : ChildForms()) {
        window->SynEdit->setWhitespaceVisibility(
            Settings.ShowSpecialChars ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
        window->SynEdit->setEolVisibility(Settings.ShowSpecialChars);
    }
}

void TMainForm::miShowHintsClick()
{
    Settings.ShowHints = miShowHints->isChecked();
    routineEditorKey().writeBool("ShowHints", Settings.ShowHints);
}

void TMainForm::TabSet1Click(int index)
{
    NB->setCurrentIndex(index);
}

// ---- labels -------------------------------------------------------------------------------

void TMainForm::cbLabelDropDown()
{
    // Clearing the box also empties its edit field, so the typed text is put aside and restored at
    // the end. Labels are read from the active window each time the list drops; with no active
    // window it stays empty.
    const QString typed = cbLabel->currentText();
    cbLabel->clear();
    if (TChildForm* window = ActiveChild()) {
        std::vector<std::string> labels = LabelsOf(window->Lines());
        std::sort(labels.begin(), labels.end());
        for (const std::string& label : labels)
            cbLabel->addItem(toQString(label));
    }
    cbLabel->setEditText(typed);
}

void TMainForm::cbLabelChoose()
{
    GoToLabelOffset(cbLabel->currentText());
}

void TMainForm::GoToLabelOffset(const QString& text)
{
    TChildForm* window = ActiveChild();
    if (!window)
        return;
    const int line = LabelToLine(window->Lines(), toBytes(text));
    if (line == -1)
        return;
    QsciScintilla& editor = *window->SynEdit;
    // The line is limited to the last one in the editor: in a text of 50 lines a result of 60
    // becomes 49. The inner max keeps that limit from falling below 0.
    const int target = std::min(line, std::max(0, editor.lines() - 1));
    editor.setCursorPosition(target, 0);
    // Centre the line in the window.
    const long onScreen = editor.SendScintilla(QsciScintilla::SCI_LINESONSCREEN);
    // With 40 lines on screen, target 100 makes 80 the first visible line; target 5 gives 5 - 20 =
    // -15, which max raises to 0.
    editor.setFirstVisibleLine(std::max(0, target - static_cast<int>(onScreen / 2)));
    editor.setFocus();
}

// ---- windows ------------------------------------------------------------------------------

void TMainForm::miWindowListClick()
{
    const QList<TChildForm*> windows = ChildForms();
    if (windows.isEmpty())
        return;
    // The dialog runs its own event loop, in which timers would go on firing, so CheckUpdate and
    // DebugWait are held back while this object lives.
    TimerSuspension suspended{CheckUpdate, DebugWait};
    TWindowsForm dialog(this);
    for (TChildForm* window : windows) {
        // Row n of the list stands for windows[n], so the entries must be added in this order with
        // none skipped: the chosen row is used as an index below.
        dialog.lbWindows->addItem(window->SubWindow()->windowTitle());
        if (window == ActiveChild())
            dialog.lbWindows->setCurrentRow(dialog.lbWindows->count() - 1);
    }
    const int result = dialog.exec();
    const int row = dialog.lbWindows->currentRow();
    if (row < 0 || row >= windows.size() || result == QDialog::Rejected)
        return;
    QPointer<TChildForm> chosen = windows[row];
    if (!chosen)
        return;
    ActivateChild(*chosen);
    if (result == TWindowsForm::CloseWindowResult)
        CloseChild(*chosen);
}

void TMainForm::miTileClick()
{
    MdiArea->tileSubWindows();
}

void TMainForm::miCascadeClick()
{
    MdiArea->cascadeSubWindows();
}

// ---- help ---------------------------------------------------------------------------------

void TMainForm::OpenHelpDocument(const HelpDocument& document)
{
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString path = FindHelpDocument(document, programDir, QDir::currentPath());
    if (path.isEmpty()) {
        platform::showMessage(this, windowTitle(), MissingHelpText(document, programDir),
                              QMessageBox::Warning);
        return;
    }
    if (!platform::openDocument(path))
        platform::showMessage(this, windowTitle(),
                              QString("The help document %1 could not be opened: no application "
                                      "to show it was found.")
                                  .arg(QDir::toNativeSeparators(path)),
                              QMessageBox::Warning);
}

void TMainForm::miHelpLangClick()
{
    OpenHelpDocument(LanguageGuide);
}

void TMainForm::miHelpAdvClick()
{
    OpenHelpDocument(AdvancedGuide);
}

void TMainForm::miDazavUvevuHelpClick()
{
    OpenHelpDocument(DazavUvevuHelp);
}

void TMainForm::miAboutClick()
{
    TimerSuspension suspended{CheckUpdate, DebugWait};
    TAboutForm about(this);
    about.exec();
}

// ---- options, printing, compiling, debugging ------------------------------------------------

void TMainForm::OptionsClick()
{
    TimerSuspension suspended{CheckUpdate, DebugWait};
    if (runOptionsDialog(this, Settings, *DefaultSynHighlighter))
        ApplySettingsToWindows();
}

void TMainForm::PrintClick()
{
    if (TChildForm* window = ActiveChild())
        printRoutine(this, *window->SynEdit, toQString(window->RoutineName));
}

void TMainForm::PrintPreviewClick()
{
    if (TChildForm* window = ActiveChild())
        previewRoutine(this, *window->SynEdit, toQString(window->RoutineName));
}

void TMainForm::ApplySettingsToWindows()
{
    const QFont font = editorFont(Settings);
    lbCompile->setFont(font);
    lbSearch->setFont(font);
    for (TChildForm* window : ChildForms()) {
        SetupEditor(*window->SynEdit);
        // Both highlighters of a window get the colours, whichever is in use. attributesChanged
        // comes last, so the lexer announces the change when the new colours are in place.
        CopyHighlighterColors(*window->SynMumps);
        CopyHighlighterColors(*window->SynMumpsMAC);
        window->Lexer->attributesChanged();
    }
}

void TMainForm::OnBreakpointChange(const std::string& nameSpace, int line,
                                   const std::string& routine)
{
    // The search is for the INT window of the routine, so a change in a routine not open in that
    // form has nothing to redraw. Line numbers count from 1 here, and both 1 and lines() are in
    // range.
    TChildForm* window = FindRoutineWindow(routine, "INT", nameSpace);
    if (!window)
        return;
    // Line marks are redrawn by the editor itself; a repaint brings them up at once.
    if (line >= 1 && line <= window->SynEdit->lines())
        window->SynEdit->viewport()->update();
    else
        window->SynEdit->update();
}

// ---- start-up timers ----------------------------------------------------------------------

void TMainForm::Timer1Timer()
{
    // Stopping first makes this a one-time handler: the dialog below runs an event loop, in which
    // a repeating timer would fire again.
    Timer1->stop();
    statusBar()->repaint();
    TimerSuspension suspended{CheckUpdate, DebugWait};
    if (!NoArguments || Settings.DontShowWelcome)
        return;
    TWelcomeForm welcome(this);
    for (const QString& entry : MRUManager->entries()) {
        const RoutineEntry routine = SplitRoutineEntry(toBytes(entry));
        welcome.lbRoutines->addItem(toQString(RoutineEntryText(routine.name, routine.type)));
    }
    const bool accepted = welcome.exec() == QDialog::Accepted;
    // The check box is read and stored before the result is examined, so it counts even when the
    // dialog is cancelled.
    Settings.DontShowWelcome = welcome.cbDontShow->isChecked();
    routineEditorKey().writeBool("DontShowWelcome", Settings.DontShowWelcome);
    if (!accepted)
        return;
    if (welcome.rbNew->isChecked()) {
        miNewClick();
        return;
    }
    const int row = welcome.lbRoutines->currentRow();
    if (row < 0)
        return;
    // Row 0 leads to the Open command; the rows after it are taken as routine entries and split
    // back into name and type.
    if (row == 0) {
        miOpenClick();
        return;
    }
    const QString entry = welcome.lbRoutines->item(row)->text();
    LastRoutineType = SplitRoutineEntry(toBytes(entry)).type;
    MRUManagerClick(entry);
}

void TMainForm::ConnectTimerTimer()
{
    ConnectTimer->stop();
    if (!m_connect->GetActive()) {
        const std::string& server =
            m_connect->GetHost().empty() ? m_connect->GetServerAddress() : m_connect->GetHost();
        showMessage(nullptr, windowTitle(), "Failed to connect to " + toQString(server),
                    QMessageBox::Critical);
        close();
        return;
    }
    SetCaption();
    try {
        if (!StartRoutineName.empty()) {
            const RoutineEntry routine = SplitRoutineEntry(StartRoutineName);
            // An invalid name on the command line costs a message but not the session: start-up
            // goes on below.
            if (IsValidRoutineName(routine.name))
                OpenRoutine(routine.name, routine.type, m_connect->NameSpace);
            else
                showMessage(this, windowTitle(),
                            "\"" + toQString(routine.name) + "\"\n\n is not valid routine name.",
                            QMessageBox::Critical);
        }
    } catch (const std::exception& error) {
        showError(error);
    }
    // Started outside the try block, so the change check runs even when the routine could not be
    // opened.
    CheckUpdate->start();
    // "-debug": the session pauses the change check until it ends.
    if (StartRoutineName.empty() && !StartDebugProcess.empty())
        runDebugCommand([this] { Debugger->AttachFromCommandLine(StartDebugProcess); });
}
// Completes the focus change that GoToListLine asks for by setting FocusTarget and starting this
// timer. Clearing the target makes each request count once.
void TMainForm::ToFocusTimer()
{
    ToFocus->stop();
    if (FocusTarget) {
        FocusTarget->SynEdit->setFocus();
        FocusTarget = nullptr;
    }
}

// ---- reconnect and exit -------------------------------------------------------------------

void TMainForm::EndAtOnce()
{
    // The flag must be set before close(), because closeEvent reads it to skip the closing of
    // windows, the saved window placement and the recent list.
    m_endAtOnce = true;
    QApplication::exit(0);
    close();
}

void TMainForm::miReconnectClick()
{
    // The debugged job belongs to this connection: it is let go before anything else.
    DetachDebugger();
    // A window Save All could not store stops the Reconnect, unless the session is gone
    // (the server died or was restarted): a new session is then the only way to store it,
    // so such a window stays open through the Reconnect, its text unsaved and marked so.
    if (m_connect->GetActive())
        miSaveAllClick();
    // Read again after Save All, since the session may have dropped meanwhile. While it lives, a
    // single modified window cancels the Reconnect; once it is lost, modified windows no longer
    // stand in the way.
    const bool sessionLost = !m_connect->GetActive();
    for (TChildForm* window : ChildForms()) {
        if (window->Modified() && !sessionLost)
            return;
    }
    TimerSuspension suspended{CheckUpdate, DebugWait};
    savedconnections::TConnectForm dialog(this);
    // A failed attempt shows a message and returns to the dialog. The old session is closed after
    // the dialog is accepted, so cancelling the first dialog leaves a live session as it was.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            break;
        for (TChildForm* window : ChildForms()) {
            if (window->Modified())
                continue;
            AddRecentlyUsed(window->RoutineEntry());
            window->SubWindow()->close();
        }
        try {
            m_connect->SetActive(false);
        } catch (const std::exception&) {
            // A session that cannot be closed cleanly is dropped anyway.
        }
        savedconnections::TConnection record;
        if (!dialog.GetConnection(record))
            break;
        if (ConnectTo(*this, record)) {
            if (!LoginAfterConnect(*this))
                EndAtOnce();
            return;
        }
        // If this timer were still running, its handler would find the connection inactive, report
        // the failure a second time and close the main window.
        ConnectTimer->stop();
        showMessage(nullptr, windowTitle(), "Failed to connect to " + record.Name,
                    QMessageBox::Critical);
    }
    // Without a connection the program ends, unless that would drop unsaved text: it
    // then stays open, unconnected, until a Reconnect can store the text or the user
    // closes it with the usual question for each modified window.
    const bool unsaved = std::ranges::any_of(ChildForms(), &TChildForm::Modified);
    // After a cancelled first dialog a live session is still active and nothing ends. After a
    // failed attempt it is closed, and the program ends if no window holds unsaved text.
    if (!m_connect->GetActive() && !unsaved)
        EndAtOnce();
}

// Reports through CloseAllowed instead of a return value: callers set it to 1 beforehand, and a
// refusal from miCloseAllClick turns it to 0.
void TMainForm::ExitRoutine()
{
    if (!miCloseAllClick()) {
        CloseAllowed = 0;
        return;
    }
    for (TChildForm* window : ChildForms()) {
        if (window->Modified())
            break;
        AddRecentlyUsed(window->RoutineEntry());
    }
}

void TMainForm::miExitClick()
{
    DetachDebugger();
    CloseAllowed = 1;
    ExitRoutine();
    if (CloseAllowed)
        close();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!m_endAtOnce) {
        CloseAllowed = 1;
        ExitRoutine();
        if (!CloseAllowed) {
            event->ignore();
            return;
        }
        platform::saveWindowPlacement(this, routineEditorKey().path());
        // The debugged job runs on without this program.
        DetachDebugger();
        // Saved after ExitRoutine, which may still have added entries to the recent list.
        MRUManager->save(routineEditorKey().path());
    }
    // The change check stops before the session is closed, or a later tick could still try to use
    // it.
    CheckUpdate->stop();
    try {
        m_connect->SetActive(false);
    } catch (const std::exception&) {
        // The window goes anyway.
    }
    event->accept();
}

} // namespace oskra::routineeditor
