// Tests of applying a saved connection to a TOskConnect: the four properties are set
// byte for byte, and the port is the leading decimal number of its text (0 when none),
// the same reading every program uses.
#include "savedconnections/ApplyConnection.h"

#include "connection/Oskconnect.h"
#include "platform/LeadingNumber.h"

#include <gtest/gtest.h>

#include <climits>

using namespace oskra::connection;
using namespace oskra::platform;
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

TEST(ApplyConnection, PortIsTheLeadingNumberOfItsText)
{
    const struct
    {
        const char* text;
        int port;
    } cases[] = {
        {"5000", 5000},
        {" 5001", 5001},
        {"\t42", 42},
        {"50x", 50},
        {"0x10", 0},
        {"five", 0},
        {"", 0},
        {"   ", 0},
        {"-1", -1},
        {"+7", 7},
        {"- 7", 0},
        {"12 34", 12},
        {"007", 7},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        TOskConnect connect;
        applyConnection({"A", "h", "", QString::fromLatin1(c.text), "USER"}, connect);
        EXPECT_EQ(connect.GetServerPort(), c.port) << "port text '" << c.text << "'";
        EXPECT_EQ(connect.GetHost(), "h") << "port text '" << c.text << "'";
        EXPECT_EQ(leadingNumber(std::string_view(c.text)), c.port) << "'" << c.text << "'";
    }
    // A character outside Latin-1 ends the number like any other non-digit.
    EXPECT_EQ(leadingNumber(QString::fromUtf8("12\xE2\x82\xAC")), 12);
}
