// The reference M system installed from Debian (fis-gtm), for the interchange tests: a
// temporary directory with its own global directory and database, where the system's own
// utilities (%RO, %RI, %GO, %GI, mupip extract and load) are run with scripted answers.
// available() is false when the package is not installed.
#pragma once

#include "tests/support/ReferenceM.h"

#include <string>
#include <vector>

namespace oskra::transfer::test {

class GtmSystem
{
public:
    // The database takes records as long as the longest value of a transfer file.
    GtmSystem();

    bool available() const { return m_ready; }
    const std::string& dir() const { return m_reference.dir(); }
    // Runs "mumps -run <entry>" (or a mupip command line when entry starts with "mupip ")
    // with input on standard input; returns what it printed.
    std::string run(const std::string& entry, const std::string& input = {});
    // Runs one line of M.
    std::string xcmd(const std::string& code);
    // Every node of global G ("^G") as reference and value, both as $ZWRITE gives them.
    std::vector<std::pair<std::string, std::string>> nodes(const std::string& G);
    void writeRoutine(const std::string& name, const std::vector<std::string>& lines);
    std::vector<std::string> routineLines(const std::string& name);

private:
    oskra::testing::ReferenceM m_reference;
    bool m_ready;
};

} // namespace oskra::transfer::test
