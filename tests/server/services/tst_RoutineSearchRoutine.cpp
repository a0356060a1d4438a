// find^%srv as the Routine Editor calls it, through a real Engine and Job over the in-memory
// store: the lines it streams for a mask and for one name, the order of types, the options,
// the progress chunks, a cancelled stream, a bad pattern and the probe the client sends.
#include "mvalue/ListCodec.h"
#include "server/engine/Engine.h"
#include "server/engine/MemoryGlobalStore.h"
#include "server/engine/RoutineStorage.h"
#include "server/services/ServiceChannel.h"
#include "server/services/Services.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace oskra::server;
using namespace oskra;
namespace fs = std::filesystem;

namespace {

class RecordingChannel : public ServiceChannel
{
public:
    bool sendChunk(std::string_view value) override
    {
        chunks.emplace_back(value);
        return static_cast<int>(chunks.size()) < limit;
    }
    std::vector<std::string> chunks;
    int limit = 1000000;
};

class RoutineSearchRoutineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("oskra-find-" + std::to_string(::getpid()));
        fs::create_directories(m_root / "mgr");
        m_paths = std::make_unique<ServerPaths>(m_root);
        m_engine = std::make_unique<Engine>(m_store);
        registerServices(*m_engine, *m_paths);
        JobOptions options;
        options.userData = static_cast<ServiceChannel*>(&m_channel);
        m_job = m_engine->createJob(options);
        put("rMAC", "ABC1", {"ABC1 ; one", " w \"x\" w \"X\"", " q"});
        put("rMAC", "ABC2", {"ABC2", " s total=1", " w total"});
        put("rMAC", "XYZ", {"XYZ", " w \"x\""});
        put("rINC", "ABC3", {" w \"x\""});
        put("ROUTINE", "ABC1", {"ABC1 ; compiled", " w \"x\""});
    }
    void TearDown() override
    {
        m_job.reset();
        m_engine.reset();
        fs::remove_all(m_root);
    }

    void put(const std::string& global, const std::string& name,
             const std::vector<std::string>& lines)
    {
        writeRoutineLines(m_store, m_job->nspace(), global, name, lines, "66000,1");
    }

    // Each chunk's elements as texts, joined by "|".
    std::vector<std::string> decoded() const
    {
        std::vector<std::string> rows;
        for (const std::string& chunk : m_channel.chunks) {
            std::string row;
            const auto elements = mvalue::splitList(chunk);
            if (!elements) {
                rows.push_back("not a list");
                continue;
            }
            for (const mvalue::ListElementView& element : *elements)
                row += (row.empty() ? "" : "|") + mvalue::listElementText(element).value_or("?");
            rows.push_back(row);
        }
        return rows;
    }

    fs::path m_root;
    MemoryGlobalStore m_store;
    std::unique_ptr<ServerPaths> m_paths;
    std::unique_ptr<Engine> m_engine;
    RecordingChannel m_channel;
    std::unique_ptr<Job> m_job;
};

TEST_F(RoutineSearchRoutineTest, AnswersTheNumberOfLinesSent)
{
    EXPECT_EQ(m_job->evaluate("$$find^%srv(\"MAC,INC\",\"ABC*\",\"w \"\"x\",\"\")"), "2");
    EXPECT_EQ(decoded(),
              (std::vector<std::string>{"MAC|ABC1|2| w \"x\" w \"X\"", "INC|ABC3|1| w \"x\""}));
}

struct FindCase
{
    const char* types;
    const char* mask;
    const char* pattern;
    const char* flags;
    std::vector<std::string> rows;
};

class RoutineSearchTable : public RoutineSearchRoutineTest,
                           public testing::WithParamInterface<FindCase>
{
};

TEST_P(RoutineSearchTable, FindsTheLines)
{
    const FindCase& c = GetParam();
    const std::string call = std::string("d find^%srv(\"") + c.types + "\",\"" + c.mask + "\",\"" +
                             c.pattern + "\",\"" + c.flags + "\")";
    m_job->execute(call);
    EXPECT_EQ(decoded(), c.rows) << call;
}

const FindCase findCases[] = {
    // a line with two matches is sent once; MAC lines come before INC lines
    {"MAC,INC", "ABC*", "x", "", {"MAC|ABC1|2| w \"x\" w \"X\"", "INC|ABC3|1| w \"x\""}},
    {"INC,MAC", "ABC*", "x", "", {"INC|ABC3|1| w \"x\"", "MAC|ABC1|2| w \"x\" w \"X\""}},
    // "?" is one character; XYZ does not match the mask
    {"MAC", "ABC?", "w", "", {"MAC|ABC1|2| w \"x\" w \"X\"", "MAC|ABC2|3| w total"}},
    // a mask that starts with a wildcard reads the whole global, and still filters by name
    {"MAC", "?BC*", "w", "", {"MAC|ABC1|2| w \"x\" w \"X\"", "MAC|ABC2|3| w total"}},
    {"MAC,INC", "*2", "t", "", {"MAC|ABC2|2| s total=1", "MAC|ABC2|3| w total"}},
    // a name without wildcards reads that routine only, in each type
    {"INT,MAC", "ABC1", "abc1", "", {"INT|ABC1|1|ABC1 ; compiled", "MAC|ABC1|1|ABC1 ; one"}},
    {"MAC", "NONE", "x", "", {}},
    // case, whole words, regular expressions
    {"MAC", "*", "X", "c", {"MAC|ABC1|2| w \"x\" w \"X\"", "MAC|XYZ|1|XYZ"}},
    {"MAC", "*", "tot", "w", {}},
    {"MAC", "*", "total", "w", {"MAC|ABC2|2| s total=1", "MAC|ABC2|3| w total"}},
    {"MAC", "*", "^ w t", "r", {"MAC|ABC2|3| w total"}},
};

INSTANTIATE_TEST_SUITE_P(Find, RoutineSearchTable, testing::ValuesIn(findCases));

TEST_F(RoutineSearchRoutineTest, ProbeAnswersAtOnce)
{
    EXPECT_EQ(m_job->evaluate("$$find^%srv()"), "0");
    EXPECT_TRUE(m_channel.chunks.empty());
}

TEST_F(RoutineSearchRoutineTest, BadPatternOrTypeRaisesFunctionWithTheReason)
{
    struct Bad
    {
        const char* call;
        const char* reason;
    };
    for (const Bad& bad : {Bad{"d find^%srv(\"MAC\",\"*\",\"a(b\",\"r\")", "a(b"},
                           Bad{"d find^%srv(\"MAC\",\"*\",\"\",\"\")", "blank"},
                           Bad{"d find^%srv(\"MAC,BAS\",\"*\",\"x\",\"\")", "BAS"}}) {
        try {
            m_job->execute(bad.call);
            ADD_FAILURE() << bad.call << " did not fail";
        } catch (const MError& e) {
            EXPECT_EQ(e.code(), "FUNCTION") << bad.call;
            EXPECT_NE(e.text().find(bad.reason), std::string::npos) << e.text();
        }
    }
    EXPECT_TRUE(m_channel.chunks.empty());
}

TEST_F(RoutineSearchRoutineTest, ProgressChunksLetTheClientCancelWhileNothingMatches)
{
    for (int i = 0; i < 120; ++i)
        put("rMAC", "P" + std::to_string(1000 + i), {" q"});
    // Two progress chunks: after the 50th and the 100th routine searched, whether the
    // names are stepped through or the whole global is read (ABC1 and ABC2 come first).
    for (const auto& [mask, progress] :
         {std::pair<const char*, std::vector<std::string>>{"P*", {"MAC|P1049", "MAC|P1099"}},
          {"*", {"MAC|P1047", "MAC|P1097"}}}) {
        m_channel.chunks.clear();
        m_job->execute(std::string("d find^%srv(\"MAC\",\"") + mask + "\",\"nothing\",\"\")");
        EXPECT_EQ(decoded(), progress) << mask;
    }

    m_channel.chunks.clear();
    m_channel.limit = 1; // the client cancels at the first chunk
    try {
        m_job->execute("d find^%srv(\"MAC\",\"P*\",\"nothing\",\"\")");
        ADD_FAILURE() << "the search should end with an error";
    } catch (const MError& e) {
        EXPECT_EQ(e.code(), "INTERRUPT");
    }
    EXPECT_EQ(m_channel.chunks.size(), 1u);
}

} // namespace
