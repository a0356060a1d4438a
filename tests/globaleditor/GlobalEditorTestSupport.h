// What the Global Editor's end-to-end tests share: a connection to the test program's
// oskrad in the SAMPLES database, a recorder of the browser's requests, the settings
// put back to their defaults, and small readers of the global tree model's rows.
#pragma once

#include "tests/globaleditor/RecordingAccess.h"
#include "tests/harness/SamplesServerTest.h"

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

class ServerTest : public SamplesServerTest
{
protected:
    // Sets a node through the connection, byte for byte.
    void put(const std::string& reference, const std::string& value)
    {
        connect.Write(reference, value);
    }

    ValueDisplayOptions options;
    OskConnectAccess access{connect};
    RecordingAccess recorder{access};
};
