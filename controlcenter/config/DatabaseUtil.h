// The database definitions of oskradb.ini without the dialogs: DBList, DB and DBFile,
// reading a section, writing one back, and the rules of the properties dialog (which file
// may be added, deleted or limited, when a definition may be saved). The dialogs show
// these objects and turn each outcome into its message box.
//
// How the bundled server uses a definition: the root file and the extents are each one
// data file; a global node lives in one of them, a new node goes to the first file, in
// order, that has room under its size limit, and reads see all files at once. A write
// that finds no room fails with <DBFULL> and stores nothing. A new database and new
// extents are opened by the server as soon as the file changes; removed databases and
// extents stay open until the server restarts.
#pragma once

#include "controlcenter/config/ConfigServer.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace oskra::controlcenter {

struct DBFile
{
    std::string Name;
    long long SizeLimit = 0; // megabytes; 0 is unlimited
};

struct DB
{
    std::string Name;
    bool Mount = true;
    bool AutoExpand = true;
    bool ReadOnly = false;
    bool AutoCreate = false;
    bool Journal = true;
    std::vector<DBFile> Files; // the root file first, then the extents
    bool FilesRead = false;    // once the properties dialog has read them
};

class DBList
{
public:
    std::vector<std::unique_ptr<DB>>& items() { return m_items; }
    DB* add(std::unique_ptr<DB> db);
    void remove(const DB* db);
    // The database other than except whose known files include name (case-insensitive).
    const DB* fileUser(const std::string& name, const DB* except = nullptr) const;

private:
    std::vector<std::unique_ptr<DB>> m_items;
};

// Flag readings of a section: Mount and Journal are on when "1" or empty, the others
// only when "1".
bool readFlagDefaultOn(const std::string& value);
bool readFlagDefaultOff(const std::string& value);
// The text shown for a limit: the number, or "NO" when unlimited.
std::string limitText(long long megabytes);
// A limit typed by the user: its leading integer, 0 (unlimited) when empty or not a number.
long long parseLimit(const std::string& text);
std::string upperName(const std::string& name);

class DatabaseDefinitions
{
public:
    static constexpr const char* FileName = "oskradb.ini";

    explicit DatabaseDefinitions(ConfigServer& server) : m_server(server) {}

    const std::string& path();
    // Every database of the file with its options; files are not read.
    void readList(DBList& list);
    // Replaces db's files by those of its section (nothing when it has no root).
    void readFiles(DB& db);
    // Deletes the section and writes the definition anew.
    void write(const DB& db);
    void remove(const std::string& name);

    // ---- the rules of the properties dialog -------------------------------------------
    // "" when a file may be added, else the refusal.
    static std::string addFileProblem(const DB& db);
    // "" when file index may be deleted, else the refusal.
    static std::string deleteFileProblem(const DB& db, std::size_t index);
    // "" when db may be saved, else the refusal.
    static std::string saveProblem(const DB& db);
    // "" when no section of the file has db's name, else the refusal: a new definition
    // never replaces another one. Names compare without regard to case, as the server
    // compares sections and databases.
    std::string newNameProblem(const DB& db);

    // The checks of a new file's name, in order: the refusal, or "" when it may be used;
    // exists tells whether the file is there already.
    // The files of every other database are read first, so that no file is given to two.
    std::string checkNewFile(DBList& list, const DB& db, const std::string& name, bool& exists);
    // Creates the file (a root when db has no file yet): "" or "Filed to create data file.".
    std::string createFile(const DB& db, const std::string& name);

private:
    ConfigServer& m_server;
    std::string m_path;
};

} // namespace oskra::controlcenter
