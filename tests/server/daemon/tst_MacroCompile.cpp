// The macro preprocessor through a real oskrad, as the Routine Editor drives it: the MAC
// routine saved with Write, then `s cresult='$$COMP^%MPP("NAME")` by ExecuteTerminal,
// whose error lines must arrive as terminal output, and cresult read back.
#include "tests/support/OskradSuite.h"

#include "connection/Oskconnect.h"

#include <gtest/gtest.h>

using namespace oskra::connection;
using oskra::testing::OskradProcess;

namespace {

class OskradMacroCompile : public oskra::testing::OskradSuite
{
protected:
    void SetUp() override
    {
        c.SetHost("127.0.0.1");
        c.SetServerPort(s_server->port());
        c.SetActive(true);
        ASSERT_TRUE(c.GetActive());
    }

    // Saves a routine of global (rMAC, rINC) the way the editor does.
    void save(const std::string& global, const std::string& name,
              const std::vector<std::string>& lines)
    {
        const std::string node = "^|\"USER\"|" + global + "(\"" + name + "\"";
        c.Kill(node + ")");
        std::size_t chars = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string text = lines[i].empty() ? " " : lines[i];
            c.Write(node + "," + std::to_string(i + 1) + ")", text);
            chars += text.size();
        }
        c.Write(node + ")", std::to_string(lines.size()) + "," + std::to_string(chars));
        c.Execute("s " + node + ",0)=$h");
    }

    // Step 1 of compiling a MAC routine; returns the terminal output.
    std::string preprocess(const std::string& name)
    {
        std::string output;
        c.OnTerminalOutput = [&](TOskConnect*, const std::string& text) { output += text; };
        c.ExecuteTerminal("s cresult='$$COMP^%MPP(\"" + name + "\")");
        c.OnTerminalOutput = nullptr;
        return output;
    }

    TOskConnect c;
};

TEST_F(OskradMacroCompile, SuccessWritesTheIntRoutine)
{
    save("rINC", "MPPDEFS", {"#define GREETING \"hi\""});
    save("rMAC", "MPPGOOD", {"MPPGOOD ;", "#include MPPDEFS", " q $$$GREETING"});
    EXPECT_EQ(preprocess("MPPGOOD"), "");
    EXPECT_EQ(c.Read("cresult"), "0");
    EXPECT_EQ(c.Read("^ROUTINE(\"MPPGOOD\")"), "3,17");
    EXPECT_EQ(c.Read("$$^MPPGOOD"), "hi");
}

TEST_F(OskradMacroCompile, ErrorsArriveAsTerminalLines)
{
    save("rMAC", "MPPBAD", {"MPPBAD ;", " w $$$NOPE", "#if 1"});
    EXPECT_EQ(preprocess("MPPBAD"),
              " MACRO ERROR: in MPPBAD.MAC line 2, undefined macro $$$NOPE\r\n"
              " MACRO ERROR: in MPPBAD.MAC line 3, #if without #endif\r\n");
    EXPECT_NE(c.Read("cresult"), "0");
    EXPECT_EQ(c.Read("$d(^ROUTINE(\"MPPBAD\"))"), "0");
}

} // namespace
