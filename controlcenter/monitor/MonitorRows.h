// The rows of the jobs and locks lists as the server's replies give them, their CSV
// lines, and the command line that hands a job to the Routine Editor's debugger. Plain
// functions without Qt; the pages show what they return.
#pragma once

#include <string>
#include <vector>

namespace oskra::controlcenter {

struct JobRow
{
    std::string process, database, routine, device, lastGlobal;
};

struct LockRow
{
    std::string name, job, count;
};

// A job from its id and its ^$J value, a $LIST whose elements 1 to 4 are the database,
// the routine, the device and the last global reference.
JobRow jobRow(const std::string& pid, const std::string& info);
// A lock from its name and its ^$L value "job:count".
LockRow lockRow(const std::string& name, const std::string& info);

// The list as CSV lines: the header first when withHeader, then one line per row, the
// fields joined by the comma-text rule.
std::vector<std::string> jobsCsv(const std::vector<JobRow>& rows, char separator, bool withHeader);
std::vector<std::string> locksCsv(const std::vector<LockRow>& rows, char separator,
                                  bool withHeader);

// How the connection reaches its server, for a program started beside this one.
struct ServerOptions
{
    std::string host, address;
    int port = 0;
};

// The Routine Editor's arguments to debug job pid of database: "-host" and the host
// name, or "-address" and the address when there is no host name; "-port", "-database",
// "-debug".
std::vector<std::string> debugJobArguments(const ServerOptions& server, const std::string& database,
                                           const std::string& pid);

} // namespace oskra::controlcenter
