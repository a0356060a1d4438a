// The counters' names, in the order $v("perf",...) numbers them.
#include "server/engine/PerfCounters.h"

namespace oskra::server {

// Looks up a counter's display name by its enum value, so the table must keep PerfCounter's order.
// A value outside the table, such as Count, gives an empty view instead of reading past the end.
std::string_view perfCounterName(PerfCounter counter)
{
    static constexpr std::array<std::string_view, perfCounterCount> names = {
        "Global reads",   "Global writes",  "Global kills",    "Order and query steps",
        "Routine calls",  "Lines executed", "Lock requests",   "Requests served",
        "Bytes received", "Bytes sent",     "Sessions opened", "Storage commits",
        "Events dropped",
    };
    const auto index = static_cast<std::size_t>(counter);
    return index < names.size() ? names[index] : std::string_view();
}

} // namespace oskra::server
