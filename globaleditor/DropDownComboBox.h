// The Global Editor's boxes that fill their list as it drops down: the platform's
// DropDownComboBox, under the name the window's code uses.
#pragma once

#include "platform/DropDownComboBox.h"

namespace oskra::globaleditor {

using platform::DropDownComboBox;

} // namespace oskra::globaleditor
