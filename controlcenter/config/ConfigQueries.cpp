// ConfigQueries.h.
#include "controlcenter/config/ConfigQueries.h"

#include "connection/ServerReply.h"

namespace oskra::controlcenter {

namespace {

// Sends M expressions and variable changes over the connection and turns a reply that carries a
// server error into EConfigRequest, so a caller gets either a plain value or an exception. Every
// request goes through read, write or kill, which apply this check. An operation with arguments
// first writes its session variables, then reads one expression that uses them. These variables
// are shared between operations, so each sets the ones it needs first and none may count on a
// value left by an earlier call.
void throwOnError(const std::string& reply)
{
    if (auto error = connection::ServerErrorText(reply))
        throw EConfigRequest(*error);
}

} // namespace

std::string ConfigQueries::read(const std::string& expression)
{
    std::string reply = m_connect.Read(expression);
    throwOnError(reply);
    return reply;
}

void ConfigQueries::write(const std::string& variable, const std::string& value)
{
    throwOnError(m_connect.Write(variable, value));
}

void ConfigQueries::kill(const std::string& variable)
{
    throwOnError(m_connect.Kill(variable));
}

std::string ConfigQueries::serverDirectory()
{
    return read("$v(\"proc\",6)");
}

// For "/inst/mgr/" $l counts four pieces, so pieces 1 to 2 give "/inst" and the appended text
// makes it "/inst/db/".
std::string ConfigQueries::defaultDataDirectory()
{
    // "/inst/mgr/" has the pieces "", "inst", "mgr", "": keep all but the last two.
    return read("$p($v(\"proc\",6),\"/\",1,$l($v(\"proc\",6),\"/\")-2)_\"/db/\"");
}

void ConfigQueries::loadIniLibrary()
{
    read("$zdll(\"load\",$$LibName^%INI())");
}

void ConfigQueries::unloadIniLibrary()
{
    read("$zdll(\"unload\",$$LibName^%INI())");
}

std::string ConfigQueries::readString(const std::string& file, const std::string& section,
                                      const std::string& key)
{
    write("inifile", file);
    write("inisec", section);
    write("inikey", key);
    return read("$$ReadString^%INI(inifile,inisec,inikey)");
}

void ConfigQueries::writeString(const std::string& file, const std::string& section,
                                const std::string& key, const std::string& value)
{
    write("tmp", value);
    write("inifile", file);
    write("inisec", section);
    write("inikey", key);
    read("$$WriteString^%INI(inifile,inisec,inikey,tmp)");
}

// Starts $o at the empty subscript and feeds each result back through tmp until an empty string
// ends the walk: with A and B set, the reads give A, B, then "". The array name is spliced into
// the text, so callers must pass a fixed name.
std::vector<std::string> ConfigQueries::subscriptsOf(const std::string& array)
{
    std::vector<std::string> out;
    std::string next = read("$o(" + array + "(\"\"))");
    while (!next.empty()) {
        out.push_back(next);
        write("tmp", next);
        next = read("$o(" + array + "(tmp))");
    }
    return out;
}

std::vector<std::string> ConfigQueries::sectionNames(const std::string& file)
{
    // The array lives in the session and is filled there by name, so it is killed first to keep
    // subscripts of a former call out of the result.
    kill("sections");
    write("inifile", file);
    read("$$ReadSections^%INI(inifile,$na(sections))");
    return subscriptsOf("sections");
}

std::vector<std::string> ConfigQueries::sectionKeys(const std::string& file,
                                                    const std::string& section)
{
    kill("keys");
    write("inifile", file);
    write("inisec", section);
    read("$$ReadSection^%INI(inifile,inisec,$na(keys))");
    return subscriptsOf("keys");
}

void ConfigQueries::deleteSection(const std::string& file, const std::string& section)
{
    write("inifile", file);
    write("inisec", section);
    read("$$DeleteSection^%INI(inifile,inisec)");
}

std::string ConfigQueries::fileState(const std::string& name)
{
    write("tmp", name);
    return read("$v(\"file\",1,tmp)");
}

void ConfigQueries::deleteFile(const std::string& name)
{
    write("tmp", name);
    read("$v(\"file\",6,tmp)");
}

std::string ConfigQueries::createRootFile(const std::string& name)
{
    write("tmp", name);
    return read("$$root^%DB(tmp,1)");
}

std::string ConfigQueries::createExtentFile(const std::string& name)
{
    write("tmp", name);
    return read("$$ext^%DB(tmp)");
}

} // namespace oskra::controlcenter
