/*
 * Runs short M lines through the engine to check assignment, loops, left-to-right arithmetic,
 * $ORDER and error text.
 */
#include "EngineFixture.h"
namespace oskra::server::test {
TEST_F(EngineTest, Smoke)
{
    EXPECT_EQ(run("s x=1 w x,!"), "1\n");
    EXPECT_EQ(run("f i=1:1:3 w i"), "123");
    EXPECT_EQ(value("1+2*3"), "9");
    EXPECT_EQ(run("s ^a(1)=5,^a(2)=6 s n=\"\" f  s n=$o(^a(n)) q:n=\"\"  w n,\"=\",^a(n),\" \""), "1=5 2=6 ");
    EXPECT_EQ(errorOf("w y"), "<UNDEFINED> *y");
}
}
