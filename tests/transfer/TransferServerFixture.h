// One oskrad for a test suite and a connection to it in namespace USER, with helpers that
// read what the server holds: a global's nodes in $QUERY order and a routine's nodes.
#pragma once

#include "connection/Oskconnect.h"
#include "tests/support/OskradSuite.h"
#include "transfer/TransferMonitor.h"
#include "transfer/TransferServer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace oskra::transfer::test {

using Nodes = std::vector<std::pair<std::string, std::string>>;

// Records what an import or export tells its window; answers questions from a script.
class RecordingMonitor : public TransferMonitor
{
public:
    bool cancelled() override { return cancelAfter >= 0 && polls++ >= cancelAfter; }
    void progress(const TransferProgress& p) override { last = p; }
    OverwriteAnswer askOverwrite(const std::string& question) override
    {
        questions.push_back(question);
        if (answers.empty())
            return OverwriteAnswer::Yes;
        OverwriteAnswer a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    void message(const std::string& line) override { messages.push_back(line); }

    int cancelAfter = -1; // polls answered "not cancelled" before Cancel; -1 never
    int polls = 0;
    TransferProgress last;
    std::vector<OverwriteAnswer> answers;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
};

class TransferOnServer : public testing::OskradSuite
{
protected:
    void SetUp() override
    {
        if (!s_server || !s_server->running())
            GTEST_SKIP() << "no oskrad";
        m_connection = std::make_unique<connection::TOskConnect>();
        m_connection->SetHost("127.0.0.1");
        m_connection->SetServerPort(s_server->port());
        m_connection->NameSpace = "USER";
        m_connection->SetActive(true);
        ASSERT_TRUE(m_connection->GetActive()) << m_connection->MError;
        m_server = std::make_unique<TransferServer>(*m_connection);
        m_dir = std::filesystem::temp_directory_path() /
                ("oskra-transfer-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::string file(const std::string& name) const { return (m_dir / name).string(); }

    // Every node of global G ("^A") with its value, in $QUERY order.
    Nodes nodesOf(const std::string& G)
    {
        Nodes nodes;
        std::string reference;
        bool haveReference = false;
        m_server->stream("s name=\"" + G +
                             "\" d:$d(@name)#2 wo^%srv(name),wo^%srv(@name) f  s name=$q(@name) "
                             "d:name=\"\" wo^%srv(\"~end of stream~\") q:name=\"\"  d "
                             "wo^%srv(name),wo^%srv(@name)",
                         [&](const std::string& chunk) {
                             if (!haveReference) {
                                 reference = chunk;
                             } else {
                                 nodes.emplace_back(reference, chunk);
                             }
                             haveReference = !haveReference;
                             return true;
                         });
        return nodes;
    }

    std::unique_ptr<connection::TOskConnect> m_connection;
    std::unique_ptr<TransferServer> m_server;
    std::filesystem::path m_dir;
};

} // namespace oskra::transfer::test
