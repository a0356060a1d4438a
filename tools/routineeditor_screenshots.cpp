// Saves screenshots of the Routine Editor: starts an oskrad in a temporary installation,
// opens the main window on SAMPLES with HELLO (INT) and SHAPES (MAC) tiled side by side,
// with HELLO and a routine with a syntax error compiled into the compile list, and grabs
// the screen to DIR/routineeditor-main.png; then the list's pop-up menu to
// DIR/routineeditor-compile-menu.png; then shows the Open Routine dialog over it, listing
// the INT routines, and grabs DIR/routineeditor-open.png; then Search in Files, its
// dialog filled in (DIR/routineeditor-searchdialog.png) and the Search page it writes
// (DIR/routineeditor-search.png). Run it under
// xvfb-run with the xcb platform; it is a tool for looking at the windows, not a test.
#include "tests/support/OskradProcess.h"

#include "routineeditor/ChildForm.h"
#include "routineeditor/MainForm.h"
#include "routineeditor/RoutineEditorStartup.h"
#include "routineeditor/RoutineQueries.h"
#include "routineeditor/RoutinesForm.h"
#include "routineeditor/search/SearchDialogs.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace oskra::routineeditor;

namespace {

bool grabScreen(const QString& file)
{
    // An event loop that waits, so the idle handler fills captions and the status bar.
    QEventLoop loop;
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
    return QGuiApplication::primaryScreen()->grabWindow(0).save(file);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: routineeditor_screenshots DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    oskra::testing::OskradProcess server;
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", server.errorText().c_str());
        return 1;
    }
    TMainForm form;
    if (!StartRoutineEditor(form, {"-host", "127.0.0.1", "-port", QString::number(server.port()),
                                   "-database", "SAMPLES", "-name", "HELLO"}))
        return 1;
    form.resize(1000, 700);
    form.move(10, 10);
    form.show();
    (void)QTest::qWaitFor([&] { return !form.ConnectTimer->isActive(); }, 10000);
    form.OpenRoutine("SHAPES", "MAC", "");
    form.miTileClick();
    if (TChildForm* hello = form.FindRoutineWindow("HELLO", "INT", ""))
        hello->SynEdit->setCursorPosition(6, 4);
    RoutineQueries(form.Access())
        .store("SAMPLES", "BROKEN", "INT", {"BROKEN ; a fault", " s x=1", " s x=(1", " q"});
    form.CompileRoutine("HELLO", "INT");
    form.CompileRoutine("BROKEN", "INT");
    bool saved = grabScreen(dir + "/routineeditor-main.png");
    form.lbCompile->setCurrentRow(form.lbCompile->count() - 2);
    const QRect line = form.lbCompile->visualItemRect(form.lbCompile->currentItem());
    form.pmSearchCompile->popup(form.lbCompile->viewport()->mapToGlobal(line.center()));
    saved = grabScreen(dir + "/routineeditor-compile-menu.png") && saved;
    form.pmSearchCompile->close();

    TOpenRoutineForm open(&form);
    open.Connection = &form.Access();
    open.SelectType("INT");
    open.show();
    (void)QTest::qWaitFor([&] { return !open.Timer1->isActive(); }, 5000);
    open.cbName->setEditText("H*");
    saved = grabScreen(dir + "/routineeditor-open.png") && saved;
    open.close();

    // Search in Files: the dialog filled in, then the page it writes.
    QTimer::singleShot(300, [&] {
        auto* search = qobject_cast<TRoutineSearchDialog*>(QApplication::activeModalWidget());
        if (!search)
            return;
        search->SetSearchText("person");
        search->cbName->setEditText("*");
        search->SetTypeText("ALL Types");
        saved = grabScreen(dir + "/routineeditor-searchdialog.png") && saved;
        search->btnOK->click();
    });
    form.miSearchInFilesClick();
    saved = grabScreen(dir + "/routineeditor-search.png") && saved;
    for (TChildForm* window : form.ChildForms())
        window->SetModified(false);
    form.close();
    return saved ? 0 : 1;
}
