// The server requests of import and export over one TOskConnect, with the checks the
// connection leaves to its callers: a reply that is an M error ("<ERROR>...") or a lost
// connection becomes a TransferError, so no caller mistakes an error text for data.
#pragma once

#include "connection/Oskconnect.h"

#include <functional>
#include <stdexcept>
#include <string>

namespace oskra::transfer {

// The longest string the server keeps in a variable or a node.
inline constexpr std::size_t MaxServerString = 32000;

class TransferError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TransferServer
{
public:
    explicit TransferServer(connection::TOskConnect& connection) : m_connection(connection) {}

    std::string read(const std::string& expression);
    void write(const std::string& reference, const std::string& value);
    void kill(const std::string& reference);
    void execute(const std::string& commandLine);
    // The terminal output of the command, collected.
    std::string executeTerminal(const std::string& commandLine);
    // Runs a command that sends chunks with wo^%srv and ends them with queries::StreamEnd;
    // each chunk before it goes to onChunk (false from it drops the rest of the stream).
    // Throws when the command failed or the stream ended without its end marker.
    void stream(const std::string& commandLine,
                const std::function<bool(const std::string& chunk)>& onChunk);

    connection::TOskConnect& connection() { return m_connection; }

private:
    void check(const std::string& reply, const std::string& what);

    connection::TOskConnect& m_connection;
};

} // namespace oskra::transfer
