// The colour page's view of an attribute; see AttributeColors.h.
#include "routineeditor/options/AttributeColors.h"

namespace oskra::routineeditor {

// Converts between a highlighter attribute and the values the colour page shows. The two colour
// functions undo each other, with the invalid QColor standing for clNone both ways, and the style
// flags are single bits read and written by mask.
QColor toBoxColor(std::uint32_t color)
{
    if (color == HighlighterAttribute::clNone)
        return QColor();
    return QColor::fromRgb(static_cast<QRgb>(color & 0xFFFFFFu));
}

std::uint32_t fromBoxColor(const QColor& color)
{
    if (!color.isValid())
        return HighlighterAttribute::clNone;
    // rgb() fills the top byte with 0xFF as alpha; the mask strips it, so red is stored as
    // 0xFF0000.
    return static_cast<std::uint32_t>(color.rgb()) & 0xFFFFFFu;
}

AttributeView viewOfAttribute(const HighlighterAttribute& attribute)
{
    AttributeView view;
    view.foreground = toBoxColor(attribute.foreground);
    view.foregroundDefault = attribute.foreground == HighlighterAttribute::clNone;
    view.background = toBoxColor(attribute.background);
    view.backgroundDefault = attribute.background == HighlighterAttribute::clNone;
    view.bold = (attribute.style & HighlighterAttribute::fsBold) != 0;
    view.italic = (attribute.style & HighlighterAttribute::fsItalic) != 0;
    view.underline = (attribute.style & HighlighterAttribute::fsUnderline) != 0;
    return view;
}

void setStyleBit(HighlighterAttribute& attribute, int bit, bool on)
{
    // Only the given bit changes, so the other styles survive.
    attribute.style = on ? (attribute.style | bit) : (attribute.style & ~bit);
}

} // namespace oskra::routineeditor
