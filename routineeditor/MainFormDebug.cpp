// The Routine Editor's debugger in the main window: the Debug menu's commands, the
// DebugWait poll, the debugger's views as MDI children, the gutter glyphs and line colours
// (QScintilla markers) and the value hint. The session itself is TOskraDebugger; this file
// is its DebugHost. Every command stops the poll and the change check while it talks to
// the server; afterwards the poll runs exactly while the job runs, and the change check
// stays paused for as long as a session exists.
#include "debugger/AttachForm.h"
#include "debugger/AttachWaitForm.h"
#include "debugger/ConsoleLauncher.h"
#include "debugger/DebugHost.h"
#include "debugger/DebugQueries.h"
#include "debugger/DebugViews.h"
#include "debugger/OskraDebugger.h"
#include "platform/ByteText.h"
#include "platform/MessageBox.h"
#include "routineeditor/ChildForm.h"
#include "routineeditor/MainForm.h"
#include "routineeditor/RoutineLabels.h"
#include "routineeditor/RoutineStorage.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cstdlib>

namespace oskra::routineeditor {

using namespace debugger;
using platform::toBytes;
using platform::toQString;

namespace {

// Markers 0-3 are the gutter glyphs; 4 and 5 colour the execution line and breakpoint lines.
constexpr int ExecutionLineMarker = 4;
constexpr int BreakpointLineMarker = 5;
// The text of those lines is white on their colour: an indicator drawn over the whole line
// (markers colour only the background). The lexer's indicators sit below 8.
constexpr int WhiteTextIndicator = 20;
// The window's property that keeps where the mouse last moved over the text.
constexpr const char* HintMousePoint = "hintMousePoint";

// Removes the value hint, if shown.
void hideValueHint(TChildForm& window)
{
    // Deleting a null pointer does nothing, so callers need not ask first whether a hint is up.
    delete window.HintWindow;
    // Without this reset the next call would delete the same widget a second time.
    window.HintWindow = nullptr;
}

// The value hint: a small frameless window in the tooltip's colours at screenPoint, never
// wider than the screen and kept on it.
QWidget* showValueHint(QWidget& owner, const QString& text, const QPoint& screenPoint)
{
    // The owner is the parent, so a hint still shown when its window is destroyed goes with it.
    // The ToolTip flag makes it a top-level window all the same, placed in screen coordinates and
    // not clipped by the owner.
    auto* hint = new QLabel(text, &owner, Qt::ToolTip | Qt::FramelessWindowHint);
    hint->setObjectName("HintWindow");
    hint->setPalette(QToolTip::palette());
    hint->setFont(QToolTip::font());
    hint->setAutoFillBackground(true);
    hint->setFrameStyle(QFrame::Box | QFrame::Plain);
    // Values come from the running job and may hold characters such as < or &; as plain text they
    // are shown literally and not taken for markup.
    hint->setTextFormat(Qt::PlainText);
    const QScreen* screen = QGuiApplication::screenAt(screenPoint);
    // screenAt gives null for a point that lies on no screen; the owner's screen then sets the
    // limits.
    if (!screen)
        screen = owner.screen();
    const QRect area = screen->availableGeometry();
    hint->setMaximumWidth(area.width());
    // Wrapping is turned on just when the text on one line would be wider than the screen. The
    // width is asked before wrapping is set, because a wrapping label reports a different size.
    hint->setWordWrap(hint->sizeHint().width() > area.width());
    hint->adjustSize();
    QPoint at = screenPoint;
    // QRect::right() is the last pixel inside the area, hence the + 1. On a screen from 0 to 1919
    // a hint 300 wide may start at 1620 at most, so a wanted x of 1800 becomes 1620. The outer max
    // lets the left edge win if both limits clash.
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - hint->width())));
    hint->move(at);
    hint->show();
    return hint;
}

// Draws one of the gutter pictures on a 14 x 14 transparent square: a small green dot for a
// session line, a blue arrow for the execution point, the arrow on a red disc when a breakpoint is
// there too, and for any other index the plain red breakpoint disc. BindDebugger registers the
// pictures under the same numbers.
QPixmap gutterGlyph(int index)
{
    QPixmap picture(14, 14);
    // A new pixmap has undefined contents, so it must be cleared before painting.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPolygonF arrow({QPointF(2, 2), QPointF(12, 7), QPointF(2, 12)});
    switch (index) {
    case GutterGlyph::SessionLine:
        painter.setBrush(QColor(0, 160, 0));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(7, 7), 2.5, 2.5);
        break;
    case GutterGlyph::ExecutionOnBreakpoint:
        painter.setBrush(Qt::red);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(7, 7), 6.5, 6.5);
        // The disc is already drawn; the arrow of the next case goes on top of it.
        [[fallthrough]];
    case GutterGlyph::ExecutionPoint:
        painter.setBrush(QColor(0, 0, 255));
        painter.setPen(QPen(Qt::white, 1));
        painter.drawPolygon(arrow);
        break;
    default:
        painter.setBrush(Qt::red);
        painter.setPen(QPen(QColor(128, 0, 0), 1));
        painter.drawEllipse(QPointF(7, 7), 5.5, 5.5);
        break;
    }
    return picture;
}

// The main window's access as it is at each request (tests route it through a recorder).
class CurrentAccess : public RoutineAccess
{
public:
    explicit CurrentAccess(TMainForm& form) : m_form(form) {}
    // Access() is asked again on each call and its result is not kept. DebugQueries, built once in
    // createDebugger, therefore follows the form when its access object is exchanged.
    std::string Read(const std::string& e) override { return m_form.Access().Read(e); }
    std::string Write(const std::string& r, const std::string& v) override
    {
        return m_form.Access().Write(r, v);
    }
    std::string Kill(const std::string& r) override { return m_form.Access().Kill(r); }
    std::string Execute(const std::string& c) override { return m_form.Access().Execute(c); }
    std::string ExecuteList(const std::string& c, const TextSink& onItem) override
    {
        return m_form.Access().ExecuteList(c, onItem);
    }
    std::string ExecuteTerminal(const std::string& c, const TextSink& onOutput) override
    {
        return m_form.Access().ExecuteTerminal(c, onOutput);
    }
    TConnectType ConnectType() const override { return m_form.Access().ConnectType(); }

private:
    TMainForm& m_form;
};

} // namespace

// The debugger's way back into the main window. TOskraDebugger calls these methods in the middle
// of a command, usually with runDebugCommand further up the stack, so an exception thrown here
// ends up in its error box. Two methods leave something for a later call: OpenSourceWindow sets
// the window PlaceCaret works on, and StartConsole leaves the process RunWaitingDialog watches.
class MainFormDebugHost : public DebugHost
{
public:
    explicit MainFormDebugHost(TMainForm& form) : m_form(form) {}

    std::string ConnectionNameSpace() const override { return m_form.Connection().NameSpace; }
    bool IsServerConnection() const override
    {
        return m_form.Access().ConnectType() == connection::cntOskra;
    }
    void ShowError(const std::string& text) override
    {
        platform::showMessage(&m_form, m_form.windowTitle(), toQString(text),
                              QMessageBox::Critical);
    }
    void ShowInformation(const std::string& text) override
    {
        platform::showMessage(&m_form, m_form.windowTitle(), toQString(text),
                              QMessageBox::Information);
    }
    void FlashIfInactive() override
    {
        // activeWindow is null when no window of the application has the focus. A duration of 0
        // keeps the alert going until the window is activated.
        if (!QApplication::activeWindow())
            QApplication::alert(&m_form, 0);
    }
    // Pausing makes all editor windows read-only. Releasing asks ApplyEditable for each window,
    // since some routines stay read-only without a debugger. ApplyEditable also tests
    // DebuggerPaused, so the debugger must have left dsPaused before it calls this with false;
    // otherwise the windows stay locked.
    void LockEditors(bool paused) override
    {
        for (TChildForm* window : m_form.ChildForms()) {
            if (paused)
                window->SetReadOnly(true);
            else
                m_form.ApplyEditable(*window);
        }
        RepaintEditors();
    }
    void RepaintEditors() override
    {
        // UpdateDebugMarks skips windows whose marks are unchanged; the viewports are updated
        // afterwards in all of them.
        m_form.UpdateDebugMarks();
        for (TChildForm* window : m_form.ChildForms())
            window->SynEdit->viewport()->update();
    }
    bool WatchesOpen() const override { return !m_form.WatchesForm.isNull(); }
    bool SystemVariablesOpen() const override { return !m_form.SVNForm.isNull(); }
    void CreateStackWindow() override { m_form.CreateStackForm(); }
    void FocusStackWindow() override { m_form.FocusDebugView(m_form.StackForm); }
    void ViewsChanged() override
    {
        // The three views are held in pointers of different types, so they are cast to their
        // common base to share one loop. A view that is not open gives null and is skipped. The
        // breakpoint list is not among them: BreakpointsChanged redraws it.
        for (TDebugView* view : {static_cast<TDebugView*>(m_form.StackForm.data()),
                                 static_cast<TDebugView*>(m_form.SVNForm.data()),
                                 static_cast<TDebugView*>(m_form.WatchesForm.data())}) {
            if (view)
                view->Redisplay();
        }
        m_form.UpdateDebugMarks();
    }
    void BreakpointsChanged() override
    {
        if (m_form.BreakpointsForm)
            m_form.BreakpointsForm->Redisplay();
    }
    // Looks among the open INT windows and does not open one or ask the server. An empty result
    // means that the routine is not open; the lines returned are the editor's, unsaved edits
    // included.
    std::optional<std::vector<std::string>> RoutineLines(const std::string& nameSpace,
                                                         const std::string& routine) override
    {
        if (TChildForm* window = m_form.FindRoutineWindow(routine, "INT", nameSpace))
            return window->Lines();
        return std::nullopt;
    }
    // Opens the INT routine, or finds its window, brings it to the front and remembers it for
    // PlaceCaret. The result is empty when the routine is neither open nor on the server, and then
    // PlaceCaret does nothing.
    std::optional<std::vector<std::string>> OpenSourceWindow(const std::string& nameSpace,
                                                             const std::string& routine) override
    {
        m_form.OpenRoutine(routine, "INT", nameSpace);
        m_shown = m_form.FindRoutineWindow(routine, "INT", nameSpace);
        if (!m_shown)
            return std::nullopt;
        m_form.ActivateChild(*m_shown);
        if (QMdiSubWindow* sub = m_shown->SubWindow())
            sub->raise();
        return m_shown->Lines();
    }
    // Works on the window of the last OpenSourceWindow; lineIndex counts from 0.
    void PlaceCaret(int lineIndex) override
    {
        if (!m_shown)
            return;
        QsciScintilla& editor = *m_shown->SynEdit;
        editor.setCursorPosition(lineIndex, 0);
        const int visible =
            static_cast<int>(editor.SendScintilla(QsciScintilla::SCI_LINESONSCREEN));
        editor.setFirstVisibleLine(std::max(0, lineIndex - visible / 2));
        m_form.FocusTarget = m_shown.data();
        m_form.ToFocus->start();
        RepaintEditors();
    }
    // Starts a console for the debugger to catch. True means that the process is kept in m_console
    // until RunWaitingDialog takes it over; false means that the problem has already been shown
    // and nothing is kept.
    bool StartConsole(const std::string& nameSpace, const std::string& option) override
    {
        TOskConnect& connection = m_form.Connection();
        // The connection's host name is preferred; its server address is used when the host is
        // empty.
        const ConsoleTarget target{toQString(!connection.GetHost().empty()
                                                 ? connection.GetHost()
                                                 : connection.GetServerAddress()),
                                   connection.GetServerPort(), toQString(nameSpace)};
        m_console = std::make_unique<TConsoleProcess>();
        if (!m_console->Start(target, toQString(option), QApplication::applicationDirPath())) {
            ShowError(toBytes(m_console->Problem));
            // A console that did not start must not be left here, or the next waiting dialog would
            // watch it and give up at once.
            m_console.reset();
            return false;
        }
        // A notice does not stop the start: it is shown and the console goes on.
        if (!m_console->Notice.isEmpty())
            ShowInformation(toBytes(m_console->Notice));
        return true;
    }
    // Waits in a modal dialog until a process is caught or the waiting ends, and returns what the
    // dialog's Run gives. The dialog reaches the server through two callbacks, one asking for the
    // caught process and one cancelling the wait.
    int RunWaitingDialog() override
    {
        TAttachWaitForm dialog([this] { return m_form.DebugRequests().caughtProcess(); },
                               [this] { m_form.DebugRequests().cancelWaiting(); }, &m_form);
        // The console is the process to catch: when it ends first, or does not get caught
        // in good time, nothing will come.
        if (std::unique_ptr<TConsoleProcess> console = std::move(m_console)) {
            // The move has emptied m_console, so a later wait without a new console has no watch.
            // The lambda holds a plain pointer, which is valid because the unique_ptr of this if
            // statement lives until after dialog.Run().
            dialog.SetWatch(
                [process = console.get()] {
                    // An empty text means that the console still runs; any other text is the
                    // reason to stop waiting.
                    if (process->Running())
                        return QString();
                    const QString said = process->ErrorOutput();
                    return QString("The Oskra console ended before its process could be "
                                   "attached%1. Check the console option and the connection.")
                        .arg(said.isEmpty() ? QString() : ": " + said);
                },
                m_form.ConsoleAttachBound,
                "No process of the Oskra console was caught in time: the debugger stopped "
                "waiting.");
            const int pid = dialog.Run();
            if (!dialog.StopReason.isEmpty())
                ShowError(toBytes(dialog.StopReason));
            return pid;
        }
        return dialog.Run();
    }
    // Blocks the window's own thread: no events are handled and nothing is repainted meanwhile, so
    // it suits short waits.
    void Wait(int milliseconds) override { QThread::msleep(milliseconds); }

private:
    TMainForm& m_form;
    // Becomes null by itself when the window is deleted between OpenSourceWindow and PlaceCaret.
    QPointer<TChildForm> m_shown;
    std::unique_ptr<TConsoleProcess> m_console; // started for the next waiting dialog
};

// ---- creation -----------------------------------------------------------------------------

void TMainForm::createDebugger()
{
    // Each object takes a reference to one made before it, so the order is fixed: the access, the
    // queries that use it, the host, and then the debugger on top of queries and host.
    m_debugAccess = std::make_unique<CurrentAccess>(*this);
    m_debugQueries = std::make_unique<DebugQueries>(*m_debugAccess);
    m_debugHost = std::make_unique<MainFormDebugHost>(*this);
    Debugger = std::make_unique<TOskraDebugger>(*m_debugQueries, *m_debugHost);
    // The marks are redrawn before the change is passed on to the form's own handler.
    Debugger->OnBreakpointChange = [this](const std::string& nameSpace, int line,
                                          const std::string& routine) {
        UpdateDebugMarks();
        OnBreakpointChange(nameSpace, line, routine);
    };
    // Joins the debug actions, found by object name, to their handlers. The names must match those
    // in UpdateDebugActions, which switches the same actions on and off.
    const std::pair<const char*, void (TMainForm::*)()> commands[] = {
        {"miAttach", &TMainForm::miRunAttachClick},
        {"miRun", &TMainForm::miRunRunClick},
        {"miPause", &TMainForm::miPauseClick},
        {"miReset", &TMainForm::miResetClick},
        {"miDetach", &TMainForm::miDetachClick},
        {"miToggleBreakpoint", &TMainForm::miToggleBreakpointClick},
        {"miViewBreakpoints", &TMainForm::miViewBreakpointsClick},
        {"miViewStack", &TMainForm::miViewStackClick},
        {"miViewSysVars", &TMainForm::miViewSVNClick},
        {"miViewWatches", &TMainForm::miViewWatchesClick},
        {"miAddWatch", &TMainForm::miAddWatchClick},
        {"miStepOver", &TMainForm::miStepOverClick},
        {"miStepInto", &TMainForm::miStepIntoClick},
        {"miRunToCursor", &TMainForm::miRuntoCursorClick},
    };
    for (const auto& [name, slot] : commands) {
        // A name without an action is passed over, so that command is simply not connected.
        if (QAction* action = DebugAction(name))
            connect(action, &QAction::triggered, this, slot);
    }
    // Sets the first state of the commands; later runDebugCommand does so after each command.
    UpdateDebugActions();
}

// Searches the action list by object name and returns null when there is no match, which both
// callers test for.
QAction* TMainForm::DebugAction(const char* name) const
{
    for (QAction* action : DebugActions) {
        if (action && action->objectName() == name)
            return action;
    }
    return nullptr;
}

// May be called before createDebugger has run; without a debugger nothing is paused.
bool TMainForm::DebuggerPaused() const
{
    return Debugger && Debugger->State == dsPaused;
}

// Sets the enabled state of the debug commands from the session state. The Debugger must exist.
// While paused, for instance, Run, the steps, Reset and Detach are on, and Attach and Pause are
// off. Breakpoints, views and watches are available without a session too.
void TMainForm::UpdateDebugActions()
{
    const TDebugState state = Debugger->State;
    const std::pair<const char*, bool> enabled[] = {
        {"miAttach", state == dsDetached},
        {"miReset", state != dsDetached},
        {"miDetach", state != dsDetached},
        {"miRun", state == dsPaused},
        {"miStepOver", state == dsPaused},
        {"miStepInto", state == dsPaused},
        {"miRunToCursor", state == dsPaused},
        {"miPause", state == dsRunning},
        {"miToggleBreakpoint", true},
        {"miViewBreakpoints", true},
        {"miViewStack", true},
        {"miViewSysVars", true},
        {"miViewWatches", true},
        {"miAddWatch", true},
    };
    for (const auto& [name, on] : enabled) {
        // This runs after every poll tick as well, so actions that already have the right state
        // are left alone.
        if (QAction* action = DebugAction(name); action && action->isEnabled() != on)
            action->setEnabled(on);
    }
}

// Gives a new editor window its markers, its gutter click and its value hint. NewChild calls it
// once per window; a second call would connect the hint timer twice.
void TMainForm::BindDebugger(TChildForm& window)
{
    window.OnGutterClick = [this](TChildForm& form, int line) {
        // The editor counts lines from 0 and the debugger from 1. Going through runDebugCommand
        // means that an error while toggling is shown and the timers are handled.
        runDebugCommand([&] { toggleBreakpointIn(form, line + 1); });
    };
    QsciScintilla& editor = *window.SynEdit;
    // The glyph's index is also its marker number, so the result of GlyphForMarks can go straight
    // to markerAdd.
    for (int glyph = 0; glyph < 4; ++glyph)
        editor.markerDefine(gutterGlyph(glyph), glyph);
    editor.markerDefine(QsciScintilla::Background, ExecutionLineMarker);
    editor.setMarkerBackgroundColor(QColor(0, 0, 255), ExecutionLineMarker);
    editor.markerDefine(QsciScintilla::Background, BreakpointLineMarker);
    editor.setMarkerBackgroundColor(QColor(255, 0, 0), BreakpointLineMarker);
    // 0x0F is bits 0 to 3, the glyph markers. Markers 4 and 5 stay outside the margin's mask and
    // therefore colour the line's background instead.
    editor.setMarginMarkerMask(1, 0x0F);
    editor.indicatorDefine(QsciScintilla::TextColorIndicator, WhiteTextIndicator);
    editor.setIndicatorForegroundColor(QColor(255, 255, 255), WhiteTextIndicator);
    connect(window.HintTimer, &QTimer::timeout, this, [this, w = &window] { HintTimerTimer(*w); });
    window.OnEditorMouseMove = [this](TChildForm& form, const QPoint& point) {
        SynEditMouseMove(form, point);
    };
    window.OnEditorLeave = [](TChildForm& form) {
        form.HintTimer->stop();
        hideValueHint(form);
        // A point well outside the text. SynEditMouseMove ignores moves within 6 pixels of
        // HintPoint, and no place in the text is that close to (-100, -100), so the next move
        // counts.
        form.HintPoint = QPoint(-100, -100);
    };
}

// ---- marks --------------------------------------------------------------------------------

void TMainForm::UpdateDebugMarks()
{
    // Windows may ask for marks before the debugger has been created.
    if (!Debugger)
        return;
    for (TChildForm* window : ChildForms()) {
        QsciScintilla& editor = *window->SynEdit;
        std::vector<int> wanted;
        // Marks belong to INT routines. For other types the list stays empty, which also clears
        // marks left from a time when the window had another type.
        if (SameRoutineType(window->RoutineType, "INT")) {
            // A window without a namespace of its own belongs to the connection's.
            const std::string nameSpace =
                window->RoutineNameSpace.empty() ? m_connect->NameSpace : window->RoutineNameSpace;
            const int lines = editor.lines();
            wanted.reserve(lines);
            for (int line = 1; line <= lines; ++line)
                wanted.push_back(
                    static_cast<int>(Debugger->GetLineMarks(nameSpace, window->RoutineName, line)));
        }
        // Markers move with edited text; they are put again only when the marks changed.
        // Replacing the text drops them, hence the second test.
        const QVariant last = editor.property("debugMarks");
        const QList<int> wantedList(wanted.begin(), wanted.end());
        const bool anyWanted = std::ranges::any_of(wanted, [](int marks) { return marks != 0; });
        // 0x3F covers markers 0 to 5. If a text with a breakpoint is replaced, the wanted list may
        // equal the remembered one while no marker is left: anyWanted is true, anyShown false, and
        // the marks are put again.
        const bool anyShown = editor.markerFindNext(0, 0x3F) >= 0;
        if (last.isValid() && last.value<QList<int>>() == wantedList && anyWanted == anyShown)
            continue;
        editor.setProperty("debugMarks", QVariant::fromValue(wantedList));
        editor.markerDeleteAll();
        // The clear and fill calls below act on the current indicator, so it has to be selected
        // first; otherwise they would change whichever one was current before.
        editor.SendScintilla(QsciScintilla::SCI_SETINDICATORCURRENT, WhiteTextIndicator);
        editor.SendScintilla(QsciScintilla::SCI_INDICATORCLEARRANGE, 0UL, editor.length());
        for (int i = 0; i < static_cast<int>(wanted.size()); ++i) {
            const unsigned marks = static_cast<unsigned>(wanted[i]);
            if (const int glyph = GlyphForMarks(marks); glyph >= 0)
                editor.markerAdd(i, glyph);
            // A line has one colour, and the execution point wins over a breakpoint. Marks with
            // neither bit may have a glyph but leave the line's colour as it is.
            const int lineMarker = (marks & LineMark::ExecutionPoint) ? ExecutionLineMarker
                                   : (marks & LineMark::Breakpoint)   ? BreakpointLineMarker
                                                                      : -1;
            if (lineMarker < 0)
                continue;
            editor.markerAdd(i, lineMarker);
            // Indicator ranges are given in byte positions, and both the start and lineLength are
            // in bytes, so lines with multi-byte characters are covered in full.
            const long start = editor.positionFromLineIndex(i, 0);
            editor.SendScintilla(QsciScintilla::SCI_INDICATORFILLRANGE,
                                 static_cast<unsigned long>(start), editor.lineLength(i));
        }
    }
}

// ---- commands -----------------------------------------------------------------------------

DebugQueries& TMainForm::DebugRequests()
{
    return *m_debugQueries;
}

// Runs a debugger command with both timers stopped, shows a std::exception it throws, then sets
// the timers and menu from the state the command left. It does not rethrow, so callers that need
// to know the outcome look at Debugger->State or at a result they captured.
void TMainForm::runDebugCommand(const std::function<void()>& command)
{
    // During a session the change check is stopped, so the flag remembers that it should come
    // back. If it ran before Attach, the flag turns true there, each later command finds it true
    // and keeps it, and the command that ends the session starts the check again. If it was off
    // before, it stays off.
    const bool checkWasActive = CheckUpdate->isActive() || m_checkPausedBySession;
    DebugWait->stop();
    CheckUpdate->stop();
    bool failed = false;
    try {
        command();
    } catch (const std::exception& error) {
        failed = true;
        showError(error);
    }
    // After a failure (the server went away, say) the poll is not repeated every 50 ms,
    // each time with its error box: Pause, Detach or Reset take it up again.
    if (Debugger->State == dsRunning && !failed)
        DebugWait->start();
    // A command cut short may have changed the marks without saying so.
    if (failed)
        UpdateDebugMarks();
    if (Debugger->State != dsDetached) {
        m_checkPausedBySession = checkWasActive;
    } else {
        m_checkPausedBySession = false;
        if (checkWasActive)
            CheckUpdate->start();
    }
    UpdateDebugActions();
}

void TMainForm::miRunAttachClick()
{
    runDebugCommand([this] {
        if (!Debugger->CanAttach())
            return;
        // The job list is fetched from the server just when no session exists; otherwise the
        // dialog gets an empty list.
        TAttachForm dialog(Debugger->State == dsDetached ? m_debugQueries->jobs()
                                                         : std::vector<JobRow>{},
                           routineEditorKey(), this);
        // A cancelled dialog gives no choice, and nothing is attached.
        if (const auto choice = dialog.Run())
            Debugger->Attach(*choice);
    });
}

void TMainForm::AttachToProcess(int pid)
{
    runDebugCommand([&] { Debugger->AttachToProcess(pid); });
}

void TMainForm::ShowSourcePlace(const std::string& place, bool isExecPoint)
{
    runDebugCommand([&] { Debugger->ShowSourcePlace(place, isExecPoint); });
}

void TMainForm::EndDebugSession()
{
    runDebugCommand([this] { Debugger->EndDebugSession(); });
}

// Ends a session in up to two steps. With an active connection it first detaches in the regular
// way.
void TMainForm::DetachDebugger()
{
    if (Debugger->State == dsDetached)
        return;
    if (m_connect->GetActive())
        runDebugCommand([this] { Debugger->Detach(); });
    // runDebugCommand swallows errors, so the state tells whether Detach worked. If a session is
    // still there, or the connection was down, it is dropped.
    if (Debugger->State != dsDetached)
        runDebugCommand([this] { Debugger->DropSession(); });
}

void TMainForm::miRunRunClick()
{
    runDebugCommand([this] { Debugger->Run(); });
}

void TMainForm::miPauseClick()
{
    runDebugCommand([this] { Debugger->Pause(); });
}

void TMainForm::miResetClick()
{
    runDebugCommand([this] { Debugger->Reset(); });
}

void TMainForm::miDetachClick()
{
    runDebugCommand([this] { Debugger->Detach(); });
}

void TMainForm::miStepOverClick()
{
    runDebugCommand([this] { Debugger->StepOver(); });
}

void TMainForm::miStepIntoClick()
{
    runDebugCommand([this] { Debugger->StepInto(); });
}

void TMainForm::miRuntoCursorClick()
{
    runDebugCommand([this] {
        TChildForm* window = ActiveChild();
        if (!window)
            return;
        int line = 0;
        int column = 0;
        window->SynEdit->getCursorPosition(&line, &column);
        // The window's current text goes along with the one-based line, so the debugger works from
        // what the editor shows.
        Debugger->RunToCursor(window->RoutineNameSpace, window->RoutineName, line + 1,
                              window->Lines());
    });
}

void TMainForm::DebugWaitTimer()
{
    // The command stops the poll timer and starts it again afterwards if the job still runs, so
    // ticks do not overlap and the interval counts from the end of the previous tick.
    runDebugCommand([this] { Debugger->DebugWaitTick(); });
}

// Toggles the breakpoint on a line counted from 1, or tells the user why the window cannot have
// one. Without a server connection of the right kind it does nothing. Both callers wrap it in
// runDebugCommand, which handles exceptions from the debugger.
void TMainForm::toggleBreakpointIn(TChildForm& window, int line)
{
    if (m_access->ConnectType() != connection::cntOskra)
        return;
    QString problem;
    // The missing name is tested first, since an unnamed window may already have a type and the
    // name is what the user must supply first.
    if (window.RoutineName.empty())
        problem = "This routine text have no name, routine must be saved before setting up "
                  "breakpoint.\nBreakpoints can be in INT routines only.";
    else if (SameRoutineType(window.RoutineType, "INC"))
        problem = "This routine have an INC type.\nBreakpoints can be in INT routines only.";
    else if (SameRoutineType(window.RoutineType, "MAC"))
        problem = "This routine have a MAC type.\nBreakpoints can be in INT routines only.";
    if (!problem.isEmpty()) {
        platform::showMessage(this, windowTitle(), problem, QMessageBox::Information);
        return;
    }
    Debugger->ToggleBreakpoint(window.RoutineNameSpace, window.RoutineName, line);
}

void TMainForm::miToggleBreakpointClick()
{
    runDebugCommand([this] {
        TChildForm* window = ActiveChild();
        if (!window)
            return;
        int line = 0;
        int column = 0;
        window->SynEdit->getCursorPosition(&line, &column);
        toggleBreakpointIn(*window, line + 1);
    });
}

// ---- views --------------------------------------------------------------------------------

void TMainForm::FocusDebugView(QWidget* view)
{
    if (!view)
        return;
    // A widget added to the MDI area has its QMdiSubWindow as parent; activation and stacking
    // belong to that frame, the keyboard focus to the view inside it.
    QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(view->parentWidget());
    if (!sub)
        return;
    sub->show();
    sub->raise();
    MdiArea->setActiveSubWindow(sub);
    view->setFocus();
}

// Returns the view in the slot, creating it first if the slot is empty. The view is deleted when
// its window is closed, which empties the QPointer, so the next call builds a fresh one.
template <typename View> View* TMainForm::addDebugView(QPointer<View>& slot)
{
    if (!slot) {
        slot = new View(*Debugger);
        // Commands started inside a view get the same timer and error handling as those of the
        // menu.
        slot->RunCommand = [this](const std::function<void()>& command) {
            runDebugCommand(command);
        };
        QMdiSubWindow* sub = MdiArea->addSubWindow(slot);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
    }
    return slot;
}

void TMainForm::CreateStackForm()
{
    // Has to be asked before addDebugView, which fills the pointer. The callback is then set once,
    // on a newly made view.
    const bool created = !StackForm;
    addDebugView(StackForm);
    if (created)
        StackForm->OnShowPlace = [this](const std::string& place) {
            ShowSourcePlace(place, false);
        };
}

void TMainForm::miViewBreakpointsClick()
{
    if (!BreakpointsForm) {
        addDebugView(BreakpointsForm);
        BreakpointsForm->OnOpenSource = [this](const TBreakpoint& b) {
            // Opening the routine asks the server and may throw, so it runs as a debug command
            // although the debugger itself is not used.
            runDebugCommand([&] {
                OpenRoutine(b.Routine, "INT", b.NameSpace);
                TChildForm* window = FindRoutineWindow(b.Routine, "INT", b.NameSpace);
                if (!window)
                    return;
                QsciScintilla& editor = *window->SynEdit;
                const int index = b.Line - 1;
                editor.setCursorPosition(index, 0);
                editor.ensureLineVisible(index);
                const int visible =
                    static_cast<int>(editor.SendScintilla(QsciScintilla::SCI_LINESONSCREEN));
                editor.setFirstVisibleLine(std::max(0, b.Line - visible / 3 + 1));
                FocusTarget = window;
                ToFocus->start();
            });
        };
    }
    FocusDebugView(BreakpointsForm);
}

void TMainForm::miViewStackClick()
{
    CreateStackForm();
    // The stack is read again at each use of the command, whereas the variables and watches
    // commands refresh just when they create their view.
    runDebugCommand([this] { Debugger->RefreshStack(); });
    // An error box shown by the command handles events, so the view may have been closed
    // meanwhile.
    if (StackForm) {
        StackForm->Redisplay();
        FocusDebugView(StackForm);
    }
}

void TMainForm::miViewSVNClick()
{
    if (!SVNForm) {
        addDebugView(SVNForm);
        runDebugCommand([this] { Debugger->RefreshVariables(); });
        if (SVNForm)
            SVNForm->Redisplay();
    }
    FocusDebugView(SVNForm);
}

void TMainForm::miViewWatchesClick()
{
    if (!WatchesForm) {
        addDebugView(WatchesForm);
        runDebugCommand([this] { Debugger->RefreshWatches(); });
        if (WatchesForm)
            WatchesForm->Redisplay();
    }
    FocusDebugView(WatchesForm);
}

void TMainForm::miAddWatchClick()
{
    QString selected;
    // Selected text becomes the watch at once, with the default style; without a selection the
    // dialog asks for expression and style.
    if (TChildForm* window = ActiveChild())
        selected = window->SynEdit->selectedText().trimmed();
    TWatch watch;
    if (!selected.isEmpty()) {
        watch.Expression = toBytes(selected);
    } else {
        TWatchEditForm dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        watch.Expression = toBytes(dialog.edtExpression->text().trimmed());
        watch.ViewStyle = dialog.Style();
        if (watch.Expression.empty())
            return;
    }
    // The view is opened first, so the host's WatchesOpen is already true when the debugger adds
    // the watch.
    miViewWatchesClick();
    runDebugCommand([&] { Debugger->AddWatch(watch); });
}

// ---- the value hint -----------------------------------------------------------------------

void TMainForm::SynEditMouseMove(TChildForm& window, const QPoint& point)
{
    // Small movements keep the hint. With HintPoint at (100, 50), a move to (106, 44) is ignored
    // and one to (107, 50) removes it.
    if (std::abs(point.x() - window.HintPoint.x()) <= 6 &&
        std::abs(point.y() - window.HintPoint.y()) <= 6)
        return;
    hideValueHint(window);
    window.setProperty(HintMousePoint, point);
    window.HintPoint = QPoint(-100, -100);
    // Stopping and starting again on each move makes the hint wait until the mouse has rested for
    // the timer's whole interval.
    window.HintTimer->stop();
    if (Debugger->State == dsPaused && !window.RoutineName.empty())
        window.HintTimer->start();
}

void TMainForm::HintTimerTimer(TChildForm& window)
{
    // One look per rest of the mouse: the next move starts the timer again.
    window.HintTimer->stop();
    // The job may have been resumed since the timer started, and no hint should appear while a
    // widget holds the mouse.
    if (Debugger->State != dsPaused || QWidget::mouseGrabber())
        return;
    QsciScintilla& editor = *window.SynEdit;
    // The timer runs only after a move over the text, so that point is where the mouse is.
    const QPoint point = window.property(HintMousePoint).toPoint();
    QString expression;
    // Gives a negative position when the point is not close to a character.
    const long position =
        editor.SendScintilla(QsciScintilla::SCI_POSITIONFROMPOINTCLOSE,
                             static_cast<unsigned long>(point.x()), static_cast<long>(point.y()));
    // With the mouse on the selection, the whole selected expression is evaluated; elsewhere it is
    // the word under the mouse. The end of the selection is the position after its last character,
    // hence the < there.
    if (editor.hasSelectedText() && position >= 0 &&
        position >= editor.SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART) &&
        position < editor.SendScintilla(QsciScintilla::SCI_GETSELECTIONEND))
        expression = editor.selectedText();
    else
        expression = editor.wordAtPoint(point);
    expression = expression.trimmed();
    if (expression.isEmpty())
        return;
    std::optional<std::string> value;
    // An error is shown by runDebugCommand and leaves value empty, the same as when the debugger
    // has no value to give.
    runDebugCommand([&] { value = Debugger->HintValue(toBytes(expression)); });
    if (!value)
        return;
    // Another hint may still be up; overwriting its pointer would leave it on the screen with
    // nothing to remove it.
    hideValueHint(window);
    // The offset of 14 pixels keeps the hint from covering the word under the mouse.
    window.HintWindow = showValueHint(window, " " + expression + " = " + toQString(*value) + " ",
                                      editor.viewport()->mapToGlobal(point + QPoint(14, 14)));
    // From now on moves near this point leave the hint in place.
    window.HintPoint = point;
}

} // namespace oskra::routineeditor
