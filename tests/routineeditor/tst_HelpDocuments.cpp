// The Help menu's documents: the guides shipped with the tools are found from the built
// program and from an installation, a document of the old relative path still wins, and
// the menu opens what it found or tells the user what is missing.
#include "tests/routineeditor/MainFormFixture.h"

#include "routineeditor/HelpDocuments.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Takes the URLs the program hands to the desktop instead of opening them.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    UrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// The system's data folders point at an empty folder (so no installed copy is found)
// while the scope lives. Its name has no colon (the list separator of XDG_DATA_DIRS),
// which the default name, after the application's, may have.
class EmptyDataDirs
{
public:
    EmptyDataDirs()
        : dir(QDir::tempPath() + "/oskra-help-XXXXXX"), m_saved(qgetenv("XDG_DATA_DIRS")),
          m_savedHome(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_DIRS", dir.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", dir.filePath("home").toLocal8Bit());
    }
    ~EmptyDataDirs()
    {
        qputenv("XDG_DATA_DIRS", m_saved);
        qputenv("XDG_DATA_HOME", m_savedHome);
    }
    QTemporaryDir dir;

private:
    QByteArray m_saved, m_savedHome;
};

void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

using namespace oskra::routineeditor;

#ifdef OSKRA_ROUTINE_EDITOR_DIR
TEST(HelpDocumentsTest, TheShippedGuidesAreFoundBesideTheBuiltProgram)
{
    EmptyDataDirs data;
    const std::pair<HelpDocument, const char*> guides[] = {
        {LanguageGuide, "<title>Oskra Language Guide</title>"},
        {AdvancedGuide, "<title>Oskra Advanced Guide</title>"},
    };
    for (const auto& [guide, title] : guides) {
        const QString found =
            FindHelpDocument(guide, QStringLiteral(OSKRA_ROUTINE_EDITOR_DIR), data.dir.path());
        ASSERT_FALSE(found.isEmpty()) << guide.Title;
        EXPECT_TRUE(fileText(found).contains(title)) << found.toStdString();
    }
}
#endif

TEST(HelpDocumentsTest, AnInstallationsGuideIsFoundAndTheOldRelativePathWins)
{
    EmptyDataDirs data;
    QTemporaryDir prefix;
    const QString bin = prefix.filePath("bin");
    const QString work = prefix.filePath("work");
    QDir().mkpath(bin);
    QDir().mkpath(work);
    EXPECT_TRUE(FindHelpDocument(LanguageGuide, bin, work).isEmpty());

    const QString installed = prefix.filePath("share/doc/oskra/oskralang.html");
    writeFile(installed, "guide");
    EXPECT_EQ(FindHelpDocument(LanguageGuide, bin, work), installed);
    EXPECT_TRUE(FindHelpDocument(AdvancedGuide, bin, work).isEmpty());

    const QString old = prefix.filePath("doc/oskralang.pdf");
    writeFile(old, "%PDF");
    EXPECT_EQ(FindHelpDocument(LanguageGuide, bin, work), old);

    // The system's data folders are the last resort.
    const QString system = data.dir.filePath("doc/oskra/oskraadv.html");
    writeFile(system, "guide");
    EXPECT_EQ(FindHelpDocument(AdvancedGuide, bin, work), system);
}

TEST_F(MainFormTest, HelpOpensTheGuideItFindsAndNamesTheOneThatIsMissing)
{
    EmptyDataDirs data;
    UrlRecorder desktop;
    MessageBoxScript boxes;

    form->miHelpAdv->trigger();
    EXPECT_TRUE(desktop.opened.isEmpty());
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.calls()[0].text.contains("Oskra Advanced Guide"));
    EXPECT_TRUE(boxes.calls()[0].text.contains("oskraadv.html"));

    const QString guide = data.dir.filePath("doc/oskra/oskralang.html");
    writeFile(guide, "<title>Oskra Language Guide</title>");
    form->miHelpLang->trigger();
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened[0].toLocalFile(), guide);
    EXPECT_EQ(boxes.count(), 1);
}

#include "tst_HelpDocuments.moc"
