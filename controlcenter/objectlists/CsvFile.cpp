// CsvFile.h.
#include "controlcenter/objectlists/CsvFile.h"

#include <fstream>
#include <stdexcept>

namespace oskra::controlcenter {

void SaveCsvFile(const std::string& path, const std::vector<std::string>& lines)
{
    // Binary mode keeps the CR LF below as written; text mode on Windows would add a second CR.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        throw std::runtime_error("Cannot create file \"" + path + "\".");
    for (const std::string& line : lines)
        file << line << "\r\n";
    // Closing flushes the buffer, so a write error that appears only then is still seen by the
    // test below.
    file.close();
    if (!file)
        throw std::runtime_error("Cannot write file \"" + path + "\".");
}

} // namespace oskra::controlcenter
