// DatabaseUtil.h.
#include "controlcenter/config/DatabaseUtil.h"

#include "controlcenter/config/ServerSettings.h"

#include <algorithm>
#include <cctype>

namespace oskra::controlcenter {

namespace {

// Turns sections of the definitions file into DB objects and back, and answers the dialogs'
// questions about them. Reading is in two stages: readList fills names and options, and readFiles
// later fetches one database's files and sets FilesRead. The rule methods return an empty string
// for consent and a refusal text otherwise, so callers test for emptiness. DatabaseDefinitions
// reaches the file and the server through its ConfigServer reference, while DBList owns the
// objects and hands out plain pointers to them.
bool equalsIgnoreCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t");
    // Without this exit a blank string would reach substr with npos as its start, which throws
    // std::out_of_range.
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

const char* flag(bool on)
{
    return on ? "1" : "0";
}

} // namespace

// The returned pointer stays valid when the vector grows, because only the unique_ptr moves; it
// ends when remove drops the entry.
DB* DBList::add(std::unique_ptr<DB> db)
{
    m_items.push_back(std::move(db));
    return m_items.back().get();
}

// Matches by address, not by name, and destroys the object, so db must not be used afterwards. An
// address that isn't in the list changes nothing.
void DBList::remove(const DB* db)
{
    std::erase_if(m_items, [db](const auto& item) { return item.get() == db; });
}

// Sees only files already held in memory: a database whose files were not read never matches. That
// is why checkNewFile calls readFiles first.
const DB* DBList::fileUser(const std::string& name, const DB* except) const
{
    for (const auto& db : m_items) {
        if (db.get() == except)
            continue;
        for (const DBFile& file : db->Files) {
            if (equalsIgnoreCase(file.Name, name))
                return db.get();
        }
    }
    return nullptr;
}

bool readFlagDefaultOn(const std::string& value)
{
    return value == "1" || value.empty();
}

bool readFlagDefaultOff(const std::string& value)
{
    return value == "1";
}

std::string limitText(long long megabytes)
{
    return megabytes == 0 ? std::string("NO") : std::to_string(megabytes);
}

// Negative numbers are raised to 0, so "-5" means unlimited, while "12abc" gives 12.
long long parseLimit(const std::string& text)
{
    return std::max(0LL, leadingInteger(text));
}

std::string upperName(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The server directory is asked for on first use and the result kept. No separator is inserted
// between directory and file name.
const std::string& DatabaseDefinitions::path()
{
    if (m_path.empty())
        m_path = m_server.serverDirectory() + FileName;
    return m_path;
}

// Appends without clearing, so filling the same list twice would give every database two entries.
void DatabaseDefinitions::readList(DBList& list)
{
    for (const std::string& section : m_server.sectionNames(path())) {
        auto db = std::make_unique<DB>();
        db->Name = upperName(section);
        db->Mount = readFlagDefaultOn(m_server.readString(path(), section, "Mount"));
        db->AutoExpand = readFlagDefaultOff(m_server.readString(path(), section, "AutoExpand"));
        db->ReadOnly = readFlagDefaultOff(m_server.readString(path(), section, "ReadOnly"));
        db->AutoCreate = readFlagDefaultOff(m_server.readString(path(), section, "AutoCreate"));
        db->Journal = readFlagDefaultOn(m_server.readString(path(), section, "Journal"));
        list.add(std::move(db));
    }
}

void DatabaseDefinitions::readFiles(DB& db)
{
    // Set even when no root is found, so checkNewFile doesn't read the section again for a
    // database without files.
    db.FilesRead = true;
    const std::string root = m_server.readString(path(), db.Name, "root");
    if (root.empty())
        return;
    db.Files = {{root, parseLimit(m_server.readString(path(), db.Name, "SizeLimit"))}};
    // Extents must be numbered from 1 without a gap: with extent1 and extent3 present, reading
    // stops at the absent extent2 and extent3 is not seen.
    for (int n = 1;; ++n) {
        const std::string number = std::to_string(n);
        std::string extent = m_server.readString(path(), db.Name, "extent" + number);
        if (extent.empty())
            break;
        db.Files.push_back(
            {extent, parseLimit(m_server.readString(path(), db.Name, "SizeLimit" + number))});
    }
}

void DatabaseDefinitions::write(const DB& db)
{
    // Deleting first clears out keys that the new definition no longer has, such as the extent2 of
    // a deleted file. The files must have been read into db beforehand, since only what it holds
    // is written back.
    m_server.deleteSection(path(), db.Name);
    m_server.writeString(path(), db.Name, "AutoExpand", flag(db.AutoExpand));
    m_server.writeString(path(), db.Name, "Mount", flag(db.Mount));
    m_server.writeString(path(), db.Name, "Readonly", flag(db.ReadOnly));
    m_server.writeString(path(), db.Name, "AutoCreate", flag(db.AutoCreate));
    m_server.writeString(path(), db.Name, "Journal", flag(db.Journal));
    for (std::size_t i = 0; i < db.Files.size(); ++i) {
        // The position gives the key: index 0 writes root and SizeLimit, index 2 writes extent2
        // and SizeLimit2, the names readFiles looks for.
        const std::string number = i == 0 ? std::string() : std::to_string(i);
        m_server.writeString(path(), db.Name, i == 0 ? "root" : "extent" + number,
                             db.Files[i].Name);
        // An unlimited file gets no key at all; readFiles then finds an empty text, which
        // parseLimit turns back into 0.
        if (db.Files[i].SizeLimit != 0)
            m_server.writeString(path(), db.Name, "SizeLimit" + number,
                                 std::to_string(db.Files[i].SizeLimit));
    }
}

void DatabaseDefinitions::remove(const std::string& name)
{
    m_server.deleteSection(path(), name);
}

// New nodes go to the first file with room, so an extent placed after an unlimited file would not
// be reached.
std::string DatabaseDefinitions::addFileProblem(const DB& db)
{
    if (!db.Files.empty() && db.Files.back().SizeLimit == 0)
        return "Before add extent last existing extent should be limited by size.";
    return {};
}

// With three files only index 2 passes. Removing an earlier one would shift the numbers of those
// behind it. A sole root file may go, but saveProblem then refuses the empty definition.
std::string DatabaseDefinitions::deleteFileProblem(const DB& db, std::size_t index)
{
    if (index + 1 != db.Files.size())
        return "Only last extent can be deleted.";
    return {};
}

std::string DatabaseDefinitions::saveProblem(const DB& db)
{
    if (trimmed(db.Name).empty())
        return "Database name is invalid.";
    if (db.Files.empty())
        return "Database should contain at least one file.";
    return {};
}

std::string DatabaseDefinitions::newNameProblem(const DB& db)
{
    const std::string name = trimmed(db.Name);
    // A blank name is no clash; saveProblem is the check that refuses it.
    if (name.empty())
        return {};
    for (const std::string& section : m_server.sectionNames(path())) {
        if (equalsIgnoreCase(trimmed(section), name))
            return "Database " + upperName(name) +
                   " already exists.\nChoose another name, or edit the definition of " +
                   upperName(name) + " in the list.";
    }
    return {};
}

std::string DatabaseDefinitions::checkNewFile(DBList& list, const DB& db, const std::string& name,
                                              bool& exists)
{
    exists = false;
    if (name.empty())
        return "Invalid name for data file.";
    for (const auto& other : list.items()) {
        // db itself is skipped, as reading it again would overwrite files added in memory but not
        // yet written.
        if (other.get() != &db && !other->FilesRead)
            readFiles(*other);
    }
    // The database's own files are compared here because fileUser is told to leave db out.
    for (const DBFile& file : db.Files) {
        if (equalsIgnoreCase(file.Name, name))
            return "This file already used in database " + db.Name;
    }
    if (const DB* user = list.fileUser(name, &db))
        return "This file already used in database " + user->Name;
    const std::string state = m_server.fileState(name);
    if (state != "" && state != "0" && state != "1")
        return "Failed to use directory " + name + " as data file.";
    exists = state == "1";
    return {};
}

// The choice between root and extent rests on db.Files, so call this before adding the new file to
// it.
std::string DatabaseDefinitions::createFile(const DB& db, const std::string& name)
{
    const std::string reply =
        db.Files.empty() ? m_server.createRootFile(name) : m_server.createExtentFile(name);
    return reply.empty() ? std::string() : std::string("Filed to create data file.");
}

} // namespace oskra::controlcenter
