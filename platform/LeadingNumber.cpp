// The leading decimal number of a text; see LeadingNumber.h.
#include "platform/LeadingNumber.h"

#include <climits>

namespace oskra::platform {

int leadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long magnitude = 0;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > limit)
            magnitude = limit;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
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
