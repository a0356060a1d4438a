// JobContext: the state of one running M job — locals, frames, $TEST, $X/$Y, the naked
// reference, the parse caches — and the evaluator's operations on it: evaluating
// expressions, resolving variable references, running lines and entering routines. The
// public Job is a thin facade over it. Internal to the engine.
#pragma once

#include "server/engine/Engine.h"
#include "server/engine/internal/Ast.h"
#include "server/engine/internal/Intrinsics.h"
#include "server/engine/internal/Locals.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace oskra::server {

// Longest M string; a value and a reply header fit one 32768-byte frame.
constexpr std::size_t maxStringLength = 32000;

// A resolved variable reference.
struct Ref
{
    enum class Kind
    {
        Local,
        Global,
        Ssvn
    };
    Kind kind = Kind::Local;
    std::string name;   // local or global name without caret; SSVN letter
    std::string nspace; // global: explicit namespace of ^|"NS"|G, else empty
    Subscripts subs;
};

// What other sessions see of a job (^$J), guarded by its own mutex.
struct JobStatus
{
    std::mutex mutex;
    int pid = 0;
    std::string nspace, routine, device, lastGlobal;
    std::string clientAddress;
    std::atomic<bool> haltRequested{false};
    std::function<void()> onKill;
};

struct Frame
{
    RoutinePtr routine;                                  // null for a command line or XECUTE text
    std::size_t lineIndex = 0;                           // the line running in this frame
    int level = 0;                                       // dot level of the block this frame runs
    std::vector<std::pair<std::string, LocalPtr>> newed; // restored when the frame ends
    bool restoresTest = false;
    bool savedTest = false;
    bool extrinsic = false; // $$: QUIT must return a value
    std::optional<std::string> quitValue;
};

class JobContext
{
public:
    JobContext(Engine& engine, const JobOptions& options, int pid,
               std::shared_ptr<JobStatus> status);
    virtual ~JobContext();

    Engine& engine;
    Engine::Impl& shared;
    Job* job = nullptr; // the facade, set right after construction
    int pid;
    std::string nspace;
    OutputDevice* device;
    std::string deviceName;
    InputDevice* input;
    void* userData;
    std::shared_ptr<JobStatus> status;

    SymbolTable locals;
    bool test = false;
    long x = 0, y = 0;
    std::optional<Ref> naked; // the last global reference, for ^(...)
    std::string etrap, ztrap;
    int childPid = 0;
    bool zeof = false;
    std::map<std::string, std::unique_ptr<MDevice>> openDevices; // by name
    std::string currentDevice;                                   // "" for the principal device
    std::string pendingGotoRoutine;                              // set with Flow::Goto
    std::size_t pendingGotoLine = 0;

    // ---- evaluation (Evaluator.cpp)
    std::string eval(const Node& node);
    bool truth(const Node& node);
    Ref resolve(const Node& node); // a variable reference node to the Ref it names
    std::optional<std::string> get(const Ref& ref);
    std::string fetch(const Ref& ref); // <UNDEFINED> when the node has no value
    void set(const Ref& ref, const std::string& value);
    void kill(const Ref& ref);
    int data(const Ref& ref);
    std::string order(const Ref& ref, int direction);
    std::optional<Ref> query(const Ref& ref, int direction);
    std::string nameText(const Ref& ref) const;  // $NAME form
    std::string globalNamespace(const Ref& ref); // the namespace a global ref uses
    std::string callFunction(const Node& call);
    std::string callExtrinsic(const Node& call);
    static void checkLength(const std::string& value);

    // ---- execution (Execution.cpp)
    void executeText(std::string_view text); // a request's command line, in a new frame
    Flow runCommands(const Line& line, std::size_t from);
    Flow runArgumentIndirection(const Command& cmd, const Node& indirect);
    void xecute(const std::string& text);
    // DO or $$ of an entry reference; returns the QUIT value of an extrinsic.
    std::optional<std::string> call(const EntryRef& entry, const std::vector<NodePtr>& actuals,
                                    bool hasActuals, bool extrinsic);
    void runFrame(); // the lines of the innermost frame, until QUIT or the block ends
    void runBlock(); // argumentless DO: the dot block below the running line
    void pushFrame(Frame frame);
    void popFrame();
    std::size_t frameCount() const { return m_frames.size(); }
    Frame& currentFrame() { return m_frames.back(); } // frameCount() > 0
    const Frame& frameAt(std::size_t index) const { return m_frames[index]; }
    RoutinePtr runningRoutine() const; // the innermost frame's routine, or null
    std::optional<JobPlace> placeOf(std::size_t frame) const;
    std::string evaluateInFrame(std::string_view expression, std::size_t frame);

    // ---- the hook (Execution.cpp)
    void setHook(JobHook hook, unsigned events);
    // Reports event to the hook when it asked for it; a single test when none is set.
    void notify(hook::Event event)
    {
        if (m_hookEvents & event) [[unlikely]]
            callHook(event);
    }
    void newName(const std::string& name);
    void checkHalt();
    void write(std::string_view text);
    std::string place() const; // label+offset^routine of the running line, or ""

    LinePtr parseLine(std::string_view text);
    NodePtr parseExpression(std::string_view text);
    NodePtr parseReference(std::string_view text);
    RoutinePtr loadRoutine(const std::string& name); // null when the routine is unknown

    void setNamespace(const std::string& ns);
    void noteGlobal(const std::string& name); // ^$J "last global"

private:
    void callHook(hook::Event event);

    std::vector<Frame> m_frames;
    JobHook m_hook;
    unsigned m_hookEvents = 0;
    std::unordered_map<std::string, LinePtr> m_lineCache;
    std::unordered_map<std::string, NodePtr> m_exprCache;
    std::unordered_map<std::string, NodePtr> m_refCache;
    std::unordered_map<std::string, std::pair<std::string, RoutinePtr>> m_routines;
    std::string m_lastGlobal;
};

// The facade's implementation is the job context itself.
struct Job::Impl : JobContext
{
    using JobContext::JobContext;
};

} // namespace oskra::server
