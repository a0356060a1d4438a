/*
 * Builds the debugger's four dockless list widgets and the watch dialog on top of one shared
 * TOskraDebugger, which owns the breakpoints, watches, frames and system values they show. Each
 * view copies that data into a tree in Redisplay, and row i of a filled list stands for element i
 * of the matching vector, so handlers turn the current row straight into an index. Commands that
 * may reach the server go through RunCommand, while purely local edits change the vector directly.
 * Whenever the vectors change, Redisplay has to run again or the rows no longer match the data.
 */
#include "debugger/DebugViews.h"

#include "platform/ByteText.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace oskra::debugger {

using platform::toBytes;
using platform::toQString;

namespace {

// Placeholder shown while the job is not paused. The text sits in the second column and the first
// stays empty; the tree that receives the item takes ownership of it.
QTreeWidgetItem* notAccessibleRow()
{
    return new QTreeWidgetItem({"", toQString(std::string(NotAccessibleRow))});
}

} // namespace

// Sets up what the views share, but cannot fill them: Redisplay is pure virtual here and the list
// does not exist yet. Each derived constructor therefore creates its list first and calls
// Redisplay last.
TDebugView::TDebugView(TOskraDebugger& debugger, const char* name, const QString& caption,
                       QWidget* parent)
    : QWidget(parent), m_debugger(debugger)
{
    // Default runner, which turns a std::exception into a message box so it does not escape into
    // Qt's event handling. Code after a RunCommand call still runs when the command failed.
    RunCommand = [this](const std::function<void()>& command) {
        try {
            command();
        } catch (const std::exception& error) {
            platform::showException(this, error);
        }
    };
    setObjectName(name);
    setWindowTitle(caption);
    // Closing a view destroys it, so a pointer kept elsewhere must be cleared or guarded, for
    // instance with QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
}

// Creates the tree and puts it in the layout the constructor made. Widths apply by column
// position, and the focus proxy hands focus given to the view on to the list, where the shortcuts
// work.
QTreeWidget* TDebugView::makeList(const char* name, const QStringList& columns,
                                  const QList<int>& widths)
{
    auto* list = new QTreeWidget(this);
    list->setObjectName(name);
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With this policy the actions added to the list also form its context menu, in the order they
    // were added.
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, widths[i]);
    layout()->addWidget(list);
    setFocusProxy(list);
    return list;
}

void TDebugView::closeOnEscape()
{
    auto* escape = new QAction(this);
    escape->setShortcut(Qt::Key_Escape);
    // The list normally holds the focus, not the view itself, so the shortcut must also cover
    // child widgets.
    escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QAction::triggered, this, &QWidget::close);
    addAction(escape);
}

// ---- Breakpoint List ----------------------------------------------------------------------

TBreakpointsForm::TBreakpointsForm(TOskraDebugger& debugger, QWidget* parent)
    : TDebugView(debugger, "BreakpointsForm", "Breakpoint List", parent)
{
    lwBreakpoints = makeList("lwBreakpoints", {"Label", "Routine", "Database"}, {100, 100, 100});
    auto action = [this](const char* name, const char* text, QKeySequence keys) {
        auto* item = new QAction(text, lwBreakpoints);
        item->setObjectName(name);
        item->setShortcut(keys);
        // The key works only while this list has the focus, so Delete here does not clash with the
        // same key in the watch list or an editor.
        item->setShortcutContext(Qt::WidgetShortcut);
        lwBreakpoints->addAction(item);
        return item;
    };
    miGoto = action("miGoto", "Open Source at Label", {});
    miDelete = action("miDelete", "Delete", Qt::Key_Delete);
    miDeleteAll = action("miDeleteAll", "Delete All", {});
    connect(miGoto, &QAction::triggered, this, [this] {
        // With no current item the index is -1, which the check below rejects. OnOpenSource is
        // tested at trigger time because the owner can set it only after construction.
        const int row = lwBreakpoints->indexOfTopLevelItem(lwBreakpoints->currentItem());
        if (row >= 0 && row < static_cast<int>(m_debugger.Breakpoints.size()) && OnOpenSource)
            OnOpenSource(m_debugger.Breakpoints[row]);
    });
    connect(lwBreakpoints, &QTreeWidget::itemDoubleClicked, miGoto, &QAction::trigger);
    connect(miDelete, &QAction::triggered, this, &TBreakpointsForm::deleteRow);
    connect(miDeleteAll, &QAction::triggered, this, &TBreakpointsForm::deleteAll);
    closeOnEscape();
    Redisplay();
}

// Rebuilds the rows in vector order and restores the selection by position. After deleting row 1
// of 3, the former row 2 becomes current; if the last row was deleted, nothing is reselected here.
void TBreakpointsForm::Redisplay()
{
    const int current = lwBreakpoints->indexOfTopLevelItem(lwBreakpoints->currentItem());
    lwBreakpoints->clear();
    for (const TBreakpoint& b : m_debugger.Breakpoints) {
        // The label column shows label and offset, such as "START+2".
        auto* row = new QTreeWidgetItem({toQString(b.LabelName + "+" + std::to_string(b.Offset)),
                                         toQString(b.Routine), toQString(b.NameSpace)});
        row->setData(0, Qt::UserRole, b.Line);
        lwBreakpoints->addTopLevelItem(row);
    }
    if (current >= 0 && current < lwBreakpoints->topLevelItemCount())
        lwBreakpoints->setCurrentItem(lwBreakpoints->topLevelItem(current));
}

// Removes a breakpoint by toggling its own place, which also withdraws it from the server during a
// session.
void TBreakpointsForm::deleteRow()
{
    const int row = lwBreakpoints->indexOfTopLevelItem(lwBreakpoints->currentItem());
    if (row < 0 || row >= static_cast<int>(m_debugger.Breakpoints.size()))
        return;
    // A copy is needed: ToggleBreakpoint takes the routine by reference and erases the element
    // that a reference into the vector would point to.
    const TBreakpoint b = m_debugger.Breakpoints[row];
    RunCommand([&] { m_debugger.ToggleBreakpoint(b.NameSpace, b.Routine, b.Line); });
}

// Goes from the last element to the first, so a removal does not shift the ones still to visit:
// with three entries i is 2, 1, 0.
void TBreakpointsForm::deleteAll()
{
    RunCommand([this] {
        for (auto i = m_debugger.Breakpoints.size(); i-- > 0;) {
            // The size is read afresh because callbacks run inside ToggleBreakpoint; an index past
            // the end is passed over.
            if (i >= m_debugger.Breakpoints.size())
                continue;
            const TBreakpoint b = m_debugger.Breakpoints[i];
            m_debugger.ToggleBreakpoint(b.NameSpace, b.Routine, b.Line);
        }
    });
    // Outside the runner, so the list shows what is left even if an error stopped the loop
    // halfway.
    Redisplay();
}

// ---- Watch Properties and Watch List ------------------------------------------------------

TWatchEditForm::TWatchEditForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("WatchEditForm");
    setWindowTitle("Watch Properties");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("MUMPS Expression:", this));
    edtExpression = new QLineEdit(this);
    edtExpression->setObjectName("edtExpression");
    layout->addWidget(edtExpression);
    auto* group = new QGroupBox("View Style:", this);
    group->setObjectName("rgStyle");
    auto* columns = new QHBoxLayout(group);
    rgStyle = new QButtonGroup(this);
    for (int i = 0; i < static_cast<int>(WatchViewStyleNames.size()); ++i) {
        auto* button = new QRadioButton(toQString(std::string(WatchViewStyleNames[i])), group);
        // The button id is the style's numeric value, which Style and SetStyle cast back and
        // forth. The order of WatchViewStyleNames must therefore match the enum.
        rgStyle->addButton(button, i);
        columns->addWidget(button);
    }
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    SetStyle(TWatchViewStyle::AsIs);
}

TWatchViewStyle TWatchEditForm::Style() const
{
    // checkedId gives -1 when no button is checked; max turns that into style 0.
    return static_cast<TWatchViewStyle>(std::max(0, rgStyle->checkedId()));
}

void TWatchEditForm::SetStyle(TWatchViewStyle style)
{
    rgStyle->button(static_cast<int>(style))->setChecked(true);
}

TWatchesForm::TWatchesForm(TOskraDebugger& debugger, QWidget* parent)
    : TDebugView(debugger, "WatchesForm", "Watch List", parent)
{
    lwWatches = makeList("lwWatches", {"Expression", "Value"}, {150, 250});
    auto action = [this](const char* name, const char* text, QKeySequence keys) {
        auto* item = new QAction(text, lwWatches);
        item->setObjectName(name);
        item->setShortcut(keys);
        item->setShortcutContext(Qt::WidgetShortcut);
        lwWatches->addAction(item);
        return item;
    };
    miAdd = action("miAdd", "&Add...", Qt::Key_Insert);
    miEdit = action("miEdit", "Edit...", {});
    miDelete = action("miDelete", "Delete...", Qt::Key_Delete);
    miDeleteAll = action("miDeleteAll", "Delete All...", {});
    connect(miAdd, &QAction::triggered, this, &TWatchesForm::addWatch);
    connect(miEdit, &QAction::triggered, this, &TWatchesForm::editWatch);
    connect(lwWatches, &QTreeWidget::itemDoubleClicked, this, &TWatchesForm::editWatch);
    connect(miDelete, &QAction::triggered, this, &TWatchesForm::deleteWatch);
    connect(miDeleteAll, &QAction::triggered, this, &TWatchesForm::deleteAll);
    // Kept as a replaceable function so the add and edit paths can run without a modal dialog.
    RunDialog = [](TWatchEditForm& dialog) { return dialog.exec() == QDialog::Accepted; };
    Redisplay();
}

// A stored value counts only while the job is paused, since it may be outdated once the job runs
// on. When paused, an error text takes precedence over the value.
std::string TWatchesForm::ShownValue(const TOskraDebugger& debugger, const TWatch& watch)
{
    if (debugger.State != dsPaused)
        return std::string(NotAccessibleValue);
    return watch.ErrorText.empty() ? watch.Value : watch.ErrorText;
}

void TWatchesForm::Redisplay()
{
    const int current = lwWatches->indexOfTopLevelItem(lwWatches->currentItem());
    lwWatches->clear();
    for (const TWatch& watch : m_debugger.Watches)
        lwWatches->addTopLevelItem(new QTreeWidgetItem(
            {toQString(watch.Expression), toQString(ShownValue(m_debugger, watch))}));
    if (current >= 0 && current < lwWatches->topLevelItemCount())
        lwWatches->setCurrentItem(lwWatches->topLevelItem(current));
}

void TWatchesForm::addWatch()
{
    TWatchEditForm dialog(this);
    if (!RunDialog(dialog))
        return;
    // Surrounding blanks are removed, but an empty expression is not rejected.
    const std::string expression = toBytes(dialog.edtExpression->text().trimmed());
    RunCommand([&] { m_debugger.AddWatch({expression, "", "", dialog.Style()}); });
    // Added also when its evaluation failed.
    Redisplay();
}

void TWatchesForm::editWatch()
{
    const int row = lwWatches->indexOfTopLevelItem(lwWatches->currentItem());
    if (row < 0 || row >= static_cast<int>(m_debugger.Watches.size()))
        return;
    TWatchEditForm dialog(this);
    dialog.edtExpression->setText(toQString(m_debugger.Watches[row].Expression));
    dialog.SetStyle(m_debugger.Watches[row].ViewStyle);
    if (!RunDialog(dialog))
        return;
    TWatch& watch = m_debugger.Watches[row];
    // Edited expressions are kept as typed.
    watch.Expression = toBytes(dialog.edtExpression->text());
    watch.ViewStyle = dialog.Style();
    // Evaluation does nothing unless the job is paused; the old value then remains stored, but
    // ShownValue hides it.
    RunCommand([&] { m_debugger.EvaluateWatch(watch); });
    Redisplay();
}

void TWatchesForm::deleteWatch()
{
    const int row = lwWatches->indexOfTopLevelItem(lwWatches->currentItem());
    if (row < 0 || row >= static_cast<int>(m_debugger.Watches.size()))
        return;
    if (platform::showMessage(this, "Watch List", "Remove this watch?", QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Watches live only on this side, so removing one needs no server request and no RunCommand.
    m_debugger.Watches.erase(m_debugger.Watches.begin() + row);
    Redisplay();
}

void TWatchesForm::deleteAll()
{
    if (m_debugger.Watches.empty())
        return;
    if (platform::showMessage(this, "Watch List", "Remove all this watches?", QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    m_debugger.Watches.clear();
    Redisplay();
}

// ---- Call Stack ---------------------------------------------------------------------------

TStackForm::TStackForm(TOskraDebugger& debugger, QWidget* parent)
    : TDebugView(debugger, "StackForm", "Call Stack", parent)
{
    lwStack = makeList("lwStack", {"Context", "Place", "M Code"}, {100, 140, 250});
    // A frame whose place is "@" has no source to show, so the search moves up the list to the
    // nearest row that has one. With places "A+1^R", "@", "@", a double click on row 2 tries 2,
    // then 1, and shows row 0.
    connect(lwStack, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_debugger.State != dsPaused || !OnShowPlace)
            return;
        int row = lwStack->indexOfTopLevelItem(lwStack->currentItem());
        // Clamps the row to the frames that exist. With no frames it becomes -1 and the loop does
        // not start.
        row = std::min(row, static_cast<int>(m_debugger.Frames.size()) - 1);
        for (; row >= 0; --row) {
            if (m_debugger.Frames[row].Place != "@") {
                OnShowPlace(m_debugger.Frames[row].Place);
                return;
            }
        }
    });
    closeOnEscape();
    Redisplay();
}

void TStackForm::Redisplay()
{
    lwStack->clear();
    // The placeholder replaces the frames while the job runs or is detached, and the double click
    // handler makes the same state test, so it cannot be opened as a frame.
    if (m_debugger.State != dsPaused) {
        lwStack->addTopLevelItem(notAccessibleRow());
        return;
    }
    for (const StackFrame& frame : m_debugger.Frames)
        lwStack->addTopLevelItem(new QTreeWidgetItem(
            {toQString(frame.Context), toQString(frame.Place), toQString(frame.Code)}));
}

// ---- System Variables ---------------------------------------------------------------------

TSVNForm::TSVNForm(TOskraDebugger& debugger, QWidget* parent)
    : TDebugView(debugger, "SVNForm", "System Variables", parent)
{
    lwSVN = makeList("lwSVN", {"Name", "Value"}, {150, 300});
    closeOnEscape();
    Redisplay();
}

void TSVNForm::Redisplay()
{
    lwSVN->clear();
    if (m_debugger.State != dsPaused) {
        lwSVN->addTopLevelItem(notAccessibleRow());
        return;
    }
    // Names and values are paired by index. RefreshVariables keeps no more values than there are
    // names, which keeps this access in range; a shorter reply simply gives fewer rows.
    for (std::size_t i = 0; i < m_debugger.SystemValues.size(); ++i)
        lwSVN->addTopLevelItem(new QTreeWidgetItem({toQString(std::string(SystemVariableNames[i])),
                                                    toQString(m_debugger.SystemValues[i])}));
}

} // namespace oskra::debugger
