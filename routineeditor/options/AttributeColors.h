// The colour page of the Options dialog in plain terms: what the page shows for one
// highlighter attribute, and the edits it makes to it. An attribute colour of clNone means
// "the editor's own colour"; the page shows it as the "Default" choice of its colour box with
// the "Default" check box checked, and checking "Default" gives the attribute clNone again.
#pragma once

#include "routineeditor/SynCustomHighlighter.h"

#include <QColor>

#include <cstdint>

namespace oskra::routineeditor {

// An attribute colour as the colour boxes hold it: clNone is the invalid QColor.
QColor toBoxColor(std::uint32_t color);
std::uint32_t fromBoxColor(const QColor& color);

struct AttributeView
{
    QColor foreground; // invalid: default
    bool foregroundDefault = false;
    QColor background;
    bool backgroundDefault = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

AttributeView viewOfAttribute(const HighlighterAttribute& attribute);

// Sets or clears one of the fs* style bits.
void setStyleBit(HighlighterAttribute& attribute, int bit, bool on);

} // namespace oskra::routineeditor
