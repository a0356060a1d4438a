// The engine's values of $LIST elements. Integers up to 18 digits are written as integer
// elements; decimals are only read (clients build them). A number read from a list goes
// through the engine's canonic form, except a non-negative integer, whose digits are kept
// as stored; number data longer than the codec reads is cut to its first bytes, and an
// unknown type reads as the empty string.
#include "server/engine/internal/ListValues.h"

#include "mvalue/ListCodec.h"
#include "server/engine/Collation.h"
#include "server/engine/internal/Number.h"

#include <cstdint>

namespace oskra::server {

namespace {

namespace codec = oskra::mvalue;

bool smallInteger(std::string_view v, std::int64_t& out)
{
    if (!isCanonicNumber(v) || v.find('.') != std::string_view::npos || v.size() > 18)
        return false;
    out = static_cast<std::int64_t>(std::stoll(std::string(v)));
    return true;
}

std::string valueOf(const codec::ListElementView& e)
{
    switch (e.type) {
    case 1:
    case 2: // a two-byte-per-character string: kept as its bytes
        return std::string(e.data);
    case 4:
        return *codec::integerText(false, e.data.substr(0, 8));
    case 5:
        return canonic(*codec::integerText(true, e.data.substr(0, 8)));
    case 6:
    case 7: {
        const auto d = codec::decimalOf(e.type == 7, e.data.substr(0, 9));
        if (!d)
            return "0"; // no exponent byte
        return canonic((d->negative ? "-" : "") + d->digits + "E" + std::to_string(d->exponent));
    }
    default:
        return {};
    }
}

} // namespace

std::string encodeListElement(std::string_view value)
{
    std::int64_t v;
    if (smallInteger(value, v))
        return codec::integerElement(v);
    return codec::stringElement(value);
}

std::string encodeUndefinedElement()
{
    return codec::undefinedElement();
}

std::optional<std::vector<ListElement>> decodeList(std::string_view bytes)
{
    const auto views = codec::splitList(bytes);
    if (!views)
        return std::nullopt;
    std::vector<ListElement> out;
    out.reserve(views->size());
    for (const codec::ListElementView& v : *views) {
        ListElement e;
        e.offset = v.offset;
        e.size = v.size;
        if (v.kind == codec::ListElementKind::Typed)
            e.value = valueOf(v);
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace oskra::server
