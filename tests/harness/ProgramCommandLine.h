// main() of the programs that test a tool's command line on the real X11 platform. Qt's
// xcb plugin takes some words (like "-name NAME") for itself, so such a test must build
// the command line the tool gets, split it the way the tool's main() does, and create the
// application from what is left for Qt. This starts the shared oskrad, moves the
// settings store into a temporary folder, builds the command line
// "<program> -host 127.0.0.1 -port <port> -database SAMPLES <extra words>", and runs the
// tests with the split command line available through commandLineUnderTest().
#pragma once

#include "platform/ProgramArguments.h"

#include <string>
#include <vector>

namespace oskra::testing {

int RunProgramCommandLineTests(int argc, char** argv, const std::string& programName,
                               const std::vector<std::string>& ownOptions,
                               const std::vector<std::string>& extraWords);

// The command line of the running tests, split as the program splits it.
const platform::ProgramArguments& commandLineUnderTest();

} // namespace oskra::testing
