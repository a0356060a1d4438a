// JobContext: the state of one running M job — locals, frames, $TEST, $X/$Y, the naked
// reference, the parse caches — and the evaluator's operations on it: evaluating
// expressions, resolving variable references, running lines and entering routines. The
// public Job is a thin facade over it. Internal to the engine.
#pragma once

#include "server/engine/Engine.h"
#include "server/engine/internal/Ast.h"
#include "server/engine/internal/Intrinsics.h"
#include "server/engine/internal/JobDebug.h"
#include "server/engine/internal/Locals.h"
#include "server/engine/internal/StackGuard.h"
#include "server/engine/internal/Transaction.h"

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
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
    std::uint32_t nameId = 0; // local: localNameId of name when known, else 0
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
    PerfCounterSet counters; // written by the job's thread alone
    // The events the job reports: the job's own hook in the low byte (hook::Event bits),
    // the debugger's shifted by debugEventShift. Other threads switch the debugger's on.
    std::atomic<unsigned> hookEvents{0};
    JobDebug debug; // the debugger's hold on the job
};

// How a frame came to be; every kind but Trap is a level of $STACK.
enum class FrameKind
{
    Request,   // the command line of a request (level 0)
    Do,        // DO of an entry reference
    Extrinsic, // $$
    Xecute,    // XECUTE
    Block,     // argumentless DO: a dot block
    Trap,      // the code of $ETRAP, run at the level of the error
};

// A name NEW (or a formal parameter) put aside in a frame: its tree goes back when the
// frame ends.
struct NewedName
{
    std::string name;
    LocalPtr tree;
    std::uint32_t id = 0; // the name's localNameId, 0 when not known
};

struct Frame
{
    FrameKind kind = FrameKind::Do;
    RoutinePtr routine;           // null for a command line or XECUTE text
    std::size_t lineIndex = 0;    // the line running in this frame
    int level = 0;                // dot level of the block this frame runs
    std::vector<NewedName> newed; // restored when the frame ends
    bool restoresTest = false;
    bool savedTest = false;
    bool extrinsic = false; // $$: QUIT must return a value
    std::optional<LocalValue> quitValue;
    LinePtr code; // the text run by a frame without a routine (request, XECUTE, trap)
    // NEW $ETRAP / $ZTRAP / $ESTACK in this frame: the values put back when it ends.
    std::optional<std::string> savedEtrap;
    std::optional<std::pair<std::string, std::size_t>> savedZtrap; // value, its frame
    std::optional<int> savedEstackBase;
    bool ztrapHandling = false; // this frame went to its $ZTRAP and $ECODE is not yet clear
};

// What $STACK(level, ...) tells of one level.
struct StackEntry
{
    std::string kind;  // "DO", "$$", "XECUTE"; empty for level 0
    std::string place; // "lab+2^ROU", "@" for text without a routine
    std::string mcode; // the source of that line
    std::string ecode; // the errors raised at this level
};

// An error already entered in $ECODE that is leaving frame after frame; each level it
// reaches runs its trap. Its text is the original error's.
class UnwindingError : public MError
{
public:
    explicit UnwindingError(const MError& error) : MError(error) {}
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
    bool endOfFileTrap = false; // READ past a device's end raises <ENDOFFILE>
    std::map<std::string, std::unique_ptr<MDevice>> openDevices; // by name
    std::string currentDevice;                                   // "" for the principal device
    std::string pendingGotoRoutine;                              // set with Flow::Goto
    std::size_t pendingGotoLine = 0;
    // error processing: $ECODE, $ZERROR, the stack as it was at the error, where $ZTRAP
    // was set and the level $ESTACK counts from
    std::string ecode, zerror;
    std::vector<StackEntry> errorStack;
    std::size_t ztrapFrame = 0;
    int estackBase = 0;
    Transaction transaction; // TSTART .. TCOMMIT: the undo log of global changes

    // ---- evaluation (Evaluator.cpp)
    std::string eval(const Node& node);
    bool truth(const Node& node);
    // A local's value where it is stored (<UNDEFINED> when it has none); valid until the
    // next change of locals.
    const std::string& localValue(const Node& local);
    const LocalValue& localEntry(const Node& local); // the same, as stored
    // The value of node: literals and unsubscripted locals where they are stored, anything
    // else evaluated into holder. The reference lasts until the next change of locals.
    const std::string& operand(const Node& node, std::string& holder);
    // The value of node as an integer of at most 18 digits, worked out without text where
    // it can: true with the integer in out, or false with the value's text in text.
    bool evalInteger(const Node& node, long long& out, std::string& text);
    // True when evaluating node cannot change any variable (literals, locals and operators
    // on them), so a value read in place before it stays valid.
    static bool changesNothing(const Node& node);
    Ref resolve(const Node& node);                // a variable reference node to the Ref it names
    void resolveInto(const Node& node, Ref& ref); // the same into ref, reusing its room
    std::optional<std::string> get(const Ref& ref);
    std::string fetch(const Ref& ref); // <UNDEFINED> when the node has no value
    // fetch, but a local's value is read where it is stored (valid until the next change
    // of locals); other values are fetched into holder.
    const std::string& fetchInPlace(const Ref& ref, std::string& holder);
    // fetch as an integer (as plainInteger reads text), without text for a local that
    // holds one: false when the value is not such an integer.
    bool fetchInteger(const Ref& ref, long long& out);
    void set(const Ref& ref, const std::string& value);
    void setInteger(const Ref& ref, long long value);    // an arithmetic result
    void setLocal(const Node& local, std::string value); // an unsubscripted local
    void setLocal(const Node& local, long long value);
    void setLocal(const Node& local, LocalValue&& value);
    // Sets a local node within the engine's locals limit; <STORE> when past it.
    void storeLocal(const std::string& name, const Subscripts& subs, LocalValue&& value,
                    std::uint32_t id = 0);
    // The localNameId of a local's node, noted on the node when first asked for.
    static std::uint32_t nameIdOf(const Node& local)
    {
        std::uint32_t id = local.nameId.get();
        return id != 0 ? id : noteNameId(local);
    }
    static std::uint32_t noteNameId(const Node& local);
    void kill(const Ref& ref);
    int data(const Ref& ref);
    std::string order(const Ref& ref, int direction);
    std::optional<Ref> query(const Ref& ref, int direction);
    std::string nameText(const Ref& ref) const;  // $NAME form
    std::string globalNamespace(const Ref& ref); // the namespace a global ref uses
    std::string callFunction(const Node& call);
    std::string callExtrinsic(const Node& call);
    // The value an extrinsic QUITs with, in the form it has there (an integer stays one).
    LocalValue extrinsicValue(const Node& call);
    static void checkLength(const std::string& value);
    // $ORDER(local(...)) forward, without building a Ref.
    std::string orderLocal(const Node& local);

    // A value lent for one evaluation (an argument list, subscripts, a reference): one per
    // nesting depth, kept between uses with the capacity it grew to, so that a call or a
    // look-up allocates nothing.
    template <typename T> struct ScratchPool
    {
        std::deque<T> items;
        std::size_t depth = 0;
    };
    template <typename T> class Scratch
    {
    public:
        explicit Scratch(ScratchPool<T>& pool) : m_depth(pool.depth)
        {
            if (m_depth == pool.items.size())
                pool.items.emplace_back();
            m_item = &pool.items[m_depth++];
        }
        ~Scratch() { --m_depth; }
        Scratch(const Scratch&) = delete;
        Scratch& operator=(const Scratch&) = delete;
        T& operator*() { return *m_item; }

    private:
        std::size_t& m_depth;
        T* m_item;
    };
    class ScratchList : public Scratch<std::vector<std::string>>
    {
    public:
        explicit ScratchList(JobContext& job) : Scratch(job.m_scratchLists) {}
    };
    class ScratchRef : public Scratch<Ref>
    {
    public:
        explicit ScratchRef(JobContext& job) : Scratch(job.m_scratchRefs) {}
    };

    // ---- execution (Execution.cpp)
    void executeText(std::string_view text); // a request's command line, in a new frame
    Flow runCommands(const Line& line, std::size_t from);
    Flow runArgumentIndirection(const Command& cmd, const Node& indirect);
    void xecute(const std::string& text);
    // DO or $$ of an entry reference; returns the QUIT value of an extrinsic.
    std::optional<LocalValue> call(const EntryRef& entry, const std::vector<NodePtr>& actuals,
                                   bool hasActuals, bool extrinsic);
    // The line index of label+offset in routine (+offset alone counts lines from 1);
    // <NOLINE> when there is no such line.
    std::size_t entryLine(const Routine& routine, const std::string& label,
                          std::optional<long long> offset);
    void runFrame();           // the lines of the innermost frame, until QUIT or the block ends
    void runBlock();           // argumentless DO: the dot block below the running line
    void runGotoFromRequest(); // the pending GOTO of a command line, run as DO would
    void pushFrame(Frame&& frame);
    void popFrame();
    std::size_t frameCount() const { return m_frames.size(); }
    Frame& currentFrame() { return m_frames.back(); } // frameCount() > 0
    const Frame& frameAt(std::size_t index) const { return m_frames[index]; }
    RoutinePtr runningRoutine() const; // the innermost frame's routine, or null
    std::optional<JobPlace> placeOf(std::size_t frame) const;
    std::string evaluateInFrame(std::string_view expression, std::size_t frame);

    // ---- error processing and the stack (ErrorTraps.cpp)
    // Enters a new error in $ECODE, $ZERROR and the error stack; returns it with its place,
    // to be thrown on. An UnwindingError passes unchanged.
    UnwindingError noteError(const MError& error);
    // The innermost frame is the level error leaves: runs $ETRAP there, then the level
    // ends. Returns when the trap cleared $ECODE; throws UnwindingError otherwise.
    void quitLevelOnError(const MError& error);
    // Where $ZTRAP sends an error caught in frame depth, if it applies there.
    bool ztrapTarget(std::size_t depth, RoutinePtr& routine, std::size_t& lineIndex);
    void newSpecial(const Node& special); // NEW $ETRAP, $ZTRAP, $ESTACK
    void setEcode(const std::string& value);
    void setZtrap(const std::string& value);
    int stackLevel() const;                 // $STACK
    bool quitNeedsValue() const;            // $QUIT
    StackEntry stackEntry(int level) const; // $STACK(level, ...); empty beyond the stack
    int deepestLevel() const;               // $STACK(-1)

    // ---- the hook (Execution.cpp)
    void setHook(JobHook hook, unsigned events);
    // Reports event to the hook or the debugger when either asked for it; a single test
    // when neither did.
    void notify(hook::Event event)
    {
        if (status->hookEvents.load(std::memory_order_relaxed) & (event | event << debugEventShift))
            [[unlikely]]
            callHook(event);
    }
    // The live stack for a debugger: one entry per $STACK level (not the error stack).
    std::vector<StackEntry> liveStack() const;
    // The namespace routine name is loaded from (%-routines may come from %SYS).
    std::string routineNamespace(const std::string& name);
    void newName(const std::string& name, std::uint32_t id = 0);
    void checkHalt(); // JobHalted, or DebugEvaluationExpired past evaluationDeadline
    // While the job evaluates for its debugger: when that evaluation must end. checkHalt
    // and the job's waits end it there, and earlier when the debugger gives it up.
    std::optional<std::chrono::steady_clock::time_point> evaluationDeadline;
    // An evaluation for the debugger is to end: its deadline passed, or the debugger gave
    // up waiting for it (JobDebug::evaluationCut).
    bool evaluationOver() const;
    bool stopRequested() const; // what ends a wait: a halt, or evaluationOver()
    // A wait's timeout in seconds (< 0: none), cut to what a bounded evaluation has left.
    double boundedTimeout(double seconds) const;
    void write(std::string_view text);
    std::string place() const; // label+offset^routine of the running line, or ""

    LinePtr parseLine(std::string_view text);
    NodePtr parseExpression(std::string_view text);
    NodePtr parseReference(std::string_view text);
    void checkIndirectionStack(); // <FRAMESTACK> when one more level would spend the stack
    // <FRAMESTACK> when evaluating one more level of a tree would spend the stack.
    void checkEvaluationStack()
    {
        if (evaluationStackLow()) [[unlikely]]
            evaluationStackSpent();
    }
    [[noreturn]] void evaluationStackSpent();
    // ---- routines (Routines.cpp)
    RoutinePtr loadRoutine(const std::string& name); // null when the routine is unknown
    // Compiles ^ROUTINE(name) of the job's namespace into ^rOBJ(name); writes each error
    // as a line to the job's device and returns how many there were.
    int compileRoutine(const std::string& name);
    void routinesChanged(); // compiled code changed: every job reloads what it runs

    void setNamespace(const std::string& ns);
    void noteGlobal(const std::string& name); // ^$J "last global"
    void count(PerfCounter counter) { status->counters.bump(counter); }

private:
    // The subscripts of a local's node, evaluated into a reused list.
    const Subscripts& evalSubscripts(const Node& local, Subscripts& into);
    // Literals and unsubscripted locals: their values are read without evaluating anything.
    static bool readInPlace(const Node& node);
    const std::string& inPlace(const Node& node); // readInPlace(node)
    // The operands of a binary node, read in place where nothing evaluated after can
    // change them, else evaluated into the holders.
    void binaryOperands(const Node& node, std::string& leftHolder, std::string& rightHolder,
                        const std::string*& a, const std::string*& b);
    // The truth of a comparison or logical operator's node (= < > & ! [ ] ]] and negations).
    bool relation(const Node& node);
    void callHook(hook::Event event);
    std::vector<std::size_t> levelFrames() const; // frame index of each $STACK level
    StackEntry liveEntry(std::size_t frame) const;
    void restoreSpecials(const Frame& frame);
    // An actual parameter of a call, evaluated: a value, a name passed by reference, or
    // left out.
    struct CallArgument
    {
        LocalValue value{std::string()};
        std::string refName;
        bool present = true;
    };
    std::optional<LocalValue> callNative(const NativeRoutine& native,
                                         const std::vector<CallArgument>& values);
    // The routine and line a call of entry goes to, from the call-target cache when the
    // site was resolved before in this routine generation; null when it was not (the
    // caller then resolves it and notes it with noteCallTarget).
    const RoutinePtr* cachedCallTarget(const EntryRef& entry, std::size_t& lineIndex);
    void noteCallTarget(const EntryRef& entry, const RoutinePtr& routine, std::size_t lineIndex);

    std::vector<Frame> m_frames;
    JobHook m_hook;
    bool m_inHook = false; // events raised while the hook or the debugger runs are not reported
    std::unordered_map<std::string, LinePtr> m_lineCache;
    std::unordered_map<std::string, NodePtr> m_exprCache;
    std::unordered_map<std::string, NodePtr> m_refCache;
    std::unordered_map<std::string, RoutinePtr> m_routines; // by name, in nspace
    std::uint64_t m_routineGeneration = 0;
    // Where the call sites with a fixed label^routine (no indirection, no offset, not a
    // native routine) went in this routine generation: a loop calling a label looks up
    // neither the routine nor the label again. A slot is picked by the site's address
    // and checked by its names, so a site at a reused address finds no wrong target.
    struct CallTarget
    {
        const EntryRef* site = nullptr;
        std::string label, routineName;
        RoutinePtr caller; // the routine a label alone was found in
        std::uint64_t generation = 0;
        RoutinePtr routine;
        std::size_t lineIndex = 0;
    };
    static constexpr std::size_t callTargetSlots = 32; // callTargetSlot gives 5 bits
    static std::size_t callTargetSlot(const EntryRef& entry);
    std::array<CallTarget, callTargetSlots> m_callTargets;
    std::string m_lastGlobal;
    ScratchPool<std::vector<std::string>> m_scratchLists; // lent by ScratchList
    ScratchPool<Ref> m_scratchRefs;                       // lent by ScratchRef
};

// The facade's implementation is the job context itself.
struct Job::Impl : JobContext
{
    using JobContext::JobContext;
};

} // namespace oskra::server
