// The Control Center when its server is killed (SIGKILL) or stalls (SIGSTOP) under its most
// common requests: the refresh of the monitor's jobs and log, the server configuration's
// load and the performance page's timer; the server killed between requests or while a
// request waits for its reply, or silent for a whole TimeOut, where the user is asked and
// gives up. The window shows one clear error and stays, its timer does not repeat the
// error, and Reconnect to the server started again makes its lists work as before.
#include "tests/controlcenter/MainFormFixture.h"
#include "tests/harness/MessageBoxScript.h"

#include "controlcenter/monitor/MonitorPages.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// When the server dies: between two requests (the window finds the connection closed or
// reset at its next request) or while a request waits for its reply (the server is held
// with SIGSTOP so the request is surely outstanding, then killed).
enum class KillMoment
{
    BetweenRequests,
    WhileWaiting,
    Stalled // paused for good; the user gives up on it when asked, then it is killed
};

const char* momentName(KillMoment moment)
{
    switch (moment) {
    case KillMoment::BetweenRequests:
        return "BetweenRequests";
    case KillMoment::WhileWaiting:
        return "WhileWaiting";
    case KillMoment::Stalled:
        break;
    }
    return "Stalled";
}

struct KilledRequest
{
    const char* name;
    // The tree node selected before the kill (a top-level caption, or a database's object
    // list under "USER"); empty for none.
    QString node;
    // Makes the request; returns once the window has shown its error.
    std::function<void(TMainForm&, MessageBoxScript&)> request;
    // What the selected node shows once it works again: its rows (at least one).
    std::function<int(TMainForm&)> rows;
};

void PrintTo(const KilledRequest& request, std::ostream* out)
{
    *out << request.name;
}

void refresh(TMainForm& form, MessageBoxScript&)
{
    form.miRefresh->trigger();
}

void loadServerConfiguration(TMainForm& form, MessageBoxScript&)
{
    ModalScript dialogs;
    dialogs.expect("ServerConfigForm", [](QDialog* dialog) { dialog->reject(); });
    form.miServerConfiguration->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
}

// The performance page asks on its own, once a second.
void performanceTick(TMainForm&, MessageBoxScript& messages)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return messages.count() > 0; }, 20000));
}

const KilledRequest killedRequests[] = {
    {"JobListRefresh", "Jobs", refresh,
     [](TMainForm& form) { return form.Monitor.Jobs->lvJobs->topLevelItemCount(); }},
    {"LogRefresh", "Log", refresh,
     [](TMainForm& form) { return form.Monitor.Log->memoLog->document()->blockCount(); }},
    {"ServerConfigurationLoad", "", loadServerConfiguration,
     [](TMainForm& form) { return form.lvDatabases->topLevelItemCount(); }},
    {"PerformanceTimer", "Performance", performanceTick,
     [](TMainForm& form) { return form.Monitor.PerfMon->lwPerfMon->topLevelItemCount(); }},
};

// The errors a dead peer gives: a connection reset, a send after the peer shut it, or a
// connection found closed while the reply was awaited.
bool isConnectionLostError(const QString& text)
{
    return text == "Windows socket error. Code 10054: Connection reset by peer." ||
           text == "Windows socket error. Code 10058: Cannot send after socket shutdown." ||
           text == "Connect does not exist.";
}

class ControlCenterKilledServer
    : public MainFormTest,
      public ::testing::WithParamInterface<std::tuple<KilledRequest, KillMoment>>
{
protected:
    void select(TMainForm& form, const QString& caption)
    {
        if (caption.isEmpty())
            return;
        const QModelIndex node = form.TreeModel->findChild({}, caption);
        ASSERT_TRUE(node.isValid()) << caption.toStdString();
        form.TreeView->setCurrentIndex(node);
        ASSERT_EQ(selectedCaption(form), caption);
    }

    OskradServer server;
};

} // namespace

TEST_P(ControlCenterKilledServer, ShowsOneClearErrorAndReconnectBringsTheListsBack)
{
    const auto& [request, moment] = GetParam();
    ASSERT_TRUE(server.start()) << server.errorText().toStdString();
    auto form = startForm("USER", server.port());
    ASSERT_FALSE(form->Ended());
    select(*form, request.node);

    MessageBoxScript messages;
    std::thread killer;
    if (moment == KillMoment::BetweenRequests) {
        server.kill();
    } else if (moment == KillMoment::Stalled) {
        form->Connection().SetTimeOutMilliseconds(300);
        ASSERT_TRUE(server.pause());
    } else {
        ASSERT_TRUE(server.pause());
        killer = std::thread([this] {
            // Long enough for the request to be on its way; should it come later, the
            // server is found dead between requests instead, which must hold as well.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            server.kill();
        });
    }
    request.request(*form, messages);
    if (killer.joinable())
        killer.join();

    int shown = 1;
    if (moment == KillMoment::Stalled) {
        // Asked whether to keep waiting; the scripted answer is No, which gives up.
        shown = 2;
        ASSERT_EQ(messages.count(), shown);
        EXPECT_EQ(messages.calls()[0].icon, QMessageBox::Question);
        EXPECT_EQ(messages.calls()[1].text.toStdString(),
                  "Windows socket error. Code 10060: Connection timed out.");
        server.kill();
    } else {
        ASSERT_EQ(messages.count(), shown);
        EXPECT_TRUE(isConnectionLostError(messages.calls()[0].text))
            << messages.calls()[0].text.toStdString();
    }
    EXPECT_EQ(messages.calls()[shown - 1].icon, QMessageBox::Critical);
    EXPECT_FALSE(form->Ended());
    // No timer goes on asking the dead server, so no error box follows this one.
    EXPECT_FALSE(form->PerfMonTimer().isActive());
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.count(), shown);

    // The server comes back (on a new port); Reconnect to it.
    ASSERT_TRUE(server.start()) << server.errorText().toStdString();
    saved("Back", "USER", server.port());
    ModalScript dialogs;
    dialogs.expect("ConnectForm", choose("Back"));
    form->miReconnect->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_FALSE(form->Ended());
    ASSERT_TRUE(form->Connection().GetActive());
    EXPECT_EQ(form->Connection().Read("$znspace"), "USER");

    // The same node, refreshed, shows its rows again without an error.
    messages.clear();
    select(*form, request.node);
    form->miRefresh->trigger();
    EXPECT_EQ(messages.count(), 0) << messages.calls().value(0).text.toStdString();
    EXPECT_GT(request.rows(*form), 0);
    if (request.node == "Performance") {
        EXPECT_TRUE(form->PerfMonTimer().isActive());
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, ControlCenterKilledServer,
                         ::testing::Combine(::testing::ValuesIn(killedRequests),
                                            ::testing::Values(KillMoment::BetweenRequests,
                                                              KillMoment::WhileWaiting,
                                                              KillMoment::Stalled)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    momentName(std::get<1>(info.param));
                         });
