// Shows the Control Center's main window against an oskrad of its own holding a few
// dozen routines of each type, with the Routines page in the detailed and in the plain list
// view, then the Export to csv dialog, and saves a picture of each (routines-report.png,
// routines-list.png, csv-dialog.png) into the folder named on the command line. Each
// stays up for 4 seconds so that it can be looked at on the X server. Run it under
// xvfb-run; a tool, not a test.
#include "tests/support/OskradProcess.h"

#include "connection/Oskconnect.h"
#include "controlcenter/MainForm.h"
#include "controlcenter/NodeTreeModel.h"
#include "controlcenter/ObjectListModel.h"
#include "controlcenter/ObjectListView.h"
#include "transfer/dialogs/SaveDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <cstdio>

using namespace oskra::controlcenter;

namespace {

bool save(QWidget& window, const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    const bool ok = window.grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    std::fflush(stdout);
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: controlcenter_objectlists_screenshots FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    oskra::testing::OskradProcess server;
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", server.errorText().c_str());
        return 1;
    }
    {
        oskra::connection::TOskConnect seed;
        seed.SetHost("127.0.0.1");
        seed.SetServerPort(server.port());
        seed.NameSpace = "USER";
        seed.SetActive(true);
        seed.Execute("zn \"USER\"");
        // Six families of routines, six of each, with their change stamps.
        seed.Execute("f i=1:1:36 s n=$p(\"Invoice,Ledger,Payroll,Stock,Report,Customer\","
                     "\",\",i#6+1)_(i\\6+1),^ROUTINE(n,0)=(67900+i)_\",\"_(2000*i),"
                     "^ROUTINE(n,1)=n_\" ; \"_n,^ROUTINE(n)=\"1,20\"");
        seed.Execute("f n=\"Orders\",\"Billing\",\"Shipping\" s ^rMAC(n,0)=\"67950,40000\","
                     "^rMAC(n,1)=n_\" ; macro\"");
        seed.Execute("f n=\"Common\",\"Dates\" s ^rINC(n,0)=\"67940,50000\",^rINC(n,1)=\" ; \"_n");
    }

    TMainForm form;
    form.resize(900, 560);
    form.show();
    CCCommandLine line;
    line.Host = "127.0.0.1";
    line.Port = server.port();
    line.Database = "USER";
    if (!form.FormShow(line))
        return 1;
    TNodeTreeModel& tree = *form.TreeModel;
    const QModelIndex user = tree.findChild(tree.index(0, 0), "USER");
    form.TreeView->expand(user);
    form.TreeView->setCurrentIndex(tree.findChild(user, "Routines"));
    form.lvRoutines->selectRows({1, 2});
    std::printf("showing routines, detailed view (%d rows)\n", form.lvRoutines->model().rowCount());
    std::fflush(stdout);
    QTest::qWait(4000);
    bool ok = save(form, folder, "routines-report.png");

    form.sbRoutinesViewList->click();
    std::printf("showing routines, list view\n");
    std::fflush(stdout);
    QTest::qWait(4000);
    ok = save(form, folder, "routines-list.png") && ok;
    form.sbRoutinesViewReport->click();

    oskra::transfer::TCSVSaveDialog csv(&form);
    csv.show();
    std::printf("showing the CSV dialog\n");
    std::fflush(stdout);
    QTest::qWait(4000);
    ok = save(csv, folder, "csv-dialog.png") && ok;
    csv.reject();
    return ok ? 0 : 1;
}
