// The public face of the M engine: the process-wide Engine (storage, lock table, job
// table, server routines written in C++, $VIEW services) and the Job, one M process with
// its local variables, frames and principal device. The protocol layer creates one Job
// per session and runs each request through it. A job's hook and frame view serve the
// debugger and the counters. Nothing here knows about sockets.
//
// Threading: one Job is used by one thread at a time; Engine and its tables are shared
// by all session threads and are thread-safe. Jobs started by the M command JOB run on
// threads the Engine owns; destroying the Engine halts them and waits for them.
#pragma once

#include "server/engine/GlobalStore.h"
#include "server/engine/PerfCounters.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace oskra::server {

class Job;
class JobContext;

// An M error. text() is what the client sees after the "<ERROR>" marker, e.g.
// "<UNDEFINED>lab+2^ROU *x" or "<SYNTAX>".
class MError : public std::runtime_error
{
public:
    MError(std::string code, std::string place = {}, std::string detail = {});
    const std::string& code() const { return m_code; }   // "UNDEFINED", "SYNTAX", ...
    const std::string& place() const { return m_place; } // "lab+2^ROU" or empty
    const std::string& detail() const { return m_detail; }
    std::string text() const;

private:
    std::string m_code, m_place, m_detail;
};

// Thrown out of Job::execute when the job runs HALT, or when another session killed it
// through ^$J; the session ends.
class JobHalted : public std::exception
{
public:
    const char* what() const noexcept override { return "job halted"; }
};

// Where WRITE output of a job goes. A session points it at the terminal stream during a
// "t" request and at a sink that drops the bytes otherwise.
class OutputDevice
{
public:
    virtual ~OutputDevice() = default;
    virtual void write(std::string_view bytes) = 0;
};

// READ of the principal device when somebody types at it (a console's terminal).
struct TerminalRead
{
    enum class Kind
    {
        Line,  // READ x
        Chars, // READ x#n: at most count characters
        Char,  // READ *x: one character
    };
    Kind kind = Kind::Line;
    long count = 0;
    long timeoutMs = -1; // -1: no time-out
};

struct TerminalInput
{
    enum class End
    {
        Complete,
        TimedOut,  // text holds what was typed before the time ran out
        EndOfInput // the terminal has no more input ($ZEOF)
    };
    End end = End::Complete;
    std::string text;
};

// Where READ of the principal device gets its input. A session's job always has one;
// it is interactive only while a console's request runs.
class InputDevice
{
public:
    virtual ~InputDevice() = default;
    // false while nobody can type: READ of the principal device then fails (<NOTOPEN>).
    virtual bool interactive() const = 0;
    // Waits for the input. halted() turns true when the job is asked to end; the wait then
    // stops. Throws JobHalted when the terminal went away or the job was halted.
    virtual TerminalInput read(const TerminalRead& request,
                               const std::function<bool()>& halted) = 0;
};

// A device a job can OPEN besides its principal device (a file, for the services).
class MDevice
{
public:
    virtual ~MDevice() = default;
    virtual void write(std::string_view bytes) = 0;
    // The next line without its line end; nullopt at the end of the data ($ZEOF).
    virtual std::optional<std::string> readLine() = 0;
};

// Opens the device called name ("|FILE|/dir/oskra.log") with the OPEN parameters.
// Returns null when it cannot be opened now (OPEN with a time-out then sets $TEST to 0,
// without one it raises <NOTOPEN>); throws MError for a name it refuses.
using DeviceOpener = std::function<std::unique_ptr<MDevice>(
    Job& job, const std::string& name, const std::vector<std::string>& parameters)>;

// Arguments of a server routine written in C++. Each argument is passed by value unless
// the caller wrote ".name"; then byRefName holds that local's name and the routine may
// set it through Job::setReference.
struct NativeArg
{
    std::string value;
    std::string byRefName; // empty when passed by value
    bool present = true;   // false for an omitted actual ("d x^y(,2)")
};

// A server routine entry written in C++, called for DO label^routine(...) and
// $$label^routine(...). The result is the extrinsic value (nullopt when it quits
// without one; DO ignores it).
using NativeRoutine =
    std::function<std::optional<std::string>(Job& job, std::vector<NativeArg>& args)>;

// A $VIEW service: $v("kind", args...) → text. args holds every argument after the kind.
using ViewService = std::function<std::string(Job& job, const std::vector<std::string>& args)>;

// The events a job hook receives, as a bit mask.
namespace hook {
enum Event : unsigned
{
    Line = 1,   // a routine line is about to run
    Call = 2,   // DO or $$ entered a routine (frame pushed, parameters bound)
    Return = 4, // a routine frame ends by QUIT or its last line (not when an error unwinds it)
    All = Line | Call | Return,
};
} // namespace hook

// Called on the job's thread for each event the hook asked for. Events raised while the
// hook runs (an expression it evaluates calling $$) are not reported again.
using JobHook = std::function<void(Job& job, hook::Event event)>;

// Where a frame is: routine, label and offset as in "label+2^ROU", and the line number
// within the routine (1-based). Lines before the first label have an empty label.
struct JobPlace
{
    std::string routine;
    std::string label;
    int offset = 0;
    int line = 0;

    bool operator==(const JobPlace&) const = default;
};

struct JobOptions
{
    std::string nspace = "USER";      // initial $ZNSPACE
    OutputDevice* device = nullptr;   // principal device; nullptr drops output
    std::string deviceName = "|TCP|"; // $IO and the device element of ^$J
    InputDevice* input = nullptr;     // READ of the principal device; nullptr: <NOTOPEN>
    std::function<void()> onKill;     // called (from another thread) when k ^$J(pid) ends it
    void* userData = nullptr;         // the session, for native routines
};

// Where the engine reports the M errors that end a job's work: a request of a session
// (reported by the session layer) or a job started by JOB. Called on the job's thread.
using ErrorSink = std::function<void(int pid, const MError& error)>;

class Engine
{
public:
    explicit Engine(GlobalStore& store);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    GlobalStore& store();

    // Registers label^routine; routine names keep their "%" ("%srv"). Registered entries
    // are found before routines stored in ^rOBJ/^ROUTINE.
    void registerNative(const std::string& routine, const std::string& label, NativeRoutine fn);
    // The routine whose registered entries an unqualified DO or $$ finds while no routine
    // runs (a request's own command line, or XECUTE from it): with "%srv",
    // "d ClearBLOB(1,0)" typed by a client calls ClearBLOB^%srv. None by default.
    void setCommandLineRoutine(const std::string& routine);
    void registerView(const std::string& kind, ViewService fn);
    // A Z function of the services, e.g. registerFunction("ZDLL", fn) for $zdll(...): fn
    // receives the evaluated arguments. Built-in functions cannot be replaced this way.
    void registerFunction(const std::string& upperName, ViewService fn);
    // Devices whose names start with prefix ("|FILE|") are opened by fn.
    void registerDeviceType(const std::string& prefix, DeviceOpener fn);

    // A new job with its own $JOB, entered in the job table (^$J) until destroyed.
    std::unique_ptr<Job> createJob(const JobOptions& options);

    // Code stored in ^ROUTINE or ^rOBJ was changed other than through a job's SET or KILL
    // (those notice it themselves): every job loads the routines it runs again.
    void routinesChanged();
    // The sink for M errors (none by default); set before jobs run.
    void setErrorSink(ErrorSink sink);
    // Hands an M error of job pid to the sink.
    void reportError(int pid, const MError& error);
    // Jobs started by JOB whose thread is still running.
    std::size_t backgroundJobs();

    // The most stack frames (DO, extrinsic calls, XECUTE) a job may hold; one more is
    // <FRAMESTACK>. Jobs started afterwards and running ones alike follow it.
    void setFrameLimit(std::size_t frames);
    std::size_t frameLimit() const;
    static constexpr std::size_t DefaultFrameLimit = 2000;
    // The most memory a job's local variables may hold, in bytes as SymbolTable estimates
    // it; a SET past it is <STORE>. 0 (the default) sets no limit.
    void setLocalsLimit(std::size_t bytes);
    std::size_t localsLimit() const;

    // Directory of the installation ($v("proc",6) is built on it by the services).
    void setServerDirectory(const std::string& dir);
    const std::string& serverDirectory() const;

    // ---- performance counters ($v("perf",...))
    // A counter kept outside the engine (the sessions', the storage's): read from source
    // whenever the counter is read.
    void setCounterSource(PerfCounter counter, std::function<std::uint64_t()> source);
    // The counter's value now: the jobs' counts (running and ended) plus its source.
    std::uint64_t counterValue(PerfCounter counter);

private:
    // What the jobs share; reached by the engine's own job code only.
    friend class Job;
    friend class JobContext;
    friend class Debugger;
    struct Impl;
    Impl& impl() { return *m_impl; }

    std::unique_ptr<Impl> m_impl;
};

class Job
{
public:
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    int pid() const;
    Engine& engine();
    const std::string& nspace() const;
    // Switches $ZNSPACE; throws MError("NAMESPACE") for an unknown namespace.
    void setNamespace(const std::string& nspace);

    OutputDevice* device() const;
    void setDevice(OutputDevice* device);
    // The principal device's name ($PRINCIPAL, $IO while it is current, ^$J's device).
    void setPrincipalName(const std::string& name);
    // The client's address as the client reported it (element 5 of the job's ^$J value).
    void setClientAddress(const std::string& address);
    void* userData() const;
    // Whether READ past the end of an OPENed device raises <ENDOFFILE> (on) or just sets
    // $ZEOF (off, the default); $v("proc",5,...) switches it.
    bool endOfFileTrap() const;
    void setEndOfFileTrap(bool on);

    // Runs one M command line (any commands, DO of routines, XECUTE ...). Throws MError
    // for an M error that no error trap handled, JobHalted for HALT.
    void execute(std::string_view commandLine);
    // Evaluates one M expression to its string value.
    std::string evaluate(std::string_view expression);
    // SET reference=value and KILL reference, where reference is a local or global
    // variable reference text (with subscripts, extended references, or @indirection).
    void setReference(std::string_view reference, const std::string& value);
    void killReference(std::string_view reference);

    // Compiles the routine whose source is ^ROUTINE(name) in the job's namespace and
    // stores its object in ^rOBJ(name). Each error goes to the job's device as a line
    // " ERROR: <line index>^<name> <message>"; returns the number of errors (0: compiled).
    int compileRoutine(const std::string& name);

    // Direct access to unsubscripted local variables (the login check, services).
    void setLocal(const std::string& name, const std::string& value);
    std::optional<std::string> getLocal(const std::string& name) const;
    void killLocal(const std::string& name);

    // Set from another thread to end the job at the next command boundary.
    void requestHalt();

    // ---- the debugger's and the counters' view of a running job
    // Sets the hook and the events (hook::Event bits) it receives; an empty hook or no
    // events removes it. Without a hook a job pays one untaken branch per event.
    void setHook(JobHook hook, unsigned events);
    // Frames from the outermost (0, the request's command line) to the innermost.
    std::size_t frameCount() const;
    // The place of a frame; nullopt for a frame without a routine (a command line or
    // XECUTE text) and for a frame index past the innermost.
    std::optional<JobPlace> framePlace(std::size_t frame) const;
    // The place of the innermost frame that runs a routine line.
    std::optional<JobPlace> currentPlace() const;
    // Evaluates expression as frame sees the locals: variables NEWed by the frames inside
    // it show the values they hide. Throws std::out_of_range for a frame past the innermost.
    std::string evaluateInFrame(std::string_view expression, std::size_t frame);

private:
    friend class Engine;
    struct Impl;
    explicit Job(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace oskra::server
