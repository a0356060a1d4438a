// A RoutineAccess with scripted replies and no server: every request is recorded as the
// editor's recorder writes it ("R expr", "X command", "L command"); a Read answers the
// next reply queued for its exact text ("" when none; the last stays), a listing hands out the
// items queued for its command, and an Execute may be told to raise.
#pragma once

#include "routineeditor/RoutineAccess.h"

#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

class ScriptedAccess : public oskra::routineeditor::RoutineAccess
{
public:
    using TextSink = oskra::routineeditor::TextSink;

    void reply(const std::string& expression, std::vector<std::string> answers)
    {
        m_replies[expression] = std::deque<std::string>(answers.begin(), answers.end());
    }
    void items(const std::string& command, std::vector<std::string> list)
    {
        m_items[command] = std::move(list);
    }
    void raiseOn(const std::string& command, const std::string& message)
    {
        m_raise[command] = message;
    }

    std::string Read(const std::string& e) override
    {
        requests.push_back("R " + e);
        auto found = m_replies.find(e);
        if (found == m_replies.end() || found->second.empty())
            return "";
        std::string answer = found->second.front();
        if (found->second.size() > 1)
            found->second.pop_front();
        return answer;
    }
    std::string Write(const std::string& r, const std::string& v) override
    {
        requests.push_back("W " + r + "=" + v);
        return "";
    }
    std::string Kill(const std::string& r) override
    {
        requests.push_back("K " + r);
        return "";
    }
    std::string Execute(const std::string& c) override
    {
        requests.push_back("X " + c);
        if (auto found = m_raise.find(c); found != m_raise.end())
            throw std::runtime_error(found->second);
        return "";
    }
    std::string ExecuteList(const std::string& c, const TextSink& onItem) override
    {
        requests.push_back("L " + c);
        for (const std::string& item : m_items[c])
            onItem(item);
        return "";
    }
    std::string ExecuteTerminal(const std::string& c, const TextSink&) override
    {
        requests.push_back("T " + c);
        return "";
    }
    oskra::connection::TConnectType ConnectType() const override
    {
        return oskra::connection::cntOskra;
    }

    std::vector<std::string> requests;

private:
    // The last reply queued for a text stays for every later read of it.
    std::map<std::string, std::deque<std::string>> m_replies;
    std::map<std::string, std::vector<std::string>> m_items;
    std::map<std::string, std::string> m_raise;
};
