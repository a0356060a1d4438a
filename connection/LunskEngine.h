// The in-process engine seen from TOskConnect when ConnectType is cntLunsk: the four
// data operations the component routes to it, and the loader that brings it up at
// activation. Destroying the engine frees it and unloads its library.
// This header is the seam only; the engine library's settings record, function table
// and output callbacks belong to the binding that implements TLunskEngine.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace oskra::connection {

class TOskConnect;

class TLunskEngine
{
public:
    virtual ~TLunskEngine() = default;
    virtual std::string Read(const std::string& expression) = 0;
    virtual void Write(const std::string& reference, const std::string& value) = 0;
    virtual void Execute(const std::string& commandLine) = 0;
    virtual void Kill(const std::string& reference) = 0;
};

// Brings the engine up for one component; throws std::runtime_error with the text the
// user sees when that fails ("Failed to load lunsk.dll.", "Function ... not found").
using TLunskEngineLoader = std::function<std::unique_ptr<TLunskEngine>(TOskConnect&)>;

// The default loader: opens the engine library by name and looks up its entry points.
std::unique_ptr<TLunskEngine> loadLunskEngine(TOskConnect& owner);

// The file name the default loader opens.
inline constexpr const char* LunskLibraryName = "liblunsk.so";

} // namespace oskra::connection
