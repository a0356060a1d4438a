// Theme icons and their fallbacks: a name the icon theme has gives the theme's picture, a
// name it lacks gives the fallback (the style's picture, or the drawn tile in its colour),
// and the program icon names the desktop entry and becomes every window's icon.
#include "platform/ThemedIcon.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace oskra::platform;

namespace {

// The colour in the middle of the icon's 32-pixel picture.
QRgb middle(const QIcon& icon)
{
    return icon.pixmap(32, 32).toImage().pixel(16, 16);
}

// The colour near the corner of the picture, inside a tile's rounded edge.
QRgb nearCorner(const QIcon& icon)
{
    return icon.pixmap(32, 32).toImage().pixel(8, 4);
}

// An icon theme of one icon, "oskra-test-icon", a plain magenta square; the theme is
// current for the length of a scope.
class OneIconTheme
{
public:
    OneIconTheme()
        : m_savedPaths(QIcon::themeSearchPaths()), m_savedTheme(QIcon::themeName()),
          m_savedFallback(QIcon::fallbackThemeName())
    {
        QDir root(m_dir.path());
        root.mkpath("oskratest/32x32/apps");
        QFile index(root.filePath("oskratest/index.theme"));
        EXPECT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=oskratest\nDirectories=32x32/apps\n\n"
                    "[32x32/apps]\nSize=32\nType=Fixed\n");
        index.close();
        QImage square(32, 32, QImage::Format_ARGB32);
        square.fill(0xffff00ff);
        EXPECT_TRUE(square.save(root.filePath("oskratest/32x32/apps/oskra-test-icon.png")));
        QIcon::setThemeSearchPaths({m_dir.path()});
        QIcon::setThemeName("oskratest");
        QIcon::setFallbackThemeName("oskratest");
    }
    ~OneIconTheme()
    {
        QIcon::setThemeSearchPaths(m_savedPaths);
        QIcon::setThemeName(m_savedTheme);
        QIcon::setFallbackThemeName(m_savedFallback);
    }

private:
    QTemporaryDir m_dir;
    QStringList m_savedPaths;
    QString m_savedTheme;
    QString m_savedFallback;
};

} // namespace

TEST(ThemedIcon, TheThemesPictureWinsAndAMissingNameFallsBack)
{
    OneIconTheme theme;
    const QRgb magenta = 0xffff00ff;
    EXPECT_EQ(middle(themedIcon("oskra-test-icon", nullptr, QStyle::SP_TrashIcon)), magenta);
    EXPECT_EQ(middle(themedTile("oskra-test-icon", 0xff2e7d32, "C")), magenta);

    const QIcon styleTrash = QApplication::style()->standardIcon(QStyle::SP_TrashIcon);
    const QIcon fallback = themedIcon("oskra-no-such-icon", nullptr, QStyle::SP_TrashIcon);
    ASSERT_FALSE(fallback.isNull());
    EXPECT_EQ(fallback.pixmap(32, 32).toImage(), styleTrash.pixmap(32, 32).toImage());

    const QIcon tile = themedTile("oskra-no-such-icon", 0xff2e7d32, "C");
    EXPECT_EQ(nearCorner(tile), QRgb(0xff2e7d32));
}

TEST(ThemedIcon, TilesAreDrawnAtEverySizeInTheirOwnColour)
{
    const QIcon tile = letterTile(0xffad1457, "P");
    ASSERT_FALSE(tile.isNull());
    for (int size : {16, 24, 32, 48}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(tile.availableSizes().contains(QSize(size, size)));
        const QImage picture = tile.pixmap(size, size).toImage();
        EXPECT_EQ(picture.pixel(size / 2, size / 8), QRgb(0xffad1457));
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0) << "the rounded corner is transparent";
    }
    EXPECT_NE(nearCorner(letterTile(0xff1565c0, "D")), nearCorner(tile));
}

TEST(ThemedIcon, TheProgramIconNamesTheDesktopEntryAndIsEveryWindowsIcon)
{
    const QString savedName = QGuiApplication::desktopFileName();
    const QIcon savedIcon = QApplication::windowIcon();
    applyProgramIcon("org.oskra.oskra-test-program", 0xffe07a10, "G");
    EXPECT_EQ(QGuiApplication::desktopFileName(), "org.oskra.oskra-test-program");
    EXPECT_EQ(nearCorner(QApplication::windowIcon()), QRgb(0xffe07a10));
    QGuiApplication::setDesktopFileName(savedName);
    QApplication::setWindowIcon(savedIcon);
}
