// The Routine Editor's command line on the real X11 platform, where Qt takes "-name NAME"
// as its own option (the window-class name) and removes it from the arguments. The
// offscreen platform does not do that, so this program runs under Xvfb with the xcb
// platform: the harness builds the command line oskrare gets, splits it the way oskrare's
// main() does, and creates the application from what is left for Qt. The window must then
// open the routine named by "-name", with its type.
#include "tests/harness/ProgramCommandLine.h"

#include "routineeditor/ChildForm.h"
#include "routineeditor/MainForm.h"
#include "routineeditor/RoutineEditorStartup.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace oskra::routineeditor;
using namespace oskra::platform;

namespace {

TEST(CommandLineOnX11, NameOpensThatRoutine)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under Xvfb with QT_QPA_PLATFORM=xcb";
    TMainForm form;
    ASSERT_TRUE(StartRoutineEditor(form, oskra::testing::commandLineUnderTest().own()));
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
    return oskra::testing::RunProgramCommandLineTests(argc, argv, "oskrare", routineEditorOptions(),
                                                      {"-name", "SHAPES.MAC"});
}
