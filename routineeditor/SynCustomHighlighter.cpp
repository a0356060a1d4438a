// The attribute list and filter of TSynCustomHighlighter: ordered insertion (by name while
// sorting is on, case ignored, as the Options dialog lists them), lookup by name and the
// copying of colours between highlighters by name. The scanners live in their own units;
// nothing here depends on the token kinds of any language.
#include "routineeditor/SynCustomHighlighter.h"

#include <algorithm>
#include <cctype>

namespace oskra::routineeditor {

void HighlighterAttribute::assignColors(const HighlighterAttribute& other)
{
    foreground = other.foreground;
    background = other.background;
    style = other.style;
}

std::string TSynCustomHighlighter::filter() const
{
    return m_filter.empty() ? defaultFilter() : m_filter;
}

HighlighterAttribute* TSynCustomHighlighter::attribute(int index) const
{
    if (index < 0 || index >= attributeCount())
        return nullptr;
    return m_attributes[static_cast<std::size_t>(index)];
}

HighlighterAttribute* TSynCustomHighlighter::attributeByName(std::string_view name) const
{
    for (HighlighterAttribute* a : m_attributes) {
        if (a->name == name)
            return a;
    }
    return nullptr;
}

int TSynCustomHighlighter::attributeIndex(const HighlighterAttribute* attribute) const
{
    auto it = std::find(m_attributes.begin(), m_attributes.end(), attribute);
    return it == m_attributes.end() ? -1 : static_cast<int>(it - m_attributes.begin());
}

void TSynCustomHighlighter::copyColorsByName(const TSynCustomHighlighter& source)
{
    for (HighlighterAttribute* a : m_attributes) {
        if (const HighlighterAttribute* from = source.attributeByName(a->name))
            a->assignColors(*from);
    }
}

void TSynCustomHighlighter::AddAttribute(HighlighterAttribute* attribute)
{
    if (!m_sorted) {
        m_attributes.push_back(attribute);
        return;
    }
    // Sorted like a case-insensitive string list: the first place whose name is greater.
    auto lessNoCase = [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
    };
    auto it = std::upper_bound(m_attributes.begin(), m_attributes.end(), attribute,
                               [&](const HighlighterAttribute* x, const HighlighterAttribute* y) {
                                   return lessNoCase(x->name, y->name);
                               });
    m_attributes.insert(it, attribute);
}

} // namespace oskra::routineeditor
