// Runs a generated program on the reference M system (fis-gtm) as the differential mode
// runs it on the server: ZZFZ with label M holding the program's line, started with
// mumps -run M^ZZFZ in the reference's own working directory and database. Returns what
// mumps printed (output, compile diagnostics, the error), unparsed.
#pragma once

#include "fuzz/mprogram/MProgram.h"

#include <memory>
#include <string>

namespace oskra::testing {
class ReferenceM;
}

namespace oskra::fuzz {

class ReferenceRunner
{
public:
    ReferenceRunner();
    ~ReferenceRunner();
    // False (with error()) when fis-gtm is missing or its database cannot be made.
    bool prepare();
    const std::string& error() const;
    std::string run(const Program& program);

private:
    std::unique_ptr<oskra::testing::ReferenceM> m_reference;
};

} // namespace oskra::fuzz
