// The main window's end-to-end fixture: a TMainForm connected to the test program's
// oskrad (from a command-line connection or through the Select Connection dialog), an
// isolated settings store, and a connection of the test's own to look at the server.
#pragma once

#include "tests/harness/IsolatedSettings.h"
#include "tests/harness/ModalScript.h"
#include "tests/harness/OskradServer.h"

#include "connection/Oskconnect.h"
#include "controlcenter/MainForm.h"
#include "controlcenter/NodeTreeModel.h"
#include "savedconnections/ConnectForm.h"
#include "savedconnections/ConnectionStore.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace oskra::controlcenter;
using oskra::connection::TOskConnect;
using oskra::savedconnections::TConnectForm;
using oskra::savedconnections::TConnection;

// The one oskrad of the test program, started on first use.
inline OskradServer& sharedServer()
{
    static OskradServer server;
    static const bool started = server.start();
    (void)started;
    return server;
}

class MainFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!OskradServer::available())
            GTEST_SKIP() << "no oskrad in this build";
        ASSERT_NE(sharedServer().port(), 0) << sharedServer().errorText().toStdString();
        clearQuitRequest();
    }

    static void connectTo(TOskConnect& connect, int port, const std::string& database)
    {
        connect.SetHost("127.0.0.1");
        connect.SetServerPort(port);
        connect.SetActive(true);
        ASSERT_TRUE(connect.GetActive()) << connect.MError;
        ASSERT_EQ(connect.Execute("zn \"" + database + "\""), "");
    }

    // A window connected from a command-line connection.
    std::unique_ptr<TMainForm> startForm(const std::string& database = "USER", int port = 0)
    {
        auto form = std::make_unique<TMainForm>();
        CCCommandLine line;
        line.Host = "127.0.0.1";
        line.Port = port ? port : sharedServer().port();
        line.Database = database;
        EXPECT_TRUE(form->FormShow(line));
        return form;
    }

    // A saved connection to the test server.
    static TConnection saved(const QString& name, const QString& database, int port)
    {
        TConnection record{name, "127.0.0.1", "", QString::number(port), database};
        oskra::savedconnections::saveConnection(record);
        return record;
    }

    static ModalScript::Action pressOK()
    {
        return [](QDialog* dialog) { static_cast<TConnectForm*>(dialog)->btnOK->click(); };
    }

    // Chooses the row of the saved connection named name and presses OK.
    static ModalScript::Action choose(const QString& name)
    {
        return [name](QDialog* dialog) {
            auto* form = static_cast<TConnectForm*>(dialog);
            const auto rows = form->lwConnections->findItems(name, Qt::MatchExactly);
            ASSERT_EQ(rows.size(), 1);
            form->lwConnections->setCurrentItem(rows.first());
            form->btnOK->click();
        };
    }

    // A window that ended the program called QApplication::exit outside any event loop,
    // which leaves a quit request that ends every later dialog's exec at once. Running
    // the application's loop once, ended from inside, clears it.
    static void clearQuitRequest()
    {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    static QString selectedCaption(const TMainForm& form)
    {
        return form.TreeModel->caption(form.TreeView->currentIndex());
    }

    IsolatedSettings settings;
};
