// The oskrad fixture of the widget tests; see OskradServer.h.
#include "tests/harness/OskradServer.h"

using oskra::testing::OskradProcess;

QString OskradServer::executable()
{
    return QString::fromStdString(OskradProcess::binary());
}

// The path's bytes are read as UTF-8, so a folder name in another encoding would come out altered.
QString OskradServer::directory() const
{
    return QString::fromStdString(m_process.dir().string());
}

QString OskradServer::errorText() const
{
    return QString::fromStdString(m_process.errorText());
}

// toStdString encodes user and password as UTF-8, so non-ASCII text arrives at the process class
// as multi-byte sequences.
bool OskradServer::setPassword(const QString& user, const QString& password)
{
    return m_process.setPassword(user.toStdString(), password.toStdString());
}

bool OskradServer::setConfigValue(const QString& section, const QString& key, const QString& value)
{
    return m_process.setConfigValue(section.toStdString(), key.toStdString(), value.toStdString());
}
