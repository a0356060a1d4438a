// M pattern match (the "?" operator): repeat counts with the codes A C E L N P U, string
// literals and alternations, matched with backtracking. Not the evaluator: the caller
// hands over the subject and the pattern's source text.
#pragma once

#include <string_view>

namespace oskra::server {

// True when subject matches the whole pattern; <SYNTAX> for a malformed pattern.
bool patternMatch(std::string_view subject, std::string_view pattern);

} // namespace oskra::server
