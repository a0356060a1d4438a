// Latin-1 conversion between byte strings and QString; see ByteText.h.
#include "platform/ByteText.h"

namespace oskra::platform {

QString toQString(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string toBytes(const QString& text)
{
    const QByteArray latin1 = text.toLatin1();
    return std::string(latin1.constData(), static_cast<std::size_t>(latin1.size()));
}

} // namespace oskra::platform
