// The sessions of the server by identifier: the listener adds new ones, finds stored
// sessions for "MR:op" and running ones for "MR:bfl", and removes ended ones; stopAll()
// ends every session at server stop. Identifiers are decimal numbers from 1, never reused.
#pragma once

#include "server/net/internal/Session.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace oskra::server {

class SessionTable
{
public:
    SessionTable() = default;
    ~SessionTable() { stopAll(); }
    SessionTable(const SessionTable&) = delete;
    SessionTable& operator=(const SessionTable&) = delete;

    // null when limit (0: none) sessions exist already.
    std::shared_ptr<Session> create(std::unique_ptr<RequestHandler> handler,
                                    const SessionOptions& options, std::size_t limit = 0);
    // The session with the decimal identifier text, or null.
    std::shared_ptr<Session> find(const std::string& id);
    void remove(std::uint64_t id);
    // Joins and drops the sessions whose thread has ended.
    void reap();
    // Asks every session to end and waits for them.
    void stopAll();
    std::size_t size();

private:
    std::mutex m_mutex;
    std::map<std::uint64_t, std::shared_ptr<Session>> m_sessions;
    std::uint64_t m_nextId = 1;
};

} // namespace oskra::server
