// Saves a picture of each dialog of the connections folder, filled with sample data, so
// their layout can be looked at: run it under a real X server (xvfb-run -a) with the
// output folder as argument. The settings it fills are kept in a temporary folder; the
// user's own connections are never touched. A tool for people, not a test.
#include "savedconnections/ConnectForm.h"
#include "savedconnections/ConnectionStore.h"
#include "savedconnections/DatabaseLoginDialog.h"
#include "savedconnections/EditConnectionForm.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>

#include <cstdio>

using namespace oskra::savedconnections;

namespace {

bool save(QWidget* dialog, const QString& folder, const QString& name)
{
    dialog->show();
    dialog->activateWindow();
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    const bool ok = dialog->grab().save(path);
    std::printf("%s %s (%dx%d)\n", ok ? "saved" : "FAILED", qPrintable(path), dialog->width(),
                dialog->height());
    dialog->hide();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    QTemporaryDir store;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
    saveConnection({"Local", "", "127.0.0.1", "5000", "USER"});
    saveConnection({"Production", "db1.example.org", "10.20.0.7", "5000", "%SYS"});
    saveConnection({"Samples", "localhost", "", "5001", "SAMPLES"});

    bool ok = true;
    TConnectForm select;
    ok &= save(&select, folder, QStringLiteral("select-connection"));

    TEditConnectionForm add;
    ok &= save(&add, folder, QStringLiteral("edit-connection-new"));

    TEditConnectionForm edit;
    edit.setConnection({"Production", "db1.example.org", "10.20.0.7", "5000", "%SYS"});
    edit.setNameReadOnly(true);
    ok &= save(&edit, folder, QStringLiteral("edit-connection-existing"));

    DatabaseLoginDialog login;
    login.lblDatabaseName->setText(QStringLiteral("USER"));
    login.edtUserName->setText(QStringLiteral("bob"));
    login.edtPassword->setText(QStringLiteral("secret"));
    ok &= save(&login, folder, QStringLiteral("database-login"));
    return ok ? 0 : 1;
}
