// Tests of the shell services: a program is looked up beside the running executable
// before PATH, its ".exe" name works, its arguments reach it unchanged (never read by a
// shell), and documents and links go to the desktop's handler as the right URL.
#include "platform/Shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

using namespace oskra::platform;

namespace {

// Writes an executable shell script that records its arguments, one a line, in outFile.
void writeRecorder(const QString& path, const QString& outFile)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The quoted "$@" keeps each argument whole, and printf with %s copies it without reading
    // escapes in it. The output path is written between the single quotes opened here and closed
    // below.
    file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '");
    file.write(outFile.toLocal8Bit());
    file.write("'\n");
    // Closing writes out the buffered text, so the script is complete before anyone starts it.
    file.close();
    // Without the execute right the script could not be run as a program.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Puts a folder in front of PATH for the length of a scope.
class PathPrefix
{
public:
    // The old value is saved in the initialiser, before the body changes PATH, and the destructor
    // puts it back however the scope is left.
    explicit PathPrefix(const QString& folder) : m_saved(qgetenv("PATH"))
    {
        qputenv("PATH", folder.toLocal8Bit() + ':' + m_saved);
    }
    ~PathPrefix() { qputenv("PATH", m_saved); }

private:
    QByteArray m_saved;
};

// QDesktopServices calls its handler as a slot found by name, so this has to be a QObject with
// Q_OBJECT. Being declared in a .cpp file, it also needs the moc include at the end.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

} // namespace

TEST(Shell, ProgramBesideTheExecutableComesBeforePath)
{
    QTemporaryDir pathDir;
    const QString name = QStringLiteral("oskra-shell-probe");
    writeRecorder(pathDir.filePath(name), pathDir.filePath("out"));
    PathPrefix path(pathDir.path());

    // So far the probe exists only in the PATH folder, so that copy is found, with or without
    // ".exe". An unknown or empty name gives an empty string.
    EXPECT_EQ(findProgram(name), pathDir.filePath(name));
    EXPECT_EQ(findProgram(name + QStringLiteral(".exe")), pathDir.filePath(name));
    EXPECT_EQ(findProgram(QStringLiteral("oskra-no-such-program")), QString());
    EXPECT_EQ(findProgram(QString()), QString());

    // The same name now also stands beside the test program, and it must win although the copy in
    // PATH is still there.
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    writeRecorder(beside, pathDir.filePath("out"));
    EXPECT_EQ(findProgram(name), beside);
    // This folder outlives the test. A probe left here would be found first in the next run and
    // break the PATH check above.
    QFile::remove(beside);
}

TEST(Shell, ArgumentsReachTheProgramUnchanged)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("args");
    writeRecorder(dir.filePath("oskra-args-probe"), out);
    PathPrefix path(dir.path());

    // The space would split an argument and the $(...), backquotes and * would be expanded if a
    // shell read the line. Each must arrive as one plain line of the output.
    const QStringList args = {QStringLiteral("-host"), QStringLiteral("my host"),
                              QStringLiteral("-name"), QStringLiteral("$(touch x);`y` *")};
    ASSERT_TRUE(startProgram(QStringLiteral("oskra-args-probe.exe"), args));

    QElapsedTimer clock;
    clock.start();
    QStringList seen;
    // startProgram may return before the script has written its file, so the test looks again
    // every 20 ms for up to 10 s. A file caught half written has too few lines and is simply read
    // again.
    while (clock.elapsed() < 10000) {
        QFile file(out);
        if (file.open(QIODevice::ReadOnly)) {
            // Empty parts are skipped because the last line break would otherwise add a fifth,
            // empty entry to the four arguments.
            seen = QString::fromLocal8Bit(file.readAll()).split('\n', Qt::SkipEmptyParts);
            if (seen.size() == args.size())
                break;
        }
        QThread::msleep(20);
    }
    EXPECT_EQ(seen, args);
    EXPECT_FALSE(QFile::exists(dir.filePath("x")));
    EXPECT_FALSE(startProgram(QStringLiteral("oskra-no-such-program"), {}));
}

TEST(Shell, DocumentsAndLinksOpenAsUrls)
{
    UrlRecorder recorder;
    // With these handlers, openUrl calls the recorder's open slot for both schemes and no desktop
    // program is started.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");

    EXPECT_TRUE(openDocument(QStringLiteral("../doc/oskralang.pdf")));
    EXPECT_TRUE(openDocument(QStringLiteral("https://example.org/oskra?a=1")));
    EXPECT_TRUE(openDocument(QStringLiteral("/tmp/a file.txt")));

    // The handlers are registered for the whole process while the recorder is local, so they are
    // removed before the fatal check below can leave the test.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    ASSERT_EQ(recorder.urls.size(), 3);
    // A relative path is resolved against the current folder and its ".." is folded away. The link
    // keeps its query, and the blank in the last path needs no escaping by the caller.
    EXPECT_EQ(recorder.urls.at(0),
              QUrl::fromLocalFile(
                  QDir::cleanPath(QDir::currentPath() + QStringLiteral("/../doc/oskralang.pdf"))));
    EXPECT_EQ(recorder.urls.at(1), QUrl(QStringLiteral("https://example.org/oskra?a=1")));
    EXPECT_EQ(recorder.urls.at(2), QUrl::fromLocalFile(QStringLiteral("/tmp/a file.txt")));
}

#include "tst_Shell.moc"
