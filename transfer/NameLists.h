// The names the selection dialogs of the exports offer: the globals of the connection's
// namespace (with their caret) and the compiled routines of ^rOBJ. A mask with "*" (any
// run of characters) or "?" (one character) keeps only the names it matches, letter case
// counting; a mask without them, like an empty one, keeps every name. A global mask may
// leave out the caret.
#pragma once

#include "transfer/TransferServer.h"

#include <string>
#include <vector>

namespace oskra::transfer {

bool MaskFilters(const std::string& mask);
bool NameFitsMask(const std::string& name, const std::string& mask);

// Throw TransferError when the server fails.
std::vector<std::string> ListGlobalNames(TransferServer& server, const std::string& mask);
std::vector<std::string> ListObjectNames(TransferServer& server, const std::string& mask);

} // namespace oskra::transfer
