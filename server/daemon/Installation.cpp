// Installation.h. The default oskra.ini carries a sensible value for every key of the
// server configuration dialog; [Login] GUI is empty (no login) until --set-password.
#include "server/daemon/Installation.h"

#include "server/services/IniFile.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace oskra::server {

namespace fs = std::filesystem;

namespace {

// Lays out a server directory with its text configuration and turns that text back into typed
// settings. create() has to run first, because databases() throws when the database file cannot be
// read. databaseOptions() calls databases() itself to count files, so a broken database file fails
// there too. Nothing parsed is kept in the object: each reader loads its ini file again, so an
// edit on disk is seen by the next call.
struct DefaultDatabase
{
    const char* name;
    // Joined to the database directory when the ini text is generated, so it is a bare file name.
    const char* file;
    bool journal;
};

// The generated sections follow this order, and databases() reports them in file order. TEMP is
// the one entry with journaling off.
constexpr DefaultDatabase DefaultDatabases[] = {
    {"%SYS", "sys.db", true},
    {"USER", "user.db", true},
    {"TEMP", "temp.db", false},
    {"SAMPLES", "samples.db", true},
};

void writeNew(const fs::path& file, const std::string& text)
{
    // The error_code overload makes a failed check read as "does not exist" instead of throwing,
    // so control goes on to the write and its error report.
    std::error_code ec;
    if (fs::exists(file, ec))
        return;
    std::ofstream out(file, std::ios::binary);
    out << text;
    // Flushing before the test pushes buffered text out, so a full disk shows up here. A failed
    // open leaves the stream in a failed state and ends in the same exception.
    if (!out.flush())
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace

std::string Installation::defaultServerIni()
{
    return "; Oskra server configuration. Changes take effect at the next start.\n"
           "[Server]\n"
           "InstallName=OSKRA\n"
           "Locale=enu8\n"
           "LockAreaSize=4\n"
           "BIJFileName=\n"
           "LogFileName=oskra.log\n"
           "LogFileChunk=1048576\n"
           "AutoStartScript=\n"
           "ProcessLimit=64\n"
           "IdleTimeout=86400\n"
           "SendTimeout=60\n"
           "\n"
           "[Process]\n"
           "DBCacheSize=33554432\n"
           "RoutineCache=8\n"
           "DeviceTableSize=32\n"
           "DeviceNameSize=256\n"
           "Storage=16\n"
           "ReadLineRecallCount=32\n"
           "ReadLineRecallBuffer=4096\n"
           "FrameCount=1024\n"
           "Namespace=USER\n"
           "NullSubscripts=0\n"
           "TrapOnEof=1\n"
           "OnHalt=commit\n"
           "\n"
           "[Journal]\n"
           "TransactLevelLimit=64\n"
           "JournalDir=../journal/\n"
           "JournalCache=4\n"
           "JournalFileLimit=256\n"
           "\n"
           "[Telnet]\n"
           "Start=0\n"
           "Port=5023\n"
           "\n"
           "[Mnemonic]\n"
           "CON=\n"
           "TNT=\n"
           "\n"
           "[Login]\n"
           "GUI=\n";
}

std::string Installation::defaultNatIni()
{
    return "; National collations: file name = description.\n"
           "[CollationFiles]\n"
           "enu8.col=English, byte order\n"
           "rus8.col=Russian, byte order\n";
}

std::string Installation::defaultDatabaseIni() const
{
    std::string text = "; Oskra databases: one section per database.\n";
    for (const DefaultDatabase& db : DefaultDatabases) {
        // Section names keep the % of system databases, for example [%SYS], and databases()
        // returns them as the database names.
        text += std::string("[") + db.name + "]\n";
        text += "AutoExpand=1\nMount=1\nReadonly=0\nAutoCreate=0\n";
        text += std::string("Journal=") + (db.journal ? "1" : "0") + "\n";
        // The blank line after root only separates sections for a human reader.
        text += "root=" + (m_paths.databaseDirectory() / db.file).string() + "\n\n";
    }
    return text;
}

bool Installation::create()
{
    std::error_code ec;
    for (const fs::path& dir :
         {m_paths.serverDirectory(), m_paths.databaseDirectory(), m_paths.natDirectory()}) {
        // An existing directory is not an error for create_directories, so calling create() on a
        // complete installation passes through this loop unchanged. The folders must come before
        // the files, since an ofstream does not create missing parents.
        fs::create_directories(dir, ec);
        if (ec)
            throw std::runtime_error("cannot create " + dir.string() + ": " + ec.message());
    }
    // Has to be evaluated before the writes below; afterwards the file would exist and every
    // installation would look old.
    const bool fresh = !fs::exists(m_paths.databaseConfigFile(), ec);
    writeNew(m_paths.configFile(), defaultServerIni());
    writeNew(m_paths.natDirectory() / "nat.ini", defaultNatIni());
    // Written last, so if an earlier write throws, this file is still missing and the next attempt
    // counts as new again.
    writeNew(m_paths.databaseConfigFile(), defaultDatabaseIni());
    return fresh;
}

namespace {

// A size limit in megabytes as oskradb.ini holds it, in bytes; 0 (none) when it is not a
// positive number.
std::uint64_t limitBytes(const std::string& text)
{
    // Digits are read up to the first other character: "12x" gives 12, while "-5" and an empty
    // text give 0.
    std::uint64_t megabytes = 0;
    for (char c : text) {
        // The bound is tested before multiplying, so the total stays below about 10 * 2^40 and the
        // conversion to bytes, below about 10 * 2^60, still fits in 64 bits.
        if (c < '0' || c > '9' || megabytes > (1ULL << 40))
            break;
        megabytes = megabytes * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // For example, "50" becomes 50 * 1048576 = 52428800 bytes.
    return megabytes * 1048576;
}

} // namespace

std::vector<DatabaseConfig> Installation::databases() const
{
    IniFile ini;
    if (!ini.load(m_paths.databaseConfigFile()))
        throw std::runtime_error("cannot read " + m_paths.databaseConfigFile().string());
    // Applied to root files and extents alike. An absolute path is used as written; a relative one
    // is resolved against the server directory, not the process's working directory.
    auto fileOf = [this](const std::string& name) {
        fs::path file(name);
        return file.is_relative() ? m_paths.serverDirectory() / file : file;
    };
    std::vector<DatabaseConfig> out;
    for (const std::string& name : ini.sections()) {
        std::string mount = ini.readString(name, "Mount");
        std::string root = ini.readString(name, "root");
        // A section without a Mount key counts as mounted; a value other than exactly "1" skips
        // it. A section without a root is skipped as well, because there is no file to open.
        if ((!mount.empty() && mount != "1") || root.empty())
            continue;
        std::string upper = name;
        // The cast to unsigned char is required: toupper has undefined behaviour for negative
        // values, which bytes above 127 have where char is signed. The ini lookups go on using the
        // original spelling in name.
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        DatabaseConfig config{upper, fileOf(root), limitBytes(ini.readString(name, "SizeLimit"))};
        config.readOnly = ini.readString(name, "ReadOnly") == "1";
        // extent1, extent2, ...: the first missing number ends the list.
        for (int n = 1;; ++n) {
            std::string extent = ini.readString(name, "extent" + std::to_string(n));
            if (extent.empty())
                break;
            // The number pairs the keys: extent2 takes its limit from SizeLimit2, while the plain
            // SizeLimit belongs to the root file.
            config.extents.push_back({fileOf(extent), limitBytes(ini.readString(
                                                          name, "SizeLimit" + std::to_string(n)))});
        }
        out.push_back(std::move(config));
    }
    return out;
}

DatabaseOptions Installation::databaseOptions() const
{
    IniFile ini;
    ini.load(m_paths.configFile());
    DatabaseOptions options;
    // atoll gives 0 for empty or non-numeric text, and a result of 0 or less leaves the cache at
    // the default of DatabaseOptions.
    const long long bytes = std::atoll(ini.readString("Process", "DBCacheSize").c_str());
    std::size_t files = 0;
    // One for the root file plus one for each extent; unmounted databases are absent from the list
    // and take no share.
    for (const DatabaseConfig& db : databases())
        files += 1 + db.extents.size();
    // The test on files also prevents a division by zero. With the default 33554432 bytes and four
    // single-file databases, each file gets 33554432 / 1024 / 4 = 8192 KiB. The lower bound of 1
    // keeps a tiny setting from rounding down to 0.
    if (bytes > 0 && files > 0)
        options.cacheKiB = std::max(1LL, bytes / 1024 / static_cast<long long>(files));
    return options;
}

std::string Installation::defaultNamespace() const
{
    IniFile ini;
    ini.load(m_paths.configFile());
    std::string ns = ini.readString("Process", "Namespace");
    return ns.empty() ? std::string("USER") : ns;
}

} // namespace oskra::server
