// main() of every widget test executable: GoogleTest on a QApplication. Without a
// platform chosen it runs offscreen, and the settings store is moved into a temporary
// folder before anything touches it, so no test ever reads or writes the user's own
// settings. Tests that need an empty store of their own use IsolatedSettings.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir configHome;
    if (!configHome.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OskraTests"));
    return RUN_ALL_TESTS();
}
