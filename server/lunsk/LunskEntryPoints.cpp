// The C interface of liblunsk.so (protocol/LunskInterface.h): the three entry points and
// the engine's function table over one InProcessEngine per process. No exception leaves
// the library: an entry that fails returns 1 and keeps the M error's text for entry 3.
//
//   GetDefaultSettingsVM ──► CreateLunskVM ──► (function table entries)* ──► FreeLunskVM
//                               │ 1 while an engine is up; 2 with failureText on failure
#include "protocol/LunskInterface.h"
#include "server/lunsk/CallbackDevice.h"
#include "server/lunsk/EngineValue.h"
#include "server/lunsk/InProcessEngine.h"
#include "server/lunsk/LunskDirectory.h"

#include <memory>
#include <string>

using namespace oskra::protocol;
using namespace oskra::server;

namespace {

struct Library
{
    std::unique_ptr<CallbackDevice> device;
    std::unique_ptr<InProcessEngine> engine;
    std::string failure;   // why CreateLunskVM failed last
    std::string lastError; // the M error of the last entry that failed
};

Library& library()
{
    static Library instance;
    return instance;
}

std::string textOf(const CountedString* text)
{
    return text ? std::string(text->bytes, text->length) : std::string();
}

void copyInto(CountedString* out, const std::string& text)
{
    const std::size_t size = std::min(text.size(), CountedTextMax);
    out->length = static_cast<std::uint16_t>(size);
    text.copy(out->bytes, size);
}

// Runs fn against the engine; 0 when it succeeded, 1 with lastError set otherwise.
template <typename Fn> int guarded(Fn&& fn)
{
    Library& lib = library();
    if (!lib.engine) {
        lib.lastError = "<NOT CREATED>";
        return 1;
    }
    try {
        fn(*lib.engine);
        lib.lastError.clear();
        return 0;
    } catch (const MError& e) {
        lib.lastError = e.text();
    } catch (const std::exception& e) {
        lib.lastError = std::string("<SYSTEM>") + e.what();
    } catch (...) {
        lib.lastError = "<SYSTEM>";
    }
    return 1;
}

int runCommandLine(const CountedString* commandLine)
{
    return guarded([&](InProcessEngine& engine) { engine.execute(textOf(commandLine)); });
}

int evaluateExpression(const CountedString* expression, void* value)
{
    auto* out = static_cast<EngineValue*>(value);
    out->assign({});
    return guarded([&](InProcessEngine& engine) {
        const std::string result = engine.evaluate(textOf(expression));
        if (result.size() > CountedTextMax)
            throw MError("MAXSTRING");
        out->assign(result);
    });
}

int lastErrorText(CountedString* text)
{
    copyInto(text, library().lastError);
    return 0;
}

int valueText(const void* value, CountedString* text)
{
    copyInto(text, std::string(static_cast<const EngineValue*>(value)->text()));
    return 0;
}

int setLocalVariable(const char* name, std::intptr_t, std::intptr_t, const CountedString* value)
{
    return guarded(
        [&](InProcessEngine& engine) { engine.setLocal(name ? name : "", textOf(value)); });
}

const EngineFunctions Functions = {
    nullptr, runCommandLine,   evaluateExpression, lastErrorText, {nullptr, nullptr}, valueText,
    {},      setLocalVariable,
};

} // namespace

extern "C" {

__attribute__((visibility("default"))) void GetDefaultSettingsVM(EngineSettings* settings)
{
    *settings = EngineSettings{};
    settings->firstOverrideText = "";
    settings->secondOverrideText = "";
}

__attribute__((visibility("default"))) int CreateLunskVM(EngineSettings* settings)
{
    Library& lib = library();
    if (lib.engine)
        return CreateAlreadyDone;
    try {
        lib.device = std::make_unique<CallbackDevice>(settings);
        InProcessOptions options;
        options.installation = lunskInstallation(settings->firstOverrideText);
        options.nspace = settings->secondOverrideText ? settings->secondOverrideText : "";
        options.output = lib.device.get();
        lib.engine = std::make_unique<InProcessEngine>(options);
        settings->functions = &Functions;
        settings->failureText = nullptr;
        return CreateSucceeded;
    } catch (const MError& e) {
        lib.failure = e.text();
    } catch (const std::exception& e) {
        lib.failure = e.what();
    }
    lib.device.reset();
    settings->failureText = lib.failure.c_str();
    return CreateFailed;
}

__attribute__((visibility("default"))) void FreeLunskVM()
{
    Library& lib = library();
    try {
        lib.engine.reset();
    } catch (...) {
        // A failed last commit leaves nothing more to do: the engine is gone either way.
    }
    lib.device.reset();
}

} // extern "C"
