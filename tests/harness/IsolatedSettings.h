// An empty settings store for the length of one test: points QSettings' per-user folder
// at a fresh temporary folder and, on destruction, back to the test run's own folder.
// Only QSettings objects created while it lives see the isolated store.
#pragma once

#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

class IsolatedSettings
{
public:
    IsolatedSettings()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }

    ~IsolatedSettings()
    {
        const QString home =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home);
    }

    IsolatedSettings(const IsolatedSettings&) = delete;
    IsolatedSettings& operator=(const IsolatedSettings&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    // The folder that holds the store's file.
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
