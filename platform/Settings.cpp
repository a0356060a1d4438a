// The shared settings store on QSettings. Values are written with QSettings' own types;
// readers accept what the native (INI) format gives back, where every scalar comes back
// as text, and convert it.
#include "platform/Settings.h"

namespace oskra::platform {

std::unique_ptr<QSettings> openSettings()
{
    // Each call makes a new QSettings object. Its destructor writes unsaved changes out, so a
    // writer's change is on its way to the store when its statement ends.
    return std::make_unique<QSettings>(QStringLiteral("Talvik"), QStringLiteral("Oskra"));
}

SettingsKey::SettingsKey(const QString& path) : m_path(path)
{
    // Keeps fullName from producing double separators: "Connections/" becomes "Connections", and
    // "/" becomes the empty path, the root of the store.
    while (m_path.endsWith(QLatin1Char('/')))
        m_path.chop(1);
}

QString SettingsKey::fullName(const QString& name) const
{
    // "Connections" and "LOCAL" give "Connections/LOCAL"; at the root the name stands alone,
    // without a leading slash.
    return m_path.isEmpty() ? name : m_path + QLatin1Char('/') + name;
}

bool SettingsKey::exists() const
{
    auto settings = openSettings();
    // The group needs no endGroup, here or in the two methods below, because the settings object
    // is dropped on return.
    settings->beginGroup(m_path);
    // A key without values or subkeys counts as missing, so deleting its last value can make it
    // vanish.
    return !settings->childKeys().isEmpty() || !settings->childGroups().isEmpty();
}

QStringList SettingsKey::subKeys() const
{
    auto settings = openSettings();
    settings->beginGroup(m_path);
    return settings->childGroups();
}

QStringList SettingsKey::valueNames() const
{
    auto settings = openSettings();
    settings->beginGroup(m_path);
    return settings->childKeys();
}

bool SettingsKey::hasValue(const QString& name) const
{
    return openSettings()->contains(fullName(name));
}

QString SettingsKey::readString(const QString& name, const QString& defaultValue) const
{
    const QVariant value = openSettings()->value(fullName(name));
    // Only a missing value gives the default; a stored empty text is returned as empty.
    return value.isValid() ? value.toString() : defaultValue;
}

int SettingsKey::readInteger(const QString& name, int defaultValue) const
{
    const QVariant value = openSettings()->value(fullName(name));
    if (!value.isValid())
        return defaultValue;
    bool ok = false;
    // Goes through text because the INI format returns scalars as text: " 42 " reads as 42. An
    // empty text, "4x" or a number beyond int fails the conversion and throws.
    const int result = value.toString().trimmed().toInt(&ok);
    if (!ok)
        throw ESettingsError("Invalid data type for '" + name.toStdString() + "'");
    return result;
}

int SettingsKey::readIntegerOr(const QString& name, int defaultValue) const
{
    bool ok = false;
    // A missing value turns into an empty text, which fails to convert just as a damaged one does,
    // so one test covers both.
    const int result = openSettings()->value(fullName(name)).toString().trimmed().toInt(&ok);
    return ok ? result : defaultValue;
}

bool SettingsKey::readBool(const QString& name, bool defaultValue) const
{
    const QVariant value = openSettings()->value(fullName(name));
    if (!value.isValid())
        return defaultValue;
    // Takes the words in either case and otherwise an integer: "TRUE", "1" and "-1" are true, "0"
    // is false, and "yes" throws.
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok)
        throw ESettingsError("Invalid data type for '" + name.toStdString() + "'");
    return number != 0;
}

QStringList SettingsKey::readStringList(const QString& name, const QStringList& defaultValue) const
{
    const QVariant value = openSettings()->value(fullName(name));
    // The INI format gives a list of one item back as plain text; toStringList makes it a list of
    // one again.
    return value.isValid() ? value.toStringList() : defaultValue;
}

QByteArray SettingsKey::readBytes(const QString& name, const QByteArray& defaultValue) const
{
    const QVariant value = openSettings()->value(fullName(name));
    return value.isValid() ? value.toByteArray() : defaultValue;
}

void SettingsKey::writeString(const QString& name, const QString& value)
{
    openSettings()->setValue(fullName(name), value);
}

void SettingsKey::writeInteger(const QString& name, int value)
{
    openSettings()->setValue(fullName(name), value);
}

void SettingsKey::writeBool(const QString& name, bool value)
{
    openSettings()->setValue(fullName(name), value);
}

void SettingsKey::writeStringList(const QString& name, const QStringList& value)
{
    openSettings()->setValue(fullName(name), value);
}

void SettingsKey::writeBytes(const QString& name, const QByteArray& value)
{
    openSettings()->setValue(fullName(name), value);
}

void SettingsKey::deleteValue(const QString& name)
{
    openSettings()->remove(fullName(name));
}

void SettingsKey::deleteKey()
{
    // QSettings takes an empty name in remove as everything in the current group, which here would
    // be the root.
    if (m_path.isEmpty())
        return; // never wipe the whole store through a key object
    openSettings()->remove(m_path);
}

// Only builds the path; nothing is stored until a value is written through the new key.
SettingsKey SettingsKey::subKey(const QString& name) const
{
    return SettingsKey(fullName(name));
}

} // namespace oskra::platform
