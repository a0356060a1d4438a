// Makes a failing program smaller: drops one command of its line at a time, and swaps its
// routine for one whose labels only quit, keeping each step while the program still fails.
// The test of failure is the caller's (a live server that dies, say).
#pragma once

#include "fuzz/mprogram/MProgram.h"

#include <functional>

namespace oskra::fuzz {

Program shrinkProgram(const Program& program, const std::function<bool(const Program&)>& fails);

// ZZFZ with every label present and doing nothing.
std::vector<std::string> quietRoutine();

} // namespace oskra::fuzz
