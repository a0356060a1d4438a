// The leading decimal number of a text; see LeadingNumber.h.
#include "platform/LeadingNumber.h"

#include <climits>

namespace oskra::platform {

namespace {

// The leading number held within [-limit - 1, limit] (the range of a two's complement type).
long long leadingNumberWithin(std::string_view text, unsigned long long limit)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned long long magnitude = 0;
    const unsigned long long bound = negative ? limit + 1 : limit;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        magnitude = magnitude > (bound - digit) / 10 ? bound : magnitude * 10 + digit;
    }
    if (!negative)
        return static_cast<long long>(magnitude);
    return magnitude == limit + 1 ? -static_cast<long long>(limit) - 1
                                  : -static_cast<long long>(magnitude);
}

} // namespace

int leadingNumber(std::string_view text)
{
    return static_cast<int>(leadingNumberWithin(text, INT_MAX));
}

long long leadingNumber64(std::string_view text)
{
    return leadingNumberWithin(text, LLONG_MAX);
}

int leadingNumber(const QString& text)
{
    // Digits, signs and blanks are ASCII, so the Latin-1 bytes read the same; other
    // characters end the number either way.
    const QByteArray bytes = text.toLatin1();
    return leadingNumber(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace oskra::platform
