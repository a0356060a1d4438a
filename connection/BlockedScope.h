// BlockedScope: raises the connection's BlockedDepth for the lifetime of one
// synchronous operation and lowers it again on every way out, exceptions included.
// Internal to connection/; not part of the component's public face.
#pragma once

#include "connection/Oskconnect.h"

namespace oskra::connection {

class TOskConnect::BlockedScope
{
public:
    explicit BlockedScope(TOskConnect& connect) : m_connect(connect) { m_connect.SetBlocked(true); }
    ~BlockedScope()
    {
        try {
            m_connect.SetBlocked(false);
        } catch (...) {
            // A throwing descriptor-change handler must not end the program here.
        }
    }
    BlockedScope(const BlockedScope&) = delete;
    BlockedScope& operator=(const BlockedScope&) = delete;

private:
    TOskConnect& m_connect;
};

} // namespace oskra::connection
