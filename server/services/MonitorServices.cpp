// What the Control Center's monitor pages read: $v("perf",1) (the number of counters),
// $v("perf",2,i) and $v("perf",3,i) (value and name of counter i, from 1), $view("log",1)
// (the full name of the server's log file) and the read-only file device "|FILE|path"
// the log is read through. Any other code of these kinds raises <FUNCTION>.
#include "server/engine/Engine.h"
#include "server/services/Services.h"

#include <fstream>

namespace oskra::server {

namespace {

// A file opened for reading, line by line; a trailing CR of a line is dropped.
class ReadOnlyFile : public MDevice
{
public:
    explicit ReadOnlyFile(const std::string& path) : m_in(path, std::ios::binary) {}
    bool isOpen() const { return m_in.is_open(); }

    void write(std::string_view) override
    {
        throw MError("DEVICE", "", "a file device is read-only");
    }
    std::optional<std::string> readLine() override
    {
        std::string line;
        if (!std::getline(m_in, line))
            return std::nullopt;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }

private:
    std::ifstream m_in;
};

// The counter index of a $v("perf",2|3,i) argument, or nullopt when it names none.
std::optional<PerfCounter> counterAt(const std::vector<std::string>& args)
{
    if (args.size() != 2 || args[1].empty() || args[1].size() > 4 ||
        args[1].find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const std::size_t i = std::stoul(args[1]);
    if (i < 1 || i > perfCounterCount)
        return std::nullopt;
    return static_cast<PerfCounter>(i - 1);
}

} // namespace

void registerMonitorServices(Engine& engine, const ServerPaths& paths)
{
    engine.registerView("perf", [](Job& job, const std::vector<std::string>& args) {
        const std::string code = args.empty() ? std::string() : args[0];
        if (code == "1" && args.size() == 1)
            return std::to_string(perfCounterCount);
        std::optional<PerfCounter> counter = counterAt(args);
        if (code == "2" && counter)
            return std::to_string(job.engine().counterValue(*counter));
        if (code == "3" && counter)
            return std::string(perfCounterName(*counter));
        throw MError("FUNCTION", "", "$v(\"perf\"," + code + ")");
    });
    const std::string logFile = paths.logFile().string();
    engine.registerView("log", [logFile](Job&, const std::vector<std::string>& args) {
        if (args.size() != 1 || args[0] != "1")
            throw MError("FUNCTION", "", "$v(\"log\")");
        return logFile;
    });
    engine.registerDeviceType(
        "|FILE|", [](Job&, const std::string& name, const std::vector<std::string>&) {
            auto file = std::make_unique<ReadOnlyFile>(name.substr(6));
            return file->isOpen() ? std::unique_ptr<MDevice>(std::move(file)) : nullptr;
        });
}

} // namespace oskra::server
