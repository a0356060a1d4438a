// Program start, document opening and window flashing on Qt; see Shell.h.
#include "platform/Shell.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

namespace oskra::platform {

QString findProgram(const QString& name)
{
    QString base = name;
    if (base.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        base.chop(4);
    if (base.isEmpty())
        return {};
    // A name with a folder part is taken as it stands.
    if (base.contains(QLatin1Char('/'))) {
        const QFileInfo info(base);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    const QString beside =
        QStandardPaths::findExecutable(base, {QCoreApplication::applicationDirPath()});
    if (!beside.isEmpty())
        return beside;
    return QStandardPaths::findExecutable(base);
}

bool startProgram(const QString& name, const QStringList& arguments)
{
    const QString program = findProgram(name);
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, arguments);
}

bool openDocument(const QString& pathOrUrl)
{
    const QUrl asUrl(pathOrUrl, QUrl::StrictMode);
    // A scheme of one letter is a drive letter, not a URL.
    const bool isUrl = asUrl.isValid() && asUrl.scheme().size() > 1;
    const QUrl url =
        isUrl ? asUrl
              : QUrl::fromLocalFile(QDir::cleanPath(QDir::current().absoluteFilePath(pathOrUrl)));
    return QDesktopServices::openUrl(url);
}

void flashWindow(QWidget* window)
{
    if (window)
        QApplication::alert(window->window());
}

} // namespace oskra::platform
