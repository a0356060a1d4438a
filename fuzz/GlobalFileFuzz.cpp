// The global transfer-file reader: the input's first byte picks the layout, the rest is the
// file, read as the import reads it. Every reference goes through the import's checks, and
// one that parses must format to text that parses back to the same node.
#include "mvalue/LiteralReference.h"
#include "transfer/GlobalFile.h"
#include "transfer/ImportFilter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace oskra::transfer;
    namespace mvalue = oskra::mvalue;
    if (size == 0)
        return 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    GlobalFileReader file(in, static_cast<GlobalFormat>(data[0] % 4));
    file.readHeader();
    while (const auto pair = file.next()) {
        MayImportGlobal("USER", pair->reference);
        const mvalue::LiteralReferenceParse parsed = mvalue::parseLiteralReference(pair->reference);
        if (!parsed.reference)
            continue;
        const std::string text = mvalue::formatLiteralReference(*parsed.reference);
        const mvalue::LiteralReferenceParse again = mvalue::parseLiteralReference(text);
        if (!again.reference || again.reference->name != parsed.reference->name ||
            again.reference->subscripts != parsed.reference->subscripts)
            std::abort();
    }
    return 0;
}
