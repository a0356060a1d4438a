// Request parsing: every request form, fed whole and one byte at a time; several
// requests in one segment; the stray NUL after a quoted session identifier; and the
// protocol errors with whether the stream can go on after them.
#include "server/net/internal/RequestReader.h"

#include "RawClient.h"

#include <gtest/gtest.h>

using namespace oskra::server;
using namespace oskra::server::test;

namespace {

// A request as it stands on the wire and the parts the parser must take from it.
struct FormCase
{
    const char* name;
    std::string bytes;
    RequestType type;
    // What lands here depends on the form: the counted argument, the reference of a write, or a
    // field of the header such as USER in a session create.
    std::string first;
    // Filled by two forms in the table, the value of a write and the list of a session create;
    // empty for the rest.
    std::string second;
};

// Built anew on each call. A new request form gets a row here and is then tested both whole and
// bytewise.
std::vector<FormCase> forms()
{
    // The explicit length 5 keeps the bytes after the NUL, where a plain literal would end at "a".
    // It shows that a payload is taken by its count and not searched for a NUL.
    const std::string bin("a\0b\x01\xff", 5);
    return {
        {"read", dataRequest('r', "$h"), RequestType::Read, "$h", ""},
        {"read binary", dataRequest('r', bin), RequestType::Read, bin, ""},
        {"read empty", dataRequest('r', ""), RequestType::Read, "", ""},
        {"write", writeRequest("^a(1)", "0123456789"), RequestType::Write, "^a(1)", "0123456789"},
        {"write empty value", writeRequest("x", ""), RequestType::Write, "x", ""},
        {"execute", dataRequest('x', "s a=1"), RequestType::Execute, "s a=1", ""},
        {"kill", dataRequest('k', "^a"), RequestType::Kill, "^a", ""},
        {"terminal", dataRequest('t', "w 1"), RequestType::Terminal, "w 1", ""},
        {"callback answer", dataRequest('c', "ans"), RequestType::CallbackAnswer, "ans", ""},
        {"group read", "fl:4" + nul() + listOf({"$h"}), RequestType::GroupRead, listOf({"$h"}), ""},
        {"client address", "si:11" + nul() + listOf({"127.0.0.1"}), RequestType::ClientAddress,
         listOf({"127.0.0.1"}), ""},
        {"session create", "MR:cr:USER:9" + nul() + listOf({"u", "p", "a"}),
         RequestType::SessionCreate, "USER", listOf({"u", "p", "a"})},
        {"session reopen", "MR:op:123" + nul() + nul(), RequestType::SessionReopen, "123", ""},
        {"cancel group read", "MR:bfl:7" + nul() + nul(), RequestType::CancelGroupRead, "7", ""},
        {"logon", "lg:abc" + nul(), RequestType::Logon, "abc", ""},
        {"store", "st", RequestType::Store, "", ""},
    };
}

} // namespace

TEST(RequestReader, ParsesEveryFormWholeAndByteByByte)
{
    for (const FormCase& c : forms()) {
        for (bool bytewise : {false, true}) {
            RequestReader reader;
            Request r;
            // Starts as NeedMore so that the bytewise loop is entered.
            RequestReader::Status st = RequestReader::Status::NeedMore;
            if (bytewise) {
                // A trailing NUL (the one after a quoted session identifier) may remain
                // after completion; it is skipped.
                std::size_t i = 0;
                // The loop stops at the first status other than NeedMore, with i already on the
                // first byte not yet fed.
                for (; i < c.bytes.size() && st == RequestReader::Status::NeedMore; ++i) {
                    reader.feed(c.bytes.data() + i, 1);
                    st = reader.next(r);
                }
                // Feeds what the loop left over, nothing for most forms, so that both ways hand
                // the reader the same bytes before the checks below.
                reader.feed(c.bytes.substr(i));
            } else {
                reader.feed(c.bytes);
                st = reader.next(r);
            }
            // An ASSERT, since the fields of r mean nothing unless the request is complete.
            ASSERT_EQ(st, RequestReader::Status::Complete) << c.name;
            EXPECT_EQ(r.type, c.type) << c.name;
            EXPECT_EQ(r.first, c.first) << c.name;
            EXPECT_EQ(r.second, c.second) << c.name;
            // Has to run before the buffered() check: this call gets past a leftover NUL, which
            // must neither start a request nor raise an error.
            EXPECT_EQ(reader.next(r), RequestReader::Status::NeedMore) << c.name;
            EXPECT_EQ(reader.buffered(), 0u) << c.name;
        }
    }
}

TEST(RequestReader, SeveralRequestsInOneSegmentComeOutInOrder)
{
    RequestReader reader;
    // Nothing separates the three requests, so each next() must take exactly its own bytes and
    // leave the rest buffered. A wrong count in the first would spoil the types of the others.
    reader.feed(dataRequest('r', "1") + writeRequest("a", "b") + "st");
    Request r;
    ASSERT_EQ(reader.next(r), RequestReader::Status::Complete);
    EXPECT_EQ(r.type, RequestType::Read);
    ASSERT_EQ(reader.next(r), RequestReader::Status::Complete);
    EXPECT_EQ(r.type, RequestType::Write);
    ASSERT_EQ(reader.next(r), RequestReader::Status::Complete);
    EXPECT_EQ(r.type, RequestType::Store);
}

TEST(RequestReader, ErrorsAndRecovery)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        ProtocolError error;
        // Whether the connection has to end. In the table an unknown type leaves the stream
        // usable, while a header or length that cannot be relied on does not, as the start of the
        // next request is then unknown.
        bool mustClose;
    };
    // The errors must come from the header alone: the write announces 2000000 bytes of name and
    // sends none of them, and the 300 letters after "lg:" have no NUL, where waiting for more
    // would never end.
    const std::vector<Case> cases = {
        {"unknown type", "zzz" + nul(), ProtocolError::InvalidType, false},
        {"r without NUL", "rx", ProtocolError::InvalidType, false},
        {"fl misspelt", "fx:1" + nul() + "a", ProtocolError::InvalidType, false},
        {"MR unknown", "MR:zz:1" + nul(), ProtocolError::InvalidType, false},
        {"length not a number", "r" + nul() + "1a" + nul() + "x", ProtocolError::BadHeader, true},
        {"length empty", "r" + nul() + nul(), ProtocolError::BadHeader, true},
        {"length too many digits", "r" + nul() + "12345678901" + nul(), ProtocolError::BadHeader,
         true},
        {"header without end", "lg:" + std::string(300, 'a'), ProtocolError::BadHeader, true},
        {"write name too long", "w" + nul() + "2000000" + nul(), ProtocolError::TooLong, true},
    };
    for (const Case& c : cases) {
        // A new reader for each row, so no error state carries over from the row before.
        RequestReader reader;
        reader.feed(c.bytes);
        Request r;
        ASSERT_EQ(reader.next(r), RequestReader::Status::Error) << c.name;
        EXPECT_EQ(reader.error(), c.error) << c.name;
        EXPECT_EQ(reader.mustClose(), c.mustClose) << c.name;
        // Holds for both kinds of error: bytes behind the faulty part, such as the "x" after the
        // length "1a", are dropped too.
        EXPECT_EQ(reader.buffered(), 0u) << c.name;
    }
}

TEST(RequestReader, OversizePayloadIsSkippedAndTheStreamGoesOn)
{
    // The limit of 100 is below the 250 bytes of the first request and above the 2 of the second.
    RequestReader reader(100);
    const std::string big(250, 'x');
    const std::string bytes = dataRequest('x', big) + dataRequest('r', "ok");
    Request r;
    // The header "x", NUL, "250", NUL takes 6 bytes, so 4 bytes of payload come along and 246 are
    // still to be skipped.
    reader.feed(bytes.substr(0, 10)); // header and a little of the payload
    // The announced length is enough for the error; the reader does not wait for the payload.
    ASSERT_EQ(reader.next(r), RequestReader::Status::Error);
    EXPECT_EQ(reader.error(), ProtocolError::TooLong);
    EXPECT_FALSE(reader.mustClose());
    // next() is not called in this loop, so the reader must remember across feeds how much is left
    // to skip. One byte too many or too few would garble the read request that follows.
    for (std::size_t i = 10; i < bytes.size(); ++i) // the rest trickles in
        reader.feed(bytes.data() + i, 1);
    ASSERT_EQ(reader.next(r), RequestReader::Status::Complete);
    EXPECT_EQ(r.type, RequestType::Read);
    EXPECT_EQ(r.first, "ok");
}

TEST(RequestReader, DecodesListElements)
{
    // A round trip through listOf(): the empty string must survive as an element, and 300
    // characters need more than a single length byte.
    EXPECT_EQ(decodeList(listOf({"u", "", std::string(300, 'p')})),
              (std::vector<std::string>{"u", "", std::string(300, 'p')}));
    // The first byte of an element counts the whole element, itself included: 3 bytes give the
    // integer 5, 2 bytes give -1, and a lone 1 is an empty element.
    EXPECT_EQ(decodeList(std::string("\x03\x04\x05\x02\x05\x01", 6)),
              (std::vector<std::string>{"5", "-1", ""}));
    // The first byte claims 9 bytes where 4 exist, and the result is an empty list. The literal is
    // split because "\x01ab" would be read as one hex escape.
    EXPECT_TRUE(decodeList(std::string("\x09\x01"
                                       "ab",
                                       4))
                    .empty()); // runs past the end
    // A length byte of 0 cannot be valid, as it would not even cover itself; this too gives an
    // empty list.
    EXPECT_TRUE(decodeList(std::string("\x00\x05", 2)).empty());
}
