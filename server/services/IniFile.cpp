// IniFile.h. A line is a section header when its trimmed text is "[name]"; an entry when
// it holds "=" and does not start with ";" or "#"; anything else is kept as it is. Keys
// and values are trimmed of blanks around them. Line ends are written as LF.
#include "server/services/IniFile.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace oskra::server {

namespace {

std::string trim(const std::string& s)
{
    // No "\n" among the blanks, as parse has already cut the text at line feeds. "\r" is here for
    // one left inside a line, since parse drops just one at the end.
    const char* blanks = " \t\r";
    std::size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos)
        return {};
    std::size_t e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

bool sameName(const std::string& a, const std::string& b)
{
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has. The casts matter too: std::tolower is undefined for a negative char, which a
    // non-ASCII byte can be.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::string> headerName(const std::string& line)
{
    std::string t = trim(line);
    // The size test keeps front() and back() off an empty string. "[ Main ]" gives "Main" and "[]"
    // gives an empty name, while "[a] ; note" is no header because it does not end in "]".
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']')
        return trim(t.substr(1, t.size() - 2));
    return std::nullopt;
}

// key and value of an entry line.
std::optional<std::pair<std::string, std::string>> entry(const std::string& line)
{
    std::string t = trim(line);
    // A line such as "[a]=1" is neither a header nor an entry, so it is kept but never returned as
    // a key.
    if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[')
        return std::nullopt;
    // The first "=" splits the line, so "a=b=c" is the key "a" with the value "b=c".
    std::size_t eq = t.find('=');
    if (eq == std::string::npos)
        return std::nullopt;
    return std::make_pair(trim(t.substr(0, eq)), trim(t.substr(eq + 1)));
}

} // namespace

bool IniFile::load(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        m_lines.clear();
        return true;
    }
    // Binary mode hands the line ends over untouched, and parse deals with CR LF itself. When the
    // open fails, the lines held before stay as they were.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    parse(text.str());
    return true;
}

bool IniFile::save(const std::filesystem::path& path) const
{
    // The temporary file sits beside the target, so the rename stays in one directory and the old
    // file remains whole until the new one is complete.
    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << text();
        // A write error may show only when the buffer goes out, so the flush is tested before the
        // rename can replace the good file. The block then closes the stream, as Windows refuses
        // to rename an open file.
        if (!out.flush())
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

void IniFile::parse(const std::string& text)
{
    m_lines.clear();
    std::size_t pos = 0;
    // A final "\n" ends the last line and does not start an empty one: "a\nb\n" and "a\nb" both
    // give two lines, and text() writes either back with a final "\n".
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::size_t len = nl == std::string::npos ? std::string::npos : nl - pos;
        std::string line = text.substr(pos, len);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        m_lines.push_back(std::move(line));
        if (nl == std::string::npos)
            break;
        pos = nl + 1;
    }
}

std::string IniFile::text() const
{
    std::string out;
    for (const std::string& line : m_lines)
        out += line + "\n";
    return out;
}

int IniFile::findSection(const std::string& section) const
{
    // With duplicate headers the first one wins, so value, writeString, section and deleteSection
    // do not reach a later section of the same name.
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (auto name = headerName(m_lines[i]); name && sameName(*name, section))
            return static_cast<int>(i);
    return -1;
}

std::size_t IniFile::sectionEnd(std::size_t header) const
{
    std::size_t i = header + 1;
    while (i < m_lines.size() && !headerName(m_lines[i]))
        ++i;
    return i;
}

std::optional<std::string> IniFile::value(const std::string& section, const std::string& key) const
{
    int h = findSection(section);
    if (h < 0)
        return std::nullopt;
    for (std::size_t i = static_cast<std::size_t>(h) + 1; i < sectionEnd(h); ++i)
        if (auto e = entry(m_lines[i]); e && sameName(e->first, key))
            return e->second;
    return std::nullopt;
}

void IniFile::writeString(const std::string& section, const std::string& key,
                          const std::string& value)
{
    const std::string line = key + "=" + value;
    int h = findSection(section);
    if (h < 0) {
        if (!m_lines.empty() && !trim(m_lines.back()).empty())
            m_lines.emplace_back();
        m_lines.push_back("[" + section + "]");
        m_lines.push_back(line);
        return;
    }
    std::size_t end = sectionEnd(h);
    // Starting at the header lets a section without entries take its first one right below the
    // header.
    std::size_t lastEntry = static_cast<std::size_t>(h);
    for (std::size_t i = static_cast<std::size_t>(h) + 1; i < end; ++i) {
        if (auto e = entry(m_lines[i])) {
            if (sameName(e->first, key)) {
                m_lines[i] = line;
                return;
            }
            lastEntry = i;
        }
    }
    // Inserting after the last entry, not at the end of the section, keeps the blank lines before
    // the next header in place. With "[a]", "x=1", "", "[b]", writing y to a has lastEntry 1 and
    // inserts at index 2, above the blank line.
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(lastEntry + 1), line);
}

std::vector<std::pair<std::string, std::string>> IniFile::section(const std::string& name) const
{
    std::vector<std::pair<std::string, std::string>> out;
    int h = findSection(name);
    if (h < 0)
        return out;
    // A key that occurs twice is listed twice here, while value returns its first occurrence.
    for (std::size_t i = static_cast<std::size_t>(h) + 1; i < sectionEnd(h); ++i)
        if (auto e = entry(m_lines[i]))
            out.push_back(*e);
    return out;
}

std::vector<std::string> IniFile::sections() const
{
    std::vector<std::string> out;
    for (const std::string& line : m_lines)
        if (auto name = headerName(line))
            out.push_back(*name);
    return out;
}

bool IniFile::deleteSection(const std::string& section)
{
    int h = findSection(section);
    if (h < 0)
        return false;
    std::size_t end = sectionEnd(h);
    m_lines.erase(m_lines.begin() + h, m_lines.begin() + static_cast<std::ptrdiff_t>(end));
    return true;
}

} // namespace oskra::server
