// StackGuard.h. The end of the stack is asked of the thread library once per thread.
#include "server/engine/internal/StackGuard.h"

#include <cstdint>
#include <limits>
#include <pthread.h>

namespace oskra::server {

namespace {

// The lowest address of this thread's stack (stacks grow down here), 0 when unknown.
std::uintptr_t stackFloor()
{
    pthread_attr_t attr;
    if (::pthread_getattr_np(::pthread_self(), &attr) != 0)
        return 0;
    void* low = nullptr;
    std::size_t size = 0;
    const bool known = ::pthread_attr_getstack(&attr, &low, &size) == 0;
    ::pthread_attr_destroy(&attr);
    return known ? reinterpret_cast<std::uintptr_t>(low) : 0;
}

} // namespace

std::size_t machineStackLeft()
{
    thread_local const std::uintptr_t floor = stackFloor();
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (floor == 0 || here <= floor)
        return floor == 0 ? std::numeric_limits<std::size_t>::max() : 0;
    return here - floor;
}

std::uintptr_t evaluationStackLimit()
{
    const std::uintptr_t floor = stackFloor();
    return floor == 0 ? 1 : floor + EvaluationStackReserve;
}

} // namespace oskra::server
