// The pictures of the three routine types (imgINT, imgMAC, imgINC): a small coloured tile
// with the type's letter, used as the icon of editor windows and in the routine list.
#pragma once

#include <QIcon>

namespace oskra::routineeditor {

// By list image index: 0 INT, 1 MAC, 2 INC.
QIcon routineTypeIcon(int image);

} // namespace oskra::routineeditor
