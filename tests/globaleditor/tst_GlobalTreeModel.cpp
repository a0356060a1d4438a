// The global tree model without a display, filled by the browsing functions from a
// scripted server: the rows, captions and references of a page and of the next one, the
// "..." row coming and going, which rows offer children, a wildcard result's chain, and
// rows removed as after a Kill. A model tester checks every change keeps the model
// consistent for a view.
#include "globaleditor/GlobalBrowse.h"
#include "globaleditor/GlobalTreeModel.h"
#include "mvalue/MList.h"
#include "tests/globaleditor/ScriptedAccess.h"
#include "tests/globaleditor/TreeReaders.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace oskra::mvalue;

using namespace oskra::globaleditor;

namespace {

using Captions = std::vector<std::string>;

class GlobalTreeModelTest : public ::testing::Test
{
protected:
    // Scripts one level of ^G: each subscript with its $DATA and, for 1 and 11, a value;
    // $O after the last one answers "".
    void scriptLevel(const std::vector<std::vector<std::string>>& nodes)
    {
        std::string previous;
        for (const auto& n : nodes) {
            const std::string reference = "^G(\"" + n[0] + "\")";
            server.replies["R $O(@getmp) @ ^G(\"" + previous + "\")"] = n[0];
            server.replies["R $d(@getmp) @ " + reference] = n[1];
            if (n.size() > 2)
                server.replies["R @getmp @ " + reference] = n[2];
            previous = n[0];
        }
    }

    QModelIndex addTop()
    {
        return model.appendNode({}, std::make_unique<TMNode>("^G("), "^G", true);
    }

    GlobalTreeModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    ScriptedAccess server;
    ValueDisplayOptions options;
};

TEST_F(GlobalTreeModelTest, PagesFillTheLevelAndTheMarkerStandsForTheRest)
{
    scriptLevel({{"a", "1", "va"}, {"b", "11", "vb"}, {"c", "10"}, {"d", "1", "vd"}});
    options.Times = 1;
    const QModelIndex top = addTop();
    EXPECT_TRUE(model.needsLevel(top));

    GEAddSubnodes(model, top, {}, server, options);
    EXPECT_EQ(childCaptions(model, top), (Captions{"^G(\"a\")=va", "^G(\"b\")=vb", "..."}));
    const QModelIndex marker = model.index(2, 0, top);
    EXPECT_TRUE(model.isContinuationMarker(marker));
    EXPECT_EQ(model.node(marker), nullptr);
    EXPECT_FALSE(model.hasChildren(marker));
    EXPECT_FALSE(model.needsLevel(top));

    server.requests.clear();
    std::vector<QModelIndex> selected;
    const QModelIndex first = FetchNextPage(model, top, server, options,
                                            [&](const QModelIndex& i) { selected.push_back(i); });
    // The page continues after the last node, not after the marker.
    EXPECT_EQ(server.requests,
              (std::vector<std::string>{"W getmp=^G(\"b\")", "R $O(@getmp)", "W getmp=^G(\"c\")",
                                        "R $d(@getmp)", "W getmp=^G(\"c\")", "R $O(@getmp)",
                                        "W getmp=^G(\"d\")", "R $d(@getmp)", "R @getmp"}));
    EXPECT_EQ(childCaptions(model, top),
              (Captions{"^G(\"a\")=va", "^G(\"b\")=vb", "^G(\"c\")", "^G(\"d\")=vd", "..."}));
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(caption(selected[0]), "^G(\"c\")");
    EXPECT_EQ(first, model.index(2, 0, top));

    // Which rows offer children follows $DATA: 10 and 11 do, 1 does not.
    struct Row
    {
        int row;
        const char* reference;
        bool expandable;
    };
    for (const Row& r : {Row{0, "^G(\"a\"", false}, Row{1, "^G(\"b\"", true},
                         Row{2, "^G(\"c\"", true}, Row{3, "^G(\"d\"", false}}) {
        const QModelIndex index = model.index(r.row, 0, top);
        ASSERT_NE(model.node(index), nullptr) << r.reference;
        EXPECT_EQ(model.node(index)->Reference, r.reference);
        EXPECT_EQ(model.hasChildren(index), r.expandable) << r.reference;
        EXPECT_EQ(model.parent(index), top);
    }

    // The end of the level: nothing new, the marker goes, nothing is selected.
    selected.clear();
    EXPECT_FALSE(FetchNextPage(model, top, server, options, [&](const QModelIndex& i) {
                     selected.push_back(i);
                 }).isValid());
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(model.rowCount(top), 4);
    EXPECT_FALSE(model.isContinuationMarker(model.index(3, 0, top)));

    // Without a marker there is no next page to ask for.
    server.requests.clear();
    EXPECT_FALSE(FetchNextPage(model, top, server, options).isValid());
    EXPECT_TRUE(server.requests.empty());
}

TEST_F(GlobalTreeModelTest, AnEmptyPageEndsWithoutAMarker)
{
    const QModelIndex top = addTop();
    GEAddSubnodes(model, top, {}, server, options);
    EXPECT_EQ(model.rowCount(top), 0);
    EXPECT_EQ(server.requests, (std::vector<std::string>{"W getmp=^G(\"\")", "R $O(@getmp)"}));
}

TEST_F(GlobalTreeModelTest, AWildcardResultIsAChainWithoutNodeData)
{
    server.replies["R li"] =
        TMList::MakeStringList("^G") + TMList::MakeStringList("x") + TMList::MakeStringList("y");
    server.replies["R $D(^G(\"x\"))"] = "10";
    server.replies["R $D(^G(\"x\",\"y\"))"] = "1";
    server.replies["R ^G(\"x\",\"y\")"] = "deep";
    const QModelIndex found = AddReferencePath(model, "ref", server, options);
    EXPECT_EQ(childCaptions(model), (Captions{"^G"}));
    const QModelIndex level1 = treeRow(model, {0, 0});
    EXPECT_EQ(caption(level1), "^G(\"x\")");
    EXPECT_EQ(found, treeRow(model, {0, 0, 0}));
    EXPECT_EQ(caption(found), "^G(\"x\",\"y\")=deep");
    for (const QModelIndex& index : {treeRow(model, {0}), level1, found})
        EXPECT_EQ(model.node(index), nullptr);
    // The chain can be opened down to the found node, which has nothing below.
    EXPECT_TRUE(model.hasChildren(level1));
    EXPECT_FALSE(model.hasChildren(found));
}

TEST_F(GlobalTreeModelTest, RemovingARowKeepsItsSiblingsAndDropsWhatIsBelowIt)
{
    const QModelIndex top = addTop();
    for (const char* s : {"1", "2", "3"})
        model.appendNode(top, std::make_unique<TMNode>(std::string("^G(\"") + s + "\""),
                         std::string("^G(\"") + s + "\")", true);
    const QModelIndex second = model.index(1, 0, top);
    model.appendNode(second, std::make_unique<TMNode>("^G(\"2\",\"x\""), "^G(\"2\",\"x\")", false);
    const QPersistentModelIndex third = model.index(2, 0, top);

    model.removeNode(second);
    EXPECT_EQ(childCaptions(model, top), (Captions{"^G(\"1\")", "^G(\"3\")"}));
    EXPECT_EQ(third.row(), 1);
    EXPECT_EQ(model.node(third)->Reference, "^G(\"3\"");
    EXPECT_EQ(model.node(third)->TreeNode, model.node(model.index(1, 0, top))->TreeNode);

    model.removeNode(model.index(0, 0, top));
    model.removeNode(model.index(0, 0, top));
    EXPECT_EQ(model.rowCount(top), 0);
    EXPECT_FALSE(third.isValid());
    // A level emptied by Kill is fetched again when opened.
    EXPECT_TRUE(model.needsLevel(top));

    model.removeNode(top);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(GlobalTreeModelTest, CaptionsShowControlPlaceholdersAsBoxes)
{
    const QModelIndex row = model.appendNode({}, nullptr, "^G(\"a\x7f\")=v", false);
    EXPECT_EQ(model.caption(row), "^G(\"a\x7f\")=v");
    EXPECT_EQ(model.data(row).toString(), QString::fromUtf8("^G(\"a\u25A1\")=v"));
    model.setCaption(row, "^G(\"a\x7f\")=w");
    EXPECT_EQ(model.data(row).toString(), QString::fromUtf8("^G(\"a\u25A1\")=w"));
}

} // namespace
