// ServerPaths.h. Confinement compares canonical paths component by component, so
// "DIR2/x" never passes for "DIR" and a symbolic link out of the tree is refused.
#include "server/services/ServerPaths.h"

#include <algorithm>

namespace oskra::server {

namespace fs = std::filesystem;

ServerPaths::ServerPaths(const fs::path& installation)
{
    std::error_code ec;
    m_root = fs::weakly_canonical(fs::absolute(installation), ec);
    if (ec)
        m_root = fs::absolute(installation).lexically_normal();
}

std::string ServerPaths::serverDirectoryText() const
{
    std::string dir = serverDirectory().string();
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

std::optional<fs::path> ServerPaths::resolve(const std::string& name) const
{
    if (name.empty() || name.find('\0') != std::string::npos)
        return std::nullopt;
    fs::path p(name);
    if (p.is_relative())
        p = serverDirectory() / p;
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(p, ec);
    if (ec)
        return std::nullopt;
    auto rootEnd = std::distance(m_root.begin(), m_root.end());
    auto pathLen = std::distance(canonical.begin(), canonical.end());
    if (pathLen <= rootEnd || !std::equal(m_root.begin(), m_root.end(), canonical.begin()))
        return std::nullopt;
    return canonical;
}

} // namespace oskra::server
