// The server-side login gate of oskrad over the raw protocol: with a password stored (the
// tools' login on), a fresh session runs nothing but the login exchange — reads, writes,
// kills and commands outside it are refused with an error frame and logged, and change
// nothing — until the judging expression has answered true in that session; then
// everything runs. A wrong password keeps the gate shut, and the answers to refused
// logins wait longer and longer while an accepted one never waits. With the login turned
// off in oskra.ini a new session is not gated at all.
#include "tests/support/OskradSuite.h"

#include "protocol/LoginExchange.h"
#include "tests/server/net/RawClient.h"

#include <gtest/gtest.h>

#include <sstream>

using oskra::testing::OskradProcess;
using oskra::testing::OskradSuite;
using namespace oskra::server::test;

namespace {

const std::string Refused = "<ERROR><PROTECT>login required";
const std::string Judge = "$$check^%LOGIN(%username,%password)";

class OskradLoginGate : public OskradSuite
{
protected:
    static void SetUpTestSuite()
    {
        startServer([](OskradProcess& server) { return server.setPassword("bob", "s3cret"); });
    }
    void SetUp() override
    {
        if (!s_server || !s_server->running())
            GTEST_SKIP() << "no server";
    }

    // The exchange exactly as the tools run it; returns the judging expression's reply.
    static std::string logIn(RawClient& c, const std::string& user, const std::string& password)
    {
        EXPECT_EQ(c.ask(dataRequest('x', "zn \"USER\"")).final, "<OK>");
        const std::string judge =
            readValue(c, std::string(oskra::protocol::LoginExpressionRequest));
        EXPECT_EQ(judge, Judge);
        EXPECT_EQ(c.ask(writeRequest("%username", user)).final, "<OK>");
        EXPECT_EQ(c.ask(writeRequest("%password", password)).final, "<OK>");
        const std::string verdict = readValue(c, judge);
        EXPECT_EQ(c.ask(dataRequest('k', "%password")).final, "<OK>");
        return verdict;
    }

    static std::unique_ptr<RawClient> session()
    {
        auto c = std::make_unique<RawClient>();
        EXPECT_FALSE(c->openSession(s_server->port()).empty());
        return c;
    }

    // The waits the log reports for refused logins, in order, from offset on.
    static std::vector<long> loggedWaits(std::size_t offset)
    {
        static const std::string Marker = "; answer delayed ";
        std::istringstream lines(s_server->logText().substr(offset));
        std::vector<long> waits;
        for (std::string line; std::getline(lines, line);) {
            const std::size_t at = line.find(Marker);
            if (line.find("login refused for ") != std::string::npos && at != std::string::npos)
                waits.push_back(std::stol(line.substr(at + Marker.size())));
        }
        return waits;
    }
};

} // namespace

TEST_F(OskradLoginGate, BeforeLoginEverythingButTheExchangeIsRefused)
{
    {
        auto admin = session();
        ASSERT_EQ(logIn(*admin, "bob", "s3cret"), "1");
        ASSERT_EQ(admin->ask(dataRequest('x', "s ^X=\"kept\"")).final, "<OK>");
    }
    const std::size_t logStart = s_server->logText().size();
    auto c = session();
    const std::pair<const char*, std::string> refused[] = {
        {"read of $zv", dataRequest('r', "$zv")},
        {"execute of a kill", dataRequest('x', "k ^X")},
        {"write of a global", writeRequest("^X", "overwritten")},
        {"write of another variable", writeRequest("x", "1")},
        {"kill of all locals", dataRequest('k', "")},
        {"namespace switch with more", dataRequest('x', "zn \"USER\" k ^X")},
        {"terminal request", dataRequest('t', "w ^X")},
        {"read of the password", dataRequest('r', "$g(%password)")},
    };
    for (const auto& [what, bytes] : refused)
        EXPECT_EQ(c->ask(bytes).final, Refused) << what;

    // Nothing of it ran, and the session still serves the exchange.
    EXPECT_EQ(logIn(*c, "bob", "s3cret"), "1");
    EXPECT_EQ(readValue(*c, "^X"), "kept");
    EXPECT_EQ(readValue(*c, "$d(x)"), "0");
    const std::string log = s_server->logText().substr(logStart);
    EXPECT_NE(log.find("refused a read request before login"), std::string::npos) << log;
    EXPECT_NE(log.find("refused a write request before login"), std::string::npos) << log;
    EXPECT_NE(log.find("refused a execute request before login"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << "the password reached the log";
}

TEST_F(OskradLoginGate, AfterTheExchangeEverythingRuns)
{
    auto c = session();
    ASSERT_EQ(logIn(*c, "bob", "s3cret"), "1");
    EXPECT_EQ(readValue(*c, "$d(%password)"), "0");
    EXPECT_EQ(readValue(*c, "%username"), "bob");
    EXPECT_EQ(readValue(*c, "$zv").empty(), false);
    EXPECT_EQ(c->ask(dataRequest('x', "s ^Y=42")).final, "<OK>");
    EXPECT_EQ(c->ask(writeRequest("x", "7")).final, "<OK>");
    EXPECT_EQ(readValue(*c, "^Y+x"), "49");
    EXPECT_EQ(c->ask(dataRequest('k', "^Y")).final, "<OK>");

    // Another session has a gate of its own.
    auto again = session();
    EXPECT_EQ(readValue(*again, "$zv"), Refused);
}

TEST_F(OskradLoginGate, WrongPasswordKeepsTheGateShut)
{
    auto c = session();
    EXPECT_EQ(logIn(*c, "bob", "wrong"), "0");
    EXPECT_EQ(readValue(*c, "$zv"), Refused);
    EXPECT_EQ(logIn(*c, "nobody", "s3cret"), "0");
    EXPECT_EQ(c->ask(dataRequest('x', "s ^Z=1")).final, Refused);
    // The right answer in the same session still opens it.
    EXPECT_EQ(logIn(*c, "bob", "s3cret"), "1");
    EXPECT_EQ(c->ask(dataRequest('x', "s ^Z=1")).final, "<OK>");
    EXPECT_EQ(readValue(*c, "$d(^Z)"), "1");
}

TEST_F(OskradLoginGate, RefusedLoginsWaitLongerAndAnAcceptedOneNever)
{
    const std::size_t logStart = s_server->logText().size();
    auto c = session();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(logIn(*c, "bob", "guess" + std::to_string(i)), "0");
    // Another session from the same address is slowed by the same count.
    auto other = session();
    EXPECT_EQ(logIn(*other, "bob", "guess3"), "0");
    EXPECT_EQ(logIn(*other, "bob", "s3cret"), "1");
    // Accepted: the address starts afresh.
    EXPECT_EQ(logIn(*c, "bob", "guess4"), "0");

    const std::vector<long> waits = loggedWaits(logStart);
    EXPECT_EQ(waits, (std::vector<long>{250, 500, 1000, 2000, 250}));
    const std::string log = s_server->logText().substr(logStart);
    EXPECT_NE(log.find("login accepted for user bob from 127.0.0.1\n"), std::string::npos) << log;
}

TEST_F(OskradLoginGate, WithoutALoginConfiguredNothingIsGated)
{
    ASSERT_TRUE(s_server->setConfigValue("Login", "GUI", ""));
    auto c = session();
    EXPECT_EQ(readValue(*c, std::string(oskra::protocol::LoginExpressionRequest)), "");
    EXPECT_EQ(c->ask(dataRequest('x', "s ^Free=1")).final, "<OK>");
    EXPECT_EQ(readValue(*c, "^Free"), "1");
    EXPECT_EQ(c->ask(writeRequest("x", "1")).final, "<OK>");
    ASSERT_TRUE(s_server->setConfigValue("Login", "GUI", Judge));
    auto gated = session();
    EXPECT_EQ(readValue(*gated, "^Free"), Refused);
}
