// $$COMP^%MPP(name): preprocesses the MAC routine ^rMAC(name) of the job's namespace, with
// its includes from ^rINC, into the INT routine ^ROUTINE(name). Answers 1 when the INT
// routine was written, 0 otherwise. Each fault goes to the job's terminal output as one line
//     " MACRO ERROR: in NAME.TYPE line N, message" CR LF
// (NAME.TYPE the file of the fault, MAC or INC, and N its 1-based line; 0 when the fault is
// about the whole routine). ^ROUTINE(name) is only touched when there is no fault; it is
// then written as the editor saves a routine: the old node killed, lines 1..n (an empty line
// as " "), the header "n,c" (c the sum of the stored line lengths) and node 0 = $h.
#include "server/engine/Engine.h"
#include "server/engine/RoutineStorage.h"
#include "server/services/MacroPreprocessor.h"
#include "server/services/Services.h"

namespace oskra::server {

namespace {

void report(Job& job, const std::string& text)
{
    if (OutputDevice* device = job.device())
        device->write(" MACRO ERROR: " + text + "\r\n");
}

std::string compile(Job& job, const std::string& name)
{
    auto wholeRoutineFault = [&](const std::string& message) {
        report(job, MacroError{name, MacroSourceType::Mac, 0, message}.text());
        return std::string("0");
    };
    if (!isValidRoutineName(name))
        return wholeRoutineFault("\"" + name + "\" is not a valid routine name");
    GlobalStore& store = job.engine().store();
    const std::string ns = job.nspace();
    std::optional<std::vector<std::string>> source = readRoutineLines(store, ns, "rMAC", name);
    if (!source)
        return wholeRoutineFault("routine " + name + ".MAC does not exist");

    MacroPreprocessor preprocessor(
        [&](const std::string& include) { return readRoutineLines(store, ns, "rINC", include); });
    MacroResult result = preprocessor.run(name, *source);
    for (const MacroError& error : result.errors)
        report(job, error.text());
    if (!result.ok())
        return "0";
    writeRoutineLines(store, ns, "ROUTINE", name, result.lines, job.evaluate("$h"));
    job.engine().routinesChanged();
    return "1";
}

} // namespace

void registerMacroPreprocessor(Engine& engine)
{
    engine.registerNative("%MPP", "COMP",
                          [](Job& job, std::vector<NativeArg>& args) -> std::optional<std::string> {
                              return compile(job, args.empty() ? std::string() : args[0].value);
                          });
}

} // namespace oskra::server
