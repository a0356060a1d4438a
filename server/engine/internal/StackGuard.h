// How much of the running thread's machine stack is left. Every M frame costs the
// interpreter some machine stack (an extrinsic call more than a DO), so the frame count
// alone cannot promise that a deep recursion ends in an M error rather than a crash;
// the engine also refuses a new frame when the stack is nearly spent.
#pragma once

#include <cstddef>
#include <cstdint>

namespace oskra::server {

// Bytes between the current frame and the end of the thread's stack; a very large
// number when the platform does not say where the stack ends.
std::size_t machineStackLeft();

// What a new frame must leave free: room for the frame's own work, an error's unwinding
// and a trap's handling (sanitizer builds use several times the stack of plain ones).
inline constexpr std::size_t MachineStackReserve = 512 * 1024;

// What evaluating one more level of an expression tree must leave free: room to unwind
// with <FRAMESTACK> and run a trap. Trees are at most maxTreeDepth deep, but a level may
// cost several kilobytes (a function's arguments, sanitizer builds), so the evaluator
// checks as it descends rather than trusting the frame's reserve.
inline constexpr std::size_t EvaluationStackReserve = 256 * 1024;

// The address below which this thread's evaluation is refused; 1 when the platform does
// not say where the stack ends.
std::uintptr_t evaluationStackLimit();

// Where the stack is now. Read from the stack pointer rather than with
// __builtin_frame_address, which makes every function that checks keep a frame pointer.
inline std::uintptr_t currentStackAddress()
{
#if defined(__x86_64__)
    std::uintptr_t sp;
    asm("mov %%rsp, %0" : "=r"(sp));
    return sp;
#elif defined(__aarch64__)
    std::uintptr_t sp;
    asm("mov %0, sp" : "=r"(sp));
    return sp;
#else
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
#endif
}

// One compare against a limit worked out once per thread.
inline bool evaluationStackLow()
{
    thread_local std::uintptr_t limit = 0;
    if (limit == 0) [[unlikely]]
        limit = evaluationStackLimit();
    return currentStackAddress() < limit;
}

} // namespace oskra::server
