// The routine editor window; see ChildForm.h. The editor runs in Latin-1 mode so every
// byte of a routine line is one character of the control and comes back unchanged.
#include "routineeditor/ChildForm.h"

#include "platform/ByteText.h"
#include "platform/MessageBox.h"
#include "routineeditor/MainForm.h"
#include "routineeditor/RoutineLabels.h"
#include "routineeditor/RoutineStorage.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace oskra::routineeditor {

using platform::toBytes;
using platform::toQString;

// Wraps a QsciScintilla control as the window of one routine, meant to sit in a QMdiSubWindow.
// Text enters as byte lines through SetLines and leaves through Lines, while most menu commands go
// straight to the main form. Mouse and focus events of the control pass through eventFilter, which
// prepares the label item on a right press and reports gutter clicks, pointer moves and leaving
// through optional hooks, each tested before it is called. Closing a changed window is refused at
// first and handed to the main form's CloseChild.
void TDebugSupportPlugin::AfterPaint(int firstRow, int lastRow)
{
    if (OnAfterPaint)
        OnAfterPaint(m_form, firstRow, lastRow);
}

// The highlighters must exist before createEditor, which passes SynMumps to the lexer, and the
// editor before createPopupMenu, which connects to its context menu signal.
TChildForm::TChildForm(TMainForm& mainForm, QWidget* parent) : QWidget(parent), m_main(mainForm)
{
    setObjectName("ChildForm");
    // An accepted close deletes the form, so code that runs later must hold it through a QPointer,
    // as closeEvent does.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(696, 480);
    SynMumps = std::make_unique<TSynMumps>();
    SynMumpsMAC = std::make_unique<TSynMumpsMAC>();
    // The form's own colours of the macro attributes, before the stored ones are copied in.
    SynMumpsMAC->PreprocesorAttri().foreground = 0x008000;
    SynMumpsMAC->MacroAttri().foreground = 0x008000;
    createEditor();
    createPopupMenu();

    WindowMenuItem = new QAction("Inserted", this);
    WindowMenuItem->setObjectName("WindowMenuItem");
    WindowMenuItem->setCheckable(true);
    connect(WindowMenuItem, &QAction::triggered, this, &TChildForm::WindowMenuItemClick);
    // The form is the action's parent, so the action dies with the window and Qt then takes it out
    // of the menu that shows it.
    m_main.InsertWindowMenuItem(WindowMenuItem);

    HintTimer = new QTimer(this);
    HintTimer->setObjectName("HintTimer");
    // Only the interval is set here, in milliseconds; the constructor does not start the timer.
    HintTimer->setInterval(800);
    DebugPlugin = std::make_unique<TDebugSupportPlugin>(*this);
}

// Members are destroyed before QWidget deletes its children, so without the explicit delete the
// control would outlive the highlighters held by the unique pointers.
TChildForm::~TChildForm()
{
    // The editor goes before the highlighters its lexer reads.
    SynEdit->viewport()->removeEventFilter(this);
    // Both filters go first, so that events sent while the control is being deleted no longer
    // reach this half-destroyed form.
    SynEdit->removeEventFilter(this);
    delete SynEdit;
    // eventFilter tests this pointer before it touches the control.
    SynEdit = nullptr;
}

void TChildForm::createEditor()
{
    SynEdit = new QsciScintilla(this);
    SynEdit->setObjectName("SynEdit");
    SynEdit->setUtf8(false);
    // New lines typed by the user end in '\n' alone, the same line end that SetLines writes.
    SynEdit->setEolMode(QsciScintilla::EolUnix);
    Lexer = new MumpsLexer(SynMumps.get(), SynEdit);
    SynEdit->setLexer(Lexer);
    SynEdit->setCaretLineVisible(false);
    // Makes Qt emit customContextMenuRequested, which createPopupMenu answers with PopupMenu1, in
    // place of the control's built-in menu.
    SynEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse events of a scroll area arrive at its viewport, but focus events at the control
    // itself, so the filter is needed on both.
    SynEdit->viewport()->installEventFilter(this);
    SynEdit->installEventFilter(this); // its loss of focus hides the value hint
    // Ctrl+U upper-cases the selection, Ctrl+L lower-cases it.
    QsciCommandSet* commands = SynEdit->standardCommands();
    if (QsciCommand* upper = commands->find(QsciCommand::SelectionUpperCase))
        upper->setKey(QKeyCombination(Qt::CTRL, Qt::Key_U).toCombined());
    // QScintilla binds Ctrl+L to cutting a line by default. That binding is cleared before the key
    // is given to lower-casing; clearing it afterwards could take the key away again.
    if (QsciCommand* lineCut = commands->find(QsciCommand::LineCut))
        lineCut->setKey(0);
    if (QsciCommand* lower = commands->find(QsciCommand::SelectionLowerCase))
        lower->setKey(QKeyCombination(Qt::CTRL, Qt::Key_L).toCombined());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SynEdit);
    // Focus given to the form goes on to the control, so typing works as soon as the window is
    // activated.
    setFocusProxy(SynEdit);
}

void TChildForm::createPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    auto add = [this](const char* name, const char* text, const char* keys) {
        auto* action = PopupMenu1->addAction(text);
        action->setObjectName(name);
        action->setShortcut(QKeySequence(keys));
        // The shortcuts belong to the main menu; here they are only shown.
        action->setShortcutContext(Qt::WidgetShortcut);
        return action;
    };
    Undo1 = add("Undo1", "Undo", "Ctrl+Z");
    Redo1 = add("Redo1", "Redo", "Shift+Ctrl+Z");
    PopupMenu1->addSeparator();
    Copy1 = add("Copy1", "Copy", "Ctrl+C");
    Cut1 = add("Cut1", "Cut", "Ctrl+X");
    Paste1 = add("Paste1", "Paste", "Ctrl+V");
    PopupMenu1->addSeparator();
    Save1 = add("Save1", "Save", "Ctrl+S");
    PopupMenu1->addSeparator();
    Search1 = add("Search1", "Search...", "Ctrl+F");
    Replace1 = add("Replace1", "Replace...", "Ctrl+R");
    Compile1 = add("Compile1", "Compile", "Ctrl+F9");
    PopupMenu1->addSeparator();
    Close1 = add("Close1", "Close", "Ctrl+F4");
    // The separator and the label item start hidden and are shown together by SynEditMouseDown
    // when a right press lands on a label reference.
    N5 = PopupMenu1->addSeparator();
    N5->setObjectName("N5");
    N5->setVisible(false);
    GoToLabel1 = add("GoToLabel1", "Go to Label", "");
    GoToLabel1->setVisible(false);

    connect(Undo1, &QAction::triggered, &m_main, &TMainForm::miUndoClick);
    connect(Redo1, &QAction::triggered, &m_main, &TMainForm::miRedoClick);
    connect(Copy1, &QAction::triggered, &m_main, &TMainForm::miCopyClick);
    connect(Cut1, &QAction::triggered, &m_main, &TMainForm::miCutClick);
    connect(Paste1, &QAction::triggered, &m_main, &TMainForm::miPasteClick);
    connect(Save1, &QAction::triggered, &m_main, &TMainForm::miSaveClick);
    // Search, replace and compile come with their own commands; until then the items
    // keep their places, disabled like the main menu's.
    for (QAction* later : {Search1, Replace1, Compile1})
        later->setEnabled(false);
    Search1->setEnabled(true);
    Replace1->setEnabled(true);
    connect(Search1, &QAction::triggered, &m_main, &TMainForm::miSearchClick);
    connect(Replace1, &QAction::triggered, &m_main, &TMainForm::miReplaceClick);
    // Closes the surrounding sub-window rather than the form; Qt then asks the form through
    // closeEvent, which can still refuse.
    connect(Close1, &QAction::triggered, this, [this] {
        if (QMdiSubWindow* window = SubWindow())
            window->close();
    });
    connect(GoToLabel1, &QAction::triggered, this, &TChildForm::GoToLabelReference);
    Compile1->setEnabled(true);
    connect(Compile1, &QAction::triggered, &m_main, &TMainForm::miCompileSelectedClick);
    // The signal reports the point in the control's coordinates, while popup wants screen
    // coordinates.
    connect(SynEdit, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { PopupMenu1->popup(SynEdit->mapToGlobal(point)); });
}

std::vector<std::string> TChildForm::Lines() const
{
    return SplitRoutineText(toBytes(SynEdit->text()));
}

// Every line, the last included, gets a line end: "A" and "B" become "A\nB\n", which the control
// counts as three lines, the third empty. No lines give an empty text.
void TChildForm::SetLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    SynEdit->setText(toQString(text));
    // Without this, Undo could step back behind the loaded text to what the control held before.
    SynEdit->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
    SetModified(false);
}

// Deletes spaces and tabs at the line ends and tells whether there were any. Only characters
// before a line end go, so the line count taken at the start stays right, but positions shift and
// are asked for anew on each line.
bool TChildForm::TrimTrailingBlanks()
{
    bool trimmed = false;
    const long count = SynEdit->SendScintilla(QsciScintilla::SCI_GETLINECOUNT);
    for (long line = 0; line < count; ++line) {
        const long start = SynEdit->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
        const long end = SynEdit->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line);
        long kept = end;
        // Walks back from the line end to just behind the last character to keep. For "Q" and two
        // spaces at positions 0 to 2, kept goes from 3 to 1 and two characters are deleted; a line
        // of blanks alone becomes empty.
        while (kept > start) {
            const long c = SynEdit->SendScintilla(QsciScintilla::SCI_GETCHARAT, kept - 1);
            if (c != ' ' && c != '\t')
                break;
            --kept;
        }
        if (kept == end)
            continue;
        // The undo group opens at the first deletion, so one Undo brings all the blanks back and a
        // routine without any gets no empty undo step. The matching end below depends on the same
        // flag.
        if (!trimmed)
            SynEdit->SendScintilla(QsciScintilla::SCI_BEGINUNDOACTION);
        trimmed = true;
        SynEdit->SendScintilla(QsciScintilla::SCI_DELETERANGE, kept, end - kept);
    }
    if (trimmed)
        SynEdit->SendScintilla(QsciScintilla::SCI_ENDUNDOACTION);
    return trimmed;
}

// Two sources count: the control's own flag follows edits and is cleared when Undo returns to the
// saved text, while the mark set by SetModified(true) stays until SetModified(false).
bool TChildForm::Modified() const
{
    return m_markedModified || SynEdit->isModified();
}

void TChildForm::SetModified(bool modified)
{
    // The editor can only be told that its text is saved; "changed" is kept here.
    m_markedModified = modified;
    if (!modified)
        SynEdit->setModified(false);
}

bool TChildForm::ReadOnly() const
{
    return SynEdit->isReadOnly();
}

void TChildForm::SetReadOnly(bool readOnly)
{
    SynEdit->setReadOnly(readOnly);
}

// Null while the form's direct parent is not a sub-window, so callers test the result.
QMdiSubWindow* TChildForm::SubWindow() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

// The lexer keeps the address, so a highlighter passed in must live for as long as it is in use
// here.
void TChildForm::UseHighlighter(TSynCustomHighlighter& highlighter)
{
    if (Lexer->highlighter() != &highlighter)
        Lexer->setHighlighter(&highlighter);
}

// Empty while the routine has no name; closeEvent passes that empty text on as it is.
std::string TChildForm::RoutineEntry() const
{
    return RoutineName.empty() ? std::string() : RoutineEntryText(RoutineName, RoutineType);
}

// Decides about one match found at line and index: ConfirmReplace answers when it is set,
// otherwise a message box does.
TSynReplaceAction TChildForm::SynEditReplaceText(const QString& search, const QString& replace,
                                                 int line, int index)
{
    // Replacing a text by itself would change nothing, so the user is not asked.
    if (search == replace)
        return raSkip;
    const int position = SynEdit->positionFromLineIndex(line, index);
    const int x = static_cast<int>(
        SynEdit->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0L, long(position)));
    const int y = static_cast<int>(
        SynEdit->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0L, long(position)));
    // Scintilla gives the match's point relative to the viewport; it is turned into screen
    // coordinates, like the form's rectangle below, so that ConfirmReplace can compare the two.
    const QPoint match = SynEdit->viewport()->mapToGlobal(QPoint(x, y));
    const QRect area(mapToGlobal(QPoint(0, 0)), size());
    const int lineHeight =
        static_cast<int>(SynEdit->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, long(line)));
    if (ConfirmReplace)
        return ConfirmReplace(search, area, match, lineHeight);
    const int answer = platform::showMessage(
        this, "Confirm", "Replace this occurrence of '" + search + "'?", QMessageBox::Question,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll | QMessageBox::Cancel);
    // Every answer other than Yes, No and Yes to All becomes raCancel.
    switch (answer) {
    case QMessageBox::Yes:
        return raReplace;
    case QMessageBox::No:
        return raSkip;
    case QMessageBox::YesToAll:
        return raReplaceAll;
    default:
        return raCancel;
    }
}

void TChildForm::SynEditMouseDown(Qt::MouseButton button, const QPoint& point)
{
    const int gutter = SynEdit->marginWidth(0) + SynEdit->marginWidth(1);
    // Set on each press, before the early return. With a gutter of 40 pixels a press at x = 37 is
    // kept and one at 38 is not. The point (-100, -100) stands for no gutter press: a release
    // inside the viewport is at least 20000 square pixels away from it, far over the limit of
    // isGutterClick.
    GutterPressPoint = point.x() < gutter - 2 ? point : QPoint(-100, -100);
    // With a selection the caret must stay where it is, or the selection that Copy and Cut work on
    // would be lost.
    if (button != Qt::RightButton || SynEdit->hasSelectedText())
        return;
    const long position =
        SynEdit->SendScintilla(QsciScintilla::SCI_POSITIONFROMPOINT,
                               static_cast<unsigned long>(point.x()), static_cast<long>(point.y()));
    int line = 0;
    int index = 0;
    SynEdit->lineIndexFromPosition(static_cast<int>(position), &line, &index);
    // The caret follows the right press, so commands chosen from the menu act at the place that
    // was clicked.
    SynEdit->setCursorPosition(line, index);
    // The control returns the line with its line end, which must not become part of the reference.
    std::string text = toBytes(SynEdit->text(line));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    // The character index can serve as a byte index because in this mode one character is one
    // byte.
    const std::string reference = LabelReferenceAt(text, index);
    LabelReference = toQString(reference);
    N5->setVisible(!reference.empty());
    GoToLabel1->setVisible(!reference.empty());
    if (!reference.empty())
        GoToLabel1->setText("Go to '" + LabelReference + "' as Label");
}

namespace {

// A press and a release in the gutter make a click when they lie at most 12 square pixels
// apart; a drag makes none.
bool isGutterClick(const QPoint& press, const QPoint& release)
{
    // Squares are compared, so no root is needed: a move of 2 by 2 gives 8 and is a click, 2 by 3
    // gives 13 and is a drag.
    const QPoint d = release - press;
    return d.x() * d.x() + d.y() * d.y() <= 12;
}

// The 0-based line of the row under point; -1 below the text.
int lineOfRow(QsciScintilla& editor, const QPoint& point)
{
    const long height = editor.SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0UL);
    // The height is a divisor below, so zero must be caught here; a pointer dragged above the
    // viewport has a negative y.
    if (height <= 0 || point.y() < 0)
        return -1;
    // Counts display rows, which differ from document lines when lines are wrapped or folded. With
    // first visible row 10, height 20 and y = 45 this is row 12.
    const long row =
        editor.SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE) + point.y() / height;
    // The rows the text takes, its last line's wrapped rows included.
    const auto last =
        static_cast<unsigned long>(editor.SendScintilla(QsciScintilla::SCI_GETLINECOUNT) - 1);
    // If the last line starts at row 30 and takes two rows, rows is 32: row 31 still belongs to it
    // and row 32 is the blank space below the text.
    const long rows = editor.SendScintilla(QsciScintilla::SCI_VISIBLEFROMDOCLINE, last) +
                      editor.SendScintilla(QsciScintilla::SCI_WRAPCOUNT, last);
    if (row >= rows)
        return -1;
    return static_cast<int>(editor.SendScintilla(QsciScintilla::SCI_DOCLINEFROMVISIBLE,
                                                 static_cast<unsigned long>(row)));
}

} // namespace

bool TChildForm::eventFilter(QObject* watched, QEvent* event)
{
    if (SynEdit && watched == SynEdit->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        SynEditMouseDown(mouse->button(), mouse->position().toPoint());
    }
    // The gutter click: the release, close to the press (GutterPressPoint).
    if (SynEdit && watched == SynEdit->viewport() && event->type() == QEvent::MouseButtonRelease &&
        OnGutterClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint point = mouse->position().toPoint();
        const int gutter = SynEdit->marginWidth(0) + SynEdit->marginWidth(1);
        // The release may lie anywhere in the gutter, but the press had to be at least two pixels
        // further in to be remembered.
        if (mouse->button() == Qt::LeftButton && point.x() < gutter &&
            isGutterClick(GutterPressPoint, point)) {
            // A click beside the blank space below the text gives -1 and is not reported.
            if (const int line = lineOfRow(*SynEdit, point); line >= 0)
                OnGutterClick(*this, line);
        }
    }
    if (SynEdit && watched == SynEdit && event->type() == QEvent::FocusOut && OnEditorLeave)
        OnEditorLeave(*this);
    if (SynEdit && watched == SynEdit->viewport()) {
        if (event->type() == QEvent::MouseMove && OnEditorMouseMove)
            OnEditorMouseMove(*this, static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::Leave && OnEditorLeave)
            OnEditorLeave(*this);
    }
    // The events are only observed, so they go on and the control still handles them as usual.
    return QWidget::eventFilter(watched, event);
}

// Follows the reference found by the last right press: "INIT^UTIL" opens routine UTIL and goes to
// INIT, while "INIT" alone stays in this routine. Nothing happens in a routine of type INC.
void TChildForm::GoToLabelReference()
{
    if (LabelReference.isEmpty() || SameRoutineType(RoutineType, "INC"))
        return;
    const QString label = LabelReference.section('^', 0, 0);
    const QString routine = LabelReference.section('^', 1, 1);
    if (routine.isEmpty()) {
        m_main.GoToLabelOffset(label);
        return;
    }
    const std::string name = toBytes(routine);
    // A reference names a routine only when it is a valid name; anything else names none.
    if (!IsValidRoutineName(name))
        return;
    // The command refers to local variables, so it relies on RunServerCommand running it before
    // returning. The MAC routine is tried first and INT only when that gave no window; the label
    // is looked for only after one of them has opened.
    m_main.RunServerCommand([&] {
        TChildForm* target = m_main.OpenRoutine(name, "MAC", RoutineNameSpace);
        if (!target)
            target = m_main.OpenRoutine(name, "INT", RoutineNameSpace);
        if (target)
            m_main.GoToLabelOffset(label);
    });
}

void TChildForm::WindowMenuItemClick()
{
    // Without a sub-window there is nothing to show; a minimized one is restored before it is
    // raised and activated.
    if (QMdiSubWindow* window = SubWindow()) {
        if (window->isMinimized())
            window->showNormal();
        window->show();
        window->raise();
        m_main.ActivateChild(*this);
    }
}

void TChildForm::closeEvent(QCloseEvent* event)
{
    if (Modified()) {
        // The main window's Close asks whether to save and closes again when allowed.
        event->ignore();
        // The zero timer lets this close event finish before CloseChild runs. The main form as
        // context drops the call if that form is gone, and the QPointer covers this window being
        // deleted in between. A second close gets through only once Modified is false.
        QTimer::singleShot(0, &m_main, [main = &m_main, self = QPointer<TChildForm>(this)] {
            if (self)
                main->CloseChild(*self);
        });
        return;
    }
    // Reached only when the window really closes, so a refused close adds no entry to the recently
    // used list.
    m_main.AddRecentlyUsed(RoutineEntry());
    event->accept();
}

} // namespace oskra::routineeditor
