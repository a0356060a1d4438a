// The pictures of the three routine types (imgINT, imgMAC, imgINC), used as the icon of
// editor windows and in the routine list: the icon theme's, else a small coloured tile with
// the type's letter.
#pragma once

#include <QIcon>

namespace oskra::routineeditor {

// By list image index: 0 INT, 1 MAC, 2 INC.
QIcon routineTypeIcon(int image);

} // namespace oskra::routineeditor
