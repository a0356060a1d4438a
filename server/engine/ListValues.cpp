// List element encoding and decoding. Integers are written as little-endian bytes (type 4,
// or type 5 with complemented bytes for negatives); decimals (types 6 and 7) are decoded
// for lists that clients build. Not the $LIST functions (FunctionsList.cpp).
#include "server/engine/ListCodec.h"

#include "server/engine/Collation.h"
#include "server/engine/Number.h"

#include <cstdint>

namespace oskra::server {

namespace {

std::string frame(char type, std::string_view data)
{
    std::string out;
    std::size_t n = data.size() + 2;
    if (n <= 255) {
        out += static_cast<char>(n);
    } else {
        std::size_t len = data.size() + 1;
        out += '\0';
        out += static_cast<char>(len & 0xff);
        out += static_cast<char>((len >> 8) & 0xff);
    }
    out += type;
    out.append(data);
    return out;
}

bool smallInteger(std::string_view v, std::int64_t& out)
{
    if (!isCanonicNumber(v) || v.find('.') != std::string_view::npos || v.size() > 18)
        return false;
    out = static_cast<std::int64_t>(std::stoll(std::string(v)));
    return true;
}

std::string digitsOf(std::uint64_t magnitude, bool complemented)
{
    std::string data;
    while (magnitude) {
        unsigned char b = static_cast<unsigned char>(magnitude & 0xff);
        data += static_cast<char>(complemented ? 255 - b : b);
        magnitude >>= 8;
    }
    return data;
}

std::uint64_t readBytes(std::string_view data, bool complemented)
{
    std::uint64_t v = 0;
    for (std::size_t i = data.size(); i-- > 0;) {
        unsigned char b = static_cast<unsigned char>(data[i]);
        v = (v << 8) | (complemented ? 255u - b : b);
    }
    return v;
}

std::string decodeValue(unsigned char type, std::string_view data)
{
    switch (type) {
    case 1:
    case 2:
        return std::string(data);
    case 4:
        return std::to_string(readBytes(data.substr(0, 8), false));
    case 5:
        return "-" + numberToString(static_cast<MNumber>(readBytes(data.substr(0, 8), true)) + 1);
    case 6:
    case 7: {
        if (data.empty())
            return "0";
        int exponent = static_cast<unsigned char>(data[0]) - 256;
        std::uint64_t m = readBytes(data.substr(1, 8), type == 7);
        std::string mantissa =
            type == 7 ? numberToString(static_cast<MNumber>(m) + 1) : std::to_string(m);
        std::string text = (type == 7 ? "-" : "") + mantissa + "E" + std::to_string(exponent);
        return canonic(text);
    }
    default:
        return {};
    }
}

} // namespace

std::string encodeListElement(std::string_view value)
{
    std::int64_t v;
    if (smallInteger(value, v)) {
        if (v >= 0)
            return frame(4, digitsOf(static_cast<std::uint64_t>(v), false));
        return frame(5, digitsOf(static_cast<std::uint64_t>(-(v + 1)), true));
    }
    return frame(1, value);
}

std::string encodeUndefinedElement()
{
    return std::string(1, '\1');
}

std::optional<std::vector<ListElement>> decodeList(std::string_view bytes)
{
    std::vector<ListElement> out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        unsigned char len = static_cast<unsigned char>(bytes[i]);
        ListElement e;
        e.offset = i;
        std::size_t dataStart, dataSize;
        unsigned char type;
        if (len == 1) {
            e.size = 1;
            out.push_back(e);
            ++i;
            continue;
        }
        if (len == 0) {
            if (i + 3 > bytes.size())
                return std::nullopt;
            std::size_t n =
                static_cast<unsigned char>(bytes[i + 1]) |
                (static_cast<std::size_t>(static_cast<unsigned char>(bytes[i + 2])) << 8);
            if (n == 0 || i + 3 + n > bytes.size())
                return std::nullopt;
            type = static_cast<unsigned char>(bytes[i + 3]);
            dataStart = i + 4;
            dataSize = n - 1;
            e.size = n + 3;
        } else {
            if (i + len > bytes.size())
                return std::nullopt;
            type = static_cast<unsigned char>(bytes[i + 1]);
            dataStart = i + 2;
            dataSize = len - 2u;
            e.size = len;
        }
        e.value = decodeValue(type, bytes.substr(dataStart, dataSize));
        out.push_back(std::move(e));
        i += out.back().size;
    }
    return out;
}

} // namespace oskra::server
