// The one image list of the Control Center: the tree and every list view take their
// images from it by index. The pictures come from the desktop's icon theme where it has
// one, else they are drawn here, so the lists are complete on any desktop.
#pragma once

#include <QIcon>

namespace oskra::controlcenter {

namespace NodeImage {
enum Index : int
{
    Job = 0,
    Log = 1,
    DatabaseList = 2,
    Database = 3,
    Lock = 4,
    CompiledRoutine = 7,
    Routine = 8,
    Global = 9,
    MacroRoutine = 10,
    IncludeRoutine = 11,
    Performance = 12,
};
}

// The image with the given index; an index without a picture gives a null icon.
QIcon NodeImageIcon(int index);

} // namespace oskra::controlcenter
