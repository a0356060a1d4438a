// A GoogleTest fixture base for suites that share one real oskrad: started before the
// suite's first test, stopped after its last, so each suite starts from a fresh
// installation. A server that does not start fails the suite with the reason.
#pragma once

#include "tests/support/OskradProcess.h"

#include <gtest/gtest.h>

#include <functional>

namespace oskra::testing {

class OskradSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { startServer(); }
    // Starts the suite's server; prepare, when given, runs first on the stopped server
    // (settings, passwords) and fails the start by answering false.
    static void startServer(const std::function<bool(OskradProcess&)>& prepare = {})
    {
        s_server = new OskradProcess();
        if ((prepare && !prepare(*s_server)) || !s_server->start())
            ADD_FAILURE() << "oskrad did not start: " << s_server->errorText();
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    // The suite's server (suites run one after another, so one pointer serves them all).
    static inline OskradProcess* s_server = nullptr;
};

} // namespace oskra::testing
