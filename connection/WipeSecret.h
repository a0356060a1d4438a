// wipeSecret: overwrites a password or other secret before its memory is given back, so a
// later dump of the process does not show it. The volatile writes keep the compiler from
// dropping them as dead stores.
#pragma once

#include <string>

namespace oskra::connection {

inline void wipeSecret(std::string& secret)
{
    volatile char* bytes = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        bytes[i] = '\0';
    secret.clear();
}

} // namespace oskra::connection
