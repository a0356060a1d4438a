// The server configuration dialog's data without the dialog: the table of settings (page,
// label, control, INI section and key, how the value is shown), the loading and saving
// orders, the per-control changed marks and the collation choices. The dialog shows the
// values and forwards edits; every rule of reading and writing oskra.ini is here.
#pragma once

#include "controlcenter/config/ConfigServer.h"

#include <map>
#include <string>
#include <vector>

namespace oskra::controlcenter {

enum class SettingKind
{
    Text,            // shown and stored as it stands
    ReadOnly,        // shown, never written
    Flag,            // a check box: "1" or "0"; on when the leading integer is not 0
    FlagOnWhenEmpty, // as Flag, but a missing value means on
    Megabytes,       // stored as a byte count, shown in megabytes
    Collation,       // the choice list of collations
    OnHalt,          // "Commit", "Rollback" or "Nothing", stored in lower case
};

struct SettingDef
{
    const char* page;
    const char* label;
    const char* control;
    const char* section;
    const char* key;
    SettingKind kind;
    // What the bundled server does with it; empty when the key is kept for other servers.
    const char* effect;
};

// Every setting in the order the dialog loads them.
const std::vector<SettingDef>& serverSettings();
const SettingDef* findSetting(const std::string& control);

// The leading decimal number of text: optional blanks and sign, then digits; 0 otherwise.
long long leadingInteger(const std::string& text);

// The largest database cache size the stored 32-bit byte count holds.
constexpr long long MaxCacheMegabytes = 2047;

class ServerSettings
{
public:
    static constexpr const char* FileName = "oskra.ini";
    static constexpr const char* NatFile = "../nat/nat.ini";

    // Reads every value and the collation choices; clears all marks.
    void load(ConfigServer& server);
    // Writes each marked value in the saving order and clears its mark. Returns false when
    // a value cannot be written (the database cache size out of range): that control
    // stays marked. Server errors propagate; what was written before them is unmarked.
    bool save(ConfigServer& server);

    const std::string& path() const { return m_path; }
    // The shown value of a control: text, "1"/"0" for flags, the choice for lists.
    std::string value(const std::string& control) const;
    // An edit: sets the value and the control's mark.
    void setValue(const std::string& control, const std::string& value);
    bool isChanged(const std::string& control) const;
    bool anyChanged() const;
    // The sorted collation choices: "enu8 ( English, byte order )".
    const std::vector<std::string>& collations() const { return m_collations; }
    // A refusal reason for the database cache text, "" when it can be stored.
    static std::string cacheSizeProblem(const std::string& megabytes);

private:
    std::string m_path;
    std::map<std::string, std::string> m_values;
    std::map<std::string, bool> m_changed;
    std::vector<std::string> m_collations;
};

} // namespace oskra::controlcenter
