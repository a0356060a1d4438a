// TMList: one M $LIST value (a byte string of self-describing elements) with element
// encoding and decoding. Decoding never throws and never reads outside the bytes: a
// malformed list has length 0. Encoding of lists longer than 32768 bytes throws.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace oskra::mvalue {

// One value given to TMList::lb: the null value, an integer, a floating-point number or
// a string (a byte string; any byte, NUL included).
using TMListValue = std::variant<std::monostate, std::int64_t, double, std::string>;

// Raised by TMList::lb when the list it builds grows past 32768 bytes.
class EMListError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TMList
{
public:
    TMList() = default;
    explicit TMList(const std::string& bytes) { SetAllList(bytes); }

    void SetAllList(const std::string& bytes);
    const std::string& GetAllList() const { return m_list; }

    // Number of elements (0 for a malformed list); cached until the next assignment.
    int GetLength() const;
    // Element index (1-based) decoded to text; empty beyond the end or for an empty element.
    std::string GetList(int index) const;

    // Builds a list of values; the object's own list is not changed.
    std::string lb(const std::vector<TMListValue>& values) const;

    static std::string MakeStringList(const std::string& text);
    static std::string MakeIntList(std::int64_t value);
    static std::string MakeFloatList(double value);
    static std::string MakeEmptyList();

    // Puts one encoded element at a 1-based index; past the end, empty elements fill the gap.
    void ReplaceList(int index, const std::string& element);
    // Encodes text with type inference (integer, decimal or string) and replaces element index.
    void SetList(int index, const std::string& text);
    std::int64_t GetIli(int index) const;
    void SetIli(int index, std::int64_t value);

    static constexpr int DecimalPlaces = 8;
    static constexpr std::size_t MaxListLength = 32768;

private:
    // Byte offset of element index (1 <= index <= GetLength()).
    std::size_t elementOffset(int index) const;

    std::string m_list;
    mutable int m_count = 0;
    mutable bool m_countValid = false;
    // Where the last walk ended, so that GetList(1..n) in order walks the list once.
    mutable int m_cursorIndex = 1;
    mutable std::size_t m_cursorOffset = 0;
};

} // namespace oskra::mvalue
