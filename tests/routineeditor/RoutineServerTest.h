// What the routine editor's end-to-end tests share: the test program's one oskrad (a fresh
// installation with SAMPLES), a connection of the test's own in SAMPLES (to look at and
// change what the server holds behind the editor's back), and a recorder of the editor's
// requests.
#pragma once

#include "tests/harness/OskradServer.h"
#include "tests/routineeditor/RecordingRoutineAccess.h"

#include "connection/Oskconnect.h"
#include "routineeditor/RoutineAccess.h"

#include <gtest/gtest.h>

#include <string>

inline OskradServer& sharedServer()
{
    static OskradServer server;
    static const bool started = server.start();
    (void)started;
    return server;
}

class RoutineServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!OskradServer::available())
            GTEST_SKIP() << "no oskrad in this build (set OSKRAD)";
        OskradServer& server = sharedServer();
        ASSERT_NE(server.port(), 0) << server.errorText().toStdString();
        connect.SetHost("127.0.0.1");
        connect.SetServerPort(server.port());
        connect.NameSpace = "SAMPLES";
        connect.SetActive(true);
        ASSERT_TRUE(connect.GetActive()) << connect.MError;
        ASSERT_EQ(connect.Execute("zn \"SAMPLES\""), "");
    }

    oskra::connection::TOskConnect connect;
    oskra::routineeditor::OskConnectRoutineAccess access{connect};
    RecordingRoutineAccess recorder{access};
};
