// The installation's in-use mark: a second holder is refused with the first one's
// process id while the first holds it, and gets it once the first lets go.
#include "server/daemon/DirectoryLock.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <unistd.h>

using namespace oskra::server;

namespace {

std::string fileText(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    return text;
}

} // namespace

TEST(DirectoryLock, SecondHolderIsRefusedUntilTheFirstLetsGo)
{
    char pattern[] = "/tmp/oskra-lock-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(pattern);
    const ServerPaths paths(dir / "inst");
    const std::filesystem::path mark = paths.serverDirectory() / DirectoryLock::FileName;
    {
        // A mark left behind by a process that is gone holds no lock.
        std::filesystem::create_directories(paths.serverDirectory());
        std::ofstream(mark) << "999999\n";
    }
    std::optional<DirectoryLock> first;
    first.emplace(paths);
    EXPECT_EQ(fileText(mark), std::to_string(::getpid()));
    try {
        DirectoryLock second(paths);
        ADD_FAILURE() << "two holders of one installation";
    } catch (const DirectoryInUse& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find(paths.installation().string()), std::string::npos) << text;
        EXPECT_NE(text.find("(" + std::to_string(::getpid()) + ")"), std::string::npos) << text;
    }
    first.reset();
    EXPECT_NO_THROW(DirectoryLock again(paths));
    std::filesystem::remove_all(dir);
}
