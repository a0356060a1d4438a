// Every M text the Control Center's monitor pages send: the job list over ^$J, the lock
// list over ^$L (the lock name travels in the session variable n, never in the command
// text), the log file read line by line through a file device, and the counter names
// and values of $v("perf",...) streamed in one reply each. A failed request raises
// MonitorError with the server's error text.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace oskra::connection {
class TOskConnect;
}

namespace oskra::controlcenter {

class MonitorError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class MonitorQueries
{
public:
    explicit MonitorQueries(connection::TOskConnect& connection) : m_connection(connection) {}

    // ---- jobs: process ids in collation order ("" after the last)
    std::string firstJob();
    std::string nextJob(const std::string& pid);
    // The job's ^$J value: a $LIST of database, routine, device, last global, ...
    std::string jobInfo(const std::string& pid);
    void killJob(const std::string& pid);

    // ---- locks: the walk keeps the current name in the session's n
    std::string firstLock();
    std::string nextLock();
    // "job:count" of the lock named by n.
    std::string currentLockInfo();
    void killLock(const std::string& name);

    // ---- the server's log file
    // Opens it with a 1 second time-out; false when it could not be opened.
    bool openLog();
    // Switches the end-of-file trap off for the reading (restored by closeLog()).
    void suspendEndOfFileTrap();
    // The next line; false at the end of the file.
    bool readLogLine(std::string& line);
    void closeLog();

    // ---- performance counters: each name or value is handed to sink as it arrives
    using Sink = std::function<void(const std::string&)>;
    void counterNames(const Sink& sink);
    void counterValues(const Sink& sink);

private:
    std::string read(const std::string& expression);
    void execute(const std::string& commandLine);
    void stream(const std::string& commandLine, const Sink& sink);

    connection::TOskConnect& m_connection;
};

} // namespace oskra::controlcenter
