// The answer of every program to "--version": one line, "NAME VERSION", on standard
// output. The GUI programs look at their arguments before Qt starts, so the line comes
// without a display and without touching the settings.
#pragma once

#include <cstdio>
#include <cstring>

namespace oskra::version {

inline constexpr const char* Version = OSKRA_VERSION;

// True, after printing the line, when "--version" is the only argument.
inline bool printVersionIfAsked(int argc, char** argv, const char* program)
{
    if (argc != 2 || std::strcmp(argv[1], "--version") != 0)
        return false;
    std::printf("%s %s\n", program, Version);
    return true;
}

} // namespace oskra::version
