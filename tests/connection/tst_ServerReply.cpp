// The text a message shows for a reply: an error reply's M error text without the frame's
// marker and closing NUL; other replies without the NUL; no NUL byte ever reaches a box.
#include "connection/ServerReply.h"

#include <gtest/gtest.h>

using namespace std::string_literals;
using oskra::connection::ReplyMessageText;
using oskra::connection::ServerErrorText;

TEST(ServerReply, ErrorRepliesGiveTheirMErrorText)
{
    const struct
    {
        std::string reply;
        std::optional<std::string> error;
        std::string message;
    } cases[] = {
        {"<ERROR><NAMESPACE> *NOSUCH\0"s, "<NAMESPACE> *NOSUCH", "<NAMESPACE> *NOSUCH"},
        {"<ERROR><UNDEFINED>x+1^R *x"s, "<UNDEFINED>x+1^R *x", "<UNDEFINED>x+1^R *x"},
        {"<ERROR>\0"s, "", ""},
        {"<ERROR>a\0b\0"s, "a b", "a b"},
        {"42\0"s, std::nullopt, "42"},
        {"", std::nullopt, ""},
        {"Invalid database name: a\"b", std::nullopt, "Invalid database name: a\"b"},
        {"x<ERROR>\0"s, std::nullopt, "x<ERROR>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ServerErrorText(c.reply), c.error) << c.reply;
        EXPECT_EQ(ReplyMessageText(c.reply), c.message) << c.reply;
    }
}
