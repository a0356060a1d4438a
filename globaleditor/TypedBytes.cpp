// The check of typed text before it becomes bytes: characters are walked as code points,
// so a character outside the Basic Multilingual Plane is named whole.
#include "globaleditor/TypedBytes.h"

#include <QList>

namespace oskra::globaleditor {

QString unsendableCharacterMessage(const QString& text)
{
    for (const uint code : text.toUcs4()) {
        if (code <= 0xFF)
            continue;
        const QString character = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        const QString number = QString::number(code, 16).toUpper().rightJustified(4, '0');
        return QString("The character \"%1\" (U+%2) cannot be sent to the server: only "
                       "characters U+0000 to U+00FF stand for bytes.")
            .arg(character, number);
    }
    return {};
}

} // namespace oskra::globaleditor
