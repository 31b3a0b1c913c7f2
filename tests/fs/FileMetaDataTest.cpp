/*
 * Asks the metadata columns for the text of real files, and follows slow columns through the cache
 * that works them out in the background. The query tests write a file, ask for one column and
 * compare the answer at once. The cache tests first get a placeholder; a pool item computes the
 * value and hands it over on the main thread, so events have to run through ProcessUntil before it
 * can be seen. Every test has its own folder, removed with its contents in TearDown.
 */
#include "FileMetaData.h"

#include "DateUtils.h"
#include "Exceptions.h"
#include "GlobalOptions.h"
#include "OlePropertySet.h"
#include "UserAccounts.h"
#include "WorkerThreadPool.h"

#include "TestEnv.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

class FileMetaDataTest : public ::testing::Test {
protected:
    void SetUp() override { dir = TestEnv::makeTempDir("metadata"); }
    void TearDown() override { QDir(dir).removeRecursively(); }
    QString dir;
};

// Runs the main thread's events until the condition holds (or a generous
// limit passes, which fails the test).
template <typename F> bool ProcessUntil(F condition)
{
    // Results come in through the main thread's event queue, so a plain sleep would let none of
    // them arrive. The condition is asked again after the loop, so one met in the last pass still
    // counts.
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return condition();
}

TEST_F(FileMetaDataTest, FileColumns)
{
    const QString file = TestEnv::writeFile(dir + "/sub/one.txt", "x");
    const QString empty = TestEnv::writeFile(dir + "/sub/empty", "");
    // vt_CDSize goes up in steps of 2048: one byte gives 2048, exactly 2048 bytes do not spill
    // into a second step, and an empty file gives 0.
    const QString block = TestEnv::writeFile(dir + "/sub/block.bin", QByteArray(2048, 'b'));
    const QString hidden = TestEnv::writeFile(dir + "/sub/.hidden", "x");
    const struct {
        QString path;
        TViewType column;
        QString text;
    } cases[] = {
        {file, vt_Name, "one.txt"},
        {file, vt_CDSize, "2048"},
        {block, vt_CDSize, "2048"},
        {empty, vt_CDSize, "0"},
        {empty, vt_CompressionRate, "0"},
        {file, vt_Files, "1"},
        {file, vt_Extension, ".txt"},
        {empty, vt_Extension, ""},
        {file, vt_PathWithoutName, dir + "/sub/"},
        {file, vt_PathLength, QString::number(file.size())},
        {file, vt_Size, "1"},
        {file, vt_Hardlinks, "1"},
        {dir + "/missing", vt_Hardlinks, ""},
        {file, vt_MD5, "9dd4e461268c8034f5c8564e155c67a6"},
        {file, vt_SHA256, "2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881"},
        {file, vt_OfficeAuthor, ""},
        {file, vt_Owner, SidToUserName(TSid::ForUid(::geteuid()))},
        // The attribute word shows as its letters.
        {file, vt_Attributes, "A"},
        {hidden, vt_Attributes, "HA"},
        {dir + "/sub", vt_Attributes, "D"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QueryFileMetaDataText(c.path, c.column), c.text) << ViewTypeName(c.column).toStdString();
    EXPECT_FALSE(QueryFileMetaDataText(file, vt_Permissions).isEmpty());
    EXPECT_THROW(ViewTypeToColumnID(vt_Percent), EInvalidArgumentValue);
    EXPECT_EQ(ViewTypeToColumnID(vt_OfficeAuthor).PropertyId, 4);
}

TEST_F(FileMetaDataTest, DescriptionSources)
{
    const QString commented = TestEnv::writeFile(dir + "/c.txt", "c");
    const QByteArray comment = "what it is";
    // Not every file system takes user attributes; where the call fails, only this source goes
    // unchecked.
    if (::setxattr(QFile::encodeName(commented).constData(), "user.xdg.comment", comment.constData(),
                   size_t(comment.size()), 0) == 0) {
        EXPECT_EQ(QueryFileMetaDataText(commented, vt_Description), "what it is");
    }
    const QString doc = dir + "/memo.doc";
    ASSERT_TRUE(OlePropertySet::WriteSummaryProperties(doc, {{2, QStringLiteral("Memo title")}}));
    EXPECT_EQ(QueryFileMetaDataText(doc, vt_Description), "Memo title");
    // The folder's name itself is the source here: a SID whose last number is the Unix user id,
    // and 0 is root.
    QDir().mkpath(dir + "/S-1-22-1-0");
    EXPECT_EQ(QueryFileMetaDataText(dir + "/S-1-22-1-0", vt_Description), "Translated SID: root");
    EXPECT_EQ(QueryFileMetaDataText(TestEnv::writeFile(dir + "/plain", "p"), vt_Description), "");
}

TEST_F(FileMetaDataTest, OfficeDatesShowInLocalTime)
{
    // The zone belongs to the whole process. A null array means TZ was not set at all, so at the
    // end it is removed instead of set to an empty text.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    const QString doc = dir + "/memo.doc";
    ASSERT_TRUE(OlePropertySet::WriteSummaryProperties(
        doc, {{4, QStringLiteral("Ann")}, {13, QDateTime(QDate(2023, 1, 10), QTime(10, 0), Qt::UTC)}}));
    EXPECT_EQ(QueryFileMetaDataText(doc, vt_OfficeAuthor), "Ann");
    const double local = QueryFileMetaData(doc, vt_OfficeLastSaveDate).toDouble();
    // Berlin is one hour ahead of UTC in January, so the stored 10:00 UTC has to read 11:00.
    EXPECT_EQ(TDateUtils::DateTimeToString(QStringLiteral("hh:nn"), local), "11:00");
    EXPECT_FALSE(QueryFileMetaDataText(doc, vt_OfficeLastSaveDate).isEmpty());
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    ::tzset();
}

TEST_F(FileMetaDataTest, SlowColumnsArriveInTheBackgroundOnce)
{
    const QString file = TestEnv::writeFile(dir + "/big.bin", QByteArray(4 * 1024 * 1024, 'z'));
    int repaints = 0;
    // The hook is global and the lambda refers to a local counter, so the old action must be back
    // before the test returns.
    const auto oldAction = TKovGlobalOptions::UpdateStatusAction;
    TKovGlobalOptions::UpdateStatusAction = [&](TUpdateActionLevel) { ++repaints; };
    {
        TMetaDataCache cache;
        EXPECT_EQ(cache.GetMetaData(file, vt_MD5, true, true), CalculatingText());
        // Asking again while the first item is under way gives the placeholder and queues no
        // second item; the single repaint below bears that out.
        EXPECT_EQ(cache.GetMetaData(file, vt_MD5, true, true), CalculatingText());
        EXPECT_LE(GlobalWorkerThreadPool().WorkItemsCount(), 1);
        // With the last argument false the cache only tells what it already holds, empty for
        // nothing, so polling starts no new work.
        ASSERT_TRUE(ProcessUntil([&] { return cache.GetMetaData(file, vt_MD5, true, false) != ""; }));
        EXPECT_EQ(cache.GetMetaData(file, vt_MD5, true, false), "c0a6f7113df1ef4603efbb35f1810028");
        EXPECT_EQ(repaints, 1);
        // Fast columns are answered at once; the owner's callback comes first.
        EXPECT_EQ(cache.GetMetaData(file, vt_Name, true, true), "big.bin");
        cache.OnGetMetaData = [](TCustomMetaDataCache&, TViewType column, bool& handled, QString& value) {
            handled = column == vt_Annotation;
            value = "noted";
        };
        EXPECT_EQ(cache.GetMetaData(file, vt_Annotation, true, true), "noted");
        cache.Invalidate();
        EXPECT_EQ(cache.GetMetaData(file, vt_Name, true, false), "");
        // A cache that goes while its item is queued is not called back.
        EXPECT_EQ(cache.GetMetaData(file, vt_SHA256, true, true), CalculatingText());
    }
    // The cache is gone but its SHA-256 item may still run. The pool is drained before the count
    // is read, so a late callback would show as a second repaint.
    ProcessUntil([] { return !GlobalWorkerThreadPool().WorkActive(); });
    EXPECT_EQ(repaints, 1);
    TKovGlobalOptions::UpdateStatusAction = oldAction;
}

TEST_F(FileMetaDataTest, APausedPoolDoesNotHoldTheMainThread)
{
    const QString file = TestEnv::writeFile(dir + "/p.txt", "x");
    TMetaDataCache cache;
    auto item = TQueryShellInformationWorkItem::Create(file, cache.PresenterLink(), vt_MD5, qintptr(&cache));
    item->DoWork();
    item->SetPause(true);
    // Work and completion call both run by hand on the main thread, so the pause falls exactly
    // between them. A call that waited for the pause to end would hang here, since the same thread
    // lifts it further down.
    item->GetOnWorkDone()(); // returns at once and looks again later
    QString value;
    EXPECT_FALSE(cache.TryGetCached(vt_MD5, value));
    item->SetPause(false);
    ASSERT_TRUE(ProcessUntil([&] { return cache.TryGetCached(vt_MD5, value); }));
    EXPECT_EQ(value, "9dd4e461268c8034f5c8564e155c67a6");
}

} // namespace
