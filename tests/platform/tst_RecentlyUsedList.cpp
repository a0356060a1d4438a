// Tests of the recently-used list: its order and capacity, its menu (numbered captions,
// disabled while empty, the chosen entry reported as stored) and its storage.
#include "platform/RecentlyUsedList.h"

#include "tests/harness/IsolatedSettings.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

using namespace oskra::platform;

namespace {

// Builds the expected lists from plain literals, keeping the comparisons short.
QStringList list(std::initializer_list<const char*> items)
{
    QStringList result;
    for (const char* item : items)
        result << QString::fromLatin1(item);
    return result;
}

} // namespace

TEST(RecentlyUsedList, NewestFirstMovedNotDuplicatedCapacityDropsOldest)
{
    RecentlyUsedList recent;
    recent.setCapacity(3);
    // With room for three, the list goes A; B A; C B A; then A again moves it up to A C B. The
    // empty text is ignored, and D pushes out the oldest, B, which leaves D A C.
    for (const char* entry : {"A.INT", "B.MAC", "C.INC", "A.INT", "", "D.INT"})
        recent.add(QString::fromLatin1(entry));
    EXPECT_EQ(recent.entries(), list({"D.INT", "A.INT", "C.INC"}));

    // M names differ by case: both stay.
    recent.add(QStringLiteral("d.INT"));
    EXPECT_EQ(recent.entries(), list({"d.INT", "D.INT", "A.INT"}));

    // Removal compares exactly as well, so d.INT stays; a name not in the list changes nothing.
    recent.remove(QStringLiteral("D.INT"));
    recent.remove(QStringLiteral("NOT.THERE"));
    EXPECT_EQ(recent.entries(), list({"d.INT", "A.INT"}));

    // A smaller capacity cuts the list at once, from the old end, without waiting for the next
    // add.
    recent.setCapacity(1);
    EXPECT_EQ(recent.entries(), list({"d.INT"}));
}

TEST(RecentlyUsedList, MenuFollowsTheListAndReportsTheChosenEntry)
{
    QMenu menu;
    RecentlyUsedList recent;
    recent.setMenu(&menu);
    // Attaching the menu is enough to disable it; no change of the list is needed first.
    EXPECT_FALSE(menu.isEnabled());
    EXPECT_TRUE(menu.actions().isEmpty());

    QString chosen;
    recent.onEntryChosen = [&](const QString& entry) { chosen = entry; };
    recent.setCapacity(12);
    // Added from 11 down to 1, the entries end with R1 on top. A&B.MAC then goes above them, so Rn
    // stands at index n and the tenth line is R9. Twelve entries are needed to fill the capacity
    // and to get past the one-digit numbers.
    for (int i = 11; i >= 1; --i)
        recent.add(QStringLiteral("R%1.INT").arg(i));
    recent.add(QStringLiteral("A&B.MAC"));

    ASSERT_TRUE(menu.isEnabled());
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), 12);
    // The "&" before the digit makes it the access key, while the one in the name is doubled so
    // that Qt shows it as a character. The tenth caption has no access key.
    EXPECT_EQ(actions.at(0)->text(), QStringLiteral("&1 A&&B.MAC"));
    EXPECT_EQ(actions.at(1)->text(), QStringLiteral("&2 R1.INT"));
    EXPECT_EQ(actions.at(9)->text(), QStringLiteral("10 R9.INT"));

    actions.at(0)->trigger();
    // The callback gets the stored text, without the number and the doubled "&".
    EXPECT_EQ(chosen, QStringLiteral("A&B.MAC"));

    recent.clear();
    EXPECT_FALSE(menu.isEnabled());
    EXPECT_TRUE(menu.actions().isEmpty());
}

TEST(RecentlyUsedList, SavedAndLoadedThroughTheSettingsStore)
{
    IsolatedSettings store;
    {
        RecentlyUsedList recent;
        recent.add(QStringLiteral("B.MAC"));
        recent.add(QStringLiteral("A.INT"));
        recent.save(QStringLiteral("RouEditor"));
    }
    QMenu menu;
    RecentlyUsedList recent;
    // The menu is attached before loading, so load itself must fill it.
    recent.setMenu(&menu);
    recent.load(QStringLiteral("RouEditor"));
    EXPECT_EQ(recent.entries(), list({"A.INT", "B.MAC"}));
    EXPECT_EQ(menu.actions().size(), 2);

    RecentlyUsedList small;
    // Set before load, the capacity limits what is taken in, and the newest entry is the one kept.
    small.setCapacity(1);
    small.load(QStringLiteral("RouEditor"));
    EXPECT_EQ(small.entries(), list({"A.INT"}));

    RecentlyUsedList none;
    none.load(QStringLiteral("NoSuchKey"));
    EXPECT_TRUE(none.isEmpty());
}
