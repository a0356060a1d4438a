// How much of the running thread's machine stack is left. Every M frame costs the
// interpreter some machine stack (an extrinsic call more than a DO), so the frame count
// alone cannot promise that a deep recursion ends in an M error rather than a crash;
// the engine also refuses a new frame when the stack is nearly spent.
#pragma once

#include <cstddef>

namespace oskra::server {

// Bytes between the current frame and the end of the thread's stack; a very large
// number when the platform does not say where the stack ends.
std::size_t machineStackLeft();

// What a new frame must leave free: room for the frame's own work, an error's unwinding
// and a trap's handling (sanitizer builds use several times the stack of plain ones).
inline constexpr std::size_t MachineStackReserve = 512 * 1024;

} // namespace oskra::server
