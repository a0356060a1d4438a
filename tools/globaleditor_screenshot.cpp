// Saves a screenshot of the Global Editor's window: starts an oskrad in a temporary
// installation, opens the window on ^Person of SAMPLES, expands a node, selects a value
// and grabs the window to the PNG file named on the command line. Run it under
// xvfb-run; it is a tool for looking at the window, not a test.
#include "tests/support/OskradProcess.h"

#include "globaleditor/GlobalEditorForm.h"
#include "globaleditor/GlobalEditorStartup.h"
#include "globaleditor/GlobalTreeModel.h"

#include <QApplication>
#include <QTest>
#include <QTreeView>

#include <cstdio>

using namespace oskra::globaleditor;
using namespace oskra::connection;

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: globaleditor_screenshot FILE.png [REFERENCE]\n");
        return 2;
    }
    oskra::testing::OskradProcess server;
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", server.errorText().c_str());
        return 1;
    }
    TForm1 form;
    const QString name = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString("^Person");
    if (!StartGlobalEditor(form, {"-host", "127.0.0.1", "-port", QString::number(server.port()),
                                  "-database", "SAMPLES", "-name", name}))
        return 1;
    form.show();
    QTest::qWait(300);
    GlobalTreeModel& model = *form.TreeModel;
    if (const QModelIndex top = model.index(0, 0); top.isValid()) {
        form.TreeView->setCurrentIndex(top);
        if (const QModelIndex first = model.index(0, 0, top); first.isValid()) {
            form.TreeView->expand(first);
            if (const QModelIndex address = model.index(0, 0, first); address.isValid()) {
                form.TreeView->expand(address);
                const QModelIndex value = model.index(0, 0, address);
                form.TreeView->setCurrentIndex(value.isValid() ? value : first);
            }
        }
    }
    QTest::qWait(300);
    const bool saved = form.grab().save(QString::fromLocal8Bit(argv[1]));
    form.close();
    return saved ? 0 : 1;
}
