// Search in Files; see RoutineSearch.h. A cancel asked while the server streams stops the
// stream on the server (its remaining chunks are dropped here), and the request then ends
// with an error reply that is the cancel's, not a failure of the search.
#include "routineeditor/search/RoutineSearch.h"

#include "mvalue/ListCodec.h"
#include "mvalue/MatchString.h"
#include "routineeditor/RoutineQueries.h"
#include "routineeditor/RoutineStorage.h"

#include <algorithm>
#include <optional>

namespace oskra::routineeditor {

namespace {

// A name without a wildcard needs no walk over the server's names: the client's search then goes
// straight to that one routine of each type.
bool isMask(const std::string& name)
{
    return name.find_first_of("*?") != std::string::npos;
}

// Builds the type list the server's request takes: {"MAC", "INC"} gives "MAC,INC", and no types
// give an empty text.
std::string joined(const std::vector<std::string>& types)
{
    std::string text;
    for (const std::string& type : types)
        text += (text.empty() ? "" : ",") + type;
    return text;
}

// The element texts of a streamed chunk; nullopt when it is not a list of texts.
std::optional<std::vector<std::string>> chunkTexts(const std::string& chunk)
{
    const auto elements = mvalue::splitList(chunk);
    if (!elements)
        return std::nullopt;
    std::vector<std::string> texts;
    for (const mvalue::ListElementView& element : *elements) {
        std::optional<std::string> text = mvalue::listElementText(element);
        // One element that is not a text rejects the whole chunk, so the caller can tell chunks
        // apart by their count alone.
        if (!text)
            return std::nullopt;
        texts.push_back(std::move(*text));
    }
    return texts;
}

// An error reply as one readable line: the frame's NUL separators become blanks.
std::string readable(std::string message)
{
    std::replace(message.begin(), message.end(), '\0', ' ');
    while (!message.empty() && message.back() == ' ')
        message.pop_back();
    return message;
}

} // namespace

std::vector<std::string> SearchedTypes(int typeIndex)
{
    switch (typeIndex) {
    case 0:
        return {"INT"};
    case 1:
        return {"MAC"};
    case 2:
        return {"INC"};
    case 3:
        return {"MAC", "INC"};
    case 4:
        return {"INT", "MAC", "INC"};
    default:
        // Without types the client's search reads nothing, and a run over it ends as "Not found."
        return {};
    }
}

int SearchTypeIndex(const std::string& text)
{
    // The comparison is exact, case and blanks included: "MAC & INC" gives 3, "mac & inc" gives
    // -1.
    for (int i = 0; i < static_cast<int>(std::size(SearchTypeChoices)); ++i)
        if (text == SearchTypeChoices[i])
            return i;
    return -1;
}

// ---- the server's search -------------------------------------------------------------

void ServerRoutineSearch::search(const std::vector<std::string>& types, const std::string& name,
                                 const std::string& pattern, const mvalue::LineMatcher& matcher,
                                 RoutineSearchListener& listener)
{
    bool stopped = false;
    std::string malformed;
    // Shared by a listener that refuses to go on and by a malformed chunk. The flag is set before
    // the cancel is sent, so a chunk delivered from then on is already dropped.
    auto stop = [&] {
        stopped = true;
        m_queries.cancelStream();
    };
    try {
        m_queries.searchRoutines(
            joined(types), name, pattern, matcher.options().flags(), [&](const std::string& chunk) {
                if (stopped)
                    return;
                const std::optional<std::vector<std::string>> texts = chunkTexts(chunk);
                // The count of texts tells the two kinds of chunk apart: four are type, name, line
                // number and line text of a match, two are type and name of a routine reached. A
                // number text that does not start with digits becomes 0 through atol.
                if (texts && texts->size() == 4) {
                    FoundLine line{(*texts)[0], (*texts)[1], std::atol((*texts)[2].c_str()),
                                   (*texts)[3]};
                    if (!listener.lineFound(line))
                        stop();
                } else if (texts && texts->size() == 2) {
                    if (!listener.routineReached((*texts)[0], (*texts)[1]))
                        stop();
                } else {
                    // The fault is only noted here and raised after the request has ended, so no
                    // exception is thrown through the code that reads the stream.
                    malformed = "The server sent a search result that is not a list.";
                    stop();
                }
            });
    } catch (const ERoutineRequest&) {
        // The cancel ends the request with an error reply of its own.
        if (!stopped || !malformed.empty())
            throw;
    }
    // When the request returns without an exception, a bad chunk must still end the search as an
    // error, or the lines found so far would pass for the full result.
    if (!malformed.empty())
        throw ERoutineRequest(malformed);
}

// ---- the client's search -------------------------------------------------------------

void ClientRoutineSearch::search(const std::vector<std::string>& types, const std::string& name,
                                 const std::string&, const mvalue::LineMatcher& matcher,
                                 RoutineSearchListener& listener)
{
    for (const std::string& type : types) {
        if (!isMask(name)) {
            // A false answer leaves the whole search, not just this type, as the listener must not
            // be called again after it refused.
            if (!searchRoutine(type, name, matcher, listener))
                return;
            continue;
        }
        // Each name is the key for fetching the one after it, starting from the empty text; an
        // empty answer ends the type. A name the mask rejects still advances the walk, because the
        // fetch stands in the loop's step.
        for (std::string routine = m_queries.nextName(type, ""); !routine.empty();
             routine = m_queries.nextName(type, routine)) {
            if (!mvalue::MatchString(routine, name))
                continue;
            if (!searchRoutine(type, routine, matcher, listener))
                return;
        }
    }
}

bool ClientRoutineSearch::searchRoutine(const std::string& type, const std::string& name,
                                        const mvalue::LineMatcher& matcher,
                                        RoutineSearchListener& listener)
{
    // Reported before the text is read, so the progress shows the routine during the read and a
    // cancel saves that read.
    if (!listener.routineReached(type, name))
        return false;
    // readText takes the name before the type, the reverse of this method's own parameters.
    const std::vector<std::string> lines =
        SplitRoutineText(m_queries.readText(m_nameSpace, name, type));
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (matcher.matches(lines[i]) &&
            !listener.lineFound({type, name, static_cast<long>(i + 1), lines[i]}))
            return false;
    return true;
}

std::unique_ptr<RoutineLineSource> ChooseRoutineLineSource(RoutineQueries& queries,
                                                           const std::string& nameSpace)
{
    // Either source keeps a reference to queries, which must outlive it.
    if (queries.offersRoutineSearch())
        return std::make_unique<ServerRoutineSearch>(queries);
    return std::make_unique<ClientRoutineSearch>(queries, nameSpace);
}

// ---- the walk ----------------------------------------------------------------------

class SearchInFiles::Listener : public RoutineSearchListener
{
public:
    explicit Listener(SearchInFiles& owner) : m_owner(owner) {}

    // Comparing with the last line's routine is enough to count routines, because a source reports
    // the lines of one routine together. Lines from A.INT, A.INT and A.MAC give 3 matches in 2
    // routines. The line is counted and written before goOn asks about a cancel, so the totals
    // always agree with the list.
    bool lineFound(const FoundLine& line) override
    {
        if (line.type != m_type || line.name != m_name) {
            m_type = line.type;
            m_name = line.name;
            ++m_owner.m_routines;
        }
        ++m_owner.m_matches;
        m_owner.m_addLine(fileLine(line));
        return goOn();
    }
    bool routineReached(const std::string& type, const std::string& name) override
    {
        if (m_owner.m_progress)
            m_owner.m_progress(type, name);
        return goOn();
    }
    bool cancelled() const { return m_cancelled; }

private:
    // A cancel is final: once keepGoing has answered false it is not asked again. An empty
    // keepGoing means the search cannot be cancelled.
    bool goOn()
    {
        if (!m_cancelled && m_owner.m_keepGoing && !m_owner.m_keepGoing())
            m_cancelled = true;
        return !m_cancelled;
    }

    SearchInFiles& m_owner;
    std::string m_type, m_name; // the routine of the last line found
    bool m_cancelled = false;
};

// keepGoing and progress may be empty, but addLine is called unchecked and must be set. The source
// is held by reference and must outlive this object.
SearchInFiles::SearchInFiles(
    RoutineLineSource& source, ListSink addLine, std::function<bool()> keepGoing,
    std::function<void(const std::string& type, const std::string& name)> progress)
    : m_source(source), m_addLine(std::move(addLine)), m_keepGoing(std::move(keepGoing)),
      m_progress(std::move(progress))
{
}

std::string SearchInFiles::headerLine(const SearchInFilesRequest& request)
{
    std::string line = "Searching for " + request.text + " in " + request.name;
    const std::vector<std::string> types = SearchedTypes(request.typeIndex);
    // The types appear in the order of RoutineTypes, not in search order, and each adds a dot
    // before and a blank after: MAC adds ".MAC ".
    for (const char* type : RoutineTypes)
        if (std::find(types.begin(), types.end(), type) != types.end())
            line += "." + std::string(type) + " ";
    return line;
}

std::string SearchInFiles::fileLine(const FoundLine& line)
{
    return "File " + line.name + "." + line.type + ", line " + std::to_string(line.number) + ": " +
           line.text;
}

std::string SearchInFiles::summaryLine(long matches, long routines)
{
    return "Found " + std::to_string(matches) + " occurrence/s in " + std::to_string(routines) +
           " routine/s.";
}

SearchInFilesEnd SearchInFiles::run(const SearchInFilesRequest& request, bool listEmpty)
{
    // Resetting the counters lets one object run several searches; matches() and routines() then
    // tell of the latest.
    m_matches = 0;
    m_routines = 0;
    if (!listEmpty)
        m_addLine("");
    m_addLine(headerLine(request));
    Listener listener(*this);
    try {
        // The matcher is built inside the try, so an exception from its constructor also ends up
        // as a "Search error" line below the header.
        const mvalue::LineMatcher matcher(request.text, request.options);
        m_source.search(SearchedTypes(request.typeIndex), request.name, request.text, matcher,
                        listener);
    } catch (const std::exception& error) {
        // An exception after a cancel is taken as its consequence and falls through to the
        // cancel's summary. Otherwise the run fails, and the lines already listed stay.
        if (!listener.cancelled()) {
            m_addLine("Search error: " + readable(error.what()));
            return SearchInFilesEnd::Failed;
        }
    }
    // Tested before the match count, so a cancelled search without matches is not reported as "Not
    // found." A source that simply returns after a stop arrives here too.
    if (listener.cancelled()) {
        m_addLine(m_matches == 0
                      ? std::string("Search cancelled: nothing found.")
                      : "Search cancelled: found " + std::to_string(m_matches) +
                            " occurrence/s in " + std::to_string(m_routines) + " routine/s.");
        return SearchInFilesEnd::Cancelled;
    }
    if (m_matches == 0) {
        m_addLine("Not found.");
        return SearchInFilesEnd::NotFound;
    }
    m_addLine(summaryLine(m_matches, m_routines));
    return SearchInFilesEnd::Found;
}

} // namespace oskra::routineeditor
