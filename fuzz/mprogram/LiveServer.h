// Generated programs against a live oskrad: the server started the tests' one way
// (OskradProcess) with its sanitizer reports written to files; each program runs in a
// job cleared of what the last one left (transaction, locks, variables, traps; a fresh
// session every few dozen programs and for every reproduction): the routine ZZFZ stored
// and compiled, then the command line sent as one console request, READs answered with
// "timed out". When the connection goes away, the server's survival is checked with a
// fresh session. A dead server is restarted on the same
// installation; its sanitizer report is kept for the crash record.
#pragma once

#include "fuzz/mprogram/MProgram.h"

#include <filesystem>
#include <memory>
#include <string>

namespace oskra::testing {
class OskradProcess;
}
namespace oskra::connection {
class TOskConnect;
}

namespace oskra::fuzz {

struct RunOutcome
{
    enum class Kind
    {
        Ok,         // the request ended normally
        Error,      // the request ended with an M error (error holds its text)
        ServerDied, // the connection went away and no fresh session is served
        Hung,       // no reply within the time allowed; the server was restarted
        NoSession,  // the program's own session could not be opened
    };
    Kind kind = Kind::Ok;
    std::string output;          // what the program wrote, line ends as LF
    std::string error;           // "<UNDEFINED> ..." without the frame marker
    bool routineRefused = false; // ZZFZ did not compile
};

// How the program's line is run: as the request itself, or from label M of ZZFZ (the
// differential mode, so both systems run the same routine).
enum class Entry
{
    Line,
    RoutineLabel
};

class LiveServer
{
public:
    // workDir keeps the sanitizer reports (and is the installation's parent).
    explicit LiveServer(std::filesystem::path workDir);
    ~LiveServer();

    bool start();
    bool restart();
    const std::string& errorText() const { return m_error; }
    int port() const;

    RunOutcome run(const Program& program, Entry entry = Entry::Line);
    // A fresh session opens and answers a READ of an expression.
    bool alive();
    // The sanitizer report of the last death, removed from disk; "" when none was written.
    std::string takeSanitizerReport();

    // Whether the program makes the server die, on a running server; restarts it after a
    // death. Used by the shrinker.
    bool crashes(const Program& program, Entry entry);

    // The longest a request may stay silent before the program counts as hung.
    int hangMs = 10000;

private:
    std::filesystem::path m_work;
    std::unique_ptr<oskra::testing::OskradProcess> m_server;
    std::unique_ptr<connection::TOskConnect> m_session;
    int m_sessionPrograms = 0;
    std::string m_error;
};

// The request text that stores the routine's lines as ZZFZ (with label M holding line
// when given) in the session's namespace.
std::string routineStoreRequest(const std::vector<std::string>& lines);
// The routine's lines with label M, the program's line, after the first two.
std::vector<std::string> routineWithEntry(const Program& program);

} // namespace oskra::fuzz
