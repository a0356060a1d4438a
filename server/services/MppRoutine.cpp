// $$COMP^%MPP(name): preprocesses the MAC routine ^rMAC(name) of the job's namespace, with
// its includes from ^rINC, into the INT routine ^ROUTINE(name). Answers 1 when the INT
// routine was written, 0 otherwise. Each fault goes to the job's terminal output as one line
//     " MACRO ERROR: in NAME.TYPE line N, message" CR LF
// (NAME.TYPE the file of the fault, MAC or INC, and N its 1-based line; 0 when the fault is
// about the whole routine). ^ROUTINE(name) is only touched when there is no fault; it is
// then written as the editor saves a routine: the old node killed, lines 1..n (an empty line
// as " "), the header "n,c" (c the sum of the stored line lengths) and node 0 = $h.
#include "server/engine/Engine.h"
#include "server/services/MacroPreprocessor.h"
#include "server/services/Services.h"

namespace oskra::server {

namespace {

// Lines 1..n of a routine in global (" " read back as an empty line); nullopt when the
// routine does not exist.
std::optional<std::vector<std::string>> readRoutine(GlobalStore& store, const std::string& ns,
                                                    const std::string& global,
                                                    const std::string& name)
{
    if (!store.data(ns, global, {name}))
        return std::nullopt;
    std::vector<std::string> lines;
    for (std::string i = "0";;) {
        i = store.order(ns, global, {name, i}, 1);
        if (i.empty())
            break;
        std::string text = store.get(ns, global, {name, i}).value_or("");
        lines.push_back(text == " " ? std::string() : text);
    }
    return lines;
}

void storeRoutine(GlobalStore& store, const std::string& ns, const std::string& name,
                  const std::vector<std::string>& lines, const std::string& stamp)
{
    store.kill(ns, "ROUTINE", {name});
    std::size_t chars = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string text = lines[i].empty() ? std::string(" ") : lines[i];
        store.set(ns, "ROUTINE", {name, std::to_string(i + 1)}, text);
        chars += text.size();
    }
    store.set(ns, "ROUTINE", {name}, std::to_string(lines.size()) + "," + std::to_string(chars));
    store.set(ns, "ROUTINE", {name, "0"}, stamp);
}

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
    std::optional<std::vector<std::string>> source = readRoutine(store, ns, "rMAC", name);
    if (!source)
        return wholeRoutineFault("routine " + name + ".MAC does not exist");

    MacroPreprocessor preprocessor(
        [&](const std::string& include) { return readRoutine(store, ns, "rINC", include); });
    MacroResult result = preprocessor.run(name, *source);
    for (const MacroError& error : result.errors)
        report(job, error.text());
    if (!result.ok())
        return "0";
    storeRoutine(store, ns, name, result.lines, job.evaluate("$h"));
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
