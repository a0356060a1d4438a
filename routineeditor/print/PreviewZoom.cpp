// The print preview's zoom and hint rules; see PreviewZoom.h.
#include "routineeditor/print/PreviewZoom.h"

#include <algorithm>

namespace oskra::routineeditor {

// Works out the preview's next zoom and the Print action's hint from plain values alone, so both
// rules run without a window or a printer.
PreviewZoom zoomAfterPress(const PreviewZoom& zoom, bool leftButton)
{
    if (leftButton) {
        if (zoom.scale == TPreviewScale::psWholePage)
            return {TPreviewScale::psPercent, 100};
        return {TPreviewScale::psPercent, std::min(400, zoom.percent * 2)};
    }
    // Integer halving: 75 gives 37, and 25 gives 12, which is raised back to 25.
    return {TPreviewScale::psPercent, std::max(25, zoom.percent / 2)};
}

QString printHint(const QString& printerName)
{
    if (printerName.isEmpty())
        return QStringLiteral("Print|Print the document");
    return QStringLiteral("Print (") + printerName + QStringLiteral(")|Print the document on ") +
           printerName;
}

} // namespace oskra::routineeditor
