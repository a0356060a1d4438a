// TransferCommand.h.
#include "transfer/cli/TransferCommand.h"

#include "console/Console.h"
#include "console/ConsoleSession.h"
#include "console/TerminalReader.h"
#include "mvalue/MatchString.h"
#include "transfer/Export.h"
#include "transfer/GlobalImport.h"
#include "transfer/RoutineImport.h"
#include "transfer/RoutineNames.h"
#include "transfer/TransferQueries.h"

#include <cctype>
#include <iostream>
#include <set>
#include <unistd.h>

namespace oskra::transfer::cli {

namespace {

// Runs one import or export from a command line. The arguments are parsed and checked first, then
// a console session is opened, and its connection, wrapped in a TransferServer, goes to the
// function for the chosen direction and kind. Those functions turn the user's masks into item
// names, call the transfer itself and report through one monitor, results on standard output,
// problems and progress on standard error. The exit status is 2 when the arguments are refused or
// no session opens, and 1 when the transfer throws or a function reports an incomplete result.
enum ExitStatus : int
{
    ExitOk = 0,
    ExitFailed = 1,
    ExitNoSession = 2,
};

// Progress on standard error when it is a terminal, one line rewritten in place; the
// overwrite question is never asked (-keep decides).
class TerminalMonitor : public TransferMonitor
{
public:
    // Standard error is tested, not standard output, because progress goes there; with it
    // redirected, no progress is written.
    explicit TerminalMonitor(bool keep) : m_keep(keep), m_terminal(::isatty(STDERR_FILENO)) {}
    // Leaves the cursor on a fresh line for whatever the terminal shows next.
    ~TerminalMonitor() override { endLine(); }

    void progress(const TransferProgress& p) override
    {
        if (!m_terminal)
            return;
        // The carriage return takes the cursor back to the start, so this text overwrites the one
        // before.
        std::string line = "\r" + std::to_string(p.itemsDone);
        if (p.itemsKnown)
            line += " of " + std::to_string(p.itemsKnown);
        line += " done";
        // An unknown size is 0 and must not be divided by. With 512 of 2048 bytes read, 512 * 100
        // / 2048 shows 25%.
        if (p.bytesTotal)
            line += ", " + std::to_string(p.bytesDone * 100 / p.bytesTotal) + "% of the file";
        // The trailing blanks cover the tail of a slightly longer text left from the last call;
        // the flush is needed to show a line that has no line feed.
        std::cerr << line << "   " << std::flush;
        m_open = true;
    }
    OverwriteAnswer askOverwrite(const std::string&) override
    {
        return m_keep ? OverwriteAnswer::No : OverwriteAnswer::Yes;
    }
    void message(const std::string& line) override
    {
        // Closes the progress line first, or on a shared terminal the result would run on from it.
        endLine();
        std::cout << line;
        // Text that already ends in a line feed gets no second one.
        if (line.empty() || line.back() != '\n')
            std::cout << '\n';
        std::cout << std::flush;
    }
    // Does nothing unless a progress line is open, so it can be called repeatedly without printing
    // blank lines.
    void endLine()
    {
        if (m_open)
            std::cerr << "\n";
        m_open = false;
    }

private:
    bool m_keep;
    bool m_terminal;
    bool m_open = false;
};

// An empty mask list accepts every name, which is how an import without names takes the whole
// file. Otherwise one matching mask is enough.
bool matchesAny(const std::string& name, const std::vector<std::string>& masks)
{
    if (masks.empty())
        return true;
    for (const std::string& mask : masks)
        if (mvalue::MatchString(name, mask))
            return true;
    return false;
}

std::vector<std::string> streamNames(TransferServer& server, const std::string& command)
{
    std::vector<std::string> names;
    // The callback returns true to keep the stream going. The end marker never reaches it, because
    // stream() holds back the last chunk, so the list holds names alone.
    server.stream(command, [&names](const std::string& name) {
        names.push_back(name);
        return true;
    });
    return names;
}

std::string upper(std::string text)
{
    // toupper needs a value in the unsigned char range; a plain char above 127 could be negative.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// "NAME.TYPE" items of routine masks: each mask's type (INT when left out) names the
// global searched; a mask without wildcards is taken as it is.
std::vector<std::string> routineItems(TransferServer& server, const std::vector<std::string>& masks)
{
    std::vector<std::string> items;
    // Overlapping masks give an item once, at its first place: "A*" and "AB*" both find ABC.INT,
    // but the second insert fails and nothing is added.
    std::set<std::string> seen;
    for (const std::string& mask : masks) {
        // The last dot separates the type, so "A.B.mac" is routine A.B of type MAC. A name with a
        // dot therefore needs its type written out: "A.B" alone reads as name A and type B.
        const std::size_t dot = mask.rfind('.');
        // Without a dot the position is npos and substr takes the whole mask.
        const std::string nameMask = mask.substr(0, dot);
        const std::string type = dot == std::string::npos ? "INT" : upper(mask.substr(dot + 1));
        std::vector<std::string> names;
        // A name without wildcards costs no request, and whether it exists is not checked here.
        if (nameMask.find_first_of("*?") == std::string::npos)
            names.push_back(nameMask);
        else
            for (const std::string& name :
                 streamNames(server, queries::StreamRoutineNames(RoutineGlobal(type))))
                if (mvalue::MatchString(name, nameMask))
                    names.push_back(name);
        for (const std::string& name : names)
            if (seen.insert(name + "." + type).second)
                items.push_back(name + "." + type);
    }
    return items;
}

std::vector<std::string> globalNames(TransferServer& server, const std::vector<std::string>& masks)
{
    std::vector<std::string> out;
    // Read once before the loop, so several wildcard masks share one request.
    const std::vector<std::string> all = streamNames(server, queries::StreamGlobalNames);
    for (std::string mask : masks) {
        // The server lists global names with their caret, so a mask needs one to match: "ABC*"
        // becomes "^ABC*". The loop takes its masks by copy for this change.
        if (mask.empty() || mask[0] != '^')
            mask = "^" + mask;
        if (mask.find_first_of("*?") == std::string::npos) {
            out.push_back(mask);
            continue;
        }
        for (const std::string& name : all)
            if (mvalue::MatchString(name, mask))
                out.push_back(name);
    }
    return out;
}

std::vector<std::string> objectNames(TransferServer& server, const std::vector<std::string>& masks)
{
    std::vector<std::string> out;
    // Compiled routines are first subscripts of ^rOBJ, so the query for routine names serves here
    // as well. These names carry neither a caret nor a type.
    const std::vector<std::string> all = streamNames(server, queries::StreamRoutineNames("rOBJ"));
    for (const std::string& mask : masks) {
        if (mask.find_first_of("*?") == std::string::npos) {
            out.push_back(mask);
            continue;
        }
        for (const std::string& name : all)
            if (mvalue::MatchString(name, mask))
                out.push_back(name);
    }
    return out;
}

int importRoutines(TransferServer& server, const TransferArguments& a, TerminalMonitor& monitor)
{
    RoutineImportOptions options;
    if (!a.format.empty()) {
        // Dereferenced without a test because parseTransferArguments has already refused a name
        // that is no routine layout.
        options.format = *RoutineFormatFromName(a.format);
    } else {
        // Without -format, the layout declared in the file's first line decides, and Ansi is used
        // when none is declared.
        options.format = ReadRoutineFileSummary(a.file).declared.value_or(RoutineFormat::Ansi);
    }
    // The file is read for its names first, as the import takes an explicit list of chosen items.
    const RoutineListing listing = ListRoutines(a.file, options.format);
    // An invalid name does not stop the others from being imported, but it makes the exit status 1
    // at the end.
    for (const std::string& item : listing.invalid)
        std::cerr << "oskra-transfer: Routine \"" << item << "\" is invalid name.\n";
    for (const std::string& item : listing.items) {
        const std::size_t dot = item.rfind('.');
        // A mask may match with or without the type: "ABC" picks both ABC.INT and ABC.MAC,
        // "ABC.INT" just the one. This differs from export, where a mask without a type means INT.
        if (matchesAny(item, a.names) || matchesAny(item.substr(0, dot), a.names))
            options.selected.push_back(item);
    }
    options.overwrite = a.keep ? OverwriteMode::DontOverwrite : OverwriteMode::OverwriteAll;
    options.compile = a.compile;
    const RoutineImportResult result = ImportRoutines(server, a.file, options, monitor);
    if (result.longLines)
        std::cerr << "oskra-transfer: " << result.longLines
                  << " lines longer than 32768 bytes were cut\n";
    for (const std::string& problem : result.problems)
        std::cerr << "oskra-transfer: " << problem << "\n";
    return listing.invalid.empty() && !result.longLines && result.problems.empty() ? ExitOk
                                                                                   : ExitFailed;
}

int importGlobals(TransferServer& server, const TransferArguments& a, TerminalMonitor& monitor)
{
    GlobalImportOptions options;
    // value() is reached with either the default or a layout the parser has accepted for globals.
    options.format = GlobalFormatFromOption(a.format.empty() ? "cache-varlen" : a.format).value();
    options.batched = a.batched;
    const std::string nspace = server.read(queries::CurrentNamespace);
    std::vector<std::string> masks;
    // Brings the names to the form of the file's references, which start with a caret.
    for (const std::string& name : a.names)
        masks.push_back(name.empty() || name[0] == '^' ? name : "^" + name);
    // The filter refers to the local masks, so it must not be kept or called after this function
    // returns.
    options.wanted = [&masks](const std::string& reference) {
        if (masks.empty())
            return true;
        // Cuts the subscripts off before matching: "^ABC(1,2)" is tested as "^ABC". A reference
        // without a parenthesis is tested whole.
        return matchesAny(reference.substr(0, reference.find('(')), masks);
    };
    const GlobalImportResult result = ImportGlobals(server, a.file, nspace, options, monitor);
    // The closing line goes by what the import reports in its result, not by the option asked for.
    monitor.message(std::to_string(result.written) + " nodes imported" +
                    (result.skipped ? ", " + std::to_string(result.skipped) + " skipped" : "") +
                    (result.batched ? "" : " (one Write per node)") + ".");
    if (result.longLines)
        std::cerr << "oskra-transfer: " << result.longLines
                  << " lines longer than 32768 bytes were cut\n";
    // Skipped nodes leave the status at 0; a cut line sets it to 1, since data was lost.
    return result.longLines ? ExitFailed : ExitOk;
}

int importBytecode(TransferServer& server, const TransferArguments& a, TerminalMonitor& monitor)
{
    const BytecodeListing listing = ListBytecode(a.file);
    std::vector<std::string> selected;
    // The names are filtered in the order of the file's listing, whatever the order of the masks.
    for (const std::string& name : listing.names)
        if (matchesAny(name, a.names))
            selected.push_back(name);
    const ExportResult result = ImportBytecode(
        server, a.file, selected,
        a.keep ? OverwriteMode::DontOverwrite : OverwriteMode::OverwriteAll, monitor);
    monitor.message(std::to_string(result.items) + " compiled routines imported.");
    return ExitOk;
}

int exportAny(TransferServer& server, const TransferArguments& a, TerminalMonitor& monitor)
{
    // Unlike an import, where no names means everything in the file, an export must be told what
    // to take.
    if (a.names.empty())
        throw TransferError("name what to export (names or masks after the file)");
    ExportResult result;
    switch (a.kind) {
    case Kind::Routines: {
        RoutineExportOptions options;
        // The parser has checked the name, so the optional holds a value here.
        options.format = a.format.empty() ? RoutineFormat::Ansi : *RoutineFormatFromName(a.format);
        options.autoLoad = a.autoLoad;
        options.header = a.header;
        result = ExportRoutines(server, a.file, routineItems(server, a.names), options, monitor);
        monitor.message(std::to_string(result.items) + " routines exported.");
        break;
    }
    case Kind::Globals: {
        GlobalExportOptions options;
        options.format =
            GlobalFormatFromOption(a.format.empty() ? "cache-varlen" : a.format).value();
        options.autoLoad = a.autoLoad;
        options.header = a.header;
        result = ExportGlobals(server, a.file, globalNames(server, a.names), options, monitor);
        monitor.message(std::to_string(result.items) + " nodes exported.");
        // In a text layout a line feed ends the line, so a value holding one would read back as
        // two; a counted record carries it as plain data.
        if (result.brokenNodes)
            std::cerr << "oskra-transfer: " << result.brokenNodes
                      << " nodes hold line feeds, which a stream layout cannot carry, and were "
                         "left out; export them in a variable-length layout\n";
        break;
    }
    case Kind::Bytecode:
        result = ExportBytecode(server, a.file, objectNames(server, a.names), a.header, monitor);
        monitor.message(std::to_string(result.items) + " compiled routines exported.");
        break;
    }
    // All three kinds meet here, so a problem in any of them is listed and makes the status 1.
    for (const std::string& problem : result.problems)
        std::cerr << "oskra-transfer: " << problem << "\n";
    return result.problems.empty() ? ExitOk : ExitFailed;
}

// Words must match exactly, in lower case; an empty result lets the parser quote the word it
// refused.
std::optional<Direction> directionOf(const std::string& word)
{
    if (word == "import")
        return Direction::Import;
    if (word == "export")
        return Direction::Export;
    return std::nullopt;
}

std::optional<Kind> kindOf(const std::string& word)
{
    if (word == "routines")
        return Kind::Routines;
    if (word == "globals")
        return Kind::Globals;
    if (word == "bytecode")
        return Kind::Bytecode;
    return std::nullopt;
}

// Leaves arguments unset, which is what runTransfer tests to tell a refusal from a parsed command.
ParsedTransferArguments failed(const std::string& why)
{
    ParsedTransferArguments out;
    out.error = why;
    return out;
}

} // namespace

std::string transferUsage()
{
    return "usage: oskra-transfer import|export routines|globals|bytecode [-host H] [-port P] "
           "[-user U] -database NS [-format F] [-header TEXT] [-autoload] [-keep] [-nocompile] "
           "[-perwrite] FILE [names or masks...]";
}

// Direction and kind must be the first two words; options, the file and names follow. Nothing is
// opened or sent here, so every refusal comes before the server is contacted.
ParsedTransferArguments parseTransferArguments(const std::vector<std::string>& args,
                                               const console::EnvironmentLookup& environment)
{
    if (args.size() < 2)
        return failed("import or export and what to transfer are missing");
    TransferArguments a;
    const std::optional<Direction> direction = directionOf(args[0]);
    const std::optional<Kind> kind = kindOf(args[1]);
    if (!direction)
        return failed("\"" + args[0] + "\" is neither import nor export");
    if (!kind)
        return failed("\"" + args[1] + "\" is not routines, globals or bytecode");
    a.direction = *direction;
    a.kind = *kind;
    std::vector<std::string> connectionArgs;
    std::vector<std::string> positional;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Moves the loop's own index on, so the value is not read again as an argument. Whatever
        // comes next is taken, even with a leading dash: "-header -x" sets the header to "-x".
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        std::string v;
        // Passed on untouched, for the console's own parser to check together with the
        // environment.
        if (arg == "-host" || arg == "-port" || arg == "-user") {
            if (!value(v))
                return failed(arg + " needs a value");
            connectionArgs.push_back(arg);
            connectionArgs.push_back(v);
        } else if (arg == "-database") {
            if (!value(a.connection.nspace))
                return failed("-database needs a value");
        } else if (arg == "-format") {
            if (!value(a.format))
                return failed("-format needs a value");
        } else if (arg == "-header") {
            if (!value(a.header))
                return failed("-header needs a value");
        } else if (arg == "-autoload") {
            a.autoLoad = true;
        } else if (arg == "-keep") {
            a.keep = true;
        } else if (arg == "-nocompile") {
            a.compile = false;
        } else if (arg == "-perwrite") {
            a.batched = false;
        } else if (!arg.empty() && arg[0] == '-' && positional.empty()) {
            return failed("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    console::ParsedArguments parsed = console::parseConsoleArguments(connectionArgs, environment);
    if (!parsed.options)
        return failed(parsed.error);
    // The assignment below replaces the whole connection record, so the namespace from -database
    // is saved and put back. The one in the console's options is thereby dropped, and -database
    // stays mandatory.
    const std::string nspace = a.connection.nspace;
    a.connection = *parsed.options;
    a.connection.nspace = nspace;
    if (a.connection.nspace.empty())
        return failed("-database is missing");
    if (positional.empty())
        return failed("the file is missing");
    a.file = positional[0];
    // Everything after the file is a name or mask; with the file alone the list is empty.
    a.names.assign(positional.begin() + 1, positional.end());
    if (!a.format.empty()) {
        // Later code unwraps the layout without testing it and relies on this check. Bytecode has
        // no choice of layout, so any -format is refused for it.
        const bool known = a.kind == Kind::Routines  ? RoutineFormatFromName(a.format).has_value()
                           : a.kind == Kind::Globals ? GlobalFormatFromOption(a.format).has_value()
                                                     : false;
        if (!known)
            return failed("-format " + a.format + " is not a layout of " + args[1]);
    }
    if (a.autoLoad && a.kind == Kind::Globals && a.format.find("varlen") != std::string::npos)
        return failed("Autoimport header requires one of stream format, select one again.");
    ParsedTransferArguments out;
    out.arguments = std::move(a);
    return out;
}

int runTransfer(const std::vector<std::string>& args, const console::EnvironmentLookup& environment)
{
    ParsedTransferArguments parsed = parseTransferArguments(args, environment);
    if (!parsed.arguments) {
        std::cerr << "oskra-transfer: " << parsed.error << "\n" << transferUsage() << "\n";
        return ExitNoSession;
    }
    const TransferArguments& a = *parsed.arguments;
    console::TerminalReader terminal(STDIN_FILENO);
    // The session's own output is discarded through an empty callback, keeping standard output to
    // the transfer's result lines.
    console::ConsoleSession session([](std::string_view) {}, terminal);
    // Opening has its own handler so that a failure to connect gives status 2, while one during
    // the transfer gives 1.
    try {
        session.open(a.connection, environment, console::askTerminal);
    } catch (const std::exception& e) {
        std::cerr << "oskra-transfer: " << e.what() << "\n";
        return ExitNoSession;
    }
    // The server object only refers to the session's connection, so the session must be declared
    // first and outlive it.
    TransferServer server(session.connection());
    // Declared outside the try block because the handler below still needs it.
    TerminalMonitor monitor(a.keep);
    try {
        if (a.direction == Direction::Export)
            return exportAny(server, a, monitor);
        switch (a.kind) {
        case Kind::Routines:
            return importRoutines(server, a, monitor);
        case Kind::Globals:
            return importGlobals(server, a, monitor);
        case Kind::Bytecode:
            return importBytecode(server, a, monitor);
        }
    } catch (const std::exception& e) {
        // Ends a half-written progress line so that the error starts on its own line.
        monitor.endLine();
        std::cerr << "oskra-transfer: " << e.what() << "\n";
        return ExitFailed;
    }
    // Each Kind returns from the switch above, so none of them gets here; the return covers the
    // path the switch leaves open.
    return ExitOk;
}

} // namespace oskra::transfer::cli
