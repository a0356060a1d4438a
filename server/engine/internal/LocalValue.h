// The value of a local node. Arithmetic results are kept as the integer they are and get
// their text only when something reads them as text, so a counter or a sum that is only
// ever added to never goes through digits. Text values keep their text, and remember
// whether it reads as an integer once that was asked. Either way the value reads the same.
#pragma once

#include "server/engine/internal/Number.h"

#include <cstdint>
#include <string>

namespace oskra::server {

class LocalValue
{
public:
    LocalValue(std::string text) : m_text(std::move(text)) {}
    LocalValue(const char* text) : m_text(text) {}

    // An integer result: its text is the integer's canonic form.
    static LocalValue ofInteger(long long value)
    {
        LocalValue v;
        v.m_integer = value;
        v.m_kind = Kind::Integer;
        return v;
    }

    // Becomes the integer value, as ofInteger(value) would be. The text's room is kept
    // only when it is as small as an integer's text, which bytes() does not count.
    void assignInteger(long long value)
    {
        if (m_text.capacity() > kIntegerTextRoom)
            std::string().swap(m_text);
        else
            m_text.clear();
        m_integer = value;
        m_kind = Kind::Integer;
    }
    // The integer of a value made by ofInteger or assignInteger; false for text, even text
    // that reads as an integer ("007" is not 7 here).
    bool heldAsInteger(long long& out) const
    {
        if (m_kind != Kind::Integer)
            return false;
        out = m_integer;
        return true;
    }
    const std::string& text() const
    {
        if (m_kind == Kind::Integer && m_text.empty())
            m_text = integerToString(m_integer);
        return m_text;
    }

    // The text, taken out of a value that is not read again.
    std::string takeText()
    {
        text();
        return std::move(m_text);
    }

    // The value as an integer of at most 18 digits, as plainInteger reads text.
    bool integer(long long& out) const
    {
        if (m_kind == Kind::Unknown)
            m_kind = plainInteger(m_text, m_integer) ? Kind::IntegerText : Kind::Text;
        if (m_kind == Kind::Text)
            return false;
        out = m_integer;
        return true;
    }

    // The bytes the value holds beyond its node: an integer's text is short enough to live
    // in the node. The same whether or not the text was written yet.
    std::size_t bytes() const { return m_kind == Kind::Integer ? 0 : m_text.size(); }

private:
    static constexpr std::size_t kIntegerTextRoom = 32; // "-" and up to 19 digits fit
    LocalValue() = default;

    // Unknown: text not yet read as an integer; Text: it does not read as one;
    // IntegerText: it does, m_integer holds it; Integer: stored as an integer, the text
    // (when not empty) written from it.
    enum class Kind : std::uint8_t
    {
        Unknown,
        Text,
        IntegerText,
        Integer
    };

    mutable std::string m_text;
    mutable long long m_integer = 0;
    mutable Kind m_kind = Kind::Unknown;
};

} // namespace oskra::server
