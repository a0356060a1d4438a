// Helpers shared between the intrinsic function families and the commands: reading an
// optional argument of a call, and the WRITE-style quoting of values. The function tables
// themselves, SET forms included, are declared in Intrinsics.h.
#pragma once

#include <cstddef>
#include <string>

namespace oskra::server {

class JobContext;
struct Node;

// Argument i of a function call evaluated, or fallback when it is absent or omitted.
std::string argumentOr(JobContext& job, const Node& call, std::size_t i,
                       const std::string& fallback);

// A value as an M literal: canonic numbers as they are, other strings quoted.
std::string quoteValue(const std::string& value);

} // namespace oskra::server
