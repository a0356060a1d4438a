// A small host for the monitor nodes under test: a connection of its own to the test
// program's oskrad, a window as the parent of message boxes, the page last brought
// forward, and the performance timer.
#pragma once

#include "tests/harness/OskradServer.h"

#include "connection/Oskconnect.h"
#include "controlcenter/NodeHost.h"

#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

inline OskradServer& sharedServer()
{
    static OskradServer server;
    static const bool started = server.start();
    (void)started;
    return server;
}

// Connects c to the shared server in database nspace; false when it could not.
inline bool connectTo(oskra::connection::TOskConnect& c, const std::string& nspace)
{
    c.SetHost("127.0.0.1");
    c.SetServerPort(sharedServer().port());
    c.NameSpace = nspace;
    c.SetActive(true);
    return c.GetActive() && c.Execute("zn \"" + nspace + "\"").empty();
}

class MonitorHost : public oskra::controlcenter::TNodeHost
{
public:
    MonitorHost() { window.setWindowTitle("Oskra Control Center @ 127.0.0.1"); }

    oskra::connection::TOskConnect& Connection() override { return connection; }
    QWidget* DialogParent() override { return &window; }
    void ShowPage(QWidget* page) override { shownPage = page; }
    QTimer& PerfMonTimer() override { return timer; }

    oskra::connection::TOskConnect connection;
    QWidget window;
    QWidget* shownPage = nullptr;
    QTimer timer;
};
