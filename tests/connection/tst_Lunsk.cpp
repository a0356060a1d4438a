// The in-process connection type: activation fails with its message while the engine
// library is absent, and with an engine behind the seam the data commands reach it.
#include "connection/Oskconnect.h"

#include <gtest/gtest.h>

using namespace oskra::connection;

namespace {

struct FakeEngine : TLunskEngine
{
    // Not owned. The destructor writes to it, so the log must be declared before the component and
    // outlive the engine.
    std::vector<std::string>* log;
    explicit FakeEngine(std::vector<std::string>* l) : log(l) {}
    ~FakeEngine() override { log->push_back("freed"); }
    std::string Read(const std::string& e) override
    {
        log->push_back("read " + e);
        return "value of " + e;
    }
    std::string Write(const std::string& r, const std::string& v) override
    {
        log->push_back("write " + r + "=" + v);
        return {};
    }
    std::string Execute(const std::string& c) override
    {
        log->push_back("execute " + c);
        return {};
    }
    std::string Kill(const std::string& r) override
    {
        log->push_back("kill " + r);
        return {};
    }
};

} // namespace

TEST(Lunsk, MissingLibraryFailsActivation)
{
    TOskConnect connect;
    connect.ConnectType = cntLunsk;
    // Loading comes before OnBeginConnect, so a failed load leaves the event unraised.
    bool events = false;
    connect.OnBeginConnect = [&](TOskConnect*) { events = true; };
    try {
        connect.SetActive(true);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed to load lunsk.dll.");
    }
    EXPECT_FALSE(connect.GetActive());
    EXPECT_FALSE(events);
}

TEST(Lunsk, DataCommandsGoThroughTheEngine)
{
    std::vector<std::string> log;
    TOskConnect connect;
    connect.ConnectType = cntLunsk;
    // Takes the place of the library load, so the test needs no engine library.
    connect.SetLunskEngineLoader([&](TOskConnect&) { return std::make_unique<FakeEngine>(&log); });
    connect.SetActive(true);
    ASSERT_TRUE(connect.GetActive());
    EXPECT_EQ(connect.Read("$h"), "value of $h");
    EXPECT_EQ(connect.Write("^A", "1"), "");
    EXPECT_EQ(connect.Execute("s x=1"), "");
    EXPECT_EQ(connect.Kill("^A"), "");
    // In process the terminal command has no call of its own: the text goes to Execute, so the log
    // shows execute w 1 and the result is empty.
    EXPECT_EQ(connect.ExecuteTerminal("w 1"), "");
    EXPECT_EQ(connect.SocketDescriptor(), -1);
    // Changing the type on an active component must not lose the engine: deactivation still frees
    // it, which puts freed last in the log.
    connect.ConnectType = cntOskra; // only the next activation changes the transport
    connect.SetActive(false);
    EXPECT_FALSE(connect.GetActive());
    EXPECT_EQ(log, (std::vector<std::string>{"read $h", "write ^A=1", "execute s x=1", "kill ^A",
                                             "execute w 1", "freed"}));
}

TEST(Lunsk, MostRecentComponentReceivesEngineOutput)
{
    TOskConnect first;
    EXPECT_EQ(TOskConnect::LunskCallbackTarget(), &first);
    {
        TOskConnect second;
        EXPECT_EQ(TOskConnect::LunskCallbackTarget(), &second);
    }
    // Destroying the current target clears the pointer instead of falling back to first, although
    // first is still alive, so code using the target must expect null.
    EXPECT_EQ(TOskConnect::LunskCallbackTarget(), nullptr);
}
