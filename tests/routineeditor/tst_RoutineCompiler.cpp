// One compilation against a real oskrad: the exact requests for INT and MAC routines, the
// server's error lines arriving as output, cresult deciding success (also when the macro
// preprocessor fails before a good INT is compiled), INC compiling nothing, and names
// refused before anything is sent.
#include "tests/routineeditor/RoutineServerTest.h"

#include "routineeditor/RoutineQueries.h"
#include "routineeditor/compile/ListLineTarget.h"
#include "routineeditor/compile/RoutineCompiler.h"

#include <string>
#include <vector>

using namespace oskra::routineeditor;

class RoutineCompilerTest : public RoutineServerTest
{
protected:
    void put(const std::string& name, const std::string& type,
             const std::vector<std::string>& lines)
    {
        RoutineQueries(access).store("SAMPLES", name, type, lines);
    }

    bool compile(const std::string& name, const std::string& type)
    {
        output.clear();
        recorder.requests.clear();
        RoutineCompiler compiler(recorder, [this](const std::string& text) { output += text; });
        compiler.afterRequest = [this] { ++requestsDone; };
        return compiler.compile(name, type);
    }

    static std::string compileRequest(const std::string& name)
    {
        return "T s cresult=$g(cresult)+$v(\"rou\",\"c\",\"" + name + "\")";
    }

    std::string output;
    int requestsDone = 0;
};

TEST_F(RoutineCompilerTest, GoodIntCompilesWithThreeRequests)
{
    put("RCGOOD", "INT", {"RCGOOD ; fine", " s x=1", " q"});
    EXPECT_TRUE(compile("RCGOOD", "INT"));
    const std::vector<std::string> expected = {"W cresult=0", compileRequest("RCGOOD"),
                                               "R cresult"};
    EXPECT_EQ(recorder.requests, expected);
    EXPECT_EQ(output, "");
    EXPECT_EQ(requestsDone, 2);
}

TEST_F(RoutineCompilerTest, SyntaxErrorArrivesAsTheServersErrorLine)
{
    put("RCBAD", "INT", {"RCBAD ; broken", " s x=1", " s x=(1", " q"});
    EXPECT_FALSE(compile("RCBAD", "INT"));
    ASSERT_EQ(output.rfind(" ERROR: 2^RCBAD ", 0), 0u) << output;
    // The line names the routine line that holds the fault (offset 2 is line 3).
    const std::string firstLine = output.substr(0, output.find("\r\n"));
    EXPECT_EQ(CompileLineTarget(firstLine), (ListLineTarget{"RCBAD", "INT", 3}));
}

TEST_F(RoutineCompilerTest, MacIsPreprocessedThenItsIntCompiled)
{
    put("RCMAC", "MAC", {"RCMAC ; macro source", "#define ONE 1", " s x=$$$ONE", " q"});
    EXPECT_TRUE(compile("RCMAC", "MAC")) << output;
    const std::vector<std::string> expected = {"T s cresult='$$COMP^%MPP(\"RCMAC\")",
                                               compileRequest("RCMAC"), "R cresult"};
    EXPECT_EQ(recorder.requests, expected);
    EXPECT_EQ(connect.Read("$d(^ROUTINE(\"RCMAC\"))"), "11");
}

TEST_F(RoutineCompilerTest, MacroErrorFailsEvenWhenTheOldIntCompiles)
{
    // A good INT of the same name is left from before; the failed preprocessing keeps it.
    put("RCMERR", "INT", {"RCMERR q"});
    put("RCMERR", "MAC", {"RCMERR ; macro source", " s x=1", "#frob", " q"});
    EXPECT_FALSE(compile("RCMERR", "MAC"));
    ASSERT_EQ(output.rfind(" MACRO ERROR: in RCMERR.MAC line 3, ", 0), 0u) << output;
    const std::string firstLine = output.substr(0, output.find("\r\n"));
    EXPECT_EQ(CompileLineTarget(firstLine), (ListLineTarget{"RCMERR", "MAC", 3}));
    EXPECT_EQ(recorder.requests.size(), 3u);
}

TEST_F(RoutineCompilerTest, IncCompilesNothing)
{
    EXPECT_FALSE(compile("RCINC", "INC"));
    EXPECT_FALSE(compile("RCINC", "inc"));
    EXPECT_TRUE(recorder.requests.empty());
}

TEST_F(RoutineCompilerTest, InvalidNameIsRefusedBeforeAnyRequest)
{
    EXPECT_THROW(compile("A\",\"B", "INT"), ERoutineRefused);
    EXPECT_TRUE(recorder.requests.empty());
    EXPECT_THROW(compile("A\")", "MAC"), ERoutineRefused);
    EXPECT_TRUE(recorder.requests.empty());
}
