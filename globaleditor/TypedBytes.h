// Text the user types that goes to the server as bytes (the reference box, the value
// memos). Each character must stand for one byte (U+0000 to U+00FF); any other character
// has no byte, and is refused with a message that names it rather than replaced.
#pragma once

#include <QString>

namespace oskra::globaleditor {

// The message naming the first character of text that no byte stands for; empty when
// every character has its byte.
QString unsendableCharacterMessage(const QString& text);

} // namespace oskra::globaleditor
