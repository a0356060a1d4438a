// What the configuration dialogs ask of the server, as a small interface: INI files
// through %INI, data files through %DB and $v("file",...). ConfigQueries is the real one
// over a connection; the dialogs' logic (ServerSettings, DatabaseUtil) takes this
// interface so that tests can hold the files in memory. Every call that fails on the
// server throws EConfigRequest with the server's error text.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace oskra::controlcenter {

class EConfigRequest : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class ConfigServer
{
public:
    virtual ~ConfigServer() = default;

    // The server's directory, ending with a path separator.
    virtual std::string serverDirectory() = 0;
    // The folder "db" beside the server's directory, ending with a separator.
    virtual std::string defaultDataDirectory() = 0;
    virtual void loadIniLibrary() = 0;
    virtual void unloadIniLibrary() = 0;

    // "" when missing.
    virtual std::string readString(const std::string& file, const std::string& section,
                                   const std::string& key) = 0;
    virtual void writeString(const std::string& file, const std::string& section,
                             const std::string& key, const std::string& value) = 0;
    // In the server's order.
    virtual std::vector<std::string> sectionNames(const std::string& file) = 0;
    // The keys of a section in key order.
    virtual std::vector<std::string> sectionKeys(const std::string& file,
                                                 const std::string& section) = 0;
    virtual void deleteSection(const std::string& file, const std::string& section) = 0;

    // $v("file",1,name): "" or "0" none, "1" a file, anything else unusable.
    virtual std::string fileState(const std::string& name) = 0;
    virtual void deleteFile(const std::string& name) = 0;
    // "" on success, else the server's reason.
    virtual std::string createRootFile(const std::string& name) = 0;
    virtual std::string createExtentFile(const std::string& name) = 0;
};

} // namespace oskra::controlcenter
