// The Routine Editor's command line on the real X11 platform, where Qt takes "-name NAME"
// as its own option (the window-class name) and removes it from the arguments. The
// offscreen platform does not do that, so this program runs under Xvfb with the xcb
// platform: main() builds the command line oskrare gets, splits it the way oskrare's
// main() does, and creates the application from what is left for Qt. The window must then
// open the routine named by "-name", with its type.
#include "tests/support/OskradProcess.h"

#include "platform/ProgramArguments.h"
#include "routineeditor/ChildForm.h"
#include "routineeditor/MainForm.h"
#include "routineeditor/RoutineEditorStartup.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace oskra::routineeditor;
using namespace oskra::platform;

namespace {

ProgramArguments* commandLine = nullptr;

TEST(CommandLineOnX11, NameOpensThatRoutine)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under Xvfb with QT_QPA_PLATFORM=xcb";
    TMainForm form;
    ASSERT_TRUE(StartRoutineEditor(form, commandLine->own()));
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.ConnectTimer->isActive(); }, 10000));
    ASSERT_EQ(form.ChildForms().size(), 1);
    EXPECT_EQ(form.ChildForms()[0]->RoutineName, "SHAPES");
    EXPECT_EQ(form.ChildForms()[0]->RoutineType, "MAC");
    EXPECT_EQ(form.windowTitle().toStdString(), "Oskra Routine Editor @ 127.0.0.1 : SAMPLES");
    form.close();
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

    std::vector<std::string> words{argc > 0 ? argv[0] : "oskrare",
                                   "-host",
                                   "127.0.0.1",
                                   "-port",
                                   std::to_string(server.port()),
                                   "-database",
                                   "SAMPLES",
                                   "-name",
                                   "SHAPES.MAC"};
    std::vector<char*> programArgv;
    for (std::string& word : words)
        programArgv.push_back(word.data());
    programArgv.push_back(nullptr);
    ProgramArguments arguments(static_cast<int>(words.size()), programArgv.data(),
                               routineEditorOptions());
    commandLine = &arguments;

    QApplication application(arguments.qtArgc(), arguments.qtArgv());
    QApplication::setApplicationName(QStringLiteral("OskraTests"));
    return RUN_ALL_TESTS();
}
