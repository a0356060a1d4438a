// Tests of `cmake --install`: into a temporary DESTDIR under a prefix that is not the
// configured one, every program of the build is there with its man page, each GUI
// program with its desktop entry, icon and AppStream metadata, and oskrad with its user
// unit; Debian's validators pass the desktop entries and metadata without a remark; and
// the installed programs start from the prefix with an environment that knows nothing of
// the build tree.
#include "tests/install/InstalledTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace oskra::installtest;
namespace fs = std::filesystem;

namespace {

const std::string Prefix = "/opt/oskra-install-test";

std::vector<std::string> installedPrograms()
{
    std::vector<std::string> names;
    std::stringstream list(OSKRA_INSTALLED_PROGRAMS);
    for (std::string name; std::getline(list, name, ',');)
        if (!name.empty())
            names.push_back(name);
    return names;
}

// The GUI programs and the id their desktop entry, icon and metadata share.
const std::vector<std::pair<std::string, std::string>> DesktopPrograms{
    {"oskrare", "org.oskra.oskrare"},
    {"oskrage", "org.oskra.oskrage"},
    {"oskracc", "org.oskra.oskracc"},
};

bool isInstalled(const std::string& program)
{
    const std::vector<std::string> programs = installedPrograms();
    return std::find(programs.begin(), programs.end(), program) != programs.end();
}

std::string fileText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the installed programs may see of the environment: the system's PATH, a home of
// their own, and the sanitizer settings of the test run; no LD_LIBRARY_PATH, nothing of
// the build tree.
std::vector<std::string> cleanEnvironment(const fs::path& home)
{
    std::vector<std::string> environment{"PATH=/usr/bin:/bin", "HOME=" + home.string(),
                                         "LANG=C.UTF-8"};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    return environment;
}

std::string toolPath(const char* name)
{
    for (const char* folder : {"/usr/bin/", "/bin/"}) {
        const std::string path = std::string(folder) + name;
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

class Installation : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        tree = std::make_unique<InstalledTree>(Prefix);
        installed = tree->install();
    }
    static void TearDownTestSuite() { tree.reset(); }

    void SetUp() override { ASSERT_TRUE(installed) << tree->log(); }

    static std::unique_ptr<InstalledTree> tree;
    static bool installed;
};

std::unique_ptr<InstalledTree> Installation::tree;
bool Installation::installed = false;

} // namespace

TEST_F(Installation, EveryProgramIsInBinWithItsManPageAndNothingElse)
{
    const std::vector<std::string> programs = installedPrograms();
    ASSERT_FALSE(programs.empty());
    std::set<std::string> inBin;
    for (const fs::directory_entry& entry : fs::directory_iterator(tree->onDisk("bin")))
        inBin.insert(entry.path().filename().string());
    EXPECT_EQ(inBin, std::set<std::string>(programs.begin(), programs.end()))
        << "bin holds exactly the programs (no test or demo program)";
    for (const std::string& program : programs) {
        const fs::path binary = tree->onDisk("bin/" + program);
        EXPECT_EQ(::access(binary.c_str(), X_OK), 0) << binary;
        const fs::path page = tree->onDisk("share/man/man1/" + program + ".1");
        EXPECT_NE(fileText(page).find(".TH "), std::string::npos) << page;
    }
}

TEST_F(Installation, TheInProcessEngineIsInTheLibraryFolder)
{
    const std::string engine = OSKRA_INSTALLED_ENGINE;
    if (engine.empty())
        GTEST_SKIP() << "no in-process engine in this build";
    const fs::path library = tree->onDisk(engine);
    EXPECT_TRUE(fs::is_regular_file(library)) << library;
}

TEST_F(Installation, EachGuiProgramHasDesktopEntryIconAndMetadata)
{
    for (const auto& [program, id] : DesktopPrograms) {
        if (!isInstalled(program))
            continue;
        SCOPED_TRACE(program);
        const std::string entry = fileText(tree->onDisk("share/applications/" + id + ".desktop"));
        EXPECT_NE(entry.find("\nExec=" + program + "\n"), std::string::npos) << entry;
        EXPECT_NE(entry.find("\nIcon=" + id + "\n"), std::string::npos) << entry;
        EXPECT_NE(entry.find("\nCategories=Development;Database;\n"), std::string::npos);
        const std::string icon =
            fileText(tree->onDisk("share/icons/hicolor/scalable/apps/" + id + ".svg"));
        EXPECT_NE(icon.find("<svg"), std::string::npos);
        const std::string metadata =
            fileText(tree->onDisk("share/metainfo/" + id + ".metainfo.xml"));
        EXPECT_NE(metadata.find("<launchable type=\"desktop-id\">" + id + ".desktop"),
                  std::string::npos);
        EXPECT_NE(metadata.find("<binary>" + program + "</binary>"), std::string::npos);
    }
}

TEST_F(Installation, TheRoutineEditorsHelpGuidesAreBesideItsBinFolder)
{
    if (!isInstalled("oskrare"))
        GTEST_SKIP() << "no Routine Editor in this build";
    // The Routine Editor looks for them in <bin>/../share/doc/oskra.
    for (const char* guide : {"oskralang.html", "oskraadv.html"}) {
        const std::string text = fileText(tree->onDisk(std::string("share/doc/oskra/") + guide));
        EXPECT_NE(text.find("<title>Oskra "), std::string::npos) << guide;
    }
}

TEST_F(Installation, DesktopEntriesAndMetadataPassTheValidators)
{
    const std::string desktopValidate = toolPath("desktop-file-validate");
    const std::string appstream = toolPath("appstreamcli");
    ASSERT_FALSE(desktopValidate.empty()) << "desktop-file-utils is not installed";
    ASSERT_FALSE(appstream.empty()) << "appstream is not installed";
    const fs::path home = tree->destDir();
    for (const auto& [program, id] : DesktopPrograms) {
        if (!isInstalled(program))
            continue;
        const fs::path entry = tree->onDisk("share/applications/" + id + ".desktop");
        const RunResult desktop =
            runProgram(desktopValidate, {entry.string()}, cleanEnvironment(home), home);
        EXPECT_EQ(desktop.status, 0) << desktop.output;
        EXPECT_EQ(desktop.output, "") << "a hint or warning on " << entry;

        const fs::path metadata = tree->onDisk("share/metainfo/" + id + ".metainfo.xml");
        const RunResult check =
            runProgram(appstream, {"validate", "--no-net", "--pedantic", metadata.string()},
                       cleanEnvironment(home), home);
        EXPECT_EQ(check.status, 0) << check.output;
        // Every remark, down to the pedantic ones, is a line "X: id:line: tag".
        for (const char* level : {"E: ", "W: ", "I: ", "P: "})
            EXPECT_EQ(check.output.find(level), std::string::npos) << check.output;
    }
}

TEST_F(Installation, ProgramsStartFromThePrefixAlone)
{
    const fs::path home = tree->destDir();
    for (const std::string& program : installedPrograms()) {
        const fs::path binary = tree->onDisk("bin/" + program);
        const RunResult run =
            runProgram(binary.string(), {"--version"}, cleanEnvironment(home), home);
        EXPECT_EQ(run.status, 0) << program << ": " << run.output;
        EXPECT_EQ(run.output, program + " " + OSKRA_EXPECTED_VERSION + "\n");

        // No library may come from the build or source tree (an RPATH left behind).
        const RunResult libraries =
            runProgram(toolPath("ldd"), {binary.string()}, cleanEnvironment(home), home);
        EXPECT_EQ(libraries.status, 0) << libraries.output;
        EXPECT_EQ(libraries.output.find(OSKRA_BUILD_DIR), std::string::npos) << libraries.output;
        EXPECT_EQ(libraries.output.find(OSKRA_SOURCE_DIR), std::string::npos) << libraries.output;
        EXPECT_EQ(libraries.output.find("not found"), std::string::npos) << libraries.output;
    }
}

TEST_F(Installation, ServerUnitRunsTheInstalledServer)
{
    if (!isInstalled("oskrad"))
        GTEST_SKIP() << "no oskrad in this build";
    const std::string unit = fileText(tree->onDisk("share/oskra/oskrad.service"));
    // The path the server has once the files are in place, not where DESTDIR put them.
    EXPECT_NE(unit.find("\nExecStart=" + Prefix + "/bin/oskrad --dir %h/.oskra/server "),
              std::string::npos)
        << unit;
    EXPECT_EQ(unit.find(tree->destDir().string()), std::string::npos) << unit;
    EXPECT_EQ(unit.find('@'), std::string::npos) << "a placeholder left: " << unit;
    EXPECT_NE(unit.find("\nWantedBy=default.target"), std::string::npos);
}
