/*
 * Turns a Help menu document into an ordered list of full paths, picks the first usable one and
 * words the message for when there is none. FindHelpDocument walks the list built by
 * HelpDocumentCandidates, and MissingHelpText names the same shipped folder that list uses.
 * Nothing is cached, so each lookup sees the disk as it is.
 */
#include "routineeditor/HelpDocuments.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace oskra::routineeditor {

namespace {

// share/doc/oskra relative to the program's folder: <prefix>/bin/../share/doc/oskra.
QString shippedFolder(const QString& programDir)
{
    return QDir::cleanPath(programDir + "/../share/doc/oskra");
}

} // namespace

QStringList HelpDocumentCandidates(const HelpDocument& document, const QString& programDir,
                                   const QString& currentDir)
{
    // cleanPath folds the "..": from /home/work, "../doc/oskralang.pdf" becomes
    // /home/doc/oskralang.pdf.
    QStringList candidates{QDir::cleanPath(
        QDir(currentDir).absoluteFilePath(QString::fromLatin1(document.RelativePath)))};
    const QString name = QString::fromLatin1(document.FileName);
    if (name.isEmpty())
        return candidates;
    candidates << shippedFolder(programDir) + "/" + name;
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString path = QDir::cleanPath(data + "/doc/oskra/" + name);
        // With the program in /usr/bin, the shipped folder and the data folder /usr/share give the
        // same path; it is listed once, at its earlier place.
        if (!candidates.contains(path))
            candidates << path;
    }
    return candidates;
}

QString FindHelpDocument(const HelpDocument& document, const QString& programDir,
                         const QString& currentDir)
{
    for (const QString& path : HelpDocumentCandidates(document, programDir, currentDir)) {
        const QFileInfo file(path);
        if (file.isFile() && file.isReadable())
            return path;
    }
    return {};
}

QString MissingHelpText(const HelpDocument& document, const QString& programDir)
{
    const QString title = QString::fromLatin1(document.Title);
    // Without a shipped file name there is no install folder to point to, so the text names the
    // relative path instead.
    if (*document.FileName == '\0')
        return QString("The help document \"%1\" is not installed (%2 was not found).")
            .arg(title, QString::fromLatin1(document.RelativePath));
    return QString("The help document \"%1\" was not found. It is installed as %2 in %3; "
                   "reinstall the Oskra tools to restore it.")
        .arg(title, QString::fromLatin1(document.FileName), shippedFolder(programDir));
}

} // namespace oskra::routineeditor
