// Slows down password guessing: every refused login from a client address makes the
// next refusal's answer from that address wait longer (doubling from a quarter of a
// second up to a cap); an accepted login is answered at once and forgets the address's
// failures. Shared by all sessions of a listener; addresses not heard from for a while are
// forgotten, and the table is bounded so that many addresses cannot fill memory.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace oskra::server {

class LoginThrottle
{
public:
    using Clock = std::chrono::steady_clock;
    using Delay = std::chrono::milliseconds;

    static constexpr Delay FirstDelay{250};
    static constexpr Delay MaxDelay{16000};
    static constexpr std::chrono::minutes Memory{15}; // failures older than this are forgotten
    static constexpr std::size_t MaxAddresses = 4096;

    // Records a refused login from address; returns how long its answer must wait.
    Delay refused(const std::string& address, Clock::time_point now = Clock::now());
    // An accepted login: no wait, and the address starts afresh.
    void accepted(const std::string& address);

private:
    struct Record
    {
        int failures = 0;
        Clock::time_point last;
    };
    void forgetOld(Clock::time_point now);

    std::mutex m_mutex;
    std::map<std::string, Record> m_records;
};

} // namespace oskra::server
