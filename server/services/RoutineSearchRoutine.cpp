// find^%srv(types,mask,pattern,flags): the routine search of the Routine Editor's Search in
// Files, run where the routines are, so only the matching lines cross the network.
//   types    "INT", "MAC", "INC" joined by commas, searched in that order
//   mask     a routine name, or a mask with "*" (any run) and "?" (one character); a mask
//            walks the type's global in name order (one read of the whole global when it
//            starts with a wildcard), a plain name reads that routine only
//   pattern  the text searched for; flags: "c" case sensitive, "w" whole words, "r" the
//            pattern is a regular expression (mvalue/LineMatcher.h, the editor's engine)
// Each matching line goes to the client as one wo^%srv chunk, $LB(type,name,line,text),
// lines of one routine together and in order. Every 50th routine searched also sends
// $LB(type,name): the client shows its progress and may cancel there, which ends the
// search with <INTERRUPT> even when nothing matches for a long stretch. A job without a
// client writes "File NAME.TYPE, line N: text" lines instead. The extrinsic answers the
// number of matching lines; $$find^%srv() answers 0 at once, which clients use to learn
// that the server offers the search. A bad pattern raises <FUNCTION> with the reason.
#include "mvalue/LineMatcher.h"
#include "mvalue/ListCodec.h"
#include "mvalue/MatchString.h"
#include "server/engine/Engine.h"
#include "server/engine/RoutineStorage.h"
#include "server/services/ServiceChannel.h"
#include "server/services/Services.h"

#include <optional>

namespace oskra::server {

namespace {

constexpr int ProgressEvery = 50;

std::vector<std::string> typeList(const std::string& types)
{
    std::vector<std::string> list;
    std::size_t start = 0;
    while (start <= types.size()) {
        const std::size_t comma = std::min(types.find(',', start), types.size());
        const std::string type = types.substr(start, comma - start);
        if (type != "INT" && type != "MAC" && type != "INC")
            throw MError("FUNCTION", "find^%srv", "\"" + type + "\" is not a routine type");
        list.push_back(type);
        start = comma + 1;
    }
    return list;
}

class RoutineSearch
{
public:
    RoutineSearch(Job& job, mvalue::LineMatcher matcher) : m_job(job), m_matcher(std::move(matcher))
    {
    }

    void searchType(const std::string& type, const std::string& mask)
    {
        GlobalStore& store = m_job.engine().store();
        const std::string& ns = m_job.nspace();
        const std::string global = routineGlobal(type);
        const std::size_t wildcard = mask.find_first_of("*?");
        if (wildcard == std::string::npos) {
            if (!mask.empty())
                searchStored(type, global, mask);
            return;
        }
        if (wildcard == 0) {
            // Most routines are searched: one read of the whole global.
            forEachRoutine(store, ns, global,
                           [&](const std::string& name, const std::vector<std::string>& lines) {
                               if (mvalue::MatchString(name, mask))
                                   searchLines(type, name, &lines);
                               return true;
                           });
            return;
        }
        for (std::string name = store.order(ns, global, {""}, 1); !name.empty();
             name = store.order(ns, global, {name}, 1))
            if (mvalue::MatchString(name, mask))
                searchStored(type, global, name);
    }

    long found() const { return m_found; }

private:
    void searchStored(const std::string& type, const std::string& global, const std::string& name)
    {
        const std::optional<std::vector<std::string>> lines =
            readRoutineLines(m_job.engine().store(), m_job.nspace(), global, name);
        searchLines(type, name, lines ? &*lines : nullptr);
    }

    // lines is null for a routine that is not there.
    void searchLines(const std::string& type, const std::string& name,
                     const std::vector<std::string>* lines)
    {
        if (lines) {
            for (std::size_t i = 0; i < lines->size(); ++i)
                if (m_matcher.matches((*lines)[i]))
                    sendLine(type, name, static_cast<long>(i + 1), (*lines)[i]);
        }
        if (++m_searched % ProgressEvery == 0)
            send(mvalue::stringElement(type) + mvalue::stringElement(name), {});
    }

    void sendLine(const std::string& type, const std::string& name, long line,
                  const std::string& text)
    {
        ++m_found;
        send(mvalue::stringElement(type) + mvalue::stringElement(name) +
                 mvalue::integerElement(line) + mvalue::stringElement(text),
             "File " + name + "." + type + ", line " + std::to_string(line) + ": " + text);
    }

    void send(const std::string& chunk, const std::string& consoleLine)
    {
        if (auto* channel = static_cast<ServiceChannel*>(m_job.userData())) {
            if (!channel->sendChunk(chunk))
                throw MError("INTERRUPT", "find^%srv");
        } else if (OutputDevice* device = m_job.device(); device && !consoleLine.empty()) {
            device->write(consoleLine + "\r\n");
        }
    }

    Job& m_job;
    mvalue::LineMatcher m_matcher;
    long m_found = 0;
    long m_searched = 0;
};

} // namespace

void registerRoutineSearchRoutine(Engine& engine)
{
    engine.registerNative(
        "%srv", "find", [](Job& job, std::vector<NativeArg>& args) -> std::optional<std::string> {
            if (args.empty() || (args.size() == 1 && args[0].value.empty()))
                return std::string("0");
            auto arg = [&args](std::size_t i) {
                return i < args.size() ? args[i].value : std::string();
            };
            const std::vector<std::string> types = typeList(arg(0));
            std::optional<RoutineSearch> search;
            try {
                search.emplace(
                    job, mvalue::LineMatcher(arg(2), mvalue::LineMatchOptions::fromFlags(arg(3))));
            } catch (const mvalue::EBadLinePattern& error) {
                throw MError("FUNCTION", "find^%srv", error.what());
            }
            for (const std::string& type : types)
                search->searchType(type, arg(1));
            return std::to_string(search->found());
        });
}

} // namespace oskra::server
