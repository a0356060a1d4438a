// Bytes from a list of codes, so that expected encodings in the $LIST tests read like
// the format's tables.
#pragma once

#include <initializer_list>
#include <string>

inline std::string bytes(std::initializer_list<int> codes)
{
    std::string result;
    for (int c : codes)
        result += static_cast<char>(c);
    return result;
}
