// The object lists' model and its two views without a server: the cells and images the
// views are given, one selection shared by the detailed report and the plain list (made
// by clicks in either, read back in list order), a new listing dropping the selection,
// and the double-click and pop-up requests of both views.
#include "controlcenter/NodeImages.h"
#include "controlcenter/ObjectListModel.h"
#include "controlcenter/ObjectListView.h"

#include <QApplication>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace oskra::controlcenter;

namespace {

std::vector<ObjectRow> someRoutines()
{
    return {{"A.INT", "2026-01-02   03:04:05", "INT"},
            {"B.MAC", "", "MAC"},
            {"C.INC", "2026-02-03   04:05:06", "INC"},
            {"D.INT", "", "INT"}};
}

// A shown list of the four routines in the given view.
struct ShownList
{
    explicit ShownList(ListViewStyle style, bool multiSelect = true)
        : list(nullptr, "lvTest", {{"Routine Name", 120}, {"Date Change", 0}}, multiSelect)
    {
        list.model().setRows(someRoutines());
        list.setViewStyle(style);
        list.resize(400, 300);
        list.show();
        QApplication::processEvents();
    }

    void click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QAbstractItemView* view = list.currentView();
        const QRect rect = view->visualRect(list.model().index(row, 0));
        ASSERT_FALSE(rect.isEmpty()) << row;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, rect.center());
    }

    ObjectListView list;
};

} // namespace

TEST(ObjectListView, TheModelGivesCaptionsDatesAndImages)
{
    ObjectListModel model({"Routine Name", "Date Change"});
    model.setRows(someRoutines(), {NodeImage::Routine, NodeImage::MacroRoutine});
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Date Change");
    EXPECT_EQ(model.index(1, 0).data().toString(), "B.MAC");
    EXPECT_EQ(model.index(0, 1).data().toString(), "2026-01-02   03:04:05");
    EXPECT_EQ(model.index(1, 1).data().toString(), "");
    EXPECT_EQ(model.cell(2, 1), "2026-02-03   04:05:06");
    EXPECT_FALSE(model.index(1, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_FALSE(model.index(0, 1).data(Qt::DecorationRole).isValid()); // captions only
    EXPECT_FALSE(model.index(2, 0).data(Qt::DecorationRole).isValid()); // no image given

    ObjectListModel globals({"Global Name"});
    globals.setRows({{"^A", "", ""}});
    EXPECT_EQ(globals.columnCount(), 1);
    EXPECT_EQ(globals.index(0, 0).data().toString(), "^A");
}

TEST(ObjectListView, ClicksInEitherViewSelectTheSameRows)
{
    for (ListViewStyle style : {ListViewStyle::Report, ListViewStyle::List}) {
        ShownList shown(style);
        shown.click(3);
        shown.click(1, Qt::ControlModifier);
        EXPECT_EQ(shown.list.selectedRows(), (std::vector<int>{1, 3})) << int(style);

        // The other view shows the same selection, and a click there replaces it.
        const ListViewStyle other =
            style == ListViewStyle::Report ? ListViewStyle::List : ListViewStyle::Report;
        shown.list.setViewStyle(other);
        QApplication::processEvents();
        EXPECT_EQ(shown.list.selectedRows(), (std::vector<int>{1, 3})) << int(style);
        EXPECT_TRUE(
            shown.list.currentView()->selectionModel()->isSelected(shown.list.model().index(3, 0)));
        shown.click(2);
        EXPECT_EQ(shown.list.selectedRows(), std::vector<int>{2}) << int(style);
    }
}

TEST(ObjectListView, ASingleSelectionListKeepsOneRow)
{
    ShownList shown(ListViewStyle::List, false);
    shown.click(0);
    shown.click(2, Qt::ControlModifier);
    EXPECT_EQ(shown.list.selectedRows(), std::vector<int>{2});
}

TEST(ObjectListView, ANewListingDropsTheSelection)
{
    ShownList shown(ListViewStyle::Report);
    shown.list.selectRows({0, 2});
    ASSERT_EQ(shown.list.selectedRows(), (std::vector<int>{0, 2}));
    // Rows kept by position would be other names after a refresh.
    shown.list.model().setRows({{"E.INT", "", "INT"}, {"A.INT", "", "INT"}});
    EXPECT_TRUE(shown.list.selectedRows().empty());
}

TEST(ObjectListView, DoubleClickAndPopUpComeFromBothViews)
{
    for (ListViewStyle style : {ListViewStyle::Report, ListViewStyle::List}) {
        ShownList shown(style);
        QSignalSpy activated(&shown.list, &ObjectListView::itemActivated);
        QSignalSpy menu(&shown.list, &ObjectListView::contextMenuAt);
        QAbstractItemView* view = shown.list.currentView();
        const QPoint at = view->visualRect(shown.list.model().index(1, 0)).center();
        // A double-click as the window system delivers it: a click, then the second press.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_EQ(activated.count(), 1) << int(style);

        emit view->customContextMenuRequested(at);
        ASSERT_EQ(menu.count(), 1) << int(style);
        EXPECT_EQ(menu.first().first().toPoint(), view->viewport()->mapToGlobal(at));

        EXPECT_TRUE(shown.list.holds(view->viewport()));
        EXPECT_TRUE(shown.list.holds(view));
        EXPECT_FALSE(shown.list.holds(nullptr));
    }
}
