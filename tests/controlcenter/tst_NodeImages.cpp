// The shared image list: every index the tree and the lists use has a picture, each
// distinct from the others, and an index without one gives nothing.
#include "controlcenter/NodeImages.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <set>

using namespace oskra::controlcenter;

namespace {

constexpr int kUsedIndexes[] = {NodeImage::Job,          NodeImage::Log,
                                NodeImage::DatabaseList, NodeImage::Database,
                                NodeImage::Lock,         NodeImage::CompiledRoutine,
                                NodeImage::Routine,      NodeImage::Global,
                                NodeImage::MacroRoutine, NodeImage::IncludeRoutine,
                                NodeImage::Performance};

TEST(NodeImagesTest, EveryUsedIndexHasADistinctPicture)
{
    std::set<QByteArray> pictures;
    for (int index : kUsedIndexes) {
        const QIcon icon = NodeImageIcon(index);
        ASSERT_FALSE(icon.isNull()) << "index " << index;
        const QImage image = icon.pixmap(16, 16).toImage();
        const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()),
                               static_cast<qsizetype>(image.sizeInBytes()));
        pictures.insert(bytes);
    }
    EXPECT_EQ(pictures.size(), std::size(kUsedIndexes));
}

TEST(NodeImagesTest, UnusedIndexesGiveNullIcons)
{
    for (int index : {-1, 5, 6, 13})
        EXPECT_TRUE(NodeImageIcon(index).isNull()) << "index " << index;
}

} // namespace
