// ServerSettings.h. The table is the dialog: its order is the loading order, and the
// saving order is a list of controls of its own.
#include "controlcenter/config/ServerSettings.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace oskra::controlcenter {

namespace {

using K = SettingKind;

// Holds the table of settings and moves their values between the server's ini file and the texts
// shown in the dialog. load reads each entry and converts it with shown; setValue records an edit
// and marks it; save converts marked values back and writes them. The kind of an entry selects
// both conversions, so shown and save must be changed together. Values and marks are keyed by
// control name, which has to be the same in the table, in SaveOrder and in the form.
constexpr const char* NextStart = "at the next start";

// Fields run: page, label, control, section, key, kind, effect. The page and the section can
// differ: the database cache size is on the Common page but stored under Process.
const std::vector<SettingDef> Settings = {
    {"Telnet", "Start internal telnet server", "cbTelnetStart", "Telnet", "Start", K::Flag, ""},
    {"Telnet", "Use telnet port:", "edtTelnetPort", "Telnet", "Port", K::Text, ""},
    {"Common", "Oskra instance name:", "edtInstallName", "Server", "InstallName", K::ReadOnly, ""},
    {"Common", "National collation:", "cbCollation", "Server", "Locale", K::Collation, ""},
    {"Common", "Lock memory size (MBytes):", "edtLockAreaSize", "Server", "LockAreaSize", K::Text,
     ""},
    {"Common", "Database cache size (MBytes):", "edtDBCacheSize", "Process", "DBCacheSize",
     K::Megabytes, NextStart},
    {"Common", "Routine cache size (MBytes):", "edtRoutineCache", "Process", "RoutineCache",
     K::Text, ""},
    {"Common", "Before image journal file name:", "edtBIJFileName", "Server", "BIJFileName",
     K::Text, ""},
    {"Common", "Log file name:", "edtLogFileName", "Server", "LogFileName", K::Text, ""},
    {"Common", "Log file chunk size (Bytes):", "edtLogFileChunk", "Server", "LogFileChunk", K::Text,
     ""},
    {"Common", "Script file to execute on server startup:", "edtAutoStartScript", "Server",
     "AutoStartScript", K::Text, ""},
    {"Process", "Process table limit:", "edtProcessLimit", "Server", "ProcessLimit", K::Text, ""},
    {"Process", "Device table limit (per process):", "edtDeviceTableSize", "Process",
     "DeviceTableSize", K::Text, ""},
    {"Process", "Device name limit (Bytes):", "edtDeviceNameSize", "Process", "DeviceNameSize",
     K::Text, ""},
    {"Process", "Local variables memory size (MBytes):", "edtStorage", "Process", "Storage",
     K::Text, ""},
    {"Process", "Command line recall count:", "edtReadLineRecallCount", "Process",
     "ReadLineRecallCount", K::Text, ""},
    {"Process", "Command line recall buffer (Bytes):", "edtReadLineRecallBuffer", "Process",
     "ReadLineRecallBuffer", K::Text, ""},
    {"Process", "Max stack frames:", "edtFrameCount", "Process", "FrameCount", K::Text, ""},
    {"Process", "Start process in database:", "edtNamespace", "Process", "Namespace", K::Text,
     NextStart},
    {"Process", "Allow null subscripts", "cbNullSubscripts", "Process", "NullSubscripts", K::Flag,
     ""},
    {"Process", "Trap on end of file", "cbTrapOnEof", "Process", "TrapOnEof", K::FlagOnWhenEmpty,
     ""},
    {"Process", "Transaction operation on halt:", "cbOnHalt", "Process", "OnHalt", K::OnHalt, ""},
    {"Process", "Mnemonic for |CON| device:", "edtCON", "Mnemonic", "CON", K::Text, ""},
    {"Process", "Mnemonic for |TNT| device:", "edtTNT", "Mnemonic", "TNT", K::Text, ""},
    {"Process", "Max transaction level:", "edtTransactLevelLimit", "Journal", "TransactLevelLimit",
     K::Text, ""},
    {"Journal", "Journal directory:", "edtJournalDir", "Journal", "JournalDir", K::Text, ""},
    {"Journal", "Journal buffer size (MBytes):", "edtJournalCache", "Journal", "JournalCache",
     K::Text, ""},
    {"Journal", "Journal file size limit to switch to next (MBytes):", "edtJournalFileLimit",
     "Journal", "JournalFileLimit", K::Text, ""},
};

// Lists every control of the table except the read-only edtInstallName. Each name must exist in
// Settings, because save dereferences the lookup unchecked. A new editable setting left out here
// would never be written, and save would keep returning false once it was changed.
const char* const SaveOrder[] = {
    "cbTelnetStart",   "edtTelnetPort",          "cbCollation",
    "edtLockAreaSize", "edtRoutineCache",        "edtBIJFileName",
    "edtLogFileName",  "edtLogFileChunk",        "edtAutoStartScript",
    "edtProcessLimit", "edtDeviceTableSize",     "edtDeviceNameSize",
    "edtStorage",      "edtReadLineRecallCount", "edtReadLineRecallBuffer",
    "edtFrameCount",   "edtNamespace",           "edtCON",
    "edtTNT",          "edtTransactLevelLimit",  "edtJournalDir",
    "edtJournalCache", "edtJournalFileLimit",    "cbNullSubscripts",
    "cbTrapOnEof",     "edtDBCacheSize",         "cbOnHalt",
};

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Converts a stored text to the one a control displays. Flags accept any nonzero leading number as
// on, so "2" shows as "1".
std::string shown(const SettingDef& def, const std::string& stored)
{
    switch (def.kind) {
    case K::Flag:
        return leadingInteger(stored) != 0 ? "1" : "0";
    case K::FlagOnWhenEmpty:
        return stored.empty() || leadingInteger(stored) != 0 ? "1" : "0";
    case K::Megabytes:
        // The stored count is a 32-bit signed number of bytes.
        return std::to_string(static_cast<std::int32_t>(leadingInteger(stored)) / 1048576);
    case K::OnHalt:
        if (lower(stored) == "commit")
            return "Commit";
        if (lower(stored) == "rollback")
            return "Rollback";
        // Any other text, the empty one included, appears as Nothing; the stored text itself stays
        // until the user changes the choice.
        return "Nothing";
    default:
        return stored;
    }
}

} // namespace

const std::vector<SettingDef>& serverSettings()
{
    return Settings;
}

const SettingDef* findSetting(const std::string& control)
{
    for (const SettingDef& def : Settings) {
        if (control == def.control)
            return &def;
    }
    return nullptr;
}

// Skips leading blanks, takes one optional sign and reads digits up to the first other character:
// " -12x" gives -12. Text without a leading number gives 0, so callers can't tell it from a real
// zero.
long long leadingInteger(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Stops while another digit is still sure to fit, so the multiplication can't overflow. An
        // overlong number keeps only its leading digits.
        if (value > (LLONG_MAX - 9) / 10)
            break;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// The range check comes before save multiplies by 1048576. Text that isn't a number reads as 0 and
// passes.
std::string ServerSettings::cacheSizeProblem(const std::string& megabytes)
{
    long long value = leadingInteger(megabytes);
    if (value < 0 || value > MaxCacheMegabytes)
        return "The database cache size must lie between 0 and " +
               std::to_string(MaxCacheMegabytes) + " megabytes.";
    return {};
}

void ServerSettings::load(ConfigServer& server)
{
    // Kept for save, which writes to this same path, so load has to run first.
    m_path = server.serverDirectory() + FileName;
    server.loadIniLibrary();
    m_values.clear();
    m_collations.clear();
    for (const SettingDef& def : Settings) {
        const std::string stored = server.readString(m_path, def.section, def.key);
        if (def.kind != K::Collation) {
            m_values[def.control] = shown(def, stored);
            continue;
        }
        for (const std::string& key : server.sectionKeys(NatFile, "CollationFiles")) {
            // Only the last extension is cut: a key "ab.c.nat" gives "ab.c". A key without a dot
            // is kept whole, since npos as a length means the rest of the string.
            std::string name = key.substr(0, key.rfind('.'));
            m_collations.push_back(name + " ( " +
                                   server.readString(NatFile, "CollationFiles", key) + " )");
        }
        std::sort(m_collations.begin(), m_collations.end());
        // The last choice named by the locale followed by a blank is selected.
        std::string selected;
        for (const std::string& choice : m_collations) {
            // The added blank stops a locale from matching a longer name: "ab" selects "ab ( x )"
            // but not "abc ( x )". Both sides are lowered, so case doesn't matter.
            if (lower(choice).starts_with(lower(stored) + " "))
                selected = choice;
        }
        m_values[def.control] = selected;
    }
    server.unloadIniLibrary();
    // Cleared last, so the marks of earlier edits go only once all values have been read.
    m_changed.clear();
}

// Writes the marked settings in SaveOrder and unmarks each one after its write. The result is true
// only when no mark remains, so a refused cache size gives false although the other values were
// stored.
bool ServerSettings::save(ConfigServer& server)
{
    for (const char* control : SaveOrder) {
        if (!isChanged(control))
            continue;
        const SettingDef& def = *findSetting(control);
        std::string text = m_values[control];
        switch (def.kind) {
        case K::ReadOnly:
            continue;
        case K::Flag:
        case K::FlagOnWhenEmpty:
            text = text == "1" ? "1" : "0";
            break;
        case K::Megabytes:
            if (!cacheSizeProblem(text).empty())
                continue; // stays marked
            // The reverse of shown: 64 is written as 67108864.
            text = std::to_string(leadingInteger(text) * 1048576);
            break;
        case K::Collation:
            // Cuts the choice back to the bare name, so "ab ( x )" is stored as "ab". This relies
            // on the " ( " that load puts between name and description.
            text = text.substr(0, text.find(" ("));
            break;
        case K::OnHalt:
            text = lower(text);
            break;
        case K::Text:
            break;
        }
        server.writeString(m_path, def.section, def.key, text);
        // Reached only if the write didn't throw, so a failed setting stays marked for the next
        // attempt.
        m_changed[control] = false;
    }
    return !anyChanged();
}

std::string ServerSettings::value(const std::string& control) const
{
    auto it = m_values.find(control);
    return it == m_values.end() ? std::string() : it->second;
}

// Marks the control even when the new value equals the old one, since no original is kept to
// compare with. Read-only settings take the value but are never marked.
void ServerSettings::setValue(const std::string& control, const std::string& value)
{
    m_values[control] = value;
    const SettingDef* def = findSetting(control);
    m_changed[control] = !def || def->kind != SettingKind::ReadOnly;
}

bool ServerSettings::isChanged(const std::string& control) const
{
    auto it = m_changed.find(control);
    return it != m_changed.end() && it->second;
}

// Entries stay in the map as false after saving, so the flags are tested rather than the map's
// emptiness.
bool ServerSettings::anyChanged() const
{
    return std::any_of(m_changed.begin(), m_changed.end(), [](const auto& e) { return e.second; });
}

} // namespace oskra::controlcenter
