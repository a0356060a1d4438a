// The demo content of the SAMPLES database, written on the first start of an
// installation: routines of the three types in ^ROUTINE, ^rMAC and ^rINC, stored as the
// Routine Editor stores them (header "lines,characters", stamp $h at subscript 0, the
// lines from 1), and globals that exercise the tools: several levels, a level of exactly
// 100 subscripts and one of exactly 41, values with control characters, quotes, NUL
// bytes and $LIST structures, numeric and string subscripts in collation order.
#pragma once

#include <string>
#include <vector>

namespace oskra::server {

class GlobalStore;

struct SampleRoutine
{
    std::string type; // "INT", "MAC", "INC"
    std::string name;
    std::vector<std::string> lines;
};

const std::vector<SampleRoutine>& sampleRoutines();
// The current $h: days since 31 December 1840 and seconds since midnight, local time.
std::string horologNow();

void loadSampleData(GlobalStore& store, const std::string& nspace = "SAMPLES");

} // namespace oskra::server
