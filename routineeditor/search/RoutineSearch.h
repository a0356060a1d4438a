// Search in Files without windows: the walk over the routines of the chosen types whose
// names match a name or mask, the list lines it writes ("Searching for …", "File NAME.TYPE,
// line N: text", the summary), the two counters, and cancellation. Where the lines are found
// is a RoutineLineSource: the server's own search (find^%srv, only matching lines cross the
// network) or, for servers without it, one Read per routine name and one text read per
// routine, matched here. Both use mvalue::LineMatcher, so both find the same lines.
#pragma once

#include "mvalue/LineMatcher.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace oskra::routineeditor {

class RoutineQueries;

// The type box of Search in Files, by index.
inline constexpr const char* SearchTypeChoices[] = {"INT", "MAC", "INC", "MAC & INC", "ALL Types"};
// The types an index searches, in search order: INT, MAC, INC, MAC then INC, INT then MAC
// then INC; none for any other index.
std::vector<std::string> SearchedTypes(int typeIndex);
// Index of a stored type text in the type box; -1 when it is none of the five.
int SearchTypeIndex(const std::string& text);

struct FoundLine
{
    std::string type;
    std::string name;
    long number = 0; // from 1
    std::string text;
};

// What a source reports while it searches; each call answers false to stop the search.
class RoutineSearchListener
{
public:
    virtual ~RoutineSearchListener() = default;
    virtual bool lineFound(const FoundLine& line) = 0;
    // Progress: the source is at this routine (not necessarily after every routine).
    virtual bool routineReached(const std::string& type, const std::string& name) = 0;
};

class RoutineLineSource
{
public:
    virtual ~RoutineLineSource() = default;
    // Reports every matching line of the routines of the types (in that order) named by
    // name (wildcards "*" and "?" make it a mask), lines of one routine together and in
    // order. Server errors are raised.
    virtual void search(const std::vector<std::string>& types, const std::string& name,
                        const std::string& pattern, const mvalue::LineMatcher& matcher,
                        RoutineSearchListener& listener) = 0;
};

// find^%srv: one request for the whole search.
class ServerRoutineSearch : public RoutineLineSource
{
public:
    explicit ServerRoutineSearch(RoutineQueries& queries) : m_queries(queries) {}
    void search(const std::vector<std::string>& types, const std::string& name,
                const std::string& pattern, const mvalue::LineMatcher& matcher,
                RoutineSearchListener& listener) override;

private:
    RoutineQueries& m_queries;
};

// One Read per routine name of a masked type and one text read per searched routine.
class ClientRoutineSearch : public RoutineLineSource
{
public:
    ClientRoutineSearch(RoutineQueries& queries, std::string nameSpace)
        : m_queries(queries), m_nameSpace(std::move(nameSpace))
    {
    }
    void search(const std::vector<std::string>& types, const std::string& name,
                const std::string& pattern, const mvalue::LineMatcher& matcher,
                RoutineSearchListener& listener) override;

private:
    // false when the listener stopped the search.
    bool searchRoutine(const std::string& type, const std::string& name,
                       const mvalue::LineMatcher& matcher, RoutineSearchListener& listener);

    RoutineQueries& m_queries;
    std::string m_nameSpace;
};

// The server's search when it offers one (one probe request), else the client's.
std::unique_ptr<RoutineLineSource> ChooseRoutineLineSource(RoutineQueries& queries,
                                                           const std::string& nameSpace);

struct SearchInFilesRequest
{
    std::string text; // searched as typed
    std::string name; // a routine name or a mask, trimmed
    int typeIndex = 3;
    mvalue::LineMatchOptions options;
};

enum class SearchInFilesEnd
{
    Found,
    NotFound,
    Failed,
    Cancelled,
};

class SearchInFiles
{
public:
    using ListSink = std::function<void(const std::string& line)>;
    // addLine appends a line to the search list (and shows it); keepGoing is asked at
    // every report of the source (the place to repaint and to notice a cancel) and ends
    // the search when it answers false; progress names the routine being searched.
    SearchInFiles(
        RoutineLineSource& source, ListSink addLine, std::function<bool()> keepGoing,
        std::function<void(const std::string& type, const std::string& name)> progress = {});

    // Writes the list lines of one search; listEmpty: no empty line before them.
    SearchInFilesEnd run(const SearchInFilesRequest& request, bool listEmpty);

    long matches() const { return m_matches; }
    long routines() const { return m_routines; }

    static std::string headerLine(const SearchInFilesRequest& request);
    static std::string fileLine(const FoundLine& line);
    static std::string summaryLine(long matches, long routines);

private:
    class Listener;

    RoutineLineSource& m_source;
    ListSink m_addLine;
    std::function<bool()> m_keepGoing;
    std::function<void(const std::string&, const std::string&)> m_progress;
    long m_matches = 0;
    long m_routines = 0;
};

} // namespace oskra::routineeditor
