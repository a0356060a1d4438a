// Tests of window placement storage: a window gets back the size, position and state it
// was saved with, windows of one key do not overwrite each other, and a window with
// nothing saved is left alone.
#include "platform/WindowPlacement.h"

#include "tests/harness/IsolatedSettings.h"

#include <QMainWindow>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace oskra::platform;

// The first window is destroyed before the second is built, so what the second gets back can only
// come from the store. Both carry the same object names, because Qt matches tool bars in a saved
// main-window state by object name.
TEST(WindowPlacement, WindowGetsBackItsGeometryAndToolBarState)
{
    IsolatedSettings store;
    {
        QMainWindow window;
        window.setObjectName(QStringLiteral("MainForm"));
        auto* bar = window.addToolBar(QStringLiteral("Tools"));
        bar->setObjectName(QStringLiteral("ToolBar1"));
        window.setGeometry(120, 90, 640, 410);
        window.show();
        // Hidden before the save, since a new tool bar is shown by default and would prove
        // nothing.
        bar->hide();
        saveWindowPlacement(&window, QStringLiteral("RouEditor"));
    }
    QMainWindow window;
    window.setObjectName(QStringLiteral("MainForm"));
    auto* bar = window.addToolBar(QStringLiteral("Tools"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    ASSERT_TRUE(restoreWindowPlacement(&window, QStringLiteral("RouEditor")));
    // Showing comes before the tool bar check: a child of a hidden window is never visible, so the
    // check would pass whatever was restored.
    window.show();
    EXPECT_EQ(window.size(), QSize(640, 410));
    EXPECT_EQ(window.geometry().topLeft(), QPoint(120, 90));
    EXPECT_FALSE(bar->isVisible());
}

TEST(WindowPlacement, WindowsUnderOneKeyKeepTheirOwnPlacement)
{
    IsolatedSettings store;
    QWidget first, second;
    first.setObjectName(QStringLiteral("First"));
    second.setObjectName(QStringLiteral("Second"));
    first.setGeometry(10, 20, 300, 200);
    second.setGeometry(50, 60, 500, 400);
    saveWindowPlacement(&first, QStringLiteral("ControlCenter"));
    saveWindowPlacement(&second, QStringLiteral("ControlCenter"));

    // First was saved before Second, so a store that went by the key alone would hand this window
    // 500 by 400.
    QWidget again;
    again.setObjectName(QStringLiteral("First"));
    ASSERT_TRUE(restoreWindowPlacement(&again, QStringLiteral("ControlCenter")));
    EXPECT_EQ(again.size(), QSize(300, 200));
}

TEST(WindowPlacement, NothingSavedLeavesTheWindowAlone)
{
    IsolatedSettings store;
    QWidget window;
    window.setObjectName(QStringLiteral("Lonely"));
    // An explicit size, so that a change made by the failed restore would show.
    window.resize(333, 222);
    EXPECT_FALSE(restoreWindowPlacement(&window, QStringLiteral("GlobalViewer")));
    EXPECT_EQ(window.size(), QSize(333, 222));
}
