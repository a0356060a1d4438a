// How server routines reach the client of the job that runs them: a session sets the
// job's userData to a ServiceChannel, and wo^%srv sends each value through it as one
// "<GO ON>" chunk. A job without one (a console job) writes the values to its device.
#pragma once

#include <string_view>

namespace oskra::server {

class ServiceChannel
{
public:
    virtual ~ServiceChannel() = default;
    // false once the client cancelled the stream or went away: the caller should stop.
    virtual bool sendChunk(std::string_view value) = 0;
};

} // namespace oskra::server
