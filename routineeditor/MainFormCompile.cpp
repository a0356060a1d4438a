// The main window's compilation commands and its output lists: Compile Current, Compile
// All, compiling after a save, the compile-list writer, and the lists' shared pop-up menu
// with Go to Line. What is compiled, what the lines say and which line a list line names
// are decided in routineeditor/compile/; this file shows it and forwards the commands.
#include "routineeditor/MainForm.h"

#include "platform/ByteText.h"
#include "platform/HourglassCursor.h"
#include "platform/TimerSuspension.h"
#include "routineeditor/ChildForm.h"
#include "routineeditor/compile/CompileAllSelection.h"
#include "routineeditor/compile/CompileTexts.h"
#include "routineeditor/compile/ListLineTarget.h"
#include "routineeditor/compile/RoutineCompiler.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace oskra::routineeditor {

using platform::HourglassCursor;
using platform::TimerSuspension;
using platform::toBytes;
using platform::toQString;

namespace {

// One index serves both the TabSet1 tabs and the NB pages, so their order must match; TabSet1Click
// depends on the same match.
const int CompilePage = 0;

// A press with any button selects the line under the mouse and focuses the list, so that
// the pop-up menu and Go to Line act on the line that was clicked.
class ListPressSelects : public QObject
{
public:
    // The list becomes the parent and deletes this filter with itself. The filter sits on the
    // viewport because Qt delivers an item view's mouse events there, and itemAt expects viewport
    // coordinates too.
    ListPressSelects(QListWidget& list) : QObject(&list), m_list(list)
    {
        list.viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
            m_list.setFocus(Qt::MouseFocusReason);
            // A press below the last line finds no item and leaves the current line as it was.
            if (QListWidgetItem* item = m_list.itemAt(point))
                m_list.setCurrentItem(item);
        }
        // Returning false passes the press on, so the list still does its own handling, double
        // clicks included.
        return false;
    }

private:
    QListWidget& m_list;
};

} // namespace

void TMainForm::createCompileCommands()
{
    miCopyAll = pmSearchCompile->addAction("Copy All");
    miCopyAll->setObjectName("miCopyAll");
    miCopyLine = pmSearchCompile->addAction("Copy Line");
    miCopyLine->setObjectName("miCopyLine");
    pmSearchCompile->addSeparator();
    miGoToLine = pmSearchCompile->addAction("Go to Line");
    miGoToLine->setObjectName("miGoToLine");
    pmSearchCompile->addSeparator();
    miClearList = pmSearchCompile->addAction("Clear");
    miClearList->setObjectName("miClearList");
    connect(miCopyAll, &QAction::triggered, this, &TMainForm::miCopyAllClick);
    connect(miCopyLine, &QAction::triggered, this, &TMainForm::miCopyLineClick);
    connect(miGoToLine, &QAction::triggered, this, &TMainForm::miGoToLineClick);
    connect(miClearList, &QAction::triggered, this, &TMainForm::miClearListClick);

    // The notebook's tabs share the lists' menu.
    TabSet1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TabSet1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { pmSearchCompile->popup(TabSet1->mapToGlobal(point)); });
    for (QListWidget* list : {lbCompile, lbSearch}) {
        // Every line has the list's one font: the list need not measure each item it lays out.
        list->setUniformItemSizes(true);
        new ListPressSelects(*list);
        // The handler is bound to the list that was double-clicked, so it does not depend on the
        // page in front, unlike the menu commands, which ask CurrentOutputList.
        connect(list, &QListWidget::itemDoubleClicked, this, [this, list] { GoToListLine(*list); });
    }

    miCompileSelected->setEnabled(true);
    miCompileAll->setEnabled(true);
    connect(miCompileSelected, &QAction::triggered, this, &TMainForm::miCompileSelectedClick);
    connect(miCompileAll, &QAction::triggered, this, &TMainForm::miCompileAllClick);
}

// ---- the compile list -----------------------------------------------------------------------

void TMainForm::WriteCompileList(const std::string& text)
{
    // m_compileList holds the true lines, and the widget is brought into line by applying the
    // reported change. With 100 rows, removedFront 10 and firstChanged 89, ten rows go from the
    // top, row 89 is rewritten and further lines are appended. Row numbers therefore count after
    // the removal.
    const CompileList::Change change = m_compileList.write(text);
    CompileText = toQString(m_compileList.text());
    const std::vector<std::string>& lines = m_compileList.lines();
    const int count = static_cast<int>(lines.size());
    lbCompile->setUpdatesEnabled(false);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    for (int i = 0; i < change.removedFront && lbCompile->count() > 0; ++i)
        delete lbCompile->takeItem(0);
    for (int row = change.firstChanged; row < count; ++row) {
        const QString line = toQString(lines[row]);
        if (row < lbCompile->count())
            lbCompile->item(row)->setText(line);
        else
            lbCompile->addItem(line);
    }
    while (lbCompile->count() > count)
        delete lbCompile->takeItem(lbCompile->count() - 1);
    lbCompile->setUpdatesEnabled(true);
    if (count > 0)
        lbCompile->setCurrentRow(count - 1);
}

// Ends in a space when date and time are shown and is empty otherwise, so callers can put it in
// front of a line without a test. miCompileAllClick cuts the space off again for its header.
std::string TMainForm::CompileDatePrefix() const
{
    if (!Settings.ShowDateTime)
        return {};
    const QString now =
        QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    return toBytes(now) + " ";
}

void TMainForm::ShowCompilePanel()
{
    sbTools->setChecked(true);
    miOutputWindowClick(true);
    Splitter1->setVisible(true);
    TabSet1->setCurrentIndex(CompilePage);
    NB->setCurrentIndex(CompilePage);
}

// ---- compiling --------------------------------------------------------------------------------

void TMainForm::CompileRoutine(const std::string& name, const std::string& type)
{
    // Types that are not compiled leave the panel and the list untouched. An exception from the
    // compiler passes to the caller and no summary line is written; CompileAfterSave and
    // miCompileSelectedClick both catch it.
    if (!RoutineCompiler::IsCompiled(type))
        return;
    HourglassCursor hourglass;
    ShowCompilePanel();
    // A blank line separates compilations.
    if (!CompileText.isEmpty())
        WriteCompileList("\n");
    WriteCompileList(CompileRoutineLine(CompileDatePrefix(), name, type));
    RoutineCompiler compiler(*m_access,
                             [this](const std::string& text) { WriteCompileList(text); });
    const bool succeeded = compiler.compile(name, type);
    WriteCompileList(CompileRoutineSummary(CompileDatePrefix(), name, type, succeeded));
}

void TMainForm::CompileAfterSave(const std::string& name, const std::string& type)
{
    if (!RoutineCompiler::IsCompiled(type))
        return;
    // Set before compiling, so that a failed attempt counts too and miCompileSelectedClick, which
    // saves first, does not compile the same routine twice. Types that are not compiled leave the
    // flag alone.
    CompiledBySave = true;
    // The routine is stored by now: a failed compilation is reported, not the save undone.
    try {
        CompileRoutine(name, type);
    } catch (const std::exception& error) {
        showError(error);
    }
}

void TMainForm::miCompileSelectedClick()
{
    TChildForm* window = ActiveChild();
    if (!window)
        return;
    TimerSuspension suspended{CheckUpdate, DebugWait};
    // The window may be closed while miSaveClick runs, so the test after the save uses this
    // guarded pointer, which turns null in that case.
    QPointer<TChildForm> guard(window);
    try {
        if (!window->RoutineName.empty() &&
            !IsRoutineEditable(window->RoutineNameSpace, window->RoutineName))
            return;
        ShowCompilePanel();
        // The save is skipped when the window has no unsaved edits, has a name and a time stamp,
        // and the server reports the same stamp. The tests run from left to right, so the server
        // is not asked once an earlier one has failed.
        if (!window->Modified() && !window->RoutineName.empty() && !window->TimeStamp.empty() &&
            ReadRoutineStamp(window->RoutineName, window->RoutineType, window->RoutineNameSpace) ==
                window->TimeStamp) {
            // The server holds what the window shows: nothing to save first.
            CompileRoutine(window->RoutineName, window->RoutineType);
            return;
        }
        CompiledBySave = false;
        miSaveClick();
        // Compiles here when the save has not done so already. A window still modified or unnamed
        // after the save is left out, because the server does not hold the text it shows.
        if (guard && !CompiledBySave && !window->Modified() && !window->RoutineName.empty())
            CompileRoutine(window->RoutineName, window->RoutineType);
    } catch (const std::exception& error) {
        showError(error);
    }
}

void TMainForm::miCompileAllClick()
{
    miSaveAllClick();
    struct Routine
    {
        std::string name;
        std::string type;
    };
    std::vector<CompileCandidate> candidates;
    for (TChildForm* window : ChildForms()) {
        const bool editable = !window->RoutineName.empty() &&
                              IsRoutineEditable(window->RoutineNameSpace, window->RoutineName);
        candidates.push_back(
            {window->RoutineName, window->RoutineType, editable, window->Modified()});
    }
    // Names are taken now: a window may close while the list repaints.
    std::vector<Routine> routines;
    for (int index : CompileAllWindows(candidates))
        routines.push_back({candidates[index].name, candidates[index].type});
    if (routines.empty())
        return;

    HourglassCursor hourglass;
    if (!CompileText.isEmpty())
        WriteCompileList("\n");
    // The header needs the date and time, so it is left out when the prefix is empty. Taking one
    // character off the end removes the space that CompileDatePrefix added.
    if (const std::string prefix = CompileDatePrefix(); !prefix.empty())
        WriteCompileList(CompileAllHeader(prefix.substr(0, prefix.size() - 1),
                                          static_cast<int>(routines.size())));
    RoutineCompiler compiler(*m_access,
                             [this](const std::string& text) { WriteCompileList(text); });
    // The list repaints between requests; typing and clicks wait, so that no other command
    // sends requests (or resets cresult) in the middle of a compilation.
    compiler.afterRequest = [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    bool succeeded = true;
    try {
        // A false result marks the whole run as failed but goes on with the next routine; an
        // exception ends the run without a summary line.
        for (const Routine& routine : routines) {
            WriteCompileList(CompileRoutineLine({}, routine.name, routine.type));
            if (!compiler.compile(routine.name, routine.type))
                succeeded = false;
        }
    } catch (const std::exception& error) {
        showError(error);
        return;
    }
    WriteCompileList(CompileAllSummary(CompileDatePrefix(), succeeded));
}

// ---- the output lists' pop-up menu ----------------------------------------------------------

QListWidget* TMainForm::CurrentOutputList() const
{
    return NB->currentIndex() == CompilePage ? lbCompile : lbSearch;
}

void TMainForm::CopyTextToClipboard(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void TMainForm::miCopyAllClick()
{
    QListWidget* list = CurrentOutputList();
    QStringList lines;
    for (int row = 0; row < list->count(); ++row)
        lines << list->item(row)->text();
    CopyTextToClipboard(lines.join('\n'));
}

void TMainForm::miCopyLineClick()
{
    if (QListWidgetItem* item = CurrentOutputList()->currentItem(); item && item->isSelected())
        CopyTextToClipboard(item->text());
}

void TMainForm::miGoToLineClick()
{
    GoToListLine(*CurrentOutputList());
}

void TMainForm::miClearListClick()
{
    QListWidget* list = CurrentOutputList();
    list->clear();
    // m_compileList must be emptied along with the widget, since WriteCompileList relies on
    // matching row numbers. With CompileText empty, the next compilation also starts without the
    // blank separator line.
    if (list == lbCompile) {
        m_compileList.clear();
        CompileText.clear();
    }
}

void TMainForm::GoToListLine(QListWidget& list)
{
    QListWidgetItem* item = list.currentItem();
    if (!item || !item->isSelected())
        return;
    const std::string line = toBytes(item->text());
    // Each list has its own parser. A line that names no place in a routine gives no target, and
    // the command then does nothing.
    const std::optional<ListLineTarget> target =
        &list == lbCompile ? CompileLineTarget(line) : SearchLineTarget(line);
    if (!target)
        return;
    TChildForm* window = nullptr;
    try {
        OpenRoutine(target->routine, target->type, m_connect->NameSpace);
        window = FindRoutineWindow(target->routine, target->type, m_connect->NameSpace);
    } catch (const std::exception& error) {
        showError(error);
        return;
    }
    if (!window)
        return;
    QsciScintilla& editor = *window->SynEdit;
    const int row = std::clamp(target->line - 1, 0, std::max(0, editor.lines() - 1));
    editor.setCursorPosition(row, 0);
    editor.ensureLineVisible(row);
    // The focus moves later, in ToFocusTimer, once this handler has returned to the event loop. On
    // a double click the press has just given the focus to the list.
    FocusTarget = window;
    ToFocus->start();
}

} // namespace oskra::routineeditor
