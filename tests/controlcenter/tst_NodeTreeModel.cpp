// The tree model over the node payloads: captions, images from the payloads, exact
// lookup of a child, and the payloads destroyed with their nodes.
#include "controlcenter/NodeImages.h"
#include "controlcenter/NodeTreeModel.h"

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace oskra::controlcenter;

namespace {

// Tests the tree model with a payload whose live instances can be counted. Each CountedNode adds
// one to the test's counter when built and takes one off when destroyed, so the counter shows
// whether the model has released what addNode handed over. The counter is held by reference and
// must outlive the model, which is why the tests declare it first.
class CountedNode : public TBaseNode
{
public:
    CountedNode(int image, int& alive) : m_image(image), m_alive(alive) { ++m_alive; }
    ~CountedNode() override { --m_alive; }

    void ExportCSV(std::vector<std::string>& lines, char, bool) override { lines.clear(); }
    void Activate() override {}
    int GetImageIndex() const override { return m_image; }
    void Refresh() override {}

private:
    int m_image;
    int& m_alive;
};

TEST(NodeTreeModelTest, HoldsCaptionsAndPayloadImagesInATree)
{
    int alive = 0;
    TNodeTreeModel model;
    // The tester follows the model's signals and checks its consistency on each change. In Fatal
    // mode a violation ends the whole test program.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QModelIndex root = model.addNode(
        {}, "Databases", std::make_unique<CountedNode>(NodeImage::DatabaseList, alive));
    const QModelIndex user =
        model.addNode(root, "USER", std::make_unique<CountedNode>(NodeImage::Database, alive));
    // The plain indexes taken above stay usable because addNode appends, which leaves the earlier
    // rows where they were.
    model.addNode(user, "Globals", std::make_unique<CountedNode>(NodeImage::Global, alive));
    model.addNode({}, "Jobs", std::make_unique<CountedNode>(NodeImage::Job, alive));

    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rowCount(root), 1);
    EXPECT_EQ(model.caption(model.index(0, 0, user)), "Globals");
    EXPECT_EQ(model.parent(model.index(0, 0, user)), user);
    EXPECT_EQ(model.payload(user)->GetImageIndex(), NodeImage::Database);
    const QIcon icon = qvariant_cast<QIcon>(model.data(user, Qt::DecorationRole));
    // QIcon has no equality operator, so both icons are drawn at 16 by 16 and the images compared.
    EXPECT_EQ(icon.pixmap(16, 16).toImage(),
              NodeImageIcon(NodeImage::Database).pixmap(16, 16).toImage());
    EXPECT_EQ(model.payload({}), nullptr);
}

TEST(NodeTreeModelTest, FindsAChildByItsExactCaption)
{
    int alive = 0;
    TNodeTreeModel model;
    const QModelIndex root =
        model.addNode({}, "Databases", std::make_unique<CountedNode>(2, alive));
    model.addNode(root, "USER", std::make_unique<CountedNode>(3, alive));
    model.addNode(root, "user2", std::make_unique<CountedNode>(3, alive));
    EXPECT_EQ(model.findChild(root, "USER").row(), 0);
    EXPECT_EQ(model.findChild(root, "user2").row(), 1);
    // The name "user" differs from USER in case and is also the start of user2, while "USE" is the
    // start of USER. Neither may match.
    EXPECT_FALSE(model.findChild(root, "user").isValid());
    EXPECT_FALSE(model.findChild(root, "USE").isValid());
}

TEST(NodeTreeModelTest, ClearingDestroysEveryPayload)
{
    int alive = 0;
    {
        TNodeTreeModel model;
        const QModelIndex root = model.addNode({}, "A", std::make_unique<CountedNode>(2, alive));
        model.addNode(root, "B", std::make_unique<CountedNode>(3, alive));
        model.addNode({}, "C", std::make_unique<CountedNode>(0, alive));
        EXPECT_EQ(alive, 3);
        model.clear();
        EXPECT_EQ(alive, 0);
        EXPECT_EQ(model.rowCount(), 0);
        // Added after the clear so that the end of the scope also shows the model's destructor
        // releasing a payload: the counter goes from 0 to 1 and back to 0.
        model.addNode({}, "D", std::make_unique<CountedNode>(0, alive));
    }
    EXPECT_EQ(alive, 0);
}

} // namespace
