// The history chart over real version rows: a folder scanned on days 0, 10
// and 20 (the clock moved for the test and the scanning program, file times
// set to the day), files grown, added and deleted in between. Over a period
// of 40 days the points every 4 days are the totals of the scan then in
// force; past the last scan the line goes on through the oldest and the
// youngest point, grey and not cached; the scans are marked; the text and
// CSV exports read back.
#include "CsvReader.h"
#include "ChartAssemblyInstalled.h"
#include "GatewayFixture.h"
#include "ProgramOptionsGuard.h"

#include "CustomRootData.h"
#include "DBConnection.h"
#include "DBExceptions.h"
#include "DBSchema.h"
#include "DateTime.h"
#include "DriverParams.h"
#include "FolderDataHM.h"
#include "FormatSettings.h"
#include "HistoryCache.h"
#include "HistoryChartPresenter.h"
#include "KovChartView.h"
#include "KovCharts.h"
#include "MemoryNodeTree.h"
#include "OptionObjects.h"
#include "RootList.h"
#include "ScriptedDialogPresenter.h"
#include "DeletedDataHM.h"
#include "TreeNodeHost.h"
#include "WidgetTestUtils.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineSeries>
#include <QProcess>
#include <QThread>
#include <QtTest/QTest>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace {

class THistoryHost : public TShownRootHost {
public:
    THistoryHost() { ShownTree = &Tree; }
    TMemoryNodeTree Tree;
};

// The clock of this process and of the programs it starts, days from now.
void SetClock(double pDays)
{
    SetClockOffsetDays(pDays);
    qputenv("HARROWMERE_CLOCK_OFFSET_DAYS", QByteArray::number(pDays, 'f', 6));
}

// A file of that size, last written at the (moved) present.
void WriteNow(const QString& pPath, qint64 pSize)
{
    WriteFile(pPath, pSize);
    const qint64 ms = DateTimeToUnixMSecs(Now()) - QDateTime::currentDateTime().offsetFromUtc() * 1000LL;
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = ms / 1000;
    times[0].tv_nsec = times[1].tv_nsec = (ms % 1000) * 1000000;
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(pPath).constData(), times, 0), 0);
}

// What du counts of the files below the folder: apparent bytes, allocated
// bytes, and the files themselves.
struct TDuTotals {
    qint64 Size = 0;
    qint64 Alloc = 0;
    qint64 Files = 0;
    qint64 Of(TViewType pViewType) const { return pViewType == vt_Size ? Size : pViewType == vt_Alloc ? Alloc : Files; }
};

TDuTotals DuOfFile(const QString& pPath)
{
    struct stat st {};
    if (stat(QFile::encodeName(pPath).constData(), &st) != 0)
        return {};
    return {st.st_size, qint64(st.st_blocks) * 512, 1};
}

TDuTotals Du(const QString& pFolder)
{
    TDuTotals totals;
    QDirIterator it(pFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const TDuTotals file = DuOfFile(it.next());
        totals.Size += file.Size;
        totals.Alloc += file.Alloc;
        totals.Files += file.Files;
    }
    return totals;
}

// A point of a Qt line series as a time stamp and a value.
struct TPoint {
    TDateTime Time;
    double Value;
};

QList<TPoint> PointsOf(const QLineSeries* pSeries)
{
    QList<TPoint> points;
    for (const QPointF& p : pSeries->points())
        points.append({UnixMSecsToDateTime(qint64(p.x())), p.y()});
    return points;
}

bool SameTime(TDateTime a, TDateTime b)
{
    return std::abs(a - b) < 2.0 / 86400;
}

// The database stalls: nobody else reads the table until Resume. On MariaDB
// another connection holds it locked for writing. On Firebird another
// program that changed every row of it (not committed) is stopped: the pages
// it changed stay its own until it goes on.
class TStalledDatabase {
public:
    TStalledDatabase(TDBType pEngine, const QString& pConnectionString, const QString& pTable)
    {
        if (pEngine == FIREBIRD) {
            fProgram.setProcessChannelMode(QProcess::MergedChannels);
            const QString file = DriverParamsFromConnectionString(pConnectionString).DatabaseName;
            fProgram.start(QStringLiteral("isql-fb"), {"-q", "-u", "SYSDBA", file});
            const QString sql = "UPDATE " + pTable + " SET C_REAL_SIZE=C_REAL_SIZE;\n"
                                "SELECT 'stalling' FROM RDB$DATABASE;\n";
            fProgram.write(sql.toUtf8());
            QByteArray output;
            while (!output.contains("stalling") && fProgram.waitForReadyRead(20000))
                output += fProgram.readAll();
            if (output.contains("stalling"))
                fStalled = ::kill(pid_t(fProgram.processId()), SIGSTOP) == 0;
            else
                fWhyNot = QString::fromUtf8(output) + fProgram.errorString();
            return;
        }
        fLocker = std::thread([this, pConnectionString, pTable] {
            std::unique_lock lock(fLock);
            try {
                const TDBConnectionPtr connection = TDBConnection::Create(pConnectionString);
                connection->Open();
                connection->Execute("LOCK TABLES " + pTable + " WRITE");
                fStalled = true;
                fChanged.notify_all();
                fChanged.wait(lock, [this] { return fResumed; });
                connection->Execute(QStringLiteral("UNLOCK TABLES"));
            } catch (const EOleException& e) {
                fWhyNot = e.Message();
            }
            fDone = true;
            fChanged.notify_all();
        });
        std::unique_lock lock(fLock);
        fChanged.wait(lock, [this] { return fStalled || fDone; });
    }
    ~TStalledDatabase()
    {
        Resume();
        if (fLocker.joinable())
            fLocker.join();
        if (fProgram.state() != QProcess::NotRunning) {
            fProgram.write("ROLLBACK;\nQUIT;\n");
            fProgram.closeWriteChannel();
            if (!fProgram.waitForFinished(20000))
                fProgram.kill();
        }
    }
    bool Stalled() const { return fStalled; }
    const QString& WhyNot() const { return fWhyNot; }
    // Safe from any thread.
    void Resume()
    {
        std::lock_guard lock(fLock);
        if (fResumed)
            return;
        fResumed = true;
        if (fProgram.processId() > 0)
            ::kill(pid_t(fProgram.processId()), SIGCONT);
        fChanged.notify_all();
    }

private:
    QProcess fProgram;
    std::thread fLocker;
    std::mutex fLock;
    std::condition_variable fChanged;
    bool fStalled = false;
    bool fResumed = false;
    bool fDone = false;
    QString fWhyNot;
};

} // namespace

class HistoryChartPresenterTest : private TChartAssemblyInstalled, public TGatewayFixture {
protected:
    void SetUp() override
    {
        TGatewayFixture::SetUp();
        if (IsSkipped())
            return;
        fFormat = FormatSettings();
        fLocale = QLocale();
        SetFormatSettings(TFormatSettings::Invariant());
        options = std::make_unique<TProgramOptionsGuard>();
        TGlobalOptionsHM* o = options->Get();
        o->SetSizeUnit(suByte);
        o->SetViewType(vt_Size);
        o->fHistoryShowTypes = HistoryShowTypeBit(THistoryShowType::st_size);
        SetTreeNodeHost(&host);
        // A name holding the CSV separator and a quote.
        base = TestEnv::makeTempDir("history");
        folder = base + "/logs, \"old\"";
        SetClock(0);
        WriteNow(folder + "/a/one.bin", 10000);
        WriteNow(folder + "/b/two.bin", 20000);
        WriteNow(folder + "/b/gone.bin", 7000);
        Scan(false);
        day0 = Now();

        // Forward: the files are born before the scans that find them.
        SetClock(10);
        WriteNow(folder + "/a/one.bin", 35000); // grown
        WriteNow(folder + "/b/new.bin", 4000);  // added
        bornEarly = DuOfFile(folder + "/b/new.bin");
        Scan(true);

        SetClock(20);
        ASSERT_TRUE(QFile::remove(folder + "/b/gone.bin")); // deleted
        WriteNow(folder + "/a/late.bin", 500);
        Scan(true);

        root = ShowOnlyRoot(roots);
        ASSERT_TRUE(root);
        top = root->GetRootFolder();
        ASSERT_TRUE(top);
        presenter = std::make_unique<THRMHistoryChartPresenter>(&chart, [this] { return db.get(); });
    }
    void TearDown() override
    {
        presenter.reset();
        THistoryCache::FreeInstance();
        SetClock(0);
        qunsetenv("HARROWMERE_CLOCK_OFFSET_DAYS");
        roots.reset();
        ShownRoots().Clear();
        SetTreeNodeHost(nullptr);
        options.reset();
        if (!base.isEmpty())
            QDir(base).removeRecursively();
        if (!IsSkipped()) {
            SetFormatSettings(fFormat);
            QLocale::setDefault(fLocale);
        }
        TGatewayFixture::TearDown();
    }

    // Scans the folder (again) and keeps when and what du counted.
    void Scan(bool pAgain)
    {
        scanStart << Now();
        ScanWithBench(folder, cs, pAgain);
        du << Du(folder);
    }
    // Shows the folder's history from pBegin to pEnd and waits for every point.
    void ShowHistory(TDateTime pBegin, TDateTime pEnd)
    {
        root->SetHistoryInterval(pBegin, pEnd);
        presenter->UpdateChart(top);
        ASSERT_TRUE(WidgetTest::WaitFor([&] { return !presenter->WorkActive(); }, 120000));
    }
    QChart* QtChart() { return static_cast<TKovChartView*>(chart.HostedControl())->chart(); }
    // The Qt series drawn, by their names.
    QList<QLineSeries*> Series(const QString& pName)
    {
        QList<QLineSeries*> found;
        for (QAbstractSeries* s : QtChart()->series())
            if (auto* line = qobject_cast<QLineSeries*>(s); line && line->name() == pName)
                found << line;
        return found;
    }
    // The scan in force at a time.
    int ScanAt(TDateTime t) const
    {
        int scan = 0;
        for (int i = 0; i < scanStart.size(); ++i)
            if (scanStart[i] <= t + 2.0 / 86400)
                scan = i;
        return scan;
    }
    std::shared_ptr<TSizeAtTimeStampCache> Cache() { return THistoryCache::Instance().Find(top); }

    // What the database's other connections have read so far: statements
    // (MariaDB) or records (Firebird).
    qint64 ReadByOthers()
    {
        if (GetParam() == FIREBIRD)
            return Value("SELECT COALESCE(SUM(s.MON$RECORD_SEQ_READS + s.MON$RECORD_IDX_READS), 0) "
                         "FROM MON$ATTACHMENTS a JOIN MON$RECORD_STATS s ON s.MON$STAT_ID = a.MON$STAT_ID "
                         "WHERE a.MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
                .toLongLong();
        const TDBRecordSetPtr status = Check()->Query(QStringLiteral("SHOW GLOBAL STATUS LIKE 'Com_select'"));
        return status->Eof() ? -1 : status->Field(1).toLongLong();
    }

    TFormatSettings fFormat;
    QLocale fLocale;
    std::unique_ptr<TProgramOptionsGuard> options;
    THistoryHost host;
    QString base, folder;
    QList<TDateTime> scanStart;
    QList<TDuTotals> du;
    TDuTotals bornEarly;
    TDateTime day0 = 0;
    std::unique_ptr<TRootList> roots;
    TCustomRootData* root = nullptr;
    TFolderDataHM* top = nullptr;
    TKovLineChart chart;
    std::unique_ptr<THRMHistoryChartPresenter> presenter;
};

TEST_P(HistoryChartPresenterTest, PointsAreTheTotalsOfTheScanInForceAndTheLineGoesOnPastTheLastScan)
{
    const struct {
        TViewType ViewType;
        THistoryShowType Show;
    } cases[] = {{vt_Size, THistoryShowType::st_size},
                 {vt_Alloc, THistoryShowType::st_alloc},
                 {vt_Files, THistoryShowType::st_size}};
    for (const auto& c : cases) {
        SCOPED_TRACE(ViewTypeCaption(c.ViewType, false).toStdString());
        options->Get()->SetViewType(c.ViewType == vt_Files ? vt_Files : vt_Size);
        options->Get()->fHistoryShowTypes = HistoryShowTypeBit(c.Show);
        THistoryCache::Instance().Remove(top);
        ShowHistory(day0, day0 + 40);
        EXPECT_DOUBLE_EQ(presenter->HistoryXAxisDelta(), 4.0);

        const QList<QLineSeries*> lines = Series(ViewTypeCaption(c.ViewType, false));
        ASSERT_EQ(lines.size(), 1);
        const QList<TPoint> points = PointsOf(lines[0]);
        const TDateTime lastScan = root->LastScanTime();
        const auto cache = Cache();
        ASSERT_TRUE(cache);

        // Queried: every 4 days up to the last scan's day, the start of that
        // day and the last scan itself; each the total of the scan then.
        QList<TDateTime> queried;
        for (int k = 0; day0 + 4 * k < std::floor(lastScan); ++k)
            queried << root->GetCurrentTimeStamp(day0 + 4 * k);
        queried << std::floor(lastScan) << lastScan;
        EXPECT_EQ(cache->Count(), queried.size());
        int i = 0;
        for (; i < points.size() && points[i].Time <= lastScan + 2.0 / 86400; ++i) {
            ASSERT_LT(i, queried.size());
            EXPECT_TRUE(SameTime(points[i].Time, queried[i])) << i;
            // A file born after the first scan and found by the second
            // existed from its birth on.
            const int scan = ScanAt(points[i].Time);
            const qint64 born = scan == 0 && i > 0 ? bornEarly.Of(c.ViewType) : 0;
            EXPECT_EQ(qint64(points[i].Value), du[scan].Of(c.ViewType) + born) << i;
            std::shared_ptr<TBasicSizeData> cached;
            EXPECT_TRUE(cache->TryGetValue(queried[i], cached)) << i;
        }
        ASSERT_EQ(i, queried.size());

        // Extrapolated: on the line through the oldest and the youngest
        // point, every 4 days up to the period's end day, which has the
        // last of them (at its start when the step passes over it), none
        // of them cached. The step from the last scan lands on the end day
        // at the scan's time of day: that day is drawn all the same.
        const double oldest = du[0].Of(c.ViewType), youngest = du[2].Of(c.ViewType);
        const double slope = (youngest - oldest) / (lastScan - queried.first());
        ASSERT_EQ(points.size() - i, 5);
        EXPECT_EQ(std::floor(points.last().Time), std::floor(day0 + 40));
        for (int k = 1; i < points.size(); ++i, ++k) {
            if (k < 5)
                EXPECT_TRUE(SameTime(points[i].Time, lastScan + 4 * k)) << k;
            EXPECT_NEAR(points[i].Value, youngest + slope * (points[i].Time - lastScan), 1.0);
            std::shared_ptr<TBasicSizeData> cached;
            EXPECT_FALSE(cache->TryGetValue(points[i].Time, cached));
        }
        // Those are drawn grey, the scanned ones in the series' colour.
        const QColor grey = QColor::fromRgba(QRgb(THRMHistoryChartPresenter::OutsideScansColor));
        int greyPoints = 0;
        for (QAbstractSeries* s : QtChart()->series())
            if (auto* line = qobject_cast<QLineSeries*>(s); line && line->name().isEmpty()) {
                EXPECT_EQ(line->pen().color(), grey);
                EXPECT_GT(line->at(line->count() - 1).x(), double(DateTimeToUnixMSecs(lastScan)));
                ++greyPoints;
            }
        EXPECT_EQ(greyPoints, 5);
        EXPECT_NE(lines[0]->pen().color(), grey);

        // The last scan is marked; the first is not, the period starts there.
        const QList<QLineSeries*> last = Series("Last Scan");
        ASSERT_EQ(last.size(), 1);
        EXPECT_TRUE(SameTime(UnixMSecsToDateTime(qint64(last[0]->at(0).x())), lastScan));
        EXPECT_TRUE(Series("First Scan").isEmpty());
    }
}

TEST_P(HistoryChartPresenterTest, APeriodFromBeforeTheFirstScanShowsItGreyAndMarked)
{
    ShowHistory(day0 - 8, day0 + 40);
    EXPECT_DOUBLE_EQ(presenter->HistoryXAxisDelta(), 4.8);
    const QList<QLineSeries*> first = Series("First Scan");
    ASSERT_EQ(first.size(), 1);
    const TDateTime firstScan = root->FirstScanTime();
    ASSERT_NEAR(firstScan, scanStart[0], 0.01);
    EXPECT_TRUE(SameTime(UnixMSecsToDateTime(qint64(first[0]->at(0).x())), firstScan));
    const QList<TPoint> points = PointsOf(Series(ViewTypeCaption(vt_Size, false)).value(0));
    ASSERT_GE(points.size(), 2);
    // Before the first scan there was nothing.
    EXPECT_LT(points[0].Time, firstScan);
    EXPECT_EQ(points[0].Value, 0);
    int greyBefore = 0;
    for (QAbstractSeries* s : QtChart()->series())
        if (auto* line = qobject_cast<QLineSeries*>(s);
            line && line->name().isEmpty() && line->at(line->count() - 1).x() < double(DateTimeToUnixMSecs(firstScan)))
            ++greyBefore;
    EXPECT_GE(greyBefore, 1);
}

// A period ending after the last scan ends with a point on its end day,
// whether the step from the scan lands on that day or passes over it.
TEST_P(HistoryChartPresenterTest, TheLineReachesTheEndDayWhateverTheStep)
{
    const TDateTime lastDay = std::floor(root->LastScanTime());
    const struct {
        double Before, After;
    } periods[] = {{5, 3}, {10, 1}, {20, 2}};
    for (const auto& p : periods) {
        SCOPED_TRACE(p.Before);
        ShowHistory(lastDay - p.Before, lastDay + p.After);
        const QList<TPoint> points = PointsOf(Series(ViewTypeCaption(vt_Size, false)).value(0));
        ASSERT_GE(points.size(), 2);
        EXPECT_EQ(std::floor(points.last().Time), lastDay + p.After);
        EXPECT_LT(std::floor(points[points.size() - 2].Time), lastDay + p.After);
    }
}

// Text keeps tabs; CSV quotes what holds the separator, a quote or a line
// break, so a reader gets one row per point and the title as one field.
TEST_P(HistoryChartPresenterTest, TextAndCsvReadBack)
{
    ShowHistory(day0, day0 + 40);
    const QList<TPoint> points = PointsOf(Series(ViewTypeCaption(vt_Size, false)).value(0));
    ASSERT_EQ(points.size(), 12); // the last on the period's end day
    auto& media = *options->Get()->fMedia;
    media.Settings(cmCSV).fListSeparator = lsComma;
    media.Settings(cmText).fAppendtoExistingFiles = true; // the CSV's own medium decides
    media.Settings(cmCSV).fAppendtoExistingFiles = false;
    const QString dir = TestEnv::makeTempDir("historycsv");
    const QString csv = dir + "/history.csv";
    ASSERT_TRUE(presenter->Export(TExportOptions::Create(csv)));
    ASSERT_TRUE(presenter->Export(TExportOptions::Create(csv)));
    const QJsonArray rows = QJsonDocument::fromJson(CsvRowsAsJson(csv).toUtf8()).array();
    ASSERT_EQ(rows.size(), 3 + points.size());
    const QString title = rows[0].toArray()[0].toString();
    EXPECT_TRUE(title.startsWith("History of ")) << title.toStdString();
    EXPECT_TRUE(title.contains(QFileInfo(folder).fileName()));
    EXPECT_TRUE(title.contains("\n(Size)"));
    EXPECT_EQ(rows[1].toArray().size(), 0);
    EXPECT_EQ(rows[2].toArray(), QJsonArray({"Date", "Size"}));
    for (int i = 0; i < points.size(); ++i) {
        const QJsonArray row = rows[3 + i].toArray();
        ASSERT_EQ(row.size(), 2);
        EXPECT_EQ(row[0].toString(), FormatDateTime(FormatSettings().ShortDateFormat, points[i].Time));
        EXPECT_DOUBLE_EQ(row[1].toString().toDouble(), points[i].Value);
    }

    const QString text = dir + "/history.txt";
    ASSERT_TRUE(presenter->Export(TExportOptions::Create(text)));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBFHistory of "));
    const QString written = QString::fromUtf8(bytes.mid(3));
    const QStringList lines = written.split("\r\n");
    const int header = lines.indexOf("Date\tSize");
    ASSERT_GT(header, 0);
    EXPECT_EQ(lines[header + 1].split('\t').size(), 2);
    EXPECT_EQ(lines.mid(header + 1).filter("\t").size(), points.size());
    EXPECT_EQ(presenter->AsText(), written);
    QDir(dir).removeRecursively();
}

// Ten intervals over a long period, days over a short one; the hint names
// a point's date and value; deleted folders have no history.
TEST_P(HistoryChartPresenterTest, StepsHintAndDeletedFolders)
{
    const struct {
        double Days;
        double Step;
    } periods[] = {{30, 3}, {7, 1}, {10, 1}, {40, 4}};
    for (const auto& p : periods) {
        SCOPED_TRACE(p.Days);
        ShowHistory(day0, day0 + p.Days);
        EXPECT_DOUBLE_EQ(presenter->HistoryXAxisDelta(), p.Step);
    }
    QLocale::setDefault(QLocale::c());
    IKovHintEvent hint;
    hint.Index = 1;
    hint.Value = 37000;
    chart.GetEvents()->Hint(hint);
    EXPECT_EQ(hint.HintText, FormatDateTime(FormatSettings().ShortDateFormat, day0 + 4) + "\n37000 Bytes");

    TScriptedDialogs dialogs;
    TDeletedDataHM deleted(top);
    presenter->UpdateChart(&deleted);
    ASSERT_EQ(dialogs.Presenter->Texts.size(), 1);
    EXPECT_TRUE(dialogs.Presenter->Texts[0].contains("There is no History available for the item \"[Deleted Folders]\""));
    EXPECT_FALSE(presenter->WorkActive());
    EXPECT_EQ(THistoryCache::Instance().Find(&deleted), nullptr);
    EXPECT_EQ(chart.GetValueCount(), 0);

    // A freed element takes its history along: a later one at the same
    // address starts afresh.
    const IHierarchicalElement* freed = nullptr;
    {
        TDeletedDataHM gone(top);
        THistoryCache::Instance().Add(&gone, std::make_unique<TSizeAtTimeStampCache>(day0, day0 + 1));
        freed = &gone;
    }
    EXPECT_EQ(THistoryCache::Instance().Find(freed), nullptr);
}

// Stopping the queries returns only when none runs on: the caller may free
// the element next. The database stalls while they run; stopping waits until
// it goes on and the queries end, and none starts afterwards. What they had
// not stored stays out.
TEST_P(HistoryChartPresenterTest, TerminateStopsAndAwaitsTheQueries)
{
    TStalledDatabase stalled(GetParam(), cs, FilesTableName(root->GetDataTablePrefix()));
    ASSERT_TRUE(stalled.Stalled()) << stalled.WhyNot().toStdString();
    std::atomic<bool> resumed{false};
    std::thread resume([&] {
        QThread::msleep(1500);
        resumed = true;
        stalled.Resume();
    });
    root->SetHistoryInterval(day0, day0 + 40);
    presenter->UpdateChart(top);
    QTest::qWait(300);
    EXPECT_TRUE(presenter->WorkActive()); // held up by the database
    presenter->TerminateWorkItems();
    EXPECT_TRUE(resumed);
    EXPECT_FALSE(presenter->WorkActive());
    resume.join();
    const qint64 seen = ReadByOthers();
    QTest::qWait(400);
    EXPECT_EQ(ReadByOthers(), seen);
    EXPECT_FALSE(presenter->WorkActive());
    ASSERT_TRUE(Cache());
    EXPECT_EQ(Cache()->Count(), 0);
}

// Under Xvfb: the history extrapolating past the last scan.
TEST_P(HistoryChartPresenterTest, ScreenshotExtrapolating)
{
    options->Get()->fHistoryShowTypes =
        HistoryShowTypeBit(THistoryShowType::st_size) | HistoryShowTypeBit(THistoryShowType::st_alloc);
    options->Get()->SetSizeUnit(suKilo);
    // The disk's size would flatten the few kilobytes to a line.
    options->Get()->fHistoryShowTotalDiskSpace = false;
    ShowHistory(day0 - 8, day0 + 40);
    chart.resize(800, 520);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    QTest::qWait(150);
    WidgetTest::SaveShot(&chart, QStringLiteral("history_extrapolating_") + (GetParam() == FIREBIRD ? "firebird" : "mariadb"));
}

INSTANTIATE_TEST_SUITE_P(Engines, HistoryChartPresenterTest, ::testing::Values(FIREBIRD, MY_SQL), EngineName);
