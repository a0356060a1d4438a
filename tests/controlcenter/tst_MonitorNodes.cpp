// The Jobs, Locks, Log and Performance nodes against a real oskrad: what a second
// session does shows on the pages, and killing a job or a lock from them really ends
// the session or frees the lock.
#include "MonitorHost.h"

#include "tests/harness/MessageBoxScript.h"

#include "controlcenter/NodeImages.h"
#include "controlcenter/monitor/JobsNode.h"
#include "controlcenter/monitor/LocksNode.h"
#include "controlcenter/monitor/LogNode.h"
#include "controlcenter/monitor/MonitorPages.h"
#include "controlcenter/monitor/PerfMonNode.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>

using namespace oskra::controlcenter;
using oskra::connection::TOskConnect;

namespace {

// Runs the monitor nodes against a live server with two sessions: host.connection in USER feeds
// the pages, and other in SAMPLES makes the jobs, locks and global writes the pages should show. A
// test builds a page, then the node over it, and calls Activate to fill the page before looking
// for rows. otherPid, read once in SetUp, is the key to the second session's row. Kills made
// through a node are checked from a session as well as from the list.
class MonitorNodes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!OskradServer::available())
            GTEST_SKIP() << "no oskrad in this build";
        ASSERT_NE(sharedServer().port(), 0) << sharedServer().errorText().toStdString();
        ASSERT_TRUE(connectTo(host.connection, "USER"));
        ASSERT_TRUE(connectTo(other, "SAMPLES"));
        otherPid = other.Read("$j");
        ASSERT_FALSE(otherPid.empty());
    }

    // Returns the first row whose first column equals the caption exactly, or null. The item
    // belongs to the list, so look it up again after a call that may refill the list.
    QTreeWidgetItem* rowWithCaption(QTreeWidget* list, const QString& caption)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == caption)
                return list->topLevelItem(i);
        return nullptr;
    }

    MonitorHost host;
    TOskConnect other;
    std::string otherPid;
};

} // namespace

TEST_F(MonitorNodes, JobsListsASecondSessionWithItsDatabaseAndDevice)
{
    TJobsPage page;
    TJobs jobs(host, page);
    EXPECT_EQ(jobs.GetImageIndex(), NodeImage::Job);
    EXPECT_TRUE(jobs.CanExportCSV());
    // This makes ^ccmonJob the session's last used global, which column 4 shows. It has to run
    // before Activate, which is when the page reads the server.
    other.Execute("s ^ccmonJob(1)=1");
    jobs.Activate();
    EXPECT_EQ(host.shownPage, &page);
    QTreeWidgetItem* row = rowWithCaption(page.lvJobs, QString::fromStdString(otherPid));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(1), "SAMPLES");
    EXPECT_EQ(row->text(3).toStdString(), other.Read("$p"));
    EXPECT_FALSE(row->text(3).isEmpty());
    EXPECT_EQ(row->text(4), "^ccmonJob");
    // the connection's own job is listed too
    EXPECT_NE(rowWithCaption(page.lvJobs, QString::fromStdString(host.connection.Read("$j"))),
              nullptr);

    std::vector<std::string> lines;
    jobs.ExportCSV(lines, ';', true);
    // The extra line is the heading, asked for by the last argument of ExportCSV.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(page.lvJobs->topLevelItemCount()) + 1);
    EXPECT_EQ(lines[0], "Process;Database;Routine;Device;\"Last Global\"");
    // The empty field between the two semicolons is the routine, since the second session is
    // running none.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        otherPid + ";SAMPLES;;" + other.Read("$p") + ";^ccmonJob"),
              lines.end());
}

TEST_F(MonitorNodes, KillingAJobEndsThatSession)
{
    TJobsPage page;
    TJobs jobs(host, page);
    jobs.Activate();
    MessageBoxScript boxes;
    // nothing selected: the pop-up says so, the main Delete does nothing
    jobs.KillJob();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.calls()[0].text, "Select at least one item.");
    jobs.Delete();
    EXPECT_EQ(boxes.count(), 1);

    QTreeWidgetItem* row = rowWithCaption(page.lvJobs, QString::fromStdString(otherPid));
    ASSERT_NE(row, nullptr);
    row->setSelected(true);
    boxes.answer(QMessageBox::No);
    jobs.Delete();
    EXPECT_EQ(boxes.calls().back().text,
              QString::fromStdString("Are you sure to kill job \"" + otherPid + "\"?"));
    EXPECT_EQ(boxes.calls().back().caption, host.window.windowTitle());
    EXPECT_EQ(other.Read("1+1"), "2"); // No keeps it

    // The row is looked up afresh, so nothing rests on the earlier pointer outliving the Delete
    // call.
    row = rowWithCaption(page.lvJobs, QString::fromStdString(otherPid));
    row->setSelected(true);
    boxes.answer(QMessageBox::Yes);
    jobs.KillJob();
    EXPECT_NE(other.Read("1+1"), "2"); // the session is gone
    // the job leaves the server's table as its session winds down
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Each try refreshes first, because the list changes only when the page reads the
            // server again. The wait gives up after 10 seconds.
            jobs.Refresh();
            return rowWithCaption(page.lvJobs, QString::fromStdString(otherPid)) == nullptr;
        },
        10000));
}

TEST_F(MonitorNodes, LockTakenElsewhereIsListedAndKilled)
{
    TLocksPage page;
    TLocks locks(host, page);
    EXPECT_EQ(locks.GetImageIndex(), NodeImage::Lock);
    // The lock waits at most 5 seconds, and $t is 1 when it was obtained in time. The semicolon in
    // the subscript is there to force quoting in the CSV export below.
    ASSERT_EQ(other.Execute("l +^ccmonLock(\"a;b\"):5"), "");
    ASSERT_EQ(other.Read("$t"), "1");
    locks.Activate();
    EXPECT_EQ(host.shownPage, &page);
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < page.lvLocks->topLevelItemCount(); ++i)
        if (page.lvLocks->topLevelItem(i)->text(0).startsWith("^ccmonLock"))
            row = page.lvLocks->topLevelItem(i);
    ASSERT_NE(row, nullptr);
    // Copied before the kill, because the confirmation text and the rows left afterwards are
    // compared with it when the row itself may be gone.
    const QString name = row->text(0);
    EXPECT_EQ(row->text(1).toStdString(), otherPid);
    EXPECT_EQ(row->text(2), "1");
    EXPECT_FALSE(row->icon(0).isNull());

    std::vector<std::string> lines;
    locks.ExportCSV(lines, ';', false);
    // the separator inside the name makes it quoted, its quotes doubled
    std::string expected = "\"";
    // A name ^ccmonLock("a;b") becomes "^ccmonLock(""a;b"")" here, and the job and the count
    // follow unquoted.
    for (char c : name.toStdString())
        expected += c == '"' ? std::string("\"\"") : std::string(1, c);
    expected += "\";" + otherPid + ";1";
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;

    MessageBoxScript boxes;
    row->setSelected(true);
    boxes.answer(QMessageBox::Yes);
    locks.Delete();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.calls()[0].text, "Are you sure to kill lock \n" + name + "?");
    for (int i = 0; i < page.lvLocks->topLevelItemCount(); ++i)
        EXPECT_NE(page.lvLocks->topLevelItem(i)->text(0), name);
    // the lock is free now: another session gets it at once
    TOskConnect third;
    ASSERT_TRUE(connectTo(third, "SAMPLES"));
    // A timeout of 0 tries once without waiting, so $t can be 1 only if the lock was already free.
    third.Execute("l +^ccmonLock(\"a;b\"):0");
    EXPECT_EQ(third.Read("$t"), "1");
    // A lock command without arguments releases all the locks this session holds.
    third.Execute("l");
}

TEST_F(MonitorNodes, LogShowsTheLinesTheServerWrote)
{
    TLogPage page;
    TLog log(host, page);
    EXPECT_EQ(log.GetImageIndex(), NodeImage::Log);
    EXPECT_FALSE(log.CanExportCSV());
    // Set up before Activate so that a message box raised while the log is being read would be
    // counted.
    MessageBoxScript boxes;
    log.Activate();
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(host.shownPage, &page);
    // The server gives the path of its log file, and the test opens that path directly, so both
    // must see the same file system.
    QFile file(host.connection.Read("$view(\"log\",1)").c_str());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList onDisk = QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(onDisk.isEmpty());
    // Empty lines are dropped on both sides, so a final newline or a blank line makes no
    // difference to the comparison.
    const QStringList shown = page.memoLog->toPlainText().split('\n', Qt::SkipEmptyParts);
    // the server may have logged more since the page read the file
    ASSERT_GE(onDisk.size(), shown.size());
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(onDisk.mid(0, shown.size()), shown);
    EXPECT_TRUE(page.memoLog->toPlainText().contains("started"));
    // the session's end-of-file trap is as it was before
    EXPECT_EQ(host.connection.Read("$v(\"proc\",5)"), "0");
}

TEST_F(MonitorNodes, PerformanceValuesGrowWhileAnotherSessionWritesGlobals)
{
    TPerfMonPage page;
    TPerfMon perf(host, page);
    EXPECT_EQ(perf.GetImageIndex(), NodeImage::Performance);
    perf.Activate();
    EXPECT_EQ(host.shownPage, &page);
    EXPECT_TRUE(host.timer.isActive());
    const int count = std::stoi(host.connection.Read("$v(\"perf\",1)"));
    ASSERT_EQ(page.lwPerfMon->topLevelItemCount(), count);
    QTreeWidgetItem* writes = rowWithCaption(page.lwPerfMon, "Global writes");
    QTreeWidgetItem* requests = rowWithCaption(page.lwPerfMon, "Requests served");
    ASSERT_NE(writes, nullptr);
    ASSERT_NE(requests, nullptr);
    const long long before = writes->text(1).toLongLong();
    const long long requestsBefore = requests->text(1).toLongLong();
    EXPECT_EQ(writes->text(2), writes->text(1)); // one value: the middle is that value

    // The loop does 50 sets, so the counter must rise by at least 50. It may rise by more if other
    // work on the server writes globals too.
    ASSERT_EQ(other.Execute("f i=1:1:50 s ^ccmonPerf(i)=i"), "");
    // the timer's refresh, without waiting for it
    ASSERT_TRUE(QMetaObject::invokeMethod(&host.timer, "timeout", Qt::DirectConnection));
    // The items found before the refresh are read again here, so a refresh has to update the rows
    // in place and not rebuild them.
    EXPECT_GE(writes->text(1).toLongLong(), before + 50);
    EXPECT_GT(requests->text(1).toLongLong(), requestsBefore);
    // One value came from Activate and one from the forced refresh.
    EXPECT_EQ(perf.counters().history(0).size(), 2U);
    // the chart draws the selected counters' rates, one line each
    const std::vector<int> charted = page.chartedRows();
    EXPECT_FALSE(charted.empty());
    EXPECT_EQ(page.chartView->chart()->series().size(), static_cast<int>(charted.size()));

    // shown again: the averages start over
    perf.Activate();
    EXPECT_EQ(perf.counters().history(0).size(), 1U);
    EXPECT_EQ(writes->text(2), writes->text(1));
}
