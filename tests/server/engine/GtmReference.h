// Runs M text on the reference M implementation installed from Debian (fis-gtm) and
// returns what it wrote, for the differential test. Each case runs as its own label of a
// generated routine in a temporary directory with its own global directory and
// database. available() is false when the package is not installed.
#pragma once

#include "tests/support/ReferenceM.h"

#include <string>
#include <vector>

namespace oskra::server::test {

class GtmReference
{
public:
    bool available() const { return m_reference.available(); }
    const std::string& distribution() const { return m_reference.distribution(); }
    // Output of every command line, in order; each runs after "k  k ^dt,^du". The
    // whole run fails (empty result and error() set) if the reference stops early.
    std::vector<std::string> run(const std::vector<std::string>& lines);
    // A routine the command lines of later runs can call (DO, $$, GOTO, JOB, $TEXT).
    // Lines are routine lines as written in a source file: "LABEL ; comment", " w 1".
    bool addRoutine(const std::string& name, const std::vector<std::string>& lines);
    const std::string& error() const { return m_error.empty() ? m_reference.error() : m_error; }

private:
    oskra::testing::ReferenceM m_reference;
    std::string m_error;
};

} // namespace oskra::server::test
