// What the Global Editor's end-to-end tests share: a connection to the test program's
// oskrad in the SAMPLES database, a recorder of the browser's requests, the settings
// put back to their defaults, and small readers of the global tree model's rows.
#pragma once

#include "tests/globaleditor/RecordingAccess.h"
#include "tests/harness/OskradServer.h"

#include "globaleditor/GlobalAccess.h"
#include "globaleditor/GlobalTreeModel.h"
#include "mvalue/ValueDisplay.h"
#include "platform/ByteText.h"

#include "tests/globaleditor/TreeReaders.h"

#include <gtest/gtest.h>

#include <string>

using namespace oskra::mvalue;

using namespace oskra::globaleditor;
using namespace oskra::connection;
using namespace oskra::platform;

// The one oskrad of the test program, started on first use.
inline OskradServer& sharedServer()
{
    static OskradServer server;
    static const bool started = server.start();
    (void)started;
    return server;
}

class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!OskradServer::available())
            GTEST_SKIP() << "no oskrad in this build";
        OskradServer& server = sharedServer();
        ASSERT_NE(server.port(), 0) << server.errorText().toStdString();
        connect.SetHost("127.0.0.1");
        connect.SetServerPort(server.port());
        connect.NameSpace = "SAMPLES";
        connect.SetActive(true);
        ASSERT_TRUE(connect.GetActive()) << connect.MError;
        ASSERT_EQ(connect.Execute("zn \"SAMPLES\""), "");
    }

    // Sets a node through the connection, byte for byte.
    void put(const std::string& reference, const std::string& value)
    {
        connect.Write(reference, value);
    }

    ValueDisplayOptions options;
    TOskConnect connect;
    OskConnectAccess access{connect};
    RecordingAccess recorder{access};
};
