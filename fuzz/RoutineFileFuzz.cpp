// The routine transfer-file reader: the input's first byte picks the layout and the pass
// (listing or importing), the rest is the file, read as the import reads it: the two
// header lines, then every routine's header and lines.
#include "transfer/RoutineFile.h"
#include "transfer/RoutineNames.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace oskra::transfer;
    if (size == 0)
        return 0;
    const auto format = static_cast<RoutineFormat>(data[0] % 3);
    const auto pass =
        (data[0] & 4) ? RoutineFileReader::Pass::List : RoutineFileReader::Pass::Import;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    RoutineFileReader file(in, format, pass);
    const std::string line1 = file.reader().ReadFileLine();
    const std::string line2 = file.reader().ReadFileLine();
    DetectRoutineFormat(line1);
    ReadRoutineFileHeader(line1, line2, format);
    while (const auto header = file.nextHeader()) {
        IsValidRoutineName(header->name);
        while (file.nextLine()) {
        }
    }
    return 0;
}
