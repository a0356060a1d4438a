// The Global Editor's command line on the real X11 platform, where Qt takes "-name NAME"
// as its own option (the window-class name) and removes it from the arguments. The
// offscreen platform does not do that, so this program runs under Xvfb with the xcb
// platform: main() builds the command line oskrage gets, splits it the way oskrage's
// main() does, and creates the application from what is left for Qt. The window must
// then show the global named by "-name" at once.
#include "tests/globaleditor/TreeReaders.h"
#include "tests/support/OskradProcess.h"

#include "globaleditor/DropDownComboBox.h"
#include "globaleditor/GlobalEditorForm.h"
#include "globaleditor/GlobalEditorStartup.h"
#include "platform/ProgramArguments.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace oskra::globaleditor;
using namespace oskra::platform;

namespace {

ProgramArguments* commandLine = nullptr;

TEST(CommandLineOnX11, NameShowsThatGlobalAtOnce)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under Xvfb with QT_QPA_PLATFORM=xcb";
    TForm1 form;
    ASSERT_TRUE(StartGlobalEditor(form, commandLine->own()));
    form.show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !form.StartTimer->isActive() && !form.SettingsTimer->isActive(); }, 10000));
    ASSERT_EQ(form.TreeModel->rowCount(), 1);
    EXPECT_EQ(caption(treeRow(*form.TreeModel, {0})), "^Wide41");
    EXPECT_EQ(form.cbGlobals->currentText(), "^Wide41");
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    oskra::testing::OskradProcess server;
    if (!server.start()) {
        std::fprintf(stderr, "oskrad did not start: %s\n", server.errorText().c_str());
        return 1;
    }
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());

    std::vector<std::string> words{argc > 0 ? argv[0] : "oskrage",
                                   "-host",
                                   "127.0.0.1",
                                   "-port",
                                   std::to_string(server.port()),
                                   "-database",
                                   "SAMPLES",
                                   "-name",
                                   "^Wide41"};
    std::vector<char*> programArgv;
    for (std::string& word : words)
        programArgv.push_back(word.data());
    programArgv.push_back(nullptr);
    ProgramArguments arguments(static_cast<int>(words.size()), programArgv.data(),
                               globalEditorOptions());
    commandLine = &arguments;

    QApplication application(arguments.qtArgc(), arguments.qtArgv());
    QApplication::setApplicationName(QStringLiteral("OskraTests"));
    return RUN_ALL_TESTS();
}
