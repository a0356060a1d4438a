// Tests of taking a program's own options out of argv before Qt sees it: which words go
// where, in what order, and that Qt's argv stays a valid, terminated list.
#include "platform/ProgramArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace oskra::platform;

namespace {

struct Split
{
    std::vector<std::string> own;
    std::vector<std::string> qt;
};

Split split(std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    ProgramArguments arguments(static_cast<int>(words.size()), argv.data(),
                               {"-name", "-host", "-port", "-database"});
    Split result{arguments.ownBytes(), {}};
    for (int i = 0; i < arguments.qtArgc(); ++i)
        result.qt.emplace_back(arguments.qtArgv()[i]);
    EXPECT_EQ(arguments.qtArgv()[arguments.qtArgc()], nullptr);
    EXPECT_EQ(arguments.own().size(), static_cast<qsizetype>(result.own.size()));
    return result;
}

} // namespace

TEST(ProgramArguments, OwnOptionsAndTheirValuesLeaveQtsArgv)
{
    const struct
    {
        std::vector<std::string> argv;
        std::vector<std::string> own;
        std::vector<std::string> qt;
    } cases[] = {
        {{"oskrage"}, {}, {"oskrage"}},
        {{"oskrage", "-host", "h", "-port", "5000", "-database", "SAMPLES", "-name", "^Wide41"},
         {"-host", "h", "-port", "5000", "-database", "SAMPLES", "-name", "^Wide41"},
         {"oskrage"}},
        // Qt's own options stay for Qt, wherever they stand.
        {{"oskrage", "-platform", "xcb", "-name", "^A", "-style", "fusion"},
         {"-name", "^A"},
         {"oskrage", "-platform", "xcb", "-style", "fusion"}},
        // The word after an option is its value, even when it looks like an option.
        {{"oskrage", "-name", "-host", "h"}, {"-name", "-host"}, {"oskrage", "h"}},
        // A listed option in last place has no value and is not the program's.
        {{"oskrage", "-port", "5000", "-name"}, {"-port", "5000"}, {"oskrage", "-name"}},
        // Options compare exactly.
        {{"oskrage", "-Name", "^A", "--name", "^B"},
         {},
         {"oskrage", "-Name", "^A", "--name", "^B"}},
    };
    for (const auto& c : cases) {
        const Split result = split(c.argv);
        EXPECT_EQ(result.own, c.own) << c.argv.size() << " words";
        EXPECT_EQ(result.qt, c.qt) << c.argv.size() << " words";
    }
}

TEST(ProgramArguments, ValuesKeepTheirBytes)
{
    std::string program = "oskrage", option = "-name", value = "^X(\"a b\",1)";
    char* argv[] = {program.data(), option.data(), value.data(), nullptr};
    ProgramArguments arguments(3, argv, {"-name"});
    ASSERT_EQ(arguments.own().size(), 2);
    EXPECT_EQ(arguments.own()[1], QString::fromLatin1("^X(\"a b\",1)"));
}
