// The one crossing between server bytes and window text. Every byte becomes the Unicode
// character of the same number (Latin-1) and back, so any value, NUL and bytes above 127
// included, survives being shown in a widget and written back unchanged. Server data is
// never decoded as UTF-8 here. Not a general text codec.
#pragma once

#include <QString>

#include <string>

namespace oskra::platform {

// Bytes to text: byte n becomes character U+00nn.
QString toQString(const std::string& bytes);
// Text to bytes: character U+00nn becomes byte n. A character above U+00FF, which no
// byte stands for, becomes "?".
std::string toBytes(const QString& text);

} // namespace oskra::platform
