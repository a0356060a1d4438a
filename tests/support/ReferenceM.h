// The reference M system installed from Debian (fis-gtm), as tests and benchmarks use it:
// where its distribution is, and a temporary working directory of its own with a global
// directory and a database, in which its programs (mumps, mupip) run with the environment
// they need. available() is false when the package is not installed; prepare() makes the
// working directory once, and the directory is removed with the object.
#pragma once

#include <string>

namespace oskra::testing {

class ReferenceM
{
public:
    ReferenceM();
    ~ReferenceM();
    ReferenceM(const ReferenceM&) = delete;
    ReferenceM& operator=(const ReferenceM&) = delete;

    bool available() const { return !m_dist.empty(); }
    const std::string& distribution() const { return m_dist; }
    // Creates the working directory, its global directory and database, unless done before.
    // False (and error() set) when the package is missing or a step fails.
    bool prepare();
    const std::string& dir() const { return m_dir; }
    const std::string& error() const { return m_error; }

    // Runs a program of the distribution in the working directory ("mumps -run X",
    // "mupip load f.go") with input on its standard input; returns what it printed on both
    // its outputs. The working directory must be prepared.
    std::string run(const std::string& program, const std::string& input = {});
    // The path of routine name's source file in the working directory (%X is kept in _X.m).
    std::string routineFile(const std::string& name) const;

private:
    std::string m_dist, m_dir, m_error;
    bool m_prepared = false;
};

} // namespace oskra::testing
