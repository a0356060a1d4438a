// The base of end-to-end tests against the test program's one oskrad (a fresh
// installation with SAMPLES, started on first use): each test gets a connection of its
// own in SAMPLES, to look at and change what the server holds behind a window's back.
// Without a server in the build (and none named by $OSKRAD) the tests skip.
#pragma once

#include "tests/harness/OskradServer.h"

#include "connection/Oskconnect.h"

#include <gtest/gtest.h>

// The one oskrad of the test program, started on first use.
inline OskradServer& sharedServer()
{
    static OskradServer server;
    static const bool started = server.start();
    (void)started;
    return server;
}

class SamplesServerTest : public ::testing::Test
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
};
