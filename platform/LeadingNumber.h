// The number at the start of a text, as the programs read ports, sizes and limits typed
// or stored as text: optional blanks, an optional sign, then decimal digits. Text that
// does not start that way gives 0; the rest after the digits is ignored. Values beyond
// the range of int are held at its ends rather than wrapping.
#pragma once

#include <QString>

#include <string_view>

namespace oskra::platform {

int leadingNumber(std::string_view text);
// The same held within the range of long long (counters that outgrow int).
long long leadingNumber64(std::string_view text);
int leadingNumber(const QString& text);

} // namespace oskra::platform
