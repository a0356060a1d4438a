// The binary interface between TOskConnect's in-process mode (cntLunsk) and the engine
// library liblunsk.so: the settings record, the engine's function table, counted strings
// and the output callbacks. The record was laid out for 32-bit pointers as 33 slots of
// 4 bytes; on 64-bit Linux every slot is 8 bytes wide, so a field at 32-bit byte offset
// o sits at offset 2 × o, in the same order and with the same meaning. Integers fill
// their whole slot (int64). Slots not named here belong to the library: the component
// leaves them as GetDefaultSettingsVM wrote them.
//
// Entry points of the library (C linkage, the platform's calling convention):
//   void GetDefaultSettingsVM(EngineSettings*)  fills the record with the defaults
//   int  CreateLunskVM(EngineSettings*)         0 up, 1 already created, else failed
//   void FreeLunskVM()                          ends the engine
// Header only: the component and the library both build from it and link nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace oskra::protocol {

// ---- counted strings and engine values

// A 16-bit length, then that many bytes. Buffers are always CountedStringSize bytes, so a
// text handed over holds at most CountedTextMax bytes.
struct CountedString
{
    std::uint16_t length;
    char bytes[32766];
};
inline constexpr std::size_t CountedStringSize = 32768;
inline constexpr std::size_t CountedTextMax = 32766;
static_assert(sizeof(CountedString) == CountedStringSize);

// An engine value is a storage area of the library's own layout; callers reserve this
// many bytes for one and pass its address.
inline constexpr std::size_t EngineValueSize = 32770;

// ---- the engine's function table

// Entry results: 0 when the operation succeeded. The component reads the results of
// entries 1, 2 and 13 only to report an M error the way a server's reply does.
using RunCommandLine = int (*)(const CountedString* commandLine);                 // entry 1
using EvaluateExpression = int (*)(const CountedString* expression, void* value); // entry 2
using LastErrorText = int (*)(CountedString* text);                               // entry 3
using ValueText = int (*)(const void* value, CountedString* text);                // entry 6
using SetLocalVariable = int (*)(const char* name, std::intptr_t, std::intptr_t,  // entry 13
                                 const CountedString* value);

// An array of function pointers, entry k at byte offset 8 × k. Unlisted entries are null.
struct EngineFunctions
{
    void (*entry0)();
    RunCommandLine runCommandLine;         // 1: run a command line
    EvaluateExpression evaluateExpression; // 2: evaluate an expression into an engine value
    // 3: the M error text ("<UNDEFINED>*x") of the last entry that failed, empty after
    // one that succeeded.
    LastErrorText lastErrorText;
    void (*entries4to5[2])();
    ValueText valueText; // 6: an engine value as text
    void (*entries7to12[6])();
    SetLocalVariable setLocalVariable; // 13: set a local variable (the two zeros unused)
};
static_assert(offsetof(EngineFunctions, runCommandLine) == 8 * 1);
static_assert(offsetof(EngineFunctions, evaluateExpression) == 8 * 2);
static_assert(offsetof(EngineFunctions, lastErrorText) == 8 * 3);
static_assert(offsetof(EngineFunctions, valueText) == 8 * 6);
static_assert(offsetof(EngineFunctions, setLocalVariable) == 8 * 13);

// ---- output callbacks (context first: the library passes the settings record; each
// returns 0)
using ValueOutput = int (*)(void* context, const void* value);     // 1: an engine value
using CharacterOutput = int (*)(void* context, std::int32_t code); // 2: one character
using LineEndOutput = int (*)(void* context);                      // 3: a line end
using FormFeedOutput = int (*)(void* context);                     // 4: a form feed
using TabOutput = int (*)(void* context, std::int32_t count);      // 5: count tabs

// ---- the settings record

struct EngineSettings
{
    // 32-bit offset 0: the installation directory; empty for the default (see the
    // library's LunskDirectory.h).
    const char* firstOverrideText;
    // 4: set by a failed CreateLunskVM to why it failed; the library owns the text.
    const char* failureText;
    std::int64_t firstOverrideInteger; // 8: not used by this library (-1 keeps defaults)
    std::uint64_t slot3;
    std::int64_t secondOverrideInteger; // 16: not used by this library
    std::uint64_t slots5to6[2];
    std::int64_t thirdOverrideInteger; // 28: not used by this library
    std::uint64_t slots8to12[5];
    // 52: the namespace the engine's job starts in; null or empty for the installation's
    // default ([Process] Namespace of oskra.ini).
    const char* secondOverrideText;
    std::uint64_t slot14;
    const EngineFunctions* functions; // 60: set by CreateLunskVM
    std::uint64_t slots16to18[3];
    ValueOutput valueOutput;         // 76
    CharacterOutput characterOutput; // 80
    LineEndOutput lineEndOutput;     // 84
    FormFeedOutput formFeedOutput;   // 88
    TabOutput tabOutput;             // 92
    std::uint64_t slots24to32[9];
};
static_assert(sizeof(EngineSettings) == 2 * 132);
static_assert(offsetof(EngineSettings, firstOverrideText) == 2 * 0);
static_assert(offsetof(EngineSettings, failureText) == 2 * 4);
static_assert(offsetof(EngineSettings, firstOverrideInteger) == 2 * 8);
static_assert(offsetof(EngineSettings, secondOverrideInteger) == 2 * 16);
static_assert(offsetof(EngineSettings, thirdOverrideInteger) == 2 * 28);
static_assert(offsetof(EngineSettings, secondOverrideText) == 2 * 52);
static_assert(offsetof(EngineSettings, functions) == 2 * 60);
static_assert(offsetof(EngineSettings, valueOutput) == 2 * 76);
static_assert(offsetof(EngineSettings, characterOutput) == 2 * 80);
static_assert(offsetof(EngineSettings, lineEndOutput) == 2 * 84);
static_assert(offsetof(EngineSettings, formFeedOutput) == 2 * 88);
static_assert(offsetof(EngineSettings, tabOutput) == 2 * 92);

// The entry points' types, for the loader's look-up.
using GetDefaultSettingsEntry = void (*)(EngineSettings* settings);
using CreateEntry = int (*)(EngineSettings* settings);
using FreeEntry = void (*)();

// CreateLunskVM's results.
inline constexpr int CreateSucceeded = 0;
inline constexpr int CreateAlreadyDone = 1;
inline constexpr int CreateFailed = 2;

} // namespace oskra::protocol
