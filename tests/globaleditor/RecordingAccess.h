// A GlobalAccess that passes every request on to a real one and records it ("R expr",
// "W ref=value", "X command", "K ref"), so a test can see exactly what the browser sent
// and how many requests an operation cost.
#pragma once

#include "globaleditor/GlobalAccess.h"

#include <string>
#include <vector>

using namespace oskra::globaleditor;

class RecordingAccess : public GlobalAccess
{
public:
    explicit RecordingAccess(GlobalAccess& inner) : m_inner(inner) {}

    std::string Read(const std::string& e) override
    {
        requests.push_back("R " + e);
        return reply(m_inner.Read(e));
    }
    std::string Write(const std::string& r, const std::string& v) override
    {
        requests.push_back("W " + r + "=" + v);
        return reply(m_inner.Write(r, v));
    }
    std::string Execute(const std::string& c) override
    {
        requests.push_back("X " + c);
        return reply(m_inner.Execute(c));
    }
    std::string Kill(const std::string& r) override
    {
        requests.push_back("K " + r);
        return reply(m_inner.Kill(r));
    }

    std::vector<std::string> requests;
    // The reply to each request, in the same order.
    std::vector<std::string> replies;

private:
    std::string reply(std::string text)
    {
        replies.push_back(text);
        return text;
    }

    GlobalAccess& m_inner;
};
