// Execution: running the commands of a line, frames (DO, $$, XECUTE, dot blocks) with
// NEW and parameter passing, calls (native server routines first, then the routines of
// Routines.cpp), output with $X/$Y, and the parse caches. The individual commands are in
// Commands.cpp; expressions in Evaluator.cpp.
#include "server/engine/internal/JobContext.h"

#include "server/engine/internal/EngineImpl.h"
#include "server/engine/internal/Number.h"
#include "server/engine/internal/Parser.h"
#include "server/engine/internal/StackGuard.h"

#include <algorithm>
#include <cctype>

namespace oskra::server {

namespace {

constexpr std::size_t maxCacheEntries = 2000;

template <typename Map, typename Make> auto cached(Map& cache, std::string_view text, Make make)
{
    std::string key(text);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    if (cache.size() >= maxCacheEntries)
        cache.clear();
    auto value = make();
    cache.emplace(std::move(key), value);
    return value;
}

// Restores the frame stack on every way out of a call.
class FrameGuard
{
public:
    explicit FrameGuard(JobContext& job) : m_job(job), m_depth(job.frameCount()) {}
    std::size_t depth() const { return m_depth; }
    ~FrameGuard()
    {
        while (m_job.frameCount() > m_depth)
            m_job.popFrame();
    }

private:
    JobContext& m_job;
    std::size_t m_depth;
};

// The label a line index falls under and its offset from it; lines above the first label
// count from the routine's first line (offset 1 for that line).
void labelAndOffset(const Routine& r, std::size_t index, std::string& label, std::size_t& offset)
{
    offset = 0;
    while (r.lines[index]->label.empty() && index > 0) {
        --index;
        ++offset;
    }
    label = r.lines[index]->label;
    if (label.empty())
        ++offset;
}

// Shows the locals as an outer frame sees them: the values hidden by the NEWs of the
// frames inside it are put back, and the inner values return when the view ends.
class OuterFrameView
{
public:
    OuterFrameView(SymbolTable& locals, const std::vector<Frame>& frames, std::size_t frame)
        : m_locals(locals)
    {
        for (std::size_t i = frames.size(); i-- > frame + 1;) {
            const auto& newed = frames[i].newed;
            for (auto it = newed.rbegin(); it != newed.rend(); ++it) {
                m_inner.emplace_back(it->name, m_locals.take(it->name, it->id));
                m_locals.put(it->name, it->tree, it->id);
            }
        }
    }
    ~OuterFrameView()
    {
        for (auto it = m_inner.rbegin(); it != m_inner.rend(); ++it)
            m_locals.put(it->first, std::move(it->second));
    }
    OuterFrameView(const OuterFrameView&) = delete;
    OuterFrameView& operator=(const OuterFrameView&) = delete;

private:
    SymbolTable& m_locals;
    std::vector<std::pair<std::string, LocalPtr>> m_inner;
};

} // namespace

JobContext::JobContext(Engine& e, const JobOptions& options, int p, std::shared_ptr<JobStatus> s)
    : engine(e), shared(e.impl()), pid(p), nspace(options.nspace), device(options.device),
      deviceName(options.deviceName), input(options.input), userData(options.userData),
      status(std::move(s))
{
}

JobContext::~JobContext() = default;

// ---------------------------------------------------------------- parse caches

LinePtr JobContext::parseLine(std::string_view text)
{
    return cached(m_lineCache, text, [&] { return Parser::parseLine(text); });
}

// Every level of indirection passes through parseExpression, parseReference or
// runArgumentIndirection, and indirection may name itself ("s a=\"@a\" w @a") without a
// frame being pushed: each level checks the machine stack as a new frame would.
void JobContext::checkIndirectionStack()
{
    if (machineStackLeft() < MachineStackReserve)
        throw MError("FRAMESTACK", place(), "stack space");
}

void JobContext::evaluationStackSpent()
{
    throw MError("FRAMESTACK", place(), "stack space");
}

NodePtr JobContext::parseExpression(std::string_view text)
{
    checkIndirectionStack();
    return cached(m_exprCache, text, [&] { return Parser::parseExpression(text); });
}

NodePtr JobContext::parseReference(std::string_view text)
{
    checkIndirectionStack();
    return cached(m_refCache, text, [&] { return Parser::parseReference(text); });
}

// ---------------------------------------------------------------- frames

void JobContext::pushFrame(Frame&& frame)
{
    if (m_frames.size() >= shared.frameLimit.load(std::memory_order_relaxed))
        throw MError("FRAMESTACK", place());
    if (machineStackLeft() < MachineStackReserve)
        throw MError("FRAMESTACK", place(), "stack space");
    if (frame.restoresTest)
        frame.savedTest = test;
    m_frames.push_back(std::move(frame));
}

void JobContext::popFrame()
{
    Frame& f = m_frames.back();
    for (auto it = f.newed.rbegin(); it != f.newed.rend(); ++it)
        locals.put(it->name, std::move(it->tree), it->id);
    if (f.restoresTest)
        test = f.savedTest;
    restoreSpecials(f);
    m_frames.pop_back();
    // $ZTRAP set in a frame that ended now serves the caller
    if (ztrapFrame >= m_frames.size())
        ztrapFrame = m_frames.empty() ? 0 : m_frames.size() - 1;
}

void JobContext::newName(const std::string& name, std::uint32_t id)
{
    if (m_frames.empty())
        return;
    m_frames.back().newed.push_back({name, locals.take(name, id), id});
}

void JobContext::checkHalt()
{
    if (status->haltRequested.load(std::memory_order_relaxed))
        throw JobHalted();
    if (evaluationDeadline && evaluationOver()) [[unlikely]]
        throw DebugEvaluationExpired();
}

bool JobContext::evaluationOver() const
{
    return evaluationDeadline && (std::chrono::steady_clock::now() >= *evaluationDeadline ||
                                  status->debug.evaluationCut.load(std::memory_order_relaxed));
}

bool JobContext::stopRequested() const
{
    return status->haltRequested.load(std::memory_order_relaxed) || evaluationOver();
}

double JobContext::boundedTimeout(double seconds) const
{
    if (!evaluationDeadline)
        return seconds;
    const std::chrono::duration<double> left =
        *evaluationDeadline - std::chrono::steady_clock::now();
    const double limit = std::max(0.0, left.count());
    return seconds < 0 ? limit : std::min(seconds, limit);
}

std::string JobContext::place() const
{
    for (auto f = m_frames.rbegin(); f != m_frames.rend(); ++f) {
        if (!f->routine)
            continue;
        const Routine& r = *f->routine;
        if (f->lineIndex >= r.lines.size())
            return "^" + r.name;
        std::string label;
        std::size_t offset;
        labelAndOffset(r, f->lineIndex, label, offset);
        std::string out = label;
        if (offset)
            out += "+" + std::to_string(offset);
        return out + "^" + r.name;
    }
    return {};
}

RoutinePtr JobContext::runningRoutine() const
{
    for (auto f = m_frames.rbegin(); f != m_frames.rend(); ++f)
        if (f->routine)
            return f->routine;
    return nullptr;
}

std::optional<JobPlace> JobContext::placeOf(std::size_t frame) const
{
    if (frame >= m_frames.size() || !m_frames[frame].routine)
        return std::nullopt;
    const Frame& f = m_frames[frame];
    JobPlace p;
    p.routine = f.routine->name;
    p.line = static_cast<int>(f.lineIndex + 1);
    if (f.lineIndex < f.routine->lines.size()) {
        std::size_t offset;
        labelAndOffset(*f.routine, f.lineIndex, p.label, offset);
        p.offset = static_cast<int>(offset);
    }
    return p;
}

std::string JobContext::evaluateInFrame(std::string_view expression, std::size_t frame)
{
    if (frame >= m_frames.size())
        throw std::out_of_range("no such frame");
    NodePtr node = parseExpression(expression);
    OuterFrameView view(locals, m_frames, frame);
    return eval(*node);
}

// ---------------------------------------------------------------- the hook

void JobContext::setHook(JobHook hook, unsigned events)
{
    m_hook = std::move(hook);
    const unsigned own = m_hook ? (events & hook::All) : 0;
    // Only this thread changes the low byte; the debugger's bits may change meanwhile.
    unsigned now = status->hookEvents.load();
    while (!status->hookEvents.compare_exchange_weak(now, (now & ~hook::All) | own)) {
    }
}

void JobContext::callHook(hook::Event event)
{
    if (m_inHook)
        return;
    struct InHook
    {
        bool& flag;
        ~InHook() { flag = false; }
    } inHook{m_inHook};
    m_inHook = true;
    const unsigned events = status->hookEvents.load(std::memory_order_relaxed);
    if ((events & event) && m_hook) {
        JobHook hook = m_hook; // the hook may replace itself
        hook(*job, event);
    }
    if (events & (event << debugEventShift))
        debugLineStart(*this);
}

// ---------------------------------------------------------------- running lines

Flow JobContext::runCommands(const Line& line, std::size_t from)
{
    for (std::size_t i = from; i < line.commands.size(); ++i) {
        checkHalt();
        const Command& c = line.commands[i];
        if (c.postcondition && !truth(*c.postcondition))
            continue;
        Flow f = c.def->handler(*this, line, i);
        if (f == Flow::Next)
            continue;
        if (f == Flow::SkipLine)
            return Flow::Next;
        return f;
    }
    return Flow::Next;
}

Flow JobContext::runArgumentIndirection(const Command& cmd, const Node& indirect)
{
    checkIndirectionStack();
    std::string text = eval(indirect);
    std::string key = std::string(cmd.def->name) + '\0' + text;
    LinePtr line = cached(m_lineCache, key, [&] {
        auto l = std::make_shared<Line>();
        Command c;
        c.def = cmd.def;
        c.args = Parser::parseArguments(*cmd.def, text);
        l->commands.push_back(std::move(c));
        return LinePtr(l);
    });
    return line->commands[0].def->handler(*this, *line, 0);
}

void JobContext::executeText(std::string_view text)
{
    LinePtr line = parseLine(text);
    FrameGuard guard(*this);
    Frame request;
    request.kind = FrameKind::Request;
    request.code = line;
    pushFrame(std::move(request));
    try {
        Flow f = Flow::Next;
        RoutinePtr trapRoutine;
        std::size_t trapLine = 0;
        try {
            f = runCommands(*line, 0);
        } catch (const MError& e) {
            UnwindingError error = noteError(e);
            if (!ztrapTarget(0, trapRoutine, trapLine))
                throw error;
            pendingGotoRoutine = trapRoutine->name;
            pendingGotoLine = trapLine;
            f = Flow::Goto;
        }
        if (f == Flow::Goto)
            runGotoFromRequest();
    } catch (const MError& e) {
        quitLevelOnError(e);
    }
}

void JobContext::runGotoFromRequest()
{
    // A GOTO from a command line runs the target to its end, as DO would.
    Frame target;
    target.routine = loadRoutine(pendingGotoRoutine);
    if (!target.routine)
        throw MError("NOROUTINE", {}, pendingGotoRoutine);
    target.lineIndex = pendingGotoLine;
    FrameGuard guard(*this);
    pushFrame(std::move(target));
    runFrame();
}

void JobContext::xecute(const std::string& text)
{
    FrameGuard guard(*this);
    try {
        Frame frame;
        frame.kind = FrameKind::Xecute;
        frame.code = parseLine(text);
        pushFrame(std::move(frame));
        Flow f = runCommands(*m_frames.back().code, 0);
        if (f == Flow::Goto)
            throw MError("COMMAND", place(), "GOTO out of XECUTE");
    } catch (const MError& e) {
        UnwindingError error = noteError(e);
        if (m_frames.size() == guard.depth())
            throw error; // the text did not parse: the caller's level errs
        quitLevelOnError(error);
    }
}

void JobContext::runFrame()
{
    // Runs the lines of the innermost frame's routine from its line index until a QUIT,
    // the end of the routine, or a line of a lower dot level.
    std::size_t depth = m_frames.size() - 1;
    for (;;) {
        Frame& f = m_frames[depth];
        const Routine& r = *f.routine;
        if (f.lineIndex >= r.lines.size())
            return;
        const Line& line = *r.lines[f.lineIndex];
        if (line.level < f.level)
            return;
        if (line.level > f.level) {
            ++f.lineIndex;
            continue;
        }
        count(PerfCounter::LinesExecuted);
        notify(hook::Line);
        Flow flow;
        try {
            flow = runCommands(line, 0);
        } catch (const MError& e) {
            UnwindingError error = noteError(e);
            RoutinePtr trapRoutine;
            std::size_t trapLine = 0;
            if (!ztrapTarget(depth, trapRoutine, trapLine))
                throw error;
            Frame& trapped = m_frames[depth];
            trapped.routine = trapRoutine;
            trapped.lineIndex = trapLine;
            trapped.level = 0;
            continue;
        }
        if (flow == Flow::Quit)
            return;
        Frame& after = m_frames[depth];
        if (flow == Flow::Goto) {
            RoutinePtr target = loadRoutine(pendingGotoRoutine);
            if (!target)
                throw MError("NOROUTINE", place(), pendingGotoRoutine);
            after.routine = target;
            after.lineIndex = pendingGotoLine;
            after.level = 0;
            continue;
        }
        ++after.lineIndex;
    }
}

void JobContext::runBlock()
{
    Frame& current = m_frames.back();
    if (!current.routine)
        return; // a command line has no block below it
    Frame block;
    block.routine = current.routine;
    block.lineIndex = current.lineIndex + 1;
    block.level = current.level + 1;
    block.restoresTest = true;
    block.kind = FrameKind::Block;
    FrameGuard guard(*this);
    pushFrame(std::move(block));
    try {
        runFrame();
    } catch (const MError& e) {
        quitLevelOnError(e);
    }
}

// ---------------------------------------------------------------- routines

std::size_t JobContext::entryLine(const Routine& routine, const std::string& label,
                                  std::optional<long long> offset)
{
    // label+n counts from the label's line; +n alone counts lines from 1
    std::size_t index = 0;
    if (!label.empty()) {
        auto it = routine.labels.find(label);
        if (it == routine.labels.end())
            throw MError("NOLINE", place(), label + "^" + routine.name);
        index = it->second;
    }
    long long n = offset.value_or(0);
    if (label.empty() && offset)
        --n;
    if (n < 0 || index + static_cast<std::size_t>(n) >= routine.lines.size())
        throw MError("NOLINE", place(),
                     label + "+" + std::to_string(offset.value_or(0)) + "^" + routine.name);
    return index + static_cast<std::size_t>(n);
}

std::optional<LocalValue> JobContext::call(const EntryRef& entry,
                                           const std::vector<NodePtr>& actuals, bool hasActuals,
                                           bool extrinsic)
{
    // A site naming its label^routine outright is resolved once (cachedCallTarget); the
    // parts of any other are evaluated first, as written.
    const bool fixedSite = !entry.labelIndirect && !entry.routineIndirect && !entry.offset;
    std::string label, routineName;
    std::optional<long long> offset;
    if (!fixedSite) {
        label = entry.labelIndirect ? eval(*entry.labelIndirect) : entry.label;
        routineName = entry.routineIndirect ? eval(*entry.routineIndirect) : entry.routine;
        if (entry.offset)
            offset = toInteger(eval(*entry.offset));
    }

    // Actual parameters are evaluated in the caller's context, before the call.
    // A value keeps the form it has in the caller: a counter passed on stays an integer,
    // with no digits written for the call and read back in the callee.
    std::vector<CallArgument> values;
    values.reserve(actuals.size());
    for (const NodePtr& a : actuals) {
        CallArgument v;
        if (a->kind == NodeKind::Omitted) {
            v.present = false;
        } else if (a->kind == NodeKind::ByRef) {
            v.refName = a->kids.empty() ? a->text : eval(*a->kids[0]);
        } else if (a->kind == NodeKind::Local && a->kids.empty()) {
            v.value = localEntry(*a);
        } else {
            v.value = LocalValue(eval(*a));
        }
        values.push_back(std::move(v));
    }

    std::size_t lineIndex = 0;
    RoutinePtr routine;
    if (const RoutinePtr* cached = fixedSite ? cachedCallTarget(entry, lineIndex) : nullptr) {
        routine = *cached;
    } else {
        if (fixedSite) {
            label = entry.label;
            routineName = entry.routine;
        }
        // A label alone while no routine runs may name an entry of the command-line
        // routine (the server routines a client calls by label, "d ClearBLOB(1,0)").
        if (routineName.empty() && !offset && !runningRoutine())
            routineName = shared.commandLineRoutineFor(label);
        if (!routineName.empty()) {
            if (NativeRoutine native = shared.native(routineName, label))
                return callNative(native, values);
        }

        if (routineName.empty()) {
            routine = runningRoutine();
            if (!routine)
                throw MError("NOLINE", place(), label);
        } else {
            routine = loadRoutine(routineName);
            if (!routine)
                throw MError("NOROUTINE", place(),
                             label.empty() ? "^" + routineName : label + "^" + routineName);
        }
        lineIndex = entryLine(*routine, label, offset);
        if (fixedSite)
            noteCallTarget(entry, routine, lineIndex);
    }
    const Line& first = *routine->lines[lineIndex];
    if ((hasActuals && !first.hasFormals) || values.size() > first.formals.size())
        throw MError("PARAMETER", place(), (fixedSite ? entry.label : label) + "^" + routine->name);

    // Trees of by-reference actuals, taken before the formals hide the caller's names.
    std::vector<LocalPtr> shared;
    if (std::any_of(values.begin(), values.end(),
                    [](const CallArgument& v) { return !v.refName.empty(); }))
        for (const CallArgument& v : values)
            shared.push_back(v.refName.empty() ? nullptr : locals.share(v.refName));

    FrameGuard guard(*this);
    Frame frame;
    frame.routine = routine;
    frame.lineIndex = lineIndex;
    frame.extrinsic = extrinsic;
    frame.kind = extrinsic ? FrameKind::Extrinsic : FrameKind::Do;
    frame.restoresTest = extrinsic;
    pushFrame(std::move(frame));
    if (first.hasFormals) {
        m_frames.back().newed.reserve(first.formals.size());
        for (std::size_t i = 0; i < first.formals.size(); ++i) {
            const std::string& formal = first.formals[i];
            const std::uint32_t id = first.formalIds[i];
            newName(formal, id);
            if (i >= values.size() || !values[i].present)
                continue;
            if (!shared.empty() && shared[i])
                locals.put(formal, shared[i], id);
            else
                storeLocal(formal, {}, std::move(values[i].value), id);
        }
    }
    // This job alone writes its status, so reading it here needs no lock; a loop calling
    // one routine then takes none.
    if (status->routine != routine->name) {
        std::lock_guard lock(status->mutex);
        status->routine = routine->name;
    }
    count(PerfCounter::RoutineCalls);
    notify(hook::Call);
    try {
        runFrame();
    } catch (const MError& e) {
        quitLevelOnError(e);
    }
    notify(hook::Return);
    std::optional<LocalValue> result = std::move(m_frames.back().quitValue);
    return result;
}

std::optional<LocalValue> JobContext::callNative(const NativeRoutine& native,
                                                 const std::vector<CallArgument>& values)
{
    std::vector<NativeArg> args;
    for (const CallArgument& v : values) {
        NativeArg arg;
        arg.present = v.present;
        arg.byRefName = v.refName;
        if (!v.refName.empty()) {
            const LocalNode* node = locals.find(v.refName, {});
            if (node && node->value)
                arg.value = node->value->text();
        } else {
            arg.value = v.value.text();
        }
        args.push_back(std::move(arg));
    }
    std::optional<std::string> result = native(*job, args);
    if (!result)
        return std::nullopt;
    checkLength(*result);
    return LocalValue(std::move(*result));
}

// ---------------------------------------------------------------- devices, namespace

void JobContext::write(std::string_view text)
{
    if (!currentDevice.empty())
        openDevices.at(currentDevice)->write(text);
    else if (device)
        device->write(text);
    for (char c : text) {
        if (c == '\n') {
            ++y;
        } else if (c == '\r') {
            x = 0;
        } else if (c == '\f') {
            x = 0;
            y = 0;
        } else if (c == '\b') {
            if (x > 0)
                --x;
        } else {
            ++x;
        }
    }
}

void JobContext::setNamespace(const std::string& ns)
{
    std::string name = ns;
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!shared.store.namespaceExists(name))
        throw MError("NAMESPACE", place(), ns);
    nspace = name;
    naked.reset();
    m_routines.clear(); // the same names may be other routines there
    m_callTargets.fill({});
    std::lock_guard lock(status->mutex);
    status->nspace = name;
}

} // namespace oskra::server
