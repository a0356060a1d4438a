// One request as the client sends it, after parsing: its type and up to two byte-string
// arguments. Which argument means what depends on the type (see the table below). Also
// the $LIST reader the session-create, client-address and group-read requests need.
#pragma once

#include <string>
#include <vector>

namespace oskra::server {

enum class RequestType
{
    Read,            // "r" NUL len NUL E                 first = E
    Write,           // "w" NUL len NUL N len NUL V       first = N, second = V
    Execute,         // "x" NUL len NUL C                 first = C
    Kill,            // "k" NUL len NUL N                 first = N
    Terminal,        // "t" NUL len NUL C                 first = C
    CallbackAnswer,  // "c" NUL len NUL R                 first = R
    Console,         // "e" NUL len NUL C                 first = C
    GroupRead,       // "fl:" len NUL L                   first = L ($LIST)
    ClientAddress,   // "si:" len NUL L                   first = L ($LIST)
    SessionCreate,   // "MR:cr:" NS ":" len NUL L         first = NS, second = L ($LIST)
    SessionReopen,   // "MR:op:" id NUL                   first = id
    CancelGroupRead, // "MR:bfl:" id NUL                  first = id
    Logon,           // "lg:" token NUL                   first = token
    Store,           // "st"
};

struct Request
{
    RequestType type = RequestType::Read;
    std::string first;
    std::string second;
};

// The elements of a $LIST decoded as text (strings as they are, numbers in decimal, an
// undefined element or one of an unknown type as the empty text). A malformed list gives
// an empty vector; never reads outside the bytes.
std::vector<std::string> decodeList(const std::string& list);

} // namespace oskra::server
