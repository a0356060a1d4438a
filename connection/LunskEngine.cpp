// The binding to the in-process engine library (protocol/LunskInterface.h). Activation:
// dlopen of the library, look-up of CreateLunskVM, FreeLunskVM and GetDefaultSettingsVM
// (in that order), the library's default settings, the component's overrides and output
// callbacks written over them, CreateLunskVM. Deactivation: FreeLunskVM and dlclose.
// A failure leaves the library loaded (its entry points are process-wide) and the
// component inactive.
//
// The data commands pass counted strings of at most CountedTextMax bytes; a longer text
// is refused with an exception before anything reaches the engine. An M error reported
// by an entry becomes the result a server's error reply gives over TCP ("<ERROR>", the
// error text and the frame's NUL), so a failed command never looks like one that
// succeeded.
//
// The output callbacks reach the most recently constructed component
// (TOskConnect::LunskCallbackTarget); only one engine runs in a process, so the binding
// that is up is process-wide too.
#include "connection/LunskEngine.h"

#include "connection/Oskconnect.h"
#include "protocol/LunskInterface.h"
#include "protocol/Protocol.h"

#include <dlfcn.h>
#include <stdexcept>

namespace oskra::connection {

namespace {

using protocol::CountedString;

class LunskLibraryEngine;
LunskLibraryEngine* g_running = nullptr; // the binding whose engine is up

std::unique_ptr<CountedString> counted(const std::string& text)
{
    if (text.size() > protocol::CountedTextMax)
        throw std::runtime_error("The text is too long for the in-process engine (at most " +
                                 std::to_string(protocol::CountedTextMax) + " bytes).");
    auto out = std::make_unique<CountedString>();
    out->length = static_cast<std::uint16_t>(text.size());
    text.copy(out->bytes, text.size());
    return out;
}

std::string textOf(const CountedString& text)
{
    return std::string(text.bytes, text.length);
}

class LunskLibraryEngine : public TLunskEngine
{
public:
    LunskLibraryEngine(void* library, protocol::FreeEntry free,
                       std::unique_ptr<TLunskOverrides> overrides,
                       std::unique_ptr<protocol::EngineSettings> settings)
        : m_library(library), m_free(free), m_overrides(std::move(overrides)),
          m_settings(std::move(settings)), m_functions(m_settings->functions)
    {
        g_running = this;
    }

    ~LunskLibraryEngine() override
    {
        m_free();
        g_running = nullptr;
        ::dlclose(m_library);
    }

    std::string Read(const std::string& expression) override
    {
        const auto request = counted(expression);
        auto value = std::make_unique<char[]>(protocol::EngineValueSize);
        if (m_functions->evaluateExpression(request.get(), value.get()) != 0)
            return errorResult();
        return valueText(value.get());
    }

    std::string Write(const std::string& reference, const std::string& value) override
    {
        const auto name = counted(reference);
        const auto text = counted(value);
        if (m_functions->setLocalVariable("%1", 0, 0, name.get()) != 0 ||
            m_functions->setLocalVariable("%2", 0, 0, text.get()) != 0)
            return errorResult();
        return Execute("s @%1=%2");
    }

    std::string Execute(const std::string& commandLine) override
    {
        const auto request = counted(commandLine);
        return m_functions->runCommandLine(request.get()) != 0 ? errorResult() : std::string();
    }

    std::string Kill(const std::string& reference) override
    {
        const auto name = counted(reference);
        if (m_functions->setLocalVariable("%1", 0, 0, name.get()) != 0)
            return errorResult();
        return Execute("k @%1");
    }

    // Entry 6: an engine value as text.
    std::string valueText(const void* value) const
    {
        auto text = std::make_unique<CountedString>();
        text->length = 0;
        m_functions->valueText(value, text.get());
        return textOf(*text);
    }

private:
    std::string errorResult() const
    {
        std::string result(protocol::ErrorMarker);
        if (m_functions->lastErrorText) {
            auto text = std::make_unique<CountedString>();
            text->length = 0;
            m_functions->lastErrorText(text.get());
            result += textOf(*text);
        }
        result += '\0'; // the frame's end, which a TCP result keeps too
        return result;
    }

    void* m_library;
    protocol::FreeEntry m_free;
    // The library keeps the record's address and the override texts it points to.
    std::unique_ptr<TLunskOverrides> m_overrides;
    std::unique_ptr<protocol::EngineSettings> m_settings;
    const protocol::EngineFunctions* m_functions;
};

// ---- output callbacks: each returns 0 and lets no exception into the library.

template <typename Fn> int toTarget(Fn&& fn)
{
    TOskConnect* target = TOskConnect::LunskCallbackTarget();
    if (!target)
        return 0;
    try {
        fn(*target);
    } catch (...) {
        // The engine cannot take an exception; the output is lost, the command goes on.
    }
    return 0;
}

void terminalOutput(TOskConnect& target, const std::string& text)
{
    if (target.OnTerminalOutput)
        target.OnTerminalOutput(&target, text);
}

int valueOutput(void*, const void* value)
{
    return toTarget([value](TOskConnect& target) {
        if (!g_running)
            return;
        const std::string text = g_running->valueText(value);
        if (target.OnGroupRead) {
            bool Continue = true;
            target.OnGroupRead(&target, text, Continue);
        } else {
            terminalOutput(target, text);
        }
    });
}

int characterOutput(void*, std::int32_t code)
{
    return toTarget([code](TOskConnect& target) {
        terminalOutput(target, std::string(1, static_cast<char>(code)));
    });
}

int lineEndOutput(void*)
{
    return toTarget([](TOskConnect& target) { terminalOutput(target, "\r\n"); });
}

int formFeedOutput(void*)
{
    return 0;
}

int tabOutput(void*, std::int32_t count)
{
    return toTarget([count](TOskConnect& target) {
        for (std::int32_t i = 0; i < count; ++i)
            terminalOutput(target, "\t");
    });
}

// Step 4 of the activation: the component's overrides and callbacks over the defaults.
void applyOverrides(protocol::EngineSettings& settings, const TLunskOverrides& overrides)
{
    settings.firstOverrideText = overrides.FirstText.c_str();
    if (overrides.FirstInteger != -1)
        settings.firstOverrideInteger = overrides.FirstInteger;
    if (overrides.SecondInteger != -1)
        settings.secondOverrideInteger = overrides.SecondInteger;
    if (overrides.ThirdInteger != -1)
        settings.thirdOverrideInteger = overrides.ThirdInteger;
    if (!overrides.SecondText.empty())
        settings.secondOverrideText = overrides.SecondText.c_str();
    settings.valueOutput = valueOutput;
    settings.characterOutput = characterOutput;
    settings.lineEndOutput = lineEndOutput;
    settings.formFeedOutput = formFeedOutput;
    settings.tabOutput = tabOutput;
}

std::unique_ptr<TLunskEngine> load(TOskConnect& owner, const std::string& file)
{
    void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw std::runtime_error("Failed to load lunsk.dll.");
    void* entries[3] = {};
    const char* names[3] = {"CreateLunskVM", "FreeLunskVM", "GetDefaultSettingsVM"};
    for (int i = 0; i < 3; ++i) {
        entries[i] = ::dlsym(library, names[i]);
        if (!entries[i])
            throw std::runtime_error(std::string("Function ") + names[i] + " not found");
    }
    const auto create = reinterpret_cast<protocol::CreateEntry>(entries[0]);
    const auto free = reinterpret_cast<protocol::FreeEntry>(entries[1]);
    const auto defaults = reinterpret_cast<protocol::GetDefaultSettingsEntry>(entries[2]);

    auto settings = std::make_unique<protocol::EngineSettings>();
    defaults(settings.get());
    auto overrides = std::make_unique<TLunskOverrides>(owner.LunskOverrides);
    applyOverrides(*settings, *overrides);
    const int result = create(settings.get());
    if (result == protocol::CreateAlreadyDone)
        throw std::runtime_error("CreateLunskVM: Lunsk virtual machine already been created");
    if (result != protocol::CreateSucceeded || !settings->functions)
        throw ELunskCreateFailed(settings->failureText ? settings->failureText : "");
    return std::make_unique<LunskLibraryEngine>(library, free, std::move(overrides),
                                                std::move(settings));
}

} // namespace

std::unique_ptr<TLunskEngine> loadLunskEngine(TOskConnect& owner)
{
    return load(owner, LunskLibraryName);
}

TLunskEngineLoader lunskLibraryLoader(std::string file)
{
    return [file = std::move(file)](TOskConnect& owner) { return load(owner, file); };
}

} // namespace oskra::connection
