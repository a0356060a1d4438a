// A ConfigServer over INI files held in memory, for the configuration logic's tests: it
// records every write and deletion, answers file states from a table and creates data
// files by name.
#pragma once

#include "controlcenter/config/ConfigServer.h"

#include <algorithm>
#include <map>
#include <set>

// Keeps each INI file as an ordered list of sections with ordered keys, so that reads return what
// set or writeString stored. Tests prepare a file with set, which leaves no trace in writes;
// writeString records the write first and then stores it through the same set. Section and key
// names are compared without regard to case, file names exactly. File creation and deletion touch
// neither files nor fileStates: they are only noted in their lists.
class FakeConfigServer : public oskra::controlcenter::ConfigServer
{
public:
    using Section = std::vector<std::pair<std::string, std::string>>;
    // file -> sections in order, each with keys in order (INI keys ignore case).
    std::map<std::string, std::vector<std::pair<std::string, Section>>> files;
    std::vector<std::string> writes; // "section/key=value", in order
    std::vector<std::string> deletedSections;
    std::map<std::string, std::string> fileStates;
    std::vector<std::string> created; // "root:name" or "ext:name"
    std::vector<std::string> deletedFiles;
    // One reply for both create methods, whatever the name; empty until a test sets it.
    std::string createReply;

    static constexpr const char* Dir = "/inst/mgr/";

    // A match in another case keeps its place and spelling and only gets the new value: after
    // Main/Port=1, setting MAIN/PORT to 2 leaves one section Main with Port=2.
    void set(const std::string& file, const std::string& section, const std::string& key,
             const std::string& value)
    {
        auto& sections = files[file];
        auto it = std::find_if(sections.begin(), sections.end(),
                               [&](const auto& s) { return same(s.first, section); });
        if (it == sections.end()) {
            sections.push_back({section, {}});
            // push_back may move the vector's storage, so the iterator is taken anew.
            it = sections.end() - 1;
        }
        for (auto& entry : it->second) {
            if (same(entry.first, key)) {
                entry.second = value;
                return;
            }
        }
        it->second.push_back({key, value});
    }

    std::string serverDirectory() override { return Dir; }
    std::string defaultDataDirectory() override { return "/inst/db/"; }
    void loadIniLibrary() override {}
    void unloadIniLibrary() override {}
    std::string readString(const std::string& file, const std::string& section,
                           const std::string& key) override
    {
        // files[file] adds an empty entry for an unknown file, which then reads like a missing
        // key: as an empty string.
        for (const auto& [name, entries] : files[file]) {
            if (!same(name, section))
                continue;
            for (const auto& [k, v] : entries)
                if (same(k, key))
                    return v;
        }
        return {};
    }
    void writeString(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& value) override
    {
        // Noted in the caller's spelling, even when the value does not change.
        writes.push_back(section + "/" + key + "=" + value);
        set(file, section, key, value);
    }
    std::vector<std::string> sectionNames(const std::string& file) override
    {
        std::vector<std::string> out;
        for (const auto& s : files[file])
            out.push_back(s.first);
        return out;
    }
    std::vector<std::string> sectionKeys(const std::string& file,
                                         const std::string& section) override
    {
        std::vector<std::string> out;
        for (const auto& [name, entries] : files[file])
            if (same(name, section))
                for (const auto& e : entries)
                    out.push_back(e.first);
        // The result is in byte order, not file order: keys b, A, a come back as A, a, b.
        std::sort(out.begin(), out.end());
        return out;
    }
    void deleteSection(const std::string& file, const std::string& section) override
    {
        // Noted even when no section matches.
        deletedSections.push_back(section);
        std::erase_if(files[file], [&](const auto& s) { return same(s.first, section); });
    }
    std::string fileState(const std::string& name) override
    {
        // find, unlike [], leaves the table unchanged when a name is not listed.
        auto it = fileStates.find(name);
        return it == fileStates.end() ? "0" : it->second;
    }
    void deleteFile(const std::string& name) override { deletedFiles.push_back(name); }
    std::string createRootFile(const std::string& name) override
    {
        created.push_back("root:" + name);
        return createReply;
    }
    std::string createExtentFile(const std::string& name) override
    {
        created.push_back("ext:" + name);
        return createReply;
    }

private:
    static bool same(const std::string& a, const std::string& b)
    {
        // The sizes must be compared first: this std::equal reads as many characters of b as a
        // has.
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   // tolower is undefined for negative values, which a plain char above 127 may
                   // have.
                   return std::tolower(static_cast<unsigned char>(x)) ==
                          std::tolower(static_cast<unsigned char>(y));
               });
    }
};
