// Tests of applying a saved connection to a TOskConnect: the four properties are set
// byte for byte, the port text is read as a decimal number, and a port that is not a
// number is an error that changes nothing.
#include "savedconnections/ApplyConnection.h"

#include "connection/Oskconnect.h"

#include <gtest/gtest.h>

using namespace oskra::connection;
using namespace oskra::savedconnections;

TEST(ApplyConnection, SetsTheFourProperties)
{
    TOskConnect connect;
    applyConnection({"Prod", "db1.example", "10.0.0.7", " 5001", "SAMPLES"}, connect);
    EXPECT_EQ(connect.GetHost(), "db1.example");
    EXPECT_EQ(connect.GetServerAddress(), "10.0.0.7");
    EXPECT_EQ(connect.GetServerPort(), 5001);
    EXPECT_EQ(connect.NameSpace, "SAMPLES");

    applyConnection({"Latin", "", "127.0.0.1", "5000", QString::fromLatin1("D\xC9V")}, connect);
    EXPECT_EQ(connect.GetHost(), "");
    EXPECT_EQ(connect.NameSpace, "D\xC9V");
}

TEST(ApplyConnection, PortThatIsNotANumberChangesNothing)
{
    TOskConnect connect;
    applyConnection({"A", "h", "", "5000", "USER"}, connect);
    for (const char* bad : {"", "50x", "0x10", "five"}) {
        try {
            applyConnection({"B", "other", "", QString::fromLatin1(bad), "%SYS"}, connect);
            ADD_FAILURE() << "accepted port '" << bad << "'";
        } catch (const EConvertError& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string("'") + bad + "' is not a valid integer value");
        }
        EXPECT_EQ(connect.GetHost(), "h");
        EXPECT_EQ(connect.GetServerPort(), 5000);
        EXPECT_EQ(connect.NameSpace, "USER");
    }
}
