// The per-user settings store shared by the three programs: QSettings("Talvik", "Oskra"),
// addressed by key paths that mirror the registry keys below "Software\Talvik\Oskra"
// ("Connections/LOCAL", "RouEditor/OpenSave"). A SettingsKey reads values with a
// caller's default and writes them, creating the key. It is not a cache: every call goes
// to the store, so all programs and all windows see the same values.
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace oskra::platform {

// Raised when a stored value cannot be read as the type asked for (a text where an
// integer is expected); the message names the value.
class ESettingsError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Opens the shared store (organisation "Talvik", application "Oskra").
std::unique_ptr<QSettings> openSettings();

// One key of the store: a group path below the root, like a registry key path. Key paths
// use "/" between their parts; a part must not itself hold "/" or "\".
class SettingsKey
{
public:
    explicit SettingsKey(const QString& path);

    const QString& path() const { return m_path; }

    // True when the key holds at least one value or subkey.
    bool exists() const;
    // Names of the direct subkeys, in the store's order.
    QStringList subKeys() const;
    // Names of the values held directly by the key.
    QStringList valueNames() const;
    bool hasValue(const QString& name) const;

    // Readers: the stored value, or the default when the key or value does not exist.
    QString readString(const QString& name, const QString& defaultValue = QString()) const;
    int readInteger(const QString& name, int defaultValue) const;
    // The same, but a stored value that is not an integer (a damaged or hand-edited
    // store) also gives the default instead of an error: for values the program only
    // restores, where starting with the default beats not starting.
    int readIntegerOr(const QString& name, int defaultValue) const;
    bool readBool(const QString& name, bool defaultValue) const;
    QStringList readStringList(const QString& name,
                               const QStringList& defaultValue = QStringList()) const;
    QByteArray readBytes(const QString& name, const QByteArray& defaultValue = {}) const;

    // Writers create the key when it does not exist.
    void writeString(const QString& name, const QString& value);
    void writeInteger(const QString& name, int value);
    void writeBool(const QString& name, bool value);
    void writeStringList(const QString& name, const QStringList& value);
    void writeBytes(const QString& name, const QByteArray& value);

    void deleteValue(const QString& name);
    // Removes the key with its values and subkeys; nothing happens when it does not exist.
    void deleteKey();

    // The key of a direct subkey.
    SettingsKey subKey(const QString& name) const;

private:
    QString fullName(const QString& name) const;

    QString m_path;
};

} // namespace oskra::platform
