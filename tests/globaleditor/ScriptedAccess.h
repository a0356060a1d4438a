// A scripted double of the server for tests without one: it records every request and
// answers from a table, so a test can check both what was sent and what the code made
// of the replies.
#pragma once

#include "globaleditor/GlobalAccess.h"

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// Records every request ("R expr", "W ref=value", "X command", "K ref") and answers
// from a table (empty when the request is not in it); requests in failing throw. Reads
// through getmp send the same text for every node, so a reply keyed "R expr @ getmp"
// answers the read only while getmp holds that value.
class ScriptedAccess : public oskra::globaleditor::GlobalAccess
{
public:
    std::string Read(const std::string& e) override
    {
        const auto found = replies.find("R " + e + " @ " + m_getmp);
        const std::string reply = answer("R " + e);
        return found == replies.end() ? reply : found->second;
    }
    std::string Write(const std::string& r, const std::string& v) override
    {
        if (r == "getmp")
            m_getmp = v;
        return answer("W " + r + "=" + v);
    }
    std::string Execute(const std::string& c) override { return answer("X " + c); }
    std::string Kill(const std::string& r) override { return answer("K " + r); }

    std::map<std::string, std::string> replies;
    std::set<std::string> failing;
    std::vector<std::string> requests;

private:
    std::string m_getmp;

    std::string answer(const std::string& request)
    {
        requests.push_back(request);
        if (failing.count(request))
            throw std::runtime_error("connection lost");
        const auto found = replies.find(request);
        return found == replies.end() ? std::string() : found->second;
    }
};
