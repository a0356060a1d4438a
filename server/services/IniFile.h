// An INI file held as its lines: sections in brackets, "key=value" entries, comments and
// blank lines. Sections and keys compare without regard to letter case, as the server's
// configuration files are read that way. Writing changes only the lines concerned, so
// comments, order and unknown content survive. Plain text in, plain text out; no M here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace oskra::server {

class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(const std::string& text) { parse(text); }

    // Reads the file; a missing file is an empty INI. false when it exists but cannot be read.
    bool load(const std::filesystem::path& path);
    // Writes the file whole (through a temporary file and a rename). false on failure.
    bool save(const std::filesystem::path& path) const;

    void parse(const std::string& text);
    std::string text() const;

    std::optional<std::string> value(const std::string& section, const std::string& key) const;
    std::string readString(const std::string& section, const std::string& key) const
    {
        return value(section, key).value_or(std::string());
    }
    // Replaces the key's value in place, or appends the key to its section (creating the
    // section at the end of the file when it does not exist).
    void writeString(const std::string& section, const std::string& key, const std::string& value);
    // The keys of a section, in file order, with their values.
    std::vector<std::pair<std::string, std::string>> section(const std::string& section) const;
    // The section names, in file order.
    std::vector<std::string> sections() const;
    // Removes the section's header and every line up to the next section. false when absent.
    bool deleteSection(const std::string& section);

private:
    // Index of the header line of a section, or -1.
    int findSection(const std::string& section) const;
    // One past the last line that belongs to the section whose header is at index.
    std::size_t sectionEnd(std::size_t header) const;

    std::vector<std::string> m_lines;
};

} // namespace oskra::server
