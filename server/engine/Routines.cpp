// Routines: where the code a job runs comes from, and compiling it.
//
// A routine's source lives in ^ROUTINE(name,1..n) (node 0: the stamp of the last save)
// and its object, the compiled tree, in ^rOBJ(name) (ObjectCode.h). DO, $$, GOTO, JOB
// and $TEXT run the object. Only $v("rou","c",name) stores one:
//
//   object in ^rOBJ ──decodes──────────────────────────▶ run it
//        │ other format version, or damaged
//        ▼
//   source in ^ROUTINE ──compiles cleanly──▶ store a new object ─▶ run it
//        │ no object at all                 │ errors, or too large to store
//        ▼                                  ▼
//   compiled in memory on first use ──────▶ run it (lines that do not parse raise
//                                            <SYNTAX> when reached); nothing stored
//
// So a routine that was never compiled runs from its current source, and a compiled one
// runs what was compiled until it is compiled again (saving the source does not change
// running code). A failed compile leaves the previous object in place.
//
// Each job caches what it loaded, by name, until it changes namespace or until the
// engine's routine generation moves: a compile,
// a SET or KILL of ^ROUTINE or ^rOBJ, or Engine::routinesChanged from code that writes
// them directly. Then every job loads again what it runs next.
// A running frame holds its routine, so a compile never swaps code under a running line.
#include "server/engine/RoutineStorage.h"
#include "server/engine/internal/EngineImpl.h"
#include "server/engine/internal/JobContext.h"
#include "server/engine/internal/ObjectCode.h"
#include "server/engine/internal/Parser.h"

namespace oskra::server {

std::string horolog(); // FunctionsDate.cpp

namespace {

const std::string sourceGlobal = "ROUTINE";
const std::string objectGlobal = "rOBJ";

// An object stamped with the current $HOROLOG.
std::optional<std::string> objectOf(const Routine& routine)
{
    std::string h = horolog();
    std::size_t comma = h.find(',');
    return objectcode::encode(routine, static_cast<std::uint32_t>(std::stoul(h.substr(0, comma))),
                              static_cast<std::uint32_t>(std::stoul(h.substr(comma + 1))));
}

} // namespace

void JobContext::routinesChanged()
{
    engine.routinesChanged();
}

std::size_t JobContext::callTargetSlot(const EntryRef& entry)
{
    // Multiplicative hashing: trees are allocated in strides of their node size, and
    // the low bits of their addresses alone would put many sites in one slot.
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&entry));
    return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ull) >> 59);
}

const RoutinePtr* JobContext::cachedCallTarget(const EntryRef& entry, std::size_t& lineIndex)
{
    const CallTarget& t = m_callTargets[callTargetSlot(entry)];
    if (t.site != &entry ||
        t.generation != shared.routineGeneration.load(std::memory_order_acquire) ||
        t.label != entry.label || t.routineName != entry.routine)
        return nullptr;
    // A label alone goes to the routine that runs, which may be another one now.
    if (entry.routine.empty() && t.caller != runningRoutine())
        return nullptr;
    lineIndex = t.lineIndex;
    return &t.routine;
}

void JobContext::noteCallTarget(const EntryRef& entry, const RoutinePtr& routine,
                                std::size_t lineIndex)
{
    // A named routine came through loadRoutine, which holds what it loaded for the
    // generation it last saw; a label alone is checked by its caller instead.
    RoutinePtr caller;
    std::uint64_t generation = m_routineGeneration;
    if (entry.routine.empty()) {
        caller = runningRoutine();
        if (!caller)
            return; // a label of the command-line routine
        generation = shared.routineGeneration.load(std::memory_order_acquire);
    }
    CallTarget& t = m_callTargets[callTargetSlot(entry)];
    t = {&entry, entry.label, entry.routine, std::move(caller), generation, routine, lineIndex};
}

// The namespace whose ^ROUTINE and ^rOBJ hold name, as seen from the job's namespace.
std::string JobContext::routineNamespace(const std::string& name)
{
    // %-routines not found in the job's namespace come from %SYS.
    if (name[0] != '%' || nspace == "%SYS")
        return nspace;
    GlobalStore& store = shared.store;
    if (store.data(nspace, objectGlobal, {name}) % 10 || store.data(nspace, sourceGlobal, {name}))
        return nspace;
    return "%SYS";
}

RoutinePtr JobContext::loadRoutine(const std::string& name)
{
    if (name.empty())
        return nullptr;
    std::uint64_t generation = shared.routineGeneration.load(std::memory_order_acquire);
    if (generation != m_routineGeneration) {
        m_routines.clear();
        m_routineGeneration = generation;
    }
    auto cached = m_routines.find(name);
    if (cached != m_routines.end())
        return cached->second;
    std::string ns = routineNamespace(name);
    GlobalStore& store = shared.store;

    std::optional<std::string> object = store.get(ns, objectGlobal, {name});
    std::string problem;
    if (object) {
        objectcode::Decoded decoded = objectcode::decode(name, *object);
        if (decoded.routine) {
            m_routines[name] = decoded.routine;
            return decoded.routine;
        }
        problem = decoded.problem;
    }
    if (!store.data(ns, sourceGlobal, {name})) {
        if (object)
            throw MError("NOROUTINE", place(), "^" + name + " (" + problem + ")");
        return nullptr;
    }
    std::vector<LineProblem> problems;
    RoutinePtr routine = Parser::parseRoutine(
        name, readRoutineLines(store, ns, sourceGlobal, name).value_or(std::vector<std::string>{}),
        &problems);
    if (object && problems.empty()) {
        // An object of another format version, or a damaged one: replace it.
        std::optional<std::string> fresh = objectOf(*routine);
        if (fresh && fresh->size() <= maxStringLength) {
            store.set(ns, objectGlobal, {name}, *fresh);
            routinesChanged(); // this job too reads it back on its next call
        }
    }
    m_routines[name] = routine;
    return routine;
}

int JobContext::compileRoutine(const std::string& name)
{
    GlobalStore& store = shared.store;
    auto report = [&](const std::string& text) { write(text + "\r\n"); };
    if (name.empty() || !store.data(nspace, sourceGlobal, {name})) {
        report(" ERROR: 0^" + name + " <NOROUTINE> no source for ^" + name + " in " + nspace);
        return 1;
    }
    std::vector<LineProblem> problems;
    RoutinePtr routine = Parser::parseRoutine(
        name,
        readRoutineLines(store, nspace, sourceGlobal, name).value_or(std::vector<std::string>{}),
        &problems);
    for (const LineProblem& p : problems) {
        const std::string& source = routine->lines[p.line]->source;
        report(" ERROR: " + std::to_string(p.line) + "^" + name + " " + p.message + " at column " +
               std::to_string(p.column) + ": " + source);
    }
    if (!problems.empty())
        return static_cast<int>(problems.size());

    std::optional<std::string> object = objectOf(*routine);
    if (!object || object->size() > maxStringLength) {
        // Too large for one global value and for a bytecode file: it runs from its source.
        store.kill(nspace, objectGlobal, {name});
        routinesChanged();
        report(" WARNING: ^" + name + " compiles to more than " + std::to_string(maxStringLength) +
               " bytes; it runs from its source and has no object to export");
        return 0;
    }
    store.set(nspace, objectGlobal, {name}, *object);
    routinesChanged();
    return 0;
}

} // namespace oskra::server
