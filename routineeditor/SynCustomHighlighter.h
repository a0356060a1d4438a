// TSynCustomHighlighter: the plain base of the routine highlighters. It owns nothing but the
// ordered list of display attributes and declares the line-scanner interface an editor uses:
// hand over one line, walk its tokens, keep the range state between lines.
// Not a widget and not tied to any editor control: the QScintilla adapter (MumpsLexer) drives
// a scanner through this interface, tests and benchmarks drive it directly.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace oskra::routineeditor {

// Colours and font style of one kind of token. Colours are 0xRRGGBB, or clNone for "use the
// editor's own colour"; style holds the fs* bits (the same bits the stored settings use).
struct HighlighterAttribute
{
    static constexpr std::uint32_t clNone = 0xFFFFFFFFu;
    enum StyleBit : int
    {
        fsBold = 1,
        fsItalic = 2,
        fsUnderline = 4,
        fsStrikeOut = 8
    };

    std::string name;
    std::uint32_t foreground = clNone;
    std::uint32_t background = clNone;
    int style = 0;

    // Takes colours and style from another attribute; the name stays.
    void assignColors(const HighlighterAttribute& other);
    bool operator==(const HighlighterAttribute&) const = default;
};

// Characters that make up a word for the editor's word boundaries.
using TSynIdentChars = std::bitset<256>;

class TSynCustomHighlighter
{
public:
    TSynCustomHighlighter() = default;
    TSynCustomHighlighter(const TSynCustomHighlighter&) = delete;
    TSynCustomHighlighter& operator=(const TSynCustomHighlighter&) = delete;
    virtual ~TSynCustomHighlighter() = default;

    // Line scanning. SetLine keeps a pointer into `value`: the string must stay alive and
    // unchanged until the next SetLine. Scanning stops at the first NUL byte.
    virtual void SetLine(const std::string& value, int lineNumber) = 0;
    void SetLine(std::string&&, int) = delete; // the scanner would keep a dangling pointer
    virtual void Next() = 0;
    virtual bool GetEol() const = 0;
    virtual std::string_view GetToken() const = 0;
    virtual int GetTokenPos() const = 0;
    virtual int GetTokenKind() const = 0;
    // The attribute of the current token, or nullptr when the token has none.
    virtual HighlighterAttribute* GetTokenAttribute() const = 0;
    virtual HighlighterAttribute* GetDefaultAttribute(int index) const = 0;

    // The range: the small state carried from the end of one line to the start of the next.
    virtual int GetRange() const = 0;
    virtual void SetRange(int value) = 0;
    virtual void ResetRange() = 0;

    virtual const TSynIdentChars& GetIdentChars() const = 0;
    virtual std::string GetLanguageName() const = 0;
    virtual std::string defaultFilter() const = 0;

    // File filter of the open and save dialogs ("Description|*.ext;*.ext").
    std::string filter() const;
    void setFilter(const std::string& value) { m_filter = value; }
    bool IsFilterStored() const { return filter() != defaultFilter(); }

    // The attribute list, in attribute order (sorted by name while sorting is on).
    int attributeCount() const { return static_cast<int>(m_attributes.size()); }
    HighlighterAttribute* attribute(int index) const;
    HighlighterAttribute* attributeByName(std::string_view name) const;
    // Index of an attribute in the list, -1 when it is not in it.
    int attributeIndex(const HighlighterAttribute* attribute) const;

    // Copies colours and style of every attribute whose name `source` also has.
    void copyColorsByName(const TSynCustomHighlighter& source);

protected:
    // Adds an owned attribute to the list: in name order while sorting is on, else at the end.
    void AddAttribute(HighlighterAttribute* attribute);
    void setAttributesSorted(bool sorted) { m_sorted = sorted; }

private:
    std::vector<HighlighterAttribute*> m_attributes;
    bool m_sorted = true;
    std::string m_filter; // empty: the default filter
};

} // namespace oskra::routineeditor
