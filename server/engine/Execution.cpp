// Execution: running the commands of a line, frames (DO, $$, XECUTE, dot blocks) with
// NEW and parameter passing, routine lookup (native server routines first, then routines
// whose source is stored in ^ROUTINE), output with $X/$Y, and the parse caches. The
// individual commands are in Commands.cpp; expressions in Evaluator.cpp.
#include "server/engine/internal/JobContext.h"

#include "server/engine/internal/EngineImpl.h"
#include "server/engine/internal/Number.h"
#include "server/engine/internal/Parser.h"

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
    ~FrameGuard()
    {
        while (m_job.frameCount() > m_depth)
            m_job.popFrame();
    }

private:
    JobContext& m_job;
    std::size_t m_depth;
};

constexpr std::size_t maxFrames = 2000;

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
                m_inner.emplace_back(it->first, m_locals.take(it->first));
                m_locals.put(it->first, it->second);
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

NodePtr JobContext::parseExpression(std::string_view text)
{
    return cached(m_exprCache, text, [&] { return Parser::parseExpression(text); });
}

NodePtr JobContext::parseReference(std::string_view text)
{
    return cached(m_refCache, text, [&] { return Parser::parseReference(text); });
}

// ---------------------------------------------------------------- frames

void JobContext::pushFrame(Frame frame)
{
    if (m_frames.size() >= maxFrames)
        throw MError("FRAMESTACK", place());
    if (frame.restoresTest)
        frame.savedTest = test;
    m_frames.push_back(std::move(frame));
}

void JobContext::popFrame()
{
    Frame& f = m_frames.back();
    for (auto it = f.newed.rbegin(); it != f.newed.rend(); ++it)
        locals.put(it->first, std::move(it->second));
    if (f.restoresTest)
        test = f.savedTest;
    m_frames.pop_back();
}

void JobContext::newName(const std::string& name)
{
    if (m_frames.empty())
        return;
    m_frames.back().newed.emplace_back(name, locals.take(name));
}

void JobContext::checkHalt()
{
    if (status->haltRequested.load(std::memory_order_relaxed))
        throw JobHalted();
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
    m_hookEvents = m_hook ? events : 0;
}

void JobContext::callHook(hook::Event event)
{
    // Events are off while the hook runs, and back on however it ends.
    struct Pause
    {
        unsigned& events;
        unsigned saved;
        ~Pause() { events = saved; }
    } pause{m_hookEvents, m_hookEvents};
    m_hookEvents = 0;
    JobHook hook = m_hook; // the hook may replace itself
    hook(*job, event);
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
    pushFrame(Frame{});
    Flow f = runCommands(*line, 0);
    if (f == Flow::Goto) {
        // A GOTO from a command line runs the target to its end, as DO would.
        Frame target;
        target.routine = loadRoutine(pendingGotoRoutine);
        if (!target.routine)
            throw MError("NOROUTINE", {}, pendingGotoRoutine);
        target.lineIndex = pendingGotoLine;
        pushFrame(std::move(target));
        runFrame();
    }
}

void JobContext::xecute(const std::string& text)
{
    LinePtr line = parseLine(text);
    FrameGuard guard(*this);
    Frame frame;
    pushFrame(std::move(frame));
    Flow f = runCommands(*line, 0);
    if (f == Flow::Goto)
        throw MError("COMMAND", place(), "GOTO out of XECUTE");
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
        notify(hook::Line);
        Flow flow;
        try {
            flow = runCommands(line, 0);
        } catch (const MError& e) {
            if (!e.place().empty())
                throw;
            throw MError(e.code(), place(), e.detail());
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
    FrameGuard guard(*this);
    pushFrame(std::move(block));
    runFrame();
}

// ---------------------------------------------------------------- routines

RoutinePtr JobContext::loadRoutine(const std::string& name)
{
    if (name.empty())
        return nullptr;
    // Source lines live in ^ROUTINE(name,1..n); node 0 holds the change stamp, which
    // tells a cached parse apart from a stale one.
    std::string ns =
        name[0] == '%' && nspace != "%SYS" && !shared.store.data(nspace, "ROUTINE", {name})
            ? std::string("%SYS")
            : nspace;
    GlobalStore& store = shared.store;
    if (!store.data(ns, "ROUTINE", {name}))
        return nullptr;
    std::string stamp = store.get(ns, "ROUTINE", {name, "0"}).value_or("");
    std::string key = ns + "^" + name;
    auto it = m_routines.find(key);
    if (it != m_routines.end() && it->second.first == stamp && !stamp.empty())
        return it->second.second;
    std::vector<std::string> lines;
    std::string i = "0";
    for (;;) {
        i = store.order(ns, "ROUTINE", {name, i}, 1);
        if (i.empty())
            break;
        std::string text = store.get(ns, "ROUTINE", {name, i}).value_or("");
        lines.push_back(text == " " ? std::string() : text);
    }
    RoutinePtr routine = Parser::parseRoutine(name, lines);
    m_routines[key] = {stamp, routine};
    return routine;
}

std::optional<std::string> JobContext::call(const EntryRef& entry,
                                            const std::vector<NodePtr>& actuals, bool hasActuals,
                                            bool extrinsic)
{
    std::string label = entry.labelIndirect ? eval(*entry.labelIndirect) : entry.label;
    std::string routineName = entry.routineIndirect ? eval(*entry.routineIndirect) : entry.routine;
    long long offset = entry.offset ? toInteger(eval(*entry.offset)) : 0;

    // Actual parameters are evaluated in the caller's context, before the call.
    struct Actual
    {
        std::string value;
        std::string refName;
        bool present = true;
    };
    std::vector<Actual> values;
    values.reserve(actuals.size());
    for (const NodePtr& a : actuals) {
        Actual v;
        if (a->kind == NodeKind::Omitted) {
            v.present = false;
        } else if (a->kind == NodeKind::ByRef) {
            v.refName = a->kids.empty() ? a->text : eval(*a->kids[0]);
        } else {
            v.value = eval(*a);
        }
        values.push_back(std::move(v));
    }

    if (!routineName.empty()) {
        NativeRoutine native = shared.native(routineName, label);
        if (native) {
            std::vector<NativeArg> args;
            for (Actual& v : values) {
                NativeArg arg;
                arg.present = v.present;
                arg.byRefName = v.refName;
                if (!v.refName.empty()) {
                    const LocalNode* node = locals.find(v.refName, {});
                    if (node && node->value)
                        arg.value = *node->value;
                } else {
                    arg.value = std::move(v.value);
                }
                args.push_back(std::move(arg));
            }
            std::optional<std::string> result = native(*job, args);
            if (result)
                checkLength(*result);
            return result;
        }
    }

    RoutinePtr routine;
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
    std::size_t lineIndex = 0;
    if (!label.empty()) {
        auto it = routine->labels.find(label);
        if (it == routine->labels.end())
            throw MError("NOLINE", place(), label + "^" + routine->name);
        lineIndex = it->second;
    }
    if (offset < 0 || lineIndex + static_cast<std::size_t>(offset) >= routine->lines.size())
        throw MError("NOLINE", place(), label + "+" + std::to_string(offset) + "^" + routine->name);
    lineIndex += static_cast<std::size_t>(offset);
    const Line& first = *routine->lines[lineIndex];
    if (hasActuals && !first.hasFormals)
        throw MError("PARAMETER", place(), label + "^" + routine->name);
    if (values.size() > first.formals.size())
        throw MError("PARAMETER", place(), label + "^" + routine->name);

    // Trees of by-reference actuals, taken before the formals hide the caller's names.
    std::vector<LocalPtr> shared;
    for (const Actual& v : values)
        shared.push_back(v.refName.empty() ? nullptr : locals.share(v.refName));

    FrameGuard guard(*this);
    Frame frame;
    frame.routine = routine;
    frame.lineIndex = lineIndex;
    frame.extrinsic = extrinsic;
    frame.restoresTest = extrinsic;
    pushFrame(std::move(frame));
    if (first.hasFormals) {
        for (std::size_t i = 0; i < first.formals.size(); ++i) {
            const std::string& formal = first.formals[i];
            newName(formal);
            if (i >= values.size() || !values[i].present)
                continue;
            if (shared[i])
                locals.put(formal, shared[i]);
            else
                locals.make(formal, {}).value = values[i].value;
        }
    }
    {
        std::lock_guard lock(status->mutex);
        status->routine = routine->name;
    }
    notify(hook::Call);
    runFrame();
    notify(hook::Return);
    std::optional<std::string> result = std::move(m_frames.back().quitValue);
    return result;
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
    std::lock_guard lock(status->mutex);
    status->nspace = name;
}

} // namespace oskra::server
