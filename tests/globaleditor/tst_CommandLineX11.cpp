// The Global Editor's command line on the real X11 platform, where Qt takes "-name NAME"
// as its own option (the window-class name) and removes it from the arguments. The
// offscreen platform does not do that, so this program runs under Xvfb with the xcb
// platform: the harness builds the command line oskrage gets, splits it the way oskrage's
// main() does, and creates the application from what is left for Qt. The window must
// then show the global named by "-name" at once.
#include "tests/globaleditor/TreeReaders.h"
#include "tests/harness/ProgramCommandLine.h"

#include "globaleditor/DropDownComboBox.h"
#include "globaleditor/GlobalEditorForm.h"
#include "globaleditor/GlobalEditorStartup.h"

#include <QComboBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace oskra::globaleditor;
using namespace oskra::platform;

namespace {

TEST(CommandLineOnX11, NameShowsThatGlobalAtOnce)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under Xvfb with QT_QPA_PLATFORM=xcb";
    TForm1 form;
    ASSERT_TRUE(StartGlobalEditor(form, oskra::testing::commandLineUnderTest().own()));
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
    return oskra::testing::RunProgramCommandLineTests(argc, argv, "oskrage", globalEditorOptions(),
                                                      {"-name", "^Wide41"});
}
