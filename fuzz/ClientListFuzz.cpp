// The client tools' $LIST value: any bytes as a list, every element read as text and as an
// integer, and one element replaced (which re-encodes the list around it).
#include "mvalue/MList.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using oskra::mvalue::TMList;
    TMList list(std::string(reinterpret_cast<const char*>(data), size));
    const int length = list.GetLength();
    for (int i = 0; i <= length + 1; ++i) {
        list.GetList(i);
        list.GetIli(i);
    }
    if (length > 0) {
        list.SetList(1 + size % length, list.GetList(length));
        list.GetLength();
    }
    return 0;
}
