// The exact bytes of every request the component builds.
#include "connection/Requests.h"
#include "tests/connection/ScriptedPeer.h"

#include "mvalue/MList.h"

#include <gtest/gtest.h>

using namespace oskra::mvalue;

using namespace std::string_literals;
namespace c = oskra::connection;

TEST(Requests, BytesOfEveryForm)
{
    // The first byte of an element counts itself, the byte after it and the text: 3 for "u". Three
    // such elements make the 9 announced in the session create row. The literal is split before
    // "a" because a hex escape would take that letter as another digit.
    const std::string list3 = "\x03\x01u\x03\x01p\x03\x01"s
                              "a"s;
    // Literals are split after "\0" where a digit follows, since "\02" would be read as one octal
    // escape. Lengths are decimal text ended by a NUL. The "123\0" arguments bring their own NUL
    // and the request adds another, hence the two at the end.
    struct Case
    {
        const char* name;
        std::string built;
        std::string bytes;
    } cases[] = {
        {"read", c::readRequest("$h"),
         "r\0"
         "2\0$h"s},
        {"write: 3-byte reference, 10-byte value, 20 bytes in all",
         c::writeRequest("^AB", "0123456789"),
         "w\0"
         "3\0^AB10\0"
         "0123456789"s},
        {"execute", c::executeRequest("s x=1"),
         "x\0"
         "5\0s x=1"s},
        {"kill", c::killRequest("^X"),
         "k\0"
         "2\0^X"s},
        {"terminal execute", c::terminalRequest("w 1"),
         "t\0"
         "3\0w 1"s},
        {"callback answer", c::callbackAnswerRequest("yes"),
         "c\0"
         "3\0yes"s},
        {"empty callback answer", c::callbackAnswerRequest(""),
         "c\0"
         "0\0"s},
        {"group read", c::groupReadRequest("^G"), "fl:4\0\x04\x01^G"s},
        {"cancel group read", c::cancelGroupReadRequest("123\0"s), "MR:bfl:123\0\0"s},
        {"session create", c::sessionCreateRequest("USER", "u", "p", "a"),
         "MR:cr:USER:9\0"s + list3},
        {"logon", c::logonRequest("abc"), "lg:abc\0"s},
        {"client address", c::clientAddressRequest("10.1.2.3"),
         "si:10\0\x0a\x01"
         "10.1.2.3"s},
        {"session reopen", c::sessionReopenRequest("123\0"s), "MR:op:123\0\0"s},
        {"session store", c::sessionStoreRequest(), "st"s},
        {"event answer", c::eventCallbackAnswer("7", ""), "<CALLBACK>7:0\0"s},
        {"event answer with text", c::eventCallbackAnswer("12", "ok"), "<CALLBACK>12:2\0ok"s},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.built, k.bytes) << k.name << ": " << oskra::testing::escapeBytes(k.built);
    // Counts the write request independently of the literal above: 2 + 2 + 3 + 3 + 10 bytes.
    EXPECT_EQ(c::writeRequest("^AB", "0123456789").size(), 20u);
}

TEST(Requests, PayloadsKeepEveryByte)
{
    // Four bytes with a NUL inside and one above 127. The length must come out as 4; stopping at
    // the NUL would give 1.
    const std::string value = "a\0b\xff"s;
    EXPECT_EQ(c::writeRequest("^N", value), "w\0"
                                            "2\0^N4\0a\0b\xff"s);
}
