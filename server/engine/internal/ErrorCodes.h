// The $ECODE code of an engine error: the standard M code where one exists ("M6" for an
// undefined local, "M9" for division by zero), else "Z" and the engine's own name.
#pragma once

#include "server/engine/Engine.h"

#include <string>

namespace oskra::server {

std::string errorCode(const MError& error);

} // namespace oskra::server
