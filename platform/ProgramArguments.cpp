// Splitting argv between a program and Qt; see ProgramArguments.h.
#include "platform/ProgramArguments.h"

#include <algorithm>

namespace oskra::platform {

// With "-name" listed, "prog -name A -style B" leaves "-name A" in m_own and "prog -style B" for
// Qt.
ProgramArguments::ProgramArguments(int argc, char** argv,
                                   const std::vector<std::string>& ownOptions)
{
    if (argc > 0)
        m_qtArgv.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const bool listed =
            std::find(ownOptions.begin(), ownOptions.end(), argv[i]) != ownOptions.end();
        if (listed && i + 1 < argc) {
            m_own.emplace_back(argv[i]);
            m_own.emplace_back(argv[i + 1]);
            // Steps over the value, so a value that is spelled like a listed option is not read as
            // one.
            ++i;
        } else {
            // Only the pointer is kept, so the caller's argv must outlive this object.
            m_qtArgv.push_back(argv[i]);
        }
    }
    // Counted before the closing null pointer is added, since argc does not include it.
    m_qtArgc = static_cast<int>(m_qtArgv.size());
    m_qtArgv.push_back(nullptr);
}

QStringList ProgramArguments::own() const
{
    QStringList words;
    for (const std::string& word : m_own)
        words << QString::fromLocal8Bit(word.data(), static_cast<qsizetype>(word.size()));
    return words;
}

} // namespace oskra::platform
