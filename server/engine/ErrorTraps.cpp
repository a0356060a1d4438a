// Error processing: an M error is a C++ exception that leaves frame after frame. The
// innermost frame it leaves enters it in $ECODE, $ZERROR and the error stack
// (noteError); from then on it travels as an UnwindingError. Every level it leaves runs
// the $ETRAP in effect there (quitLevelOnError), as if XECUTEd at that level, and the
// level then ends: when the trap cleared $ECODE the caller goes on after the DO or $$,
// otherwise the error goes on to the next level out. An error inside the trap code ends
// the level at once and goes on outward. A GOTO in the trap code moves the level to the
// target instead of ending it. A full stack (<FRAMESTACK>, also raised when traps
// nest more than maxNestedTraps deep) ends every level without their traps.
//
// $ZTRAP, the older form, holds an entry reference. With $ETRAP empty, an error that
// reaches the frame where $ZTRAP was set (or NEWed) unwinds to it and that frame goes
// on at the entry reference, as GOTO would. Until $ECODE is cleared, a second error in
// that frame is not trapped there again but goes on outward. When the frame that set
// $ZTRAP ends, the trap serves its caller's frame.
//
// Levels: every frame but the trap code's own is a level of $STACK; level 0 is the
// request. $STACK(n, ...) tells of a running level as it is now; of the levels an error
// has left, as they were at the error, until $ECODE is cleared. "ECODE" is always the
// errors' own.
#include "server/engine/internal/ErrorCodes.h"
#include "server/engine/internal/JobContext.h"
#include "server/engine/internal/Number.h"
#include "server/engine/internal/Parser.h"

#include <algorithm>

namespace oskra::server {

namespace {

// Error traps running inside each other; each costs the native stack several frames.
constexpr long maxNestedTraps = 100;

// Pops the frames pushed after it, on every way out.
class FramesAbove
{
public:
    explicit FramesAbove(JobContext& job) : m_job(job), m_depth(job.frameCount()) {}
    ~FramesAbove()
    {
        while (m_job.frameCount() > m_depth)
            m_job.popFrame();
    }

private:
    JobContext& m_job;
    std::size_t m_depth;
};

bool isLevelOf(FrameKind kind)
{
    return kind != FrameKind::Trap;
}

const char* kindText(FrameKind kind)
{
    switch (kind) {
    case FrameKind::Do:
    case FrameKind::Block:
        return "DO";
    case FrameKind::Extrinsic:
        return "$$";
    case FrameKind::Xecute:
        return "XECUTE";
    case FrameKind::Request:
    case FrameKind::Trap:
        break;
    }
    return "";
}

std::string appendCodes(const std::string& list, const std::string& codes)
{
    return list.empty() ? codes : list + codes.substr(1);
}

} // namespace

// ---------------------------------------------------------------- noting an error

UnwindingError JobContext::noteError(const MError& error)
{
    if (auto* unwinding = dynamic_cast<const UnwindingError*>(&error))
        return *unwinding;
    UnwindingError placed(error.place().empty() ? MError(error.code(), place(), error.detail())
                                                : error);
    std::string codes;
    if (error.code() == "ECODE") {
        codes = error.detail(); // SET $ECODE=",U1," replaces the list
        ecode = codes;
    } else {
        codes = "," + errorCode(error) + ",";
        ecode = appendCodes(ecode, codes);
    }
    zerror = placed.text();
    std::vector<std::size_t> levels = levelFrames();
    if (levels.empty())
        return placed;
    for (std::size_t i = errorStack.size(); i < levels.size(); ++i)
        errorStack.push_back(liveEntry(levels[i]));
    StackEntry& at = errorStack[levels.size() - 1];
    std::string earlier = at.ecode;
    at = liveEntry(levels.back());
    at.ecode = appendCodes(earlier, codes);
    return placed;
}

// ---------------------------------------------------------------- $ETRAP

void JobContext::quitLevelOnError(const MError& caught)
{
    UnwindingError error = noteError(caught);
    const std::size_t depth = m_frames.size() - 1;
    // A full stack ends every level without their traps: running one needs more stack.
    if (etrap.empty() || error.code() == "FRAMESTACK")
        throw error;
    // A trap that calls code failing the same way nests trap in trap; past a bound that
    // counts as a full stack.
    if (std::count_if(m_frames.begin(), m_frames.end(),
                      [](const Frame& f) { return f.kind == FrameKind::Trap; }) >= maxNestedTraps)
        throw noteError(MError("FRAMESTACK", place(), "nested error traps"));
    Flow flow = Flow::Next;
    std::optional<LocalValue> value;
    try {
        FramesAbove trapFrame(*this);
        Frame trap;
        trap.kind = FrameKind::Trap;
        trap.code = parseLine(etrap);
        pushFrame(std::move(trap));
        flow = runCommands(*m_frames.back().code, 0);
        value = std::move(m_frames.back().quitValue);
    } catch (const MError& inner) {
        throw noteError(inner);
    }
    Frame& level = m_frames[depth];
    if (flow == Flow::Goto) {
        try {
            if (level.routine) {
                RoutinePtr target = loadRoutine(pendingGotoRoutine);
                if (!target)
                    throw MError("NOROUTINE", place(), pendingGotoRoutine);
                level.routine = target;
                level.lineIndex = pendingGotoLine;
                level.level = 0;
                runFrame();
            } else if (level.kind == FrameKind::Request) {
                runGotoFromRequest();
            } else {
                throw MError("COMMAND", place(), "GOTO out of XECUTE");
            }
        } catch (const MError& again) {
            throw noteError(again);
        }
    } else if (level.kind == FrameKind::Extrinsic && value) {
        level.quitValue = std::move(value);
    }
    if (!ecode.empty())
        throw error;
}

// ---------------------------------------------------------------- $ZTRAP

bool JobContext::ztrapTarget(std::size_t depth, RoutinePtr& routine, std::size_t& lineIndex)
{
    if (!etrap.empty() || ztrap.empty() || ztrapFrame != depth || depth >= m_frames.size())
        return false;
    Frame& frame = m_frames[depth];
    if (frame.kind == FrameKind::Xecute || frame.kind == FrameKind::Trap)
        return false;
    if (frame.ztrapHandling && !ecode.empty())
        return false;
    frame.ztrapHandling = true;

    EntryRef ref = Parser::parseEntryRef(ztrap);
    std::string label = ref.labelIndirect ? eval(*ref.labelIndirect) : ref.label;
    std::string name = ref.routineIndirect ? eval(*ref.routineIndirect) : ref.routine;
    long long offset = ref.offset ? toInteger(eval(*ref.offset)) : 0;
    routine = name.empty() ? runningRoutine() : loadRoutine(name);
    if (!routine)
        throw MError("NOROUTINE", place(), name.empty() ? ztrap : name);
    long long index = 0;
    if (!label.empty()) {
        auto it = routine->labels.find(label);
        if (it == routine->labels.end())
            throw MError("NOLINE", place(), ztrap);
        index = static_cast<long long>(it->second) + offset;
    } else if (ref.offset) {
        index = offset - 1; // "+n^ROU" is the routine's nth line
    }
    if (index < 0 || index >= static_cast<long long>(routine->lines.size()))
        throw MError("NOLINE", place(), ztrap);
    lineIndex = static_cast<std::size_t>(index);
    return true;
}

// ---------------------------------------------------------------- special variables

void JobContext::newSpecial(const Node& special)
{
    if (!special.special)
        throw MError("SVNOTFOUND", place(), "$" + special.text);
    Frame& frame = m_frames.back();
    std::string_view name = special.special->name;
    // Only the first NEW in a frame saves: the frame's end restores the caller's value.
    if (name == "ETRAP") {
        if (!frame.savedEtrap)
            frame.savedEtrap = etrap;
    } else if (name == "ZTRAP") {
        if (!frame.savedZtrap)
            frame.savedZtrap = std::make_pair(ztrap, ztrapFrame);
        setZtrap(ztrap);
    } else if (name == "ESTACK") {
        if (!frame.savedEstackBase)
            frame.savedEstackBase = estackBase;
        estackBase = stackLevel();
    }
}

void JobContext::restoreSpecials(const Frame& frame)
{
    if (frame.savedEtrap)
        etrap = *frame.savedEtrap;
    if (frame.savedZtrap) {
        ztrap = frame.savedZtrap->first;
        ztrapFrame = frame.savedZtrap->second;
    }
    if (frame.savedEstackBase)
        estackBase = *frame.savedEstackBase;
}

void JobContext::setEcode(const std::string& value)
{
    if (value.empty()) {
        ecode.clear();
        errorStack.clear();
        return;
    }
    if (value.size() < 3 || value.front() != ',' || value.back() != ',')
        throw MError("INVECODE", place(), value);
    throw MError("ECODE", place(), value);
}

void JobContext::setZtrap(const std::string& value)
{
    ztrap = value;
    // the level that set it, not the XECUTE or trap code it was set from
    ztrapFrame = 0;
    for (std::size_t i = m_frames.size(); i-- > 0;) {
        FrameKind kind = m_frames[i].kind;
        if (kind != FrameKind::Xecute && kind != FrameKind::Trap) {
            ztrapFrame = i;
            break;
        }
    }
}

bool JobContext::quitNeedsValue() const
{
    for (auto f = m_frames.rbegin(); f != m_frames.rend(); ++f)
        if (f->kind != FrameKind::Xecute && f->kind != FrameKind::Trap)
            return f->kind == FrameKind::Extrinsic;
    return false;
}

// ---------------------------------------------------------------- the stack

std::vector<std::size_t> JobContext::levelFrames() const
{
    std::vector<std::size_t> levels;
    for (std::size_t i = 0; i < m_frames.size(); ++i)
        if (isLevelOf(m_frames[i].kind))
            levels.push_back(i);
    return levels;
}

int JobContext::stackLevel() const
{
    int count = 0;
    for (const Frame& f : m_frames)
        count += isLevelOf(f.kind) ? 1 : 0;
    return count == 0 ? 0 : count - 1;
}

StackEntry JobContext::liveEntry(std::size_t index) const
{
    const Frame& frame = m_frames[index];
    StackEntry entry;
    entry.kind = kindText(frame.kind);
    if (!frame.routine) {
        entry.place = "@";
        if (frame.code)
            entry.mcode = frame.code->source;
        return entry;
    }
    if (std::optional<JobPlace> p = placeOf(index)) {
        entry.place = p->label;
        if (p->offset)
            entry.place += "+" + std::to_string(p->offset);
        entry.place += "^" + p->routine;
    }
    if (frame.lineIndex < frame.routine->lines.size())
        entry.mcode = frame.routine->lines[frame.lineIndex]->source;
    return entry;
}

StackEntry JobContext::stackEntry(int level) const
{
    if (level < 0)
        return {};
    auto at = static_cast<std::size_t>(level);
    std::vector<std::size_t> levels = levelFrames();
    StackEntry entry;
    if (at < levels.size())
        entry = liveEntry(levels[at]);
    else if (at < errorStack.size())
        entry = errorStack[at];
    if (at < errorStack.size())
        entry.ecode = errorStack[at].ecode;
    return entry;
}

std::vector<StackEntry> JobContext::liveStack() const
{
    std::vector<StackEntry> entries;
    for (std::size_t frame : levelFrames())
        entries.push_back(liveEntry(frame));
    return entries;
}

int JobContext::deepestLevel() const
{
    return std::max(stackLevel(), static_cast<int>(errorStack.size()) - 1);
}

} // namespace oskra::server
