// What a person reads of a data command's reply. A server-side failure is not an
// exception but the text of the frame that ended the exchange: "<ERROR>", the M error
// text and the frame's closing NUL. Message boxes show the M error text alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace oskra::connection {

// The M error text of an "<ERROR>" reply (for example "<NAMESPACE> *NOSUCH"): the marker
// and the frame's NUL removed; nullopt for any other reply.
std::optional<std::string> ServerErrorText(std::string_view reply);

// A reply as the text of a message: an error reply's M error text, any other reply
// without the frame's closing NUL. A NUL inside becomes a blank, never a glyph.
std::string ReplyMessageText(std::string_view reply);

} // namespace oskra::connection
