// The login gate of a session and the throttle of failed logins, without sockets: which
// requests pass a closed gate (exactly the tools' login exchange, byte for byte), how the
// judging expression's reply opens it, and how the wait after refused logins grows per
// client address, starts afresh after an accepted login and is forgotten in time.
#include "server/net/internal/LoginGate.h"
#include "server/net/internal/LoginThrottle.h"

#include "protocol/LoginExchange.h"

#include <gtest/gtest.h>

using namespace oskra::server;

namespace {

// Gates in these tests are built with this text, and a read counts as the judging request only
// when it matches exactly: the same text with one blank appended is refused below.
const std::string Judge = "$$check^%LOGIN(%username,%password)";

// Leaving out second gives an empty string, which suits the requests that carry one argument or
// none.
Request request(RequestType type, std::string first, std::string second = {})
{
    return Request{type, std::move(first), std::move(second)};
}

// One row of the table: a request and whether a closed gate must let it through.
struct GateCase
{
    // Printed when the row fails; the loop uses EXPECT and goes on, so this text alone tells the
    // rows apart.
    const char* what;
    Request request;
    bool admitted;
};

} // namespace

TEST(LoginGate, ClosedGateAdmitsOnlyTheLoginExchange)
{
    // Many refused rows are near misses of admitted ones. `zn "USER"` passes but `zn "USER" k ^X`
    // does not, so the whole command has to match and not just its beginning. %password may be
    // written and killed but not read back, and %username may be written but not killed.
    const GateCase cases[] = {
        {"namespace switch", request(RequestType::Execute, "zn \"USER\""), true},
        {"namespace switch, long form", request(RequestType::Execute, "ZNSPACE \"SAMPLES\""), true},
        {"namespace with a doubled quote", request(RequestType::Execute, "zn \"A\"\"B\""), true},
        {"expression path",
         request(RequestType::Read, std::string(oskra::protocol::LoginExpressionRequest)), true},
        {"the judging expression", request(RequestType::Read, Judge), true},
        {"user name", request(RequestType::Write, "%username", "bob"), true},
        {"password", request(RequestType::Write, "%password", "secret"), true},
        {"password killed", request(RequestType::Kill, "%password"), true},
        {"is the user name there", request(RequestType::Read, "$d(%username)"), true},
        {"client address", request(RequestType::ClientAddress, ""), true},
        {"store", request(RequestType::Store, ""), true},

        {"version", request(RequestType::Read, "$zv"), false},
        {"a global", request(RequestType::Read, "^X"), false},
        {"password read back", request(RequestType::Read, "$g(%password)"), false},
        {"judging expression with a blank", request(RequestType::Read, Judge + " "), false},
        {"kill a global", request(RequestType::Execute, "k ^X"), false},
        {"namespace switch and more", request(RequestType::Execute, "zn \"USER\" k ^X"), false},
        {"namespace by indirection", request(RequestType::Execute, "zn @x"), false},
        {"namespace by expression", request(RequestType::Execute, "zn \"US\"_\"ER\""), false},
        {"unclosed literal", request(RequestType::Execute, "zn \"USER"), false},
        {"write a global", request(RequestType::Write, "^X", "1"), false},
        {"write another variable", request(RequestType::Write, "x", "1"), false},
        {"write a subscripted user name", request(RequestType::Write, "%username(1)", "1"), false},
        {"kill the user name", request(RequestType::Kill, "%username"), false},
        {"kill everything", request(RequestType::Kill, ""), false},
        {"terminal", request(RequestType::Terminal, "w 1"), false},
        {"console", request(RequestType::Console, "w 1"), false},
        {"group read", request(RequestType::GroupRead, ""), false},
    };
    // One gate serves all rows and judge() is not called here, so admits() has to leave it closed
    // whatever it answers.
    LoginGate gate(Judge);
    ASSERT_FALSE(gate.open());
    for (const GateCase& c : cases)
        EXPECT_EQ(gate.admits(c.request), c.admitted) << c.what;
}

TEST(LoginGate, OnlyATrueVerdictOpensTheGate)
{
    // The steps build on one gate: refused verdicts first, then the noted credentials, then the
    // verdict that opens it.
    LoginGate gate(Judge);
    // The gate admits this read, but its reply must not be taken for the verdict: a defined
    // %username would answer 1.
    EXPECT_FALSE(gate.isVerdict(request(RequestType::Read, "$d(%username)")));
    ASSERT_TRUE(gate.isVerdict(request(RequestType::Read, Judge)));
    // None of these begins with a positive number: "0x1" counts as 0 because the number ends at
    // the x, and "-1" is refused although it is not zero. Each refusal leaves the gate closed but
    // able to judge the next reply.
    for (const char* refused : {"", "0", "abc", "00", "0x1", "-1"}) {
        EXPECT_FALSE(gate.judge(refused)) << refused;
        EXPECT_FALSE(gate.admits(request(RequestType::Read, "$zv"))) << refused;
    }
    // The name is noted from the write to %username; the password write that follows must not
    // replace it.
    gate.noteRequest(request(RequestType::Write, "%username", "bob"));
    gate.noteRequest(request(RequestType::Write, "%password", "secret"));
    EXPECT_EQ(gate.userName(), "bob");
    // The leading 1 is enough and the letters after it are ignored, the counterpart of "0x1"
    // above.
    EXPECT_TRUE(gate.judge("1abc"));
    EXPECT_TRUE(gate.open());
    EXPECT_FALSE(gate.isVerdict(request(RequestType::Read, Judge))); // judged once
    // The same command is refused by the closed gate in the test above.
    EXPECT_TRUE(gate.admits(request(RequestType::Execute, "k ^X")));
}

TEST(LoginGate, NoExpressionMeansAnOpenGate)
{
    // Without an expression there is nothing to judge, so the gate is open from the start and
    // needs no call to judge().
    LoginGate gate("");
    EXPECT_TRUE(gate.open());
    EXPECT_TRUE(gate.admits(request(RequestType::Read, "$zv")));
    // The request text equals the configured expression here, yet it must not count as a verdict.
    EXPECT_FALSE(gate.isVerdict(request(RequestType::Read, "")));
}

TEST(LoginThrottle, WaitGrowsPerAddressUpToTheCap)
{
    LoginThrottle throttle;
    // A single time is passed to each call, so the waits depend on the number of failures and not
    // on how fast the test runs.
    const auto now = LoginThrottle::Clock::now();
    std::vector<long long> waits;
    // The wait doubles from 250: the seventh is 250 * 64 = 16000, and the eighth stays there
    // instead of reaching 32000. Ten rounds go three past the first capped one.
    for (int i = 0; i < 10; ++i)
        waits.push_back(throttle.refused("10.0.0.1", now).count());
    EXPECT_EQ(waits, (std::vector<long long>{250, 500, 1000, 2000, 4000, 8000, 16000, 16000, 16000,
                                             16000}));
    // Another address is not slowed by the first one's failures.
    EXPECT_EQ(throttle.refused("10.0.0.2", now), LoginThrottle::FirstDelay);
}

TEST(LoginThrottle, AcceptedLoginStartsAfresh)
{
    // Two refusals come first so that a kept count would show: without accepted() the third wait
    // would be FirstDelay * 4.
    LoginThrottle throttle;
    throttle.refused("10.0.0.1");
    throttle.refused("10.0.0.1");
    throttle.accepted("10.0.0.1");
    EXPECT_EQ(throttle.refused("10.0.0.1"), LoginThrottle::FirstDelay);
}

TEST(LoginThrottle, OldFailuresAreForgotten)
{
    // Time is passed in, so the test moves past the memory period without sleeping.
    LoginThrottle throttle;
    const auto then = LoginThrottle::Clock::now();
    throttle.refused("10.0.0.1", then);
    throttle.refused("10.0.0.1", then);
    // Half the period later both failures still count, so this third one waits 1, 2, then 4 times
    // FirstDelay.
    EXPECT_EQ(throttle.refused("10.0.0.1", then + LoginThrottle::Memory / 2),
              LoginThrottle::FirstDelay * 4);
    // The last refusal was at Memory / 2, so this lies one and a half periods after it, beyond the
    // memory even when counted from the latest failure.
    const auto later = then + LoginThrottle::Memory * 2;
    EXPECT_EQ(throttle.refused("10.0.0.1", later), LoginThrottle::FirstDelay);
}

TEST(LoginThrottle, ManyAddressesDoNotGrowTheTableWithoutBound)
{
    // "first" fails twice so that the final check can tell a forgotten address from a remembered
    // one, which would wait FirstDelay * 4.
    LoginThrottle throttle;
    const auto now = LoginThrottle::Clock::now();
    throttle.refused("first", now);
    throttle.refused("first", now);
    // With "first" already in the table, MaxAddresses new names are one too many. They are stamped
    // a millisecond later, which makes "first" the one heard longest ago.
    for (std::size_t i = 0; i < LoginThrottle::MaxAddresses; ++i)
        throttle.refused("a" + std::to_string(i), now + std::chrono::milliseconds(1));
    // The least recently heard address made room: it starts afresh.
    EXPECT_EQ(throttle.refused("first", now + std::chrono::milliseconds(2)),
              LoginThrottle::FirstDelay);
}
