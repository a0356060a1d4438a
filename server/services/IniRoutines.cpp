// The %INI routines over IniFile. File names are resolved by ServerPaths (relative to
// the server's directory, confined to the installation); a refused name raises <PROTECT>
// naming the file. One lock serialises every read-modify-write of INI files, so two
// sessions writing the same file never lose each other's change.
//   $$ReadString^%INI(file,section,key)         the value, "" when missing
//   $$WriteString^%INI(file,section,key,value)  1 (written) or an <FILE> error
//   $$ReadSection^%INI(file,section,ref)        sets ref(key)=value; the key count
//   $$ReadSections^%INI(file,ref)               sets ref(section)=""; the section count
//   $$DeleteSection^%INI(file,section)          1 when removed, 0 when absent
//   $$LibName^%INI()                            the INI library's name for $zdll
#include "server/engine/Engine.h"
#include "server/services/IniFile.h"
#include "server/services/Services.h"

#include <mutex>

namespace oskra::server {

namespace {

std::mutex& iniMutex()
{
    static std::mutex m;
    return m;
}

std::string arg(const std::vector<NativeArg>& args, std::size_t i)
{
    return i < args.size() ? args[i].value : std::string();
}

std::filesystem::path resolved(const ServerPaths& paths, const std::string& name)
{
    auto p = paths.resolve(name);
    if (!p)
        throw MError("PROTECT", "", name);
    return *p;
}

IniFile loaded(const std::filesystem::path& path)
{
    IniFile ini;
    if (!ini.load(path))
        throw MError("FILE", "", path.string());
    return ini;
}

bool isCanonicNumber(const std::string& s)
{
    if (s.empty() || s == "-" || s == ".")
        return false;
    std::size_t i = s[0] == '-' ? 1 : 0;
    std::size_t dot = s.find('.');
    if (s.find_first_not_of("0123456789.", i) != std::string::npos ||
        (dot != std::string::npos && s.find('.', dot + 1) != std::string::npos))
        return false;
    if (dot == std::string::npos)
        return (s[i] != '0' || s.size() == i + 1) && s != "-0";
    // A canonic decimal: no leading zero before the point, no trailing zero after it.
    return s.back() != '0' && s.back() != '.' && !(dot > i && s[i] == '0');
}

// ref(sub) as M text: the subscript quoted unless it is a canonic number.
std::string subscripted(const std::string& ref, const std::string& sub)
{
    std::string literal;
    if (isCanonicNumber(sub)) {
        literal = sub;
    } else {
        literal = "\"";
        for (char c : sub)
            literal += c == '"' ? std::string("\"\"") : std::string(1, c);
        literal += "\"";
    }
    if (!ref.empty() && ref.back() == ')')
        return ref.substr(0, ref.size() - 1) + "," + literal + ")";
    return ref + "(" + literal + ")";
}

} // namespace

void registerIniRoutines(Engine& engine, const ServerPaths& paths)
{
    engine.registerNative(
        "%INI", "ReadString",
        [paths](Job&, std::vector<NativeArg>& args) -> std::optional<std::string> {
            auto file = resolved(paths, arg(args, 0));
            std::lock_guard lock(iniMutex());
            return loaded(file).readString(arg(args, 1), arg(args, 2));
        });
    engine.registerNative(
        "%INI", "WriteString",
        [paths](Job&, std::vector<NativeArg>& args) -> std::optional<std::string> {
            auto file = resolved(paths, arg(args, 0));
            std::lock_guard lock(iniMutex());
            IniFile ini = loaded(file);
            ini.writeString(arg(args, 1), arg(args, 2), arg(args, 3));
            if (!ini.save(file))
                throw MError("FILE", "", file.string());
            return std::string("1");
        });
    engine.registerNative(
        "%INI", "ReadSection",
        [paths](Job& job, std::vector<NativeArg>& args) -> std::optional<std::string> {
            auto file = resolved(paths, arg(args, 0));
            std::vector<std::pair<std::string, std::string>> entries;
            {
                std::lock_guard lock(iniMutex());
                entries = loaded(file).section(arg(args, 1));
            }
            const std::string ref = arg(args, 2);
            for (const auto& [key, value] : entries)
                job.setReference(subscripted(ref, key), value);
            return std::to_string(entries.size());
        });
    engine.registerNative(
        "%INI", "ReadSections",
        [paths](Job& job, std::vector<NativeArg>& args) -> std::optional<std::string> {
            auto file = resolved(paths, arg(args, 0));
            std::vector<std::string> names;
            {
                std::lock_guard lock(iniMutex());
                names = loaded(file).sections();
            }
            const std::string ref = arg(args, 1);
            for (const std::string& name : names)
                job.setReference(subscripted(ref, name), "");
            return std::to_string(names.size());
        });
    engine.registerNative(
        "%INI", "DeleteSection",
        [paths](Job&, std::vector<NativeArg>& args) -> std::optional<std::string> {
            auto file = resolved(paths, arg(args, 0));
            std::lock_guard lock(iniMutex());
            IniFile ini = loaded(file);
            if (!ini.deleteSection(arg(args, 1)))
                return std::string("0");
            if (!ini.save(file))
                throw MError("FILE", "", file.string());
            return std::string("1");
        });
    engine.registerNative("%INI", "LibName",
                          [](Job&, std::vector<NativeArg>&) -> std::optional<std::string> {
                              return std::string("oskraini");
                          });
}

} // namespace oskra::server
