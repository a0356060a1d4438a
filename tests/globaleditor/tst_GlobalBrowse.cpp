// The browsing functions against a real oskrad with the SAMPLES data: the exact requests
// of one level, paging by Times with the "..." marker (100 subscripts, exactly 41, a
// page size of 11), a node with $DATA 11, paging across a subscript holding a quote, the
// wildcard search, and the references that must never reach the server.
#include "tests/globaleditor/GlobalEditorTestSupport.h"

#include "globaleditor/GlobalBrowse.h"
#include "globaleditor/GlobalReference.h"
#include "tests/harness/MessageBoxScript.h"

#include <QTreeView>
#include <QWidget>

using namespace oskra::globaleditor;
using namespace oskra::platform;

namespace {

// The tests browse through a recorder laid over a live connection, then compare the requests it
// logged with the rows left in the model. A reference goes in through enter(), which fills the
// tree, and later pages come from GENextBtnClick, which starts from what the tree already holds.
// Test data is written and killed on the connection itself, so it never shows in the recorder.
// Calls that cost requests are counted from a cleared recorder when only their own share matters.
class GlobalBrowseTest : public ServerTest
{
protected:
    // Enter in the reference box.
    void enter(const std::string& reference)
    {
        // The handler takes the key by reference and sets it to 0 once it has dealt with it, so
        // the check below also proves that Enter was consumed.
        int key = Qt::Key_Return;
        GEReferenceEditKeyDown(&form, key, Qt::NoModifier, &tree, recorder, reference, options);
        EXPECT_EQ(key, 0);
    }

    // The tree is declared after the model, so it is destroyed first, while the model it shows
    // still exists.
    QWidget form;
    GlobalTreeModel model;
    QTreeView tree;

public:
    // The Enter and Next handlers are given only the view, so the model must be attached before
    // either is called.
    GlobalBrowseTest() { tree.setModel(&model); }
};

TEST_F(GlobalBrowseTest, OneLevelSendsOrderDataAndValueRequestsPerNode)
{
    enter("^Person");
    // Two requests test the global itself. Each node then costs five: set getmp and ask $O for the
    // next subscript, set getmp to that node, then read its $d and its value. Three nodes are
    // fewer than a page, so a last $O has to find the end: 2 + 3 * 5 + 2 = 19 requests.
    const std::vector<std::string> expected = {
        "W getmp=^Person",
        "R $D(@getmp)",
        "W getmp=^Person(\"\")",
        "R $O(@getmp)",
        "W getmp=^Person(\"1\")",
        "R $d(@getmp)",
        "R @getmp",
        "W getmp=^Person(\"1\")",
        "R $O(@getmp)",
        "W getmp=^Person(\"2\")",
        "R $d(@getmp)",
        "R @getmp",
        "W getmp=^Person(\"2\")",
        "R $O(@getmp)",
        "W getmp=^Person(\"10\")",
        "R $d(@getmp)",
        "R @getmp",
        "W getmp=^Person(\"10\")",
        "R $O(@getmp)",
    };
    EXPECT_EQ(recorder.requests, expected);
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex top = treeRow(model, {0});
    EXPECT_EQ(caption(top), "^Person");
    EXPECT_TRUE(tree.isExpanded(top));
    // A node's Reference is kept without its closing parenthesis, so that a further subscript can
    // be appended to it.
    EXPECT_EQ(model.node(top)->Reference, "^Person(");
    EXPECT_EQ(childCaptions(model, top),
              (std::vector<std::string>{"^Person(\"1\")=Ann Lee", "^Person(\"2\")=Bo Mets",
                                        "^Person(\"10\")=Cai Oja"}));
}

TEST_F(GlobalBrowseTest, DataElevenShowsItsValueAndExpandsOnDemand)
{
    enter("^Person");
    const QModelIndex first = treeRow(model, {0, 0});
    ASSERT_TRUE(first.isValid());
    // $DATA 11 means a value and descendants. The row offers to expand while it has no child rows
    // yet, and needsLevel tells this state from a level already loaded.
    EXPECT_TRUE(model.hasChildren(first));
    EXPECT_EQ(model.rowCount(first), 0);
    EXPECT_TRUE(model.needsLevel(first));
    GEAddSubnodes(model, first, {}, recorder, options);
    EXPECT_FALSE(model.needsLevel(first));
    EXPECT_EQ(childCaptions(model, first),
              (std::vector<std::string>{"^Person(\"1\",\"address\")", "^Person(\"1\",\"phone\")",
                                        "^Person(\"1\",\"visits\")"}));
    EXPECT_EQ(model.node(model.index(0, 0, first))->Reference, "^Person(\"1\",\"address\"");
}

TEST_F(GlobalBrowseTest, HundredSubscriptsPageByFortyOne)
{
    enter("^Wide");
    const QModelIndex top = treeRow(model, {0});
    ASSERT_TRUE(top.isValid());
    // 41 nodes with values: five requests each; the page ends by count, no last $O.
    EXPECT_EQ(recorder.requests.size(), 2u + 41 * 5);
    // 41 nodes plus the "..." row, which counts as a row of the model but stands for no node.
    ASSERT_EQ(model.rowCount(top), 42);
    EXPECT_EQ(caption(model.index(40, 0, top)), "^Wide(\"41\")=item 41");
    EXPECT_TRUE(model.isContinuationMarker(model.index(41, 0, top)));

    int clicks = 0;
    recorder.requests.clear();
    // The current row is an ordinary node, not the marker: Next must still extend the level at its
    // end.
    tree.setCurrentIndex(model.index(3, 0, top));
    GENextBtnClick([&] { ++clicks; }, &tree, recorder, options);
    EXPECT_EQ(recorder.requests.size(), 41u * 5);
    // The marker gives way to 41 new nodes and a new marker: 41 + 41 + 1 = 83. The last node
    // loaded, row 81, becomes the current one, and the next call continues from there.
    ASSERT_EQ(model.rowCount(top), 83);
    EXPECT_EQ(caption(model.index(81, 0, top)), "^Wide(\"82\")=item 82");
    EXPECT_TRUE(model.isContinuationMarker(model.index(82, 0, top)));
    EXPECT_EQ(tree.currentIndex(), model.index(81, 0, top));
    EXPECT_EQ(clicks, 1);

    recorder.requests.clear();
    GENextBtnClick([&] { ++clicks; }, &tree, recorder, options);
    // 18 nodes, then the $O that finds the end.
    EXPECT_EQ(recorder.requests.size(), 18u * 5 + 2);
    ASSERT_EQ(model.rowCount(top), 100);
    EXPECT_EQ(caption(model.index(99, 0, top)), "^Wide(\"100\")=item 100");
    // Checking each row in turn would show a node skipped or repeated where pages join, at 41/42
    // and 82/83.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(caption(model.index(i, 0, top)),
                  "^Wide(\"" + std::to_string(i + 1) + "\")=item " + std::to_string(i + 1));
}

TEST_F(GlobalBrowseTest, ExactlyFortyOneShowsMarkerThatNextOnlyRemoves)
{
    enter("^Wide41");
    const QModelIndex top = treeRow(model, {0});
    ASSERT_EQ(model.rowCount(top), 42);
    EXPECT_TRUE(model.isContinuationMarker(model.index(41, 0, top)));
    recorder.requests.clear();
    // A full page cannot tell whether more nodes follow. Here the single $O after "41" finds none,
    // so the marker goes and no row is added.
    GENextBtnClick({}, &tree, recorder, options);
    EXPECT_EQ(recorder.requests,
              (std::vector<std::string>{"W getmp=^Wide41(\"41\")", "R $O(@getmp)"}));
    EXPECT_EQ(model.rowCount(top), 41);
    EXPECT_FALSE(model.isContinuationMarker(model.index(40, 0, top)));
    // No marker left: Next does nothing.
    recorder.requests.clear();
    GENextBtnClick({}, &tree, recorder, options);
    EXPECT_TRUE(recorder.requests.empty());
}

TEST_F(GlobalBrowseTest, FetchCountTenGivesPagesOfEleven)
{
    // A page holds Times + 1 nodes, so 10 gives 11 rows and a marker, and after Next 22 rows and a
    // marker.
    options.Times = 10;
    enter("^Wide");
    const QModelIndex top = treeRow(model, {0});
    ASSERT_EQ(model.rowCount(top), 12);
    EXPECT_TRUE(model.isContinuationMarker(model.index(11, 0, top)));
    GENextBtnClick({}, &tree, recorder, options);
    ASSERT_EQ(model.rowCount(top), 23);
    EXPECT_EQ(caption(model.index(21, 0, top)), "^Wide(\"22\")=item 22");
}

TEST_F(GlobalBrowseTest, PagingContinuesAfterSubscriptHoldingQuote)
{
    // Another test stores different nodes under this name, so it is emptied first to keep the row
    // counts exact.
    connect.Kill("^GEQuote");
    for (const char* s : {"a", "b\"c", "d", "e"})
        put("^GEQuote(\"" + DoubleQuotas(s) + "\")", std::string("v ") + s);
    // Pages of two, so the first page ends on the subscript with the quote and Next must resume
    // from it.
    options.Times = 1;
    enter("^GEQuote");
    const QModelIndex top = treeRow(model, {0});
    ASSERT_EQ(model.rowCount(top), 3);
    EXPECT_EQ(caption(model.index(1, 0, top)), "^GEQuote(\"b\"\"c\")=v b\"c");
    // The quote stays doubled in Reference, so closing the parenthesis gives a valid reference to
    // resume from, as the first request below shows.
    EXPECT_EQ(model.node(model.index(1, 0, top))->Reference, "^GEQuote(\"b\"\"c\"");
    recorder.requests.clear();
    GENextBtnClick({}, &tree, recorder, options);
    EXPECT_EQ(recorder.requests.front(), "W getmp=^GEQuote(\"b\"\"c\")");
    // The second page is full too, so a marker stands for what may follow.
    EXPECT_EQ(childCaptions(model, top),
              (std::vector<std::string>{"^GEQuote(\"a\")=v a", "^GEQuote(\"b\"\"c\")=v b\"c",
                                        "^GEQuote(\"d\")=v d", "^GEQuote(\"e\")=v e", "..."}));
    GENextBtnClick({}, &tree, recorder, options);
    EXPECT_EQ(model.rowCount(top), 4);
}

TEST_F(GlobalBrowseTest, SubscriptedReferenceShowsThatNode)
{
    enter("^Person(\"2\",\"phone\")");
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex top = treeRow(model, {0});
    EXPECT_EQ(caption(top), "^Person(\"2\",\"phone\")");
    EXPECT_EQ(model.node(top)->Reference, "^Person(\"2\",\"phone\"");
    EXPECT_EQ(childCaptions(model, top),
              (std::vector<std::string>{"^Person(\"2\",\"phone\",\"1\")=555-0101",
                                        "^Person(\"2\",\"phone\",\"2\")=555-0199"}));
}

TEST_F(GlobalBrowseTest, MissingGlobalEmptiesTheTree)
{
    // A filled tree comes first, so that the empty one afterwards is the work of the second Enter.
    enter("^Person");
    ASSERT_EQ(model.rowCount(), 1);
    recorder.requests.clear();
    enter("^GENoSuchGlobal");
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(recorder.requests,
              (std::vector<std::string>{"W getmp=^GENoSuchGlobal", "R $D(@getmp)"}));
}

TEST_F(GlobalBrowseTest, RefusedReferencesSendNothing)
{
    struct Case
    {
        std::string reference;
        std::string message; // a part of the message; empty when none is shown
        // Whether the refusal also clears the tree, or leaves the rows shown before.
        bool emptied;
    };
    const std::string illegal = IllegalReferenceMessage;
    // The server evaluates a reference through @getmp, so more than a plain one could act there: a
    // command after the parenthesis, a $$ call, an indirection, or $I, which changes the node it
    // names.
    const Case cases[] = {
        {"", "", true},
        {"^|\"X\"|A", illegal, true},
        {"Person", illegal, true},
        {"^Person(1) k ^Wide(2)", "follows the reference", true},
        {"^Person($$x^y)", "\"$$\"", true},
        {"^Person(@x)", "\"@\"", true},
        {"^Person($I(^Wide))", "$I is not", true},
        {"^Pers*on k ^Wide(*)", "wildcard search needs a global name", true},
        {"^Person(1", "", false}, // unclosed: nothing happens
    };
    for (const Case& c : cases) {
        MessageBoxScript messages;
        form.setWindowTitle("Oskra Global Editor");
        // One row is shown before each case, so a tree left alone (1) differs from one emptied
        // (0).
        enter("^Person");
        recorder.requests.clear();
        enter(c.reference);
        EXPECT_TRUE(recorder.requests.empty()) << c.reference;
        EXPECT_EQ(model.rowCount(), c.emptied ? 0 : 1) << c.reference;
        ASSERT_EQ(messages.count(), c.message.empty() ? 0 : 1) << c.reference;
        if (!c.message.empty()) {
            const std::string text = toBytes(messages.calls()[0].text);
            EXPECT_NE(text.find(c.message), std::string::npos) << text;
            // The general message does not have to quote the reference; the specific ones must.
            if (c.message != illegal) {
                EXPECT_NE(text.find(c.reference), std::string::npos) << text;
            }
            EXPECT_EQ(messages.calls()[0].caption, "Oskra Global Editor");
            EXPECT_EQ(messages.calls()[0].icon, QMessageBox::Critical);
        }
    }
}

TEST_F(GlobalBrowseTest, WildcardSearchWalksTheGlobalWithQuery)
{
    enter("^Wide(1*)");
    // Matches: 1, 10..19, 100. Each shows as the name with one child.
    ASSERT_EQ(model.rowCount(), 12);
    EXPECT_EQ(caption(treeRow(model, {0})), "^Wide");
    EXPECT_EQ(childCaptions(model, treeRow(model, {0})),
              (std::vector<std::string>{"^Wide(\"1\")=item 1"}));
    EXPECT_EQ(childCaptions(model, treeRow(model, {11})),
              (std::vector<std::string>{"^Wide(\"100\")=item 100"}));
    // One Write of ref; $Q and its read for 100 nodes and the end; per match the path
    // command, its read, and $D and the value of the one level.
    EXPECT_EQ(recorder.requests.size(), 1u + 101 * 2 + 12 * 4);
    // The search keeps its place in the server variable ref, which $Q moves on node by node, where
    // level browsing uses getmp.
    EXPECT_EQ(recorder.requests[0], "W ref=^Wide");
    EXPECT_EQ(recorder.requests[1], "X s ref=$Q(@ref)");
    EXPECT_EQ(recorder.requests[2], "R ref");
}

TEST_F(GlobalBrowseTest, WildcardResultsWithQuotesStillShowTheirValues)
{
    connect.Kill("^GEQuote");
    put("^GEQuote(\"x\",\"b\"\"c\")", "deep");
    put("^GEQuote(\"y\")", "other");
    // The fixed first subscript limits the matches to "x", so the node under "y" must not appear.
    enter("^GEQuote(\"x\",*)");
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex level1 = treeRow(model, {0, 0});
    ASSERT_TRUE(level1.isValid());
    // The node between has no value of its own, so its caption carries no "=".
    EXPECT_EQ(caption(level1), "^GEQuote(\"x\")");
    ASSERT_EQ(model.rowCount(level1), 1);
    EXPECT_EQ(caption(model.index(0, 0, level1)), "^GEQuote(\"x\",\"b\"\"c\")=deep");
    // The chain is shown open down to the found node.
    EXPECT_TRUE(tree.isExpanded(treeRow(model, {0})));
    EXPECT_TRUE(tree.isExpanded(level1));
}

} // namespace
