// DataFileServices.h.
#include "server/daemon/DataFileServices.h"

#include "server/engine/Engine.h"

namespace oskra::server {

namespace fs = std::filesystem;

namespace {

// A missing argument reads as an empty string, so callers need not check the count.
std::string arg(const std::vector<std::string>& args, std::size_t i)
{
    return i < args.size() ? args[i] : std::string();
}

// The open database using file, or "".
std::string userOf(SqliteGlobalStore& store, const fs::path& file)
{
    // Receives the errors of fs::equivalent, which would otherwise throw, for example when the
    // file does not exist yet.
    std::error_code ec;
    for (const std::string& nspace : store.namespaces()) {
        for (const fs::path& used : store.databaseFiles(nspace)) {
            // The plain comparison also matches a path with no file behind it; fs::equivalent
            // catches the same file reached by another spelling or a link.
            if (used == file || fs::equivalent(used, file, ec))
                return nspace;
        }
    }
    return {};
}

// Checks that the name resolves, then that no open database uses the file, and only then touches
// the disk. The result is "" on success and otherwise the reason as text.
std::string createDataFile(const ServerPaths& paths, SqliteGlobalStore& store,
                           const std::string& name)
{
    std::optional<fs::path> file = paths.resolve(name);
    if (!file)
        return "the name " + name + " lies outside the server's installation";
    if (std::string user = userOf(store, *file); !user.empty())
        return "the file is in use by database " + user;
    try {
        Database::createFile(*file);
    } catch (const StorageError& e) {
        return e.what();
    }
    return {};
}

} // namespace

void registerDataFileServices(Engine& engine, const ServerPaths& paths, SqliteGlobalStore& store)
{
    // The lambdas copy paths but hold the store by reference, so the store must outlive their use
    // by the engine. Only the first argument is read; the 1 in $$root^%DB(file,1) has no effect.
    engine.registerNative(
        "%DB", "root",
        [paths, &store](Job&, std::vector<NativeArg>& args) -> std::optional<std::string> {
            return createDataFile(paths, store, args.empty() ? std::string() : args[0].value);
        });
    engine.registerNative(
        "%DB", "ext",
        [paths, &store](Job&, std::vector<NativeArg>& args) -> std::optional<std::string> {
            return createDataFile(paths, store, args.empty() ? std::string() : args[0].value);
        });
    engine.registerView("file", [paths, &store](Job&, const std::vector<std::string>& args) {
        const std::string code = arg(args, 0);
        const std::string name = arg(args, 1);
        // Tested before the name is looked at: code "5" raises <FUNCTION> with the text
        // $v("file",5) whatever the name is.
        if (code != "1" && code != "6")
            throw MError("FUNCTION", "", "$v(\"file\"," + code + ")");
        std::optional<fs::path> file = paths.resolve(name);
        std::error_code ec;
        if (code == "1") {
            if (!file)
                return std::string("-1");
            // The error_code form turns a missing file into a status instead of an exception.
            // Links are followed, so a link to a regular file counts as "1".
            fs::file_status status = fs::status(*file, ec);
            if (!fs::exists(status))
                return std::string("0");
            return std::string(fs::is_regular_file(status) ? "1" : "2");
        }
        if (!file)
            throw MError("PROTECT", "", name);
        // Must come before the removals below, or an open database could lose its write-ahead log.
        if (std::string user = userOf(store, *file); !user.empty())
            throw MError("PROTECT", "", name + " is in use by database " + user);
        // A directory is answered like a missing file, and its companions are left alone. For a
        // regular file data.db the names removed first are data.db-wal, data.db-shm and
        // data.db-journal; one that is missing does no harm.
        if (!fs::is_regular_file(*file, ec))
            return std::string("0");
        // A stale write-ahead log would be read into a new file of the same name.
        for (const char* companion : {"-wal", "-shm", "-journal"})
            fs::remove(file->string() + companion, ec);
        // fs::remove also returns false when it fails, so "0" can mean that the file could not be
        // deleted.
        return std::string(fs::remove(*file, ec) ? "1" : "0");
    });
}

} // namespace oskra::server
