// The routine commands of the main window: finding, opening, loading and storing routines,
// New, Open, Save, Save As, Save All, Close, Close All, Reload, Other Source, the
// recently-used list and the change check. Each command suspends the change check and the
// debugger poll while it talks to the server; an error of a command is shown in the
// standard exception box and leaves the window usable.
#include "routineeditor/MainForm.h"

#include "mvalue/ValueDisplay.h"
#include "platform/ByteText.h"
#include "platform/HourglassCursor.h"
#include "platform/MessageBox.h"
#include "platform/RecentlyUsedList.h"
#include "platform/TimerSuspension.h"
#include "routineeditor/ChildForm.h"
#include "routineeditor/RoutineQueries.h"
#include "routineeditor/RoutineStorage.h"
#include "routineeditor/RoutineTypeIcons.h"
#include "routineeditor/RoutinesForm.h"
#include "routineeditor/SetupEditor.h"

#include <Qsci/qsciscintilla.h>

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace oskra::routineeditor {

using platform::showMessage;
using platform::TimerSuspension;
using platform::toBytes;
using platform::toQString;

namespace {

// Removes spaces at both ends, but not tabs or other white space. " AB " has its first non-space
// at 1 and its last at 2, so 2 - 1 + 1 = 2 characters are taken. A text that is empty or all
// spaces gives an empty string.
std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

QString quoted(const std::string& text)
{
    return "\"" + toQString(text) + "\"";
}

} // namespace

void TMainForm::showError(const std::exception& error)
{
    platform::showException(this, error);
}

// Runs a command with both timers suspended and shows a std::exception instead of passing it on.
// The suspension is declared outside the try block, so it also holds while the error box is open
// and no timer event starts another request behind it.
void TMainForm::RunServerCommand(const std::function<void()>& command)
{
    TimerSuspension suspended{CheckUpdate, DebugWait};
    try {
        command();
    } catch (const std::exception& error) {
        showError(error);
    }
}

// ---- routine access ---------------------------------------------------------------------

bool TMainForm::RoutineExists(const std::string& name, const std::string& type,
                              const std::string& nameSpace)
{
    return RoutineQueries(*m_access).exists(nameSpace, name, type);
}

std::string TMainForm::ReadRoutineStamp(const std::string& name, const std::string& type,
                                        const std::string& nameSpace)
{
    return RoutineQueries(*m_access).readStamp(nameSpace, name, type);
}

// Reads the text into the window and then its stamp. Errors go to the caller: if the text cannot
// be read, window and stamp are as before. Callers may pass the window's own fields by reference,
// so those must not be changed here before their last use.
void TMainForm::LoadRoutineText(const std::string& name, const std::string& type,
                                const std::string& nameSpace, std::string& stamp,
                                TChildForm& window)
{
    TimerSuspension suspended{CheckUpdate, DebugWait};
    platform::HourglassCursor hourglass;
    // An empty namespace means the connection's current one, here and in the other routine
    // methods.
    const std::string space = nameSpace.empty() ? m_connect->NameSpace : nameSpace;
    RoutineQueries queries(*m_access);
    TerminalBuffer = queries.readText(space, name, type);
    window.SetLines(SplitRoutineText(TerminalBuffer));
    // The buffer is a member of the form; it is emptied so that the text is not held twice.
    TerminalBuffer.clear();
    stamp = queries.readStamp(space, name, type);
}

// Stores the lines and hands back the new stamp. Unlike LoadRoutineText it shows a std::exception
// itself and returns false, so callers test the result and keep the window marked as modified.
bool TMainForm::StoreRoutine(const std::string& name, const std::string& type,
                             const std::string& nameSpace, std::string& stamp,
                             const std::vector<std::string>& lines)
{
    TimerSuspension suspended{CheckUpdate, DebugWait};
    platform::HourglassCursor hourglass;
    try {
        const std::string space = nameSpace.empty() ? m_connect->NameSpace : nameSpace;
        // The stamp is assigned after a successful store; when the store throws, the caller's old
        // stamp stays.
        stamp = RoutineQueries(*m_access).store(space, name, type, lines);
        if (Settings.CompileOnSave)
            CompileAfterSave(name, type);
        return true;
    } catch (const std::exception& error) {
        showError(error);
        return false;
    }
}

// Looks for an open window of the routine and returns null if there is none. The wanted namespace
// is put in upper case, as OpenRoutine and CreateNamedChild store it. Closed windows that still
// wait for deletion are not found, because ChildForms leaves them out.
TChildForm* TMainForm::FindRoutineWindow(const std::string& name, const std::string& type,
                                         const std::string& nameSpace)
{
    const std::string space = upperCase(nameSpace.empty() ? m_connect->NameSpace : nameSpace);
    for (TChildForm* window : ChildForms()) {
        if (RoutineWindowMatches(
                {window->RoutineName, window->RoutineType, window->RoutineNameSpace}, name, type,
                space, m_connect->NameSpace))
            return window;
    }
    return nullptr;
}

// Brings the routine's window to the front, loading it first if it is not open. Null means that it
// is neither open nor on the server; server errors go to the caller. A window already open is not
// read again, so its unsaved edits survive.
TChildForm* TMainForm::OpenRoutine(const std::string& name, const std::string& type,
                                   const std::string& nameSpace)
{
    TimerSuspension suspended{CheckUpdate, DebugWait};
    const std::string space = upperCase(nameSpace.empty() ? m_connect->NameSpace : nameSpace);
    TChildForm* window = FindRoutineWindow(name, type, space);
    if (!window) {
        if (!RoutineExists(name, type, space))
            return nullptr;
        window = NewChild();
        // The window's identity comes first: ApplyRoutineType reads the type from the window, and
        // ApplyEditable later reads name and namespace.
        window->RoutineName = name;
        window->RoutineType = type;
        window->RoutineNameSpace = space;
        const QString caption = toQString(RoutineEntryText(name, type));
        window->setWindowTitle(caption);
        window->WindowMenuItem->setText(caption);
        ApplyRoutineType(*window);
        window->SetModified(false);
        LoadRoutineText(name, type, space, window->TimeStamp, *window);
        // An open routine leaves the recently-used list, and CloseChild puts it back. The list may
        // hold it as the bare name or as name with type, so both are removed.
        MRUManager->remove(toQString(name));
        MRUManager->remove(caption);
        MRUManager->save(routineEditorKey().path());
    }
    ActivateChild(*window);
    // Done for a window found open as well, since the debugger may have paused or resumed since it
    // was last set.
    ApplyEditable(*window);
    return window;
}

bool TMainForm::IsRoutineEditable(const std::string& nameSpace, const std::string& name) const
{
    // The qualified name reaches the free function; unqualified, the method would find itself. It
    // adds the connection's namespace, which the rule needs besides the routine's own.
    return routineeditor::IsRoutineEditable(m_connect->NameSpace, nameSpace, name);
}

// A window can be edited when its routine may be and the debugger is not paused. Callers repeat
// this after a change of name or debugger state, since nothing here follows such changes by
// itself.
void TMainForm::ApplyEditable(TChildForm& window)
{
    window.SetReadOnly(!IsRoutineEditable(window.RoutineNameSpace, window.RoutineName) ||
                       DebuggerPaused());
}

void TMainForm::SetupEditor(QsciScintilla& editor)
{
    routineeditor::SetupEditor(editor, Settings, miShowSpecial->isChecked());
}

void TMainForm::CopyHighlighterColors(TSynCustomHighlighter& target)
{
    target.copyColorsByName(*DefaultSynHighlighter);
}

// Sets icon and highlighter from the window's type. INT has a highlighter of its own, while MAC
// and INC share one. With any other type, an empty one included, the window keeps what it has.
void TMainForm::ApplyRoutineType(TChildForm& window)
{
    const std::string& type = window.RoutineType;
    const bool known = SameRoutineType(type, "INT") || SameRoutineType(type, "MAC") ||
                       SameRoutineType(type, "INC");
    if (!known)
        return;
    const QIcon icon = routineTypeIcon(RoutineTypeImage(type));
    window.setWindowIcon(icon);
    // The frame has its own icon, so both the window and its frame are given the new one.
    if (QMdiSubWindow* sub = window.SubWindow())
        sub->setWindowIcon(icon);
    if (SameRoutineType(type, "INT"))
        window.UseHighlighter(*window.SynMumps);
    else
        window.UseHighlighter(*window.SynMumpsMAC);
}

// ---- windows ----------------------------------------------------------------------------

TChildForm* TMainForm::NewChild()
{
    auto* window = new TChildForm(*this);
    QMdiSubWindow* sub = MdiArea->addSubWindow(window);
    // Closing the frame deletes it together with the editor window inside, so pointers kept across
    // a close must be QPointers.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(routineTypeIcon(0));
    SetupEditor(*window->SynEdit);
    // Comes after SetupEditor, so the debugger's markers and margin mask are laid over the general
    // settings.
    BindDebugger(*window);
    CopyHighlighterColors(*window->SynMumps);
    CopyHighlighterColors(*window->SynMumpsMAC);
    // The colours were copied into the highlighters behind the lexer's back; this makes the editor
    // take them up.
    window->Lexer->attributesChanged();
    sub->resize(696, 480);
    sub->show();
    window->SynEdit->setFocus();
    return window;
}

// Returns a list made at the moment of the call, in order of creation. Callers can open and close
// windows while going through it, but a pointer in it may outlive its window if events are handled
// in the loop.
QList<TChildForm*> TMainForm::ChildForms() const
{
    QList<TChildForm*> windows;
    for (QMdiSubWindow* sub : MdiArea->subWindowList(QMdiArea::CreationOrder)) {
        // A closed window waits to be deleted; it is no longer one of the editor windows.
        if (sub->isHidden())
            continue;
        // The debugger's views are children of the same MDI area; the cast leaves them out.
        if (auto* window = qobject_cast<TChildForm*>(sub->widget()))
            windows << window;
    }
    return windows;
}

TChildForm* TMainForm::ActiveChild() const
{
    // The current window stays current while another program has the focus.
    QMdiSubWindow* sub = MdiArea->currentSubWindow();
    // Null as well when the current window is one of the debugger's views, so callers must test
    // the result.
    return sub && !sub->isHidden() ? qobject_cast<TChildForm*>(sub->widget()) : nullptr;
}

void TMainForm::ActivateChild(TChildForm& window)
{
    QMdiSubWindow* sub = window.SubWindow();
    if (!sub)
        return;
    // Activating alone would leave a minimized window as an icon.
    if (sub->isMinimized())
        sub->showNormal();
    sub->show();
    MdiArea->setActiveSubWindow(sub);
}

void TMainForm::InsertWindowMenuItem(QAction* item)
{
    m_windowItems->addAction(item);
    // Window items go in front of the miWindowList entry, which therefore stays below them.
    miWindow->insertAction(miWindowList, item);
}

// Adds an entry and writes the list to the settings at once. An empty entry is ignored.
void TMainForm::AddRecentlyUsed(const std::string& entry)
{
    if (entry.empty())
        return;
    MRUManager->add(toQString(entry));
    MRUManager->save(routineEditorKey().path());
}

// Makes a window for a routine that is not on the server yet, in the connection's namespace;
// nothing is sent. It is marked as modified although empty, so closing it asks whether to save. No
// time stamp is set here, and the change check passes over windows without one.
TChildForm* TMainForm::CreateNamedChild(const std::string& name, const std::string& type)
{
    TChildForm* window = NewChild();
    window->RoutineName = name;
    window->RoutineType = type;
    window->RoutineNameSpace = upperCase(m_connect->NameSpace);
    LastRoutineType = type;
    window->SetModified(true);
    ApplyRoutineType(*window);
    return window;
}

// Asks whether to create a routine the server does not have and returns the button pressed. Cancel
// is offered by miOpenClick, where it ends a whole list of names; a recently-used entry is a
// single routine, and there No is enough.
int TMainForm::AskCreate(const std::string& name, const std::string& type, const QString& caption,
                         bool withCancel)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel)
        buttons |= QMessageBox::Cancel;
    return showMessage(this, caption,
                       quoted(RoutineEntryText(name, type)) +
                           " does not exist on server.\nCreate new routine text?",
                       QMessageBox::Question, buttons);
}

// ---- New and Open -------------------------------------------------------------------------

void TMainForm::miNewClick()
{
    NewChild();
}

void TMainForm::miOpenClick()
{
    TimerSuspension suspended{CheckUpdate, DebugWait};
    try {
        TOpenRoutineForm dialog(this);
        dialog.Connection = m_access;
        dialog.SelectType(toQString(LastRoutineType));
        if (dialog.exec() != QDialog::Accepted)
            return;
        std::vector<std::string> items;
        // The name box may hold several names separated by commas; they are handled one after
        // another with the same type.
        mvalue::SetCommaText(items, toBytes(dialog.cbName->currentText()), ',');
        const std::string type = toBytes(dialog.TypeText());
        const std::string& space = m_connect->NameSpace;
        for (const std::string& item : items) {
            const std::string name = trimmed(item);
            if (!IsValidRoutineName(name)) {
                // An invalid name is not sent to the server.
                showMessage(this, windowTitle(), quoted(name) + "\n\n is not valid routine name.",
                            QMessageBox::Critical);
                // The names after an invalid one are still opened.
                continue;
            }
            if (RoutineExists(name, type, space)) {
                OpenRoutine(name, type, space);
                // Lets the window just opened paint itself before the next routine is loaded; the
                // timers stay suspended meanwhile.
                QApplication::processEvents();
                LastRoutineType = type;
                continue;
            }
            const int answer = AskCreate(name, type, windowTitle(), true);
            // Cancel gives up the names that are left, and windows opened so far stay. No goes on
            // with the next name.
            if (answer == QMessageBox::Cancel)
                break;
            if (answer == QMessageBox::Yes)
                CreateNamedChild(name, type);
        }
    } catch (const std::exception& error) {
        showError(error);
    }
}

// ---- naming and storing -------------------------------------------------------------------

bool TMainForm::NameRoutineWindow(TChildForm& window, const std::string& presetType,
                                  bool closeStyle)
{
    TSaveRoutineForm dialog(this);
    dialog.Connection = m_access;
    dialog.SelectType(toQString(presetType));
    dialog.PresetName = toQString(window.RoutineName);
    // Repeats until a usable name is confirmed or the user cancels. The window's fields are
    // changed at the very end, so a false result leaves it as it was. Nothing is stored here; that
    // is left to SaveChild.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // The name is tested as typed: surrounding blanks make it invalid.
        const std::string name = toBytes(dialog.cbName->currentText());
        // Keeps what was typed, so a rejected name comes back for correction when the dialog is
        // shown again.
        dialog.PresetName = dialog.cbName->currentText();
        if (!IsValidRoutineName(name)) {
            showMessage(&dialog, dialog.windowTitle(),
                        quoted(name) + "\n\n is not valid routine name.", QMessageBox::Critical);
            continue;
        }
        const std::string type = toBytes(dialog.TypeText());
        // Name and type are looked up in the connection's namespace, the one the window is given
        // below, even if it belonged to another before.
        if (RoutineExists(name, type, m_connect->NameSpace)) {
            const std::string shown = closeStyle ? name : RoutineEntryText(name, type);
            const int answer = showMessage(
                &dialog, dialog.windowTitle(),
                "Routine " + quoted(shown) + " already exists. Overwrite?", QMessageBox::Question,
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            // Cancel abandons the naming, while No returns to the dialog for another name.
            if (answer == QMessageBox::Cancel)
                return false;
            if (answer != QMessageBox::Yes)
                continue;
        }
        window.RoutineName = name;
        window.RoutineType = type;
        window.RoutineNameSpace = upperCase(m_connect->NameSpace);
        // With closeStyle the window is being closed, so icon and highlighter are not renewed.
        if (!closeStyle)
            ApplyRoutineType(window);
        LastRoutineType = type;
        return true;
    }
}

// Stores the window's text and returns true once it is on the server. False means that the routine
// may not be edited or that the store failed, and then the modified flag stays, which CloseChild
// relies on to keep the window. The window must already have a name.
bool TMainForm::SaveChild(TChildForm& window)
{
    if (!IsRoutineEditable(window.RoutineNameSpace, window.RoutineName))
        return false;
    LastRoutineType = window.RoutineType;
    // The editor keeps no blanks at the ends of lines: what is saved is what is shown.
    window.TrimTrailingBlanks();
    // TimeStamp is passed by reference and receives the new stamp, so the change check does not
    // take the window's own save for somebody else's change.
    if (!StoreRoutine(window.RoutineName, window.RoutineType, window.RoutineNameSpace,
                      window.TimeStamp, window.Lines()))
        return false;
    window.SetModified(false);
    return true;
}

void TMainForm::miSaveClick()
{
    TChildForm* window = ActiveChild();
    if (!window)
        return;
    TimerSuspension suspended{CheckUpdate, DebugWait};
    try {
        // An unnamed window is named first; cancelling that leaves everything unsaved.
        if (window->RoutineName.empty() && !NameRoutineWindow(*window, LastRoutineType, false))
            return;
        SaveChild(*window);
    } catch (const std::exception& error) {
        showError(error);
    }
}

void TMainForm::miSaveAsClick()
{
    TChildForm* window = ActiveChild();
    if (!window)
        return;
    TimerSuspension suspended{CheckUpdate, DebugWait};
    try {
        // The dialog starts with the window's own type, or with the last one used if it has none.
        const std::string preset =
            window->RoutineType.empty() ? LastRoutineType : window->RoutineType;
        if (!NameRoutineWindow(*window, preset, false))
            return;
        SaveChild(*window);
        // The new name or namespace may be editable where the old one was not, or the reverse.
        ApplyEditable(*window);
    } catch (const std::exception& error) {
        showError(error);
    }
}

void TMainForm::miSaveAllClick()
{
    TimerSuspension suspended{CheckUpdate, DebugWait};
    try {
        for (TChildForm* window : ChildForms()) {
            if (window->RoutineName.empty()) {
                const std::string preset =
                    window->RoutineType.empty() ? LastRoutineType : window->RoutineType;
                // Named now, stored at the next Save or Save All.
                if (!NameRoutineWindow(*window, preset, false))
                    return;
                continue;
            }
            if (!IsRoutineEditable(window->RoutineNameSpace, window->RoutineName))
                continue;
            LastRoutineType = window->RoutineType;
            const std::string stamp = ReadRoutineStamp(window->RoutineName, window->RoutineType,
                                                       window->RoutineNameSpace);
            // An unmodified window is stored too when the server's stamp differs from the one it
            // was loaded with; when both agree, nothing is sent.
            if (window->Modified() || stamp != window->TimeStamp)
                SaveChild(*window);
            ApplyEditable(*window);
        }
    } catch (const std::exception& error) {
        showError(error);
    }
}

// ---- closing ------------------------------------------------------------------------------

bool TMainForm::CloseChild(TChildForm& window)
{
    TimerSuspension suspended{CheckUpdate, DebugWait};
    // The message boxes handle events, during which the window may be deleted. The guard turns
    // null then and is tested before the window is touched again.
    QPointer<TChildForm> guard(&window);
    if (window.Modified()) {
        // Brings the window to the front, so the user sees which text the question is about.
        ActivateChild(window);
        const int answer = showMessage(
            this, windowTitle(), "Routine text has been changed. Save routine?",
            QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel || !guard)
            return false;
        if (answer == QMessageBox::Yes) {
            try {
                const std::string preset =
                    window.RoutineType.empty() ? LastRoutineType : window.RoutineType;
                if (window.RoutineName.empty() && !NameRoutineWindow(window, preset, true))
                    return false;
                // The result is not needed: after a successful store Modified() is false, and that
                // is tested below together with the guard.
                SaveChild(window);
            } catch (const std::exception& error) {
                showError(error);
            }
            // A store that failed (or a window that may not be stored) keeps the text.
            if (!guard || window.Modified())
                return false;
        } else {
            // The user has given up the changes, so the close below finds an unmodified window.
            window.SetModified(false);
        }
    }
    // The entry is read before the close, while the window still exists.
    AddRecentlyUsed(window.RoutineEntry());
    if (QMdiSubWindow* sub = window.SubWindow())
        sub->close();
    return true;
}

void TMainForm::miCloseClick()
{
    if (TChildForm* window = ActiveChild())
        CloseChild(*window);
}

bool TMainForm::miCloseAllClick()
{
    // Stops at the first window that stays open; those closed before it remain closed.
    for (TChildForm* window : ChildForms()) {
        if (!CloseChild(*window)) {
            CloseAllowed = 0;
            return false;
        }
    }
    return true;
}

// ---- reload, other source, recently used ---------------------------------------------------

void TMainForm::sbReloadClick()
{
    TChildForm* window = ActiveChild();
    if (!window || window->RoutineName.empty())
        return;
    try {
        // Reload replaces the text without asking, so edits not yet saved are dropped.
        window->SetModified(false);
        LoadRoutineText(window->RoutineName, window->RoutineType, window->RoutineNameSpace,
                        window->TimeStamp, *window);
    } catch (const std::exception& error) {
        showError(error);
    }
}

void TMainForm::miViewOtherClick()
{
    // Switches between the INT and MAC text of the same routine. INC has no counterpart here and
    // the command does nothing. It also does nothing when the other text does not exist, as
    // OpenRoutine then returns null.
    TChildForm* window = ActiveChild();
    if (!window || window->RoutineName.empty())
        return;
    std::string other;
    if (SameRoutineType(window->RoutineType, "INT"))
        other = "MAC";
    else if (SameRoutineType(window->RoutineType, "MAC"))
        other = "INT";
    else
        return;
    try {
        OpenRoutine(window->RoutineName, other, window->RoutineNameSpace);
    } catch (const std::exception& error) {
        showError(error);
    }
}

void TMainForm::MRUManagerClick(const QString& entry)
{
    TimerSuspension suspended{CheckUpdate, DebugWait};
    const RoutineEntry routine = SplitRoutineEntry(toBytes(entry));
    try {
        if (!IsValidRoutineName(routine.name)) {
            showMessage(this, windowTitle(),
                        quoted(routine.name) + "\n\n is not valid routine name.",
                        QMessageBox::Critical);
            return;
        }
        // Entries can be older than the routines they name, so the server is asked first.
        // OpenRoutine takes the entry off the list itself; the creating branch below has to do it
        // on its own.
        if (RoutineExists(routine.name, routine.type, m_connect->NameSpace)) {
            OpenRoutine(routine.name, routine.type, m_connect->NameSpace);
            LastRoutineType = routine.type;
            return;
        }
        if (AskCreate(routine.name, routine.type, entry, false) != QMessageBox::Yes)
            return;
        CreateNamedChild(routine.name, routine.type);
        MRUManager->remove(toQString(routine.name));
        MRUManager->remove(entry);
        MRUManager->save(routineEditorKey().path());
    } catch (const std::exception& error) {
        showError(error);
    }
}

// ---- change check -------------------------------------------------------------------------

void TMainForm::CheckUpdateTimer()
{
    // Without a connection there is nothing to compare with; the timer goes on and tries again at
    // its next tick.
    if (!m_connect->GetActive())
        return;
    bool failed = false;
    {
        // The suspension has a block of its own because its end sets the timers going again. The
        // stop after the block must come later, or it would be undone.
        TimerSuspension suspended{CheckUpdate, DebugWait};
        try {
            // The question box handles events, so a window of the list may be gone before its turn
            // or after the answer; the QPointer shows both.
            for (QPointer<TChildForm> window : ChildForms()) {
                // Windows without a name or stamp were not loaded from the server or stored there,
                // so there is nothing to compare.
                if (!window || window->RoutineName.empty() || window->TimeStamp.empty())
                    continue;
                const std::string stamp = ReadRoutineStamp(window->RoutineName, window->RoutineType,
                                                           window->RoutineNameSpace);
                if (!StampSignalsChange(stamp, window->TimeStamp))
                    continue;
                const int answer =
                    showMessage(this, windowTitle(),
                                "Routine " + toQString(window->RoutineEntry()) +
                                    " has been changed.\nReload from database?",
                                QMessageBox::Question,
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
                if (!window)
                    continue;
                if (answer == QMessageBox::Yes) {
                    // The window is already open, so this just brings it to the front; the text is
                    // read by the next call.
                    OpenRoutine(window->RoutineName, window->RoutineType, window->RoutineNameSpace);
                    LoadRoutineText(window->RoutineName, window->RoutineType,
                                    window->RoutineNameSpace, window->TimeStamp, *window);
                }
                // The stamp is taken over after No and Cancel as well, so the same change is not
                // asked about again. After Yes it is the one read before the reload, so a store
                // that came in between still differs from it at the next check.
                window->TimeStamp = stamp;
                // Cancel ends this round; the remaining windows have their turn at the next tick.
                if (answer == QMessageBox::Cancel)
                    break;
            }
        } catch (const std::exception& error) {
            failed = true;
            showError(error);
        }
    }
    // A check that failed (the server went away) is not repeated every few seconds.
    if (failed)
        CheckUpdate->stop();
}

} // namespace oskra::routineeditor
