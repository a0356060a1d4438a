// The file "Export to csv..." writes: the lines as single bytes, each ended by CR LF.
#pragma once

#include <string>
#include <vector>

namespace oskra::controlcenter {

// Replaces the file; throws std::runtime_error when it cannot be created or written.
void SaveCsvFile(const std::string& path, const std::vector<std::string>& lines);

} // namespace oskra::controlcenter
