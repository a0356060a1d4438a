/*
 * Starts a server, builds a command line around its port, and runs GoogleTest inside one
 * QApplication. The words are split into ProgramArguments first, and the application is created
 * from the part left for Qt. A file-level pointer lends the split arguments to the tests just
 * while they run.
 */
#include "tests/harness/ProgramCommandLine.h"

#include "tests/support/OskradProcess.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

namespace oskra::testing {

namespace {

const platform::ProgramArguments* runningCommandLine = nullptr;

} // namespace

const platform::ProgramArguments& commandLineUnderTest()
{
    if (runningCommandLine == nullptr)
        throw std::logic_error("no command line: tests not started by RunProgramCommandLineTests");
    return *runningCommandLine;
}

int RunProgramCommandLineTests(int argc, char** argv, const std::string& programName,
                               const std::vector<std::string>& ownOptions,
                               const std::vector<std::string>& extraWords)
{
    ::testing::InitGoogleTest(&argc, argv);
    OskradProcess server;
    if (!server.start()) {
        std::fprintf(stderr, "oskrad did not start: %s\n", server.errorText().c_str());
        return 1;
    }
    QTemporaryDir configHome;
    if (!configHome.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());

    std::vector<std::string> words{
        programName, "-host",  "127.0.0.1", "-port", std::to_string(server.port()),
        "-database", "SAMPLES"};
    // The words must be complete before pointers into them are taken, since a growing vector may
    // move its strings.
    words.insert(words.end(), extraWords.begin(), extraWords.end());
    std::vector<char*> programArgv;
    for (std::string& word : words)
        programArgv.push_back(word.data());
    programArgv.push_back(nullptr);
    // The count leaves out the closing null: without extra words it is 7, for 8 pointers.
    platform::ProgramArguments arguments(static_cast<int>(words.size()), programArgv.data(),
                                         ownOptions);
    runningCommandLine = &arguments;

    // QApplication keeps a reference to argc, so arguments is declared before it and destroyed
    // after it.
    QApplication application(arguments.qtArgc(), arguments.qtArgv());
    QApplication::setApplicationName(QStringLiteral("OskraTests"));
    const int result = RUN_ALL_TESTS();
    runningCommandLine = nullptr;
    return result;
}

} // namespace oskra::testing
