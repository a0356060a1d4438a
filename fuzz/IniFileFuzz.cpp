// The server's INI parser: any text as a configuration file, every section and key read,
// one key written and one section deleted, as the configuration routines do.
#include "server/services/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    oskra::server::IniFile ini(std::string(reinterpret_cast<const char*>(data), size));
    const auto sections = ini.sections();
    for (const std::string& name : sections)
        for (const auto& [key, value] : ini.section(name))
            ini.value(name, key);
    const std::string section = sections.empty() ? std::string("Server") : sections.front();
    ini.writeString(section, "Key", "value");
    ini.writeString("New", "Key", "value");
    if (sections.size() > 1)
        ini.deleteSection(sections.back());
    ini.text();
    return 0;
}
