// The print preview's zoom and hint rules as plain values: what a mouse press on the page
// does to the zoom, and the Print action's hint once a printer is known.
#pragma once

#include <QString>

namespace oskra::routineeditor {

enum class TPreviewScale
{
    psWholePage, // the whole page fits the view
    psPageWidth, // the page's width fits the view
    psPercent    // a fixed percentage
};

struct PreviewZoom
{
    TPreviewScale scale = TPreviewScale::psWholePage;
    int percent = 100; // the percentage shown (in the fitting modes: what the fit gives)

    bool operator==(const PreviewZoom&) const = default;
};

// A mouse press on the preview: the left button sets 100% in whole-page mode and otherwise
// doubles the percentage, up to 400; any other button halves it, down to 25.
PreviewZoom zoomAfterPress(const PreviewZoom& zoom, bool leftButton);

// The Print action's hint ("short|long"): "Print|Print the document", or with a printer
// "Print (<name>)|Print the document on <name>".
QString printHint(const QString& printerName);

} // namespace oskra::routineeditor
