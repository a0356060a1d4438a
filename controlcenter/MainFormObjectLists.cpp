// The main window's part of the routines, globals and bytecode pages: their pop-up menus,
// "Edit" and double-click, "First Lines..." and "Compile...", and "Show Mapped Globals".
// Every command goes to the selected node's payload, which is the page's node.
#include "controlcenter/MainForm.h"

#include "controlcenter/ObjectListNodes.h"
#include "controlcenter/ObjectListView.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>

namespace oskra::controlcenter {

namespace {

// The commands run inside slots, and Qt does not support exceptions passing through its signal
// delivery, so they have to be caught before the slot returns.
template <typename Command> void guardedCommand(QWidget* window, Command command)
{
    try {
        command();
    } catch (const std::exception& error) {
        platform::showException(window, error);
    }
}

// The menu owns the new action, so the returned pointer is valid only as long as the menu.
QAction* addItem(QMenu* menu, const char* objectName, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(objectName);
    return action;
}

} // namespace

void TMainForm::createObjectListMenus()
{
    // miRefresh, miDelete, miImport and miExport are the window's shared actions and must exist
    // before this runs; their handlers and enabled state are the same in every menu.
    pmRoutines = new QMenu(this);
    pmRoutines->setObjectName("pmRoutines");
    pmrEdit = addItem(pmRoutines, "pmrEdit", "Edit");
    // This only marks the item as the default; the double-click is connected separately in
    // connectObjectListSignals.
    pmRoutines->setDefaultAction(pmrEdit);
    pmRoutines->addAction(miRefresh);
    pmRoutines->addSeparator();
    pmRoutines->addAction(miDelete);
    pmrFirstLine = addItem(pmRoutines, "pmrFirstLine", "First Lines...");
    pmRoutines->addSeparator();
    pmRoutines->addAction(miImport);
    pmRoutines->addAction(miExport);
    pmRoutines->addSeparator();
    pmrCompile = addItem(pmRoutines, "pmrCompile", "Compile...");

    pmGlobals = new QMenu(this);
    pmGlobals->setObjectName("pmGlobals");
    pmgEdit = addItem(pmGlobals, "pmgEdit", "Edit");
    pmGlobals->setDefaultAction(pmgEdit);
    pmGlobals->addAction(miRefresh);
    pmGlobals->addSeparator();
    pmGlobals->addAction(miDelete);
    pmGlobals->addSeparator();
    pmGlobals->addAction(miImport);
    pmGlobals->addAction(miExport);

    pmBytecode = new QMenu(this);
    pmBytecode->setObjectName("pmBytecode");
    pmBytecode->addAction(miRefresh);
    pmBytecode->addSeparator();
    pmBytecode->addAction(miDelete);
    pmBytecode->addSeparator();
    pmBytecode->addAction(miImport);
    pmBytecode->addAction(miExport);
}

void TMainForm::connectObjectListSignals()
{
    const struct
    {
        ObjectListView* list;
        QMenu* menu;
    } pages[] = {{lvRoutines, pmRoutines}, {lvGlobals, pmGlobals}, {lvBytecode, pmBytecode}};
    // The pointers are copied into each lambda, because the pages array is gone when the signal
    // arrives.
    for (const auto& page : pages)
        connect(page.list, &ObjectListView::contextMenuAt, this,
                [list = page.list, menu = page.menu](const QPoint& at) {
                    // The focus must be in the list before the menu opens: miDeleteClick does
                    // nothing unless a list has it.
                    list->setFocus();
                    menu->popup(at);
                });
    // The bytecode list is left out, as its menu has no "Edit" either.
    for (ObjectListView* list : {lvRoutines, lvGlobals})
        connect(list, &ObjectListView::itemActivated, this, &TMainForm::lvObjectsEditClick);
    connect(pmrEdit, &QAction::triggered, this, &TMainForm::lvObjectsEditClick);
    connect(pmgEdit, &QAction::triggered, this, &TMainForm::lvObjectsEditClick);
    connect(pmrFirstLine, &QAction::triggered, this, &TMainForm::pmrFirstLineClick);
    connect(pmrCompile, &QAction::triggered, this, &TMainForm::pmrCompileClick);
    // clicked reports only the user's change, and the list is refreshed only while a globals node
    // is selected, since miRefreshClick would otherwise refresh some other node.
    connect(cbGlobalsSystem, &QCheckBox::clicked, this, [this] {
        if (dynamic_cast<TGlobals*>(SelectedPayload()))
            miRefreshClick();
    });
}

void TMainForm::lvObjectsEditClick()
{
    // The cast gives nullptr when nothing is selected or the node has no object list, and the
    // command is then ignored.
    if (auto* node = dynamic_cast<TObjectListNode*>(SelectedPayload()))
        guardedCommand(this, [node] { node->Edit(); });
}

void TMainForm::pmrFirstLineClick()
{
    // Only routines nodes have this command; for another node the cast fails and nothing happens.
    if (auto* node = dynamic_cast<TRoutines*>(SelectedPayload()))
        guardedCommand(this, [node] { node->FirstLines(); });
}

void TMainForm::pmrCompileClick()
{
    if (auto* node = dynamic_cast<TRoutines*>(SelectedPayload()))
        guardedCommand(this, [node] { node->Compile(); });
}

} // namespace oskra::controlcenter
