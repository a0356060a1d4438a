// Saves a screenshot of the Global Editor's window: starts an oskrad in a temporary
// installation, opens the window on ^Person of SAMPLES, expands a node, selects a value
// and grabs the window to the PNG file named on the command line. Run it under
// xvfb-run; it is a tool for looking at the window, not a test.
#include "tests/support/OskradProcess.h"

#include "globaleditor/GlobalEditorForm.h"
#include "globaleditor/GlobalEditorStartup.h"

#include <QApplication>
#include <QTest>
#include <QTreeWidget>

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
    if (QTreeWidgetItem* top = form.TreeView->topLevelItem(0)) {
        form.TreeView->setCurrentItem(top);
        if (QTreeWidgetItem* first = top->child(0)) {
            first->setExpanded(true);
            if (QTreeWidgetItem* address = first->child(0)) {
                address->setExpanded(true);
                form.TreeView->setCurrentItem(address->child(0) ? address->child(0) : first);
            }
        }
    }
    QTest::qWait(300);
    const bool saved = form.grab().save(QString::fromLocal8Bit(argv[1]));
    form.close();
    return saved ? 0 : 1;
}
