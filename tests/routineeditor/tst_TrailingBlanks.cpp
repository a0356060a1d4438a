// Saving a routine leaves no blanks at the ends of its lines, on the server and in the
// window, and the trim is one step Undo takes back.
#include "tests/routineeditor/MainFormFixture.h"

#include <Qsci/qsciscintilla.h>

TEST_F(MainFormTest, SavingTrimsTrailingBlanksOnTheServerAndInTheWindow)
{
    putRoutine("TRIMT", "INT", {"TRIMT q"});
    TChildForm* window = openRoutine("TRIMT", "INT");
    ASSERT_NE(window, nullptr);
    window->SynEdit->setText("TRIMT ; blanks after   \n s a=1 \t \n   \n\tw \"a  \"\t\n q\n");
    window->SynEdit->setFocus();
    form->miSave->trigger();
    ASSERT_FALSE(window->Modified());

    const std::vector<std::string> expected{"TRIMT ; blanks after", " s a=1", "", "\tw \"a  \"",
                                            " q"};
    EXPECT_EQ(window->Lines(), expected);
    // An empty line is stored as one blank, the line start of an empty line.
    const std::vector<std::string> stored{"TRIMT ; blanks after", " s a=1", " ", "\tw \"a  \"",
                                          " q"};
    for (std::size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(connect.Read("^ROUTINE(\"TRIMT\"," + std::to_string(i + 1) + ")"), stored[i])
            << "line " << i + 1;

    window->SynEdit->undo();
    EXPECT_EQ(window->Lines()[0], "TRIMT ; blanks after   ");
    EXPECT_EQ(window->Lines()[1], " s a=1 \t ");
}
