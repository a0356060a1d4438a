// The in-process engine seen from TOskConnect when ConnectType is cntLunsk: the four
// data operations the component routes to it, and the loader that brings it up at
// activation. Destroying the engine frees it and unloads its library.
// The binding to the engine library (settings record, function table, output callbacks;
// protocol/LunskInterface.h) is in LunskEngine.cpp; tests put doubles behind this seam.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace oskra::connection {

class TOskConnect;

// Each returns the command's result: empty, the value for Read, or the text a server's
// error reply gives ("<ERROR>", the M error and the frame's NUL) when the engine reports
// an error.
class TLunskEngine
{
public:
    virtual ~TLunskEngine() = default;
    virtual std::string Read(const std::string& expression) = 0;
    virtual std::string Write(const std::string& reference, const std::string& value) = 0;
    virtual std::string Execute(const std::string& commandLine) = 0;
    virtual std::string Kill(const std::string& reference) = 0;
};

// The override values written into the library's settings record at activation. The
// integers stay the library's defaults while -1, the second text while empty; the first
// text is always written (empty when unset). The bundled library reads the first text as
// its installation directory and the second as its namespace.
struct TLunskOverrides
{
    std::string FirstText;
    std::string SecondText;
    long long FirstInteger = -1;
    long long SecondInteger = -1;
    long long ThirdInteger = -1;
};

// CreateLunskVM failed (a result other than 0 and 1). what() is the component's message;
// reason() is the library's own account ("the installation ... is in use by another
// process"), empty when it gave none.
class ELunskCreateFailed : public std::runtime_error
{
public:
    explicit ELunskCreateFailed(std::string reason)
        : std::runtime_error("Function CreateLunskVM failed"), m_reason(std::move(reason))
    {
    }
    const std::string& reason() const { return m_reason; }

private:
    std::string m_reason;
};

// Brings the engine up for one component; throws std::runtime_error with the text the
// user sees when that fails ("Failed to load lunsk.dll.", "Function ... not found").
using TLunskEngineLoader = std::function<std::unique_ptr<TLunskEngine>(TOskConnect&)>;

// The default loader: opens the engine library by name and looks up its entry points.
std::unique_ptr<TLunskEngine> loadLunskEngine(TOskConnect& owner);

// A loader of the library at file (a path, or a name the dynamic loader searches for).
TLunskEngineLoader lunskLibraryLoader(std::string file);

// The file name the default loader opens.
inline constexpr const char* LunskLibraryName = "liblunsk.so";

} // namespace oskra::connection
