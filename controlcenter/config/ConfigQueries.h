// Every M text the configuration dialogs send, in one place. File names, sections, keys
// and values travel in session variables (inifile, inisec, inikey, tmp) written with
// Write and used by name, so no text a user typed is ever spliced into a command.
#pragma once

#include "connection/Oskconnect.h"
#include "controlcenter/config/ConfigServer.h"

namespace oskra::controlcenter {

class ConfigQueries : public ConfigServer
{
public:
    explicit ConfigQueries(connection::TOskConnect& connect) : m_connect(connect) {}

    std::string serverDirectory() override;
    std::string defaultDataDirectory() override;
    void loadIniLibrary() override;
    void unloadIniLibrary() override;
    std::string readString(const std::string& file, const std::string& section,
                           const std::string& key) override;
    void writeString(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& value) override;
    std::vector<std::string> sectionNames(const std::string& file) override;
    std::vector<std::string> sectionKeys(const std::string& file,
                                         const std::string& section) override;
    void deleteSection(const std::string& file, const std::string& section) override;
    std::string fileState(const std::string& name) override;
    void deleteFile(const std::string& name) override;
    std::string createRootFile(const std::string& name) override;
    std::string createExtentFile(const std::string& name) override;

private:
    std::string read(const std::string& expression);
    void write(const std::string& variable, const std::string& value);
    void kill(const std::string& variable);
    // The subscripts of an array variable in $ORDER order.
    std::vector<std::string> subscriptsOf(const std::string& array);

    connection::TOskConnect& m_connect;
};

} // namespace oskra::controlcenter
