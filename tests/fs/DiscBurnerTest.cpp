#include "DirectoryHelpers.h"
#include "DiscBurner.h"
#include "DiscImageTools.h"
#include "SysErrors.h"

#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

using DiscImageTools::TImageRecorder;
using DiscImageTools::isoinfoListing;
using DiscImageTools::TListing;
using DiscImageTools::udfListing;
using DiscImageTools::xorrisoListing;

namespace {

// "path size" lines of a listing, for the failure texts.
std::string describe(const TListing& listing)
{
    QStringList lines;
    for (auto it = listing.cbegin(); it != listing.cend(); ++it)
        lines << QStringLiteral("%1 %2 %3").arg(it.key(), QString(it->Type)).arg(it->Size);
    return lines.join(u'\n').toStdString();
}

// The files (no folders) of an image's listing.
QStringList filesOf(const DiscImageTools::TListing& listing)
{
    QStringList files;
    for (auto it = listing.cbegin(); it != listing.cend(); ++it)
        if (it->Type != u'd')
            files << it.key();
    return files;
}

struct TItemEvent {
    QString FileName;
    quint32 ErrorCode;
};

// A burner aimed at one image file, recording its events.
class DiscBurner : public ::testing::Test {
protected:
    void SetUp() override
    {
        fBase = TestEnv::makeTempDir(QStringLiteral("burner"));
        fImage = fBase + QStringLiteral("/disc.iso");
        fRecorder = std::make_unique<TImageRecorder>(fImage);
    }
    void TearDown() override { TKovDiscBurner::SetInsertDiscFormMaker(nullptr); }

    std::unique_ptr<TKovDiscBurner> MakeBurner()
    {
        auto burner = std::make_unique<TKovDiscBurner>(true);
        burner->SelectRecorder(QStringLiteral("stdio:") + QDir(fBase).canonicalPath() + QStringLiteral("/disc.iso"));
        burner->SetDiscName(QStringLiteral("TEST"));
        burner->OnBurningItem = [this](TKovDiscBurner*, const QString& name, quint32 code) {
            std::lock_guard lock(fLock);
            fItems.push_back({name, code});
        };
        burner->OnCancel = [this](TKovDiscBurner*) { ++fCancelEvents; };
        burner->OnJobSucceeded = [this](TKovDiscBurner*) { ++fSucceededEvents; };
        return burner;
    }

    // Burns and waits for the job's end, delivering the events meanwhile (the
    // step to a next disc runs on this thread).
    void BurnAndFollow(TKovDiscBurner& burner)
    {
        burner.Burn();
        for (int i = 0; i < 6000 && burner.ThreadRunning(); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        burner.WaitForThread();
        QCoreApplication::processEvents();
    }
    static QString Address(const QString& image) { return QStringLiteral("stdio:") + image; }

    // Burns and waits for the thread; then the queued events are delivered.
    void BurnAndWait(TKovDiscBurner& burner)
    {
        burner.Burn();
        burner.WaitForThread();
        QCoreApplication::processEvents();
    }

    // The bytes a flat image of the items takes, burned to a scratch image:
    // capacities that hold some items but not others follow the file
    // system's own share.
    qint64 ImageBytes(const QStringList& paths)
    {
        const QString scratch = QDir(fBase).canonicalPath() + QStringLiteral("/measure.iso");
        qint64 size = 0;
        {
            TImageRecorder recorder(scratch);
            auto burner = MakeBurner();
            burner->SelectRecorder(Address(scratch));
            burner->SetPreserveDirectoryLevel(-1);
            burner->AddPaths(paths);
            BurnAndWait(*burner);
            EXPECT_EQ(burner->ErrorCode(), 0) << burner->ErrorMessage().toStdString();
            size = QFileInfo(scratch).size();
        }
        QFile::remove(scratch);
        fItems.clear();
        fSucceededEvents = 0;
        return size;
    }

    QString fBase, fImage;
    std::unique_ptr<TImageRecorder> fRecorder;
    std::mutex fLock;
    std::vector<TItemEvent> fItems;
    int fCancelEvents = 0;
    int fSucceededEvents = 0;
};

TEST_F(DiscBurner, RecordersTellBlankImagesFromWrittenOnes)
{
    TestEnv::writeFile(fBase + QStringLiteral("/empty.iso"), QByteArray());
    TestEnv::writeFile(fBase + QStringLiteral("/noise.iso"), QByteArray(40000, '\x5a'));
    const QString file = TestEnv::writeFile(fBase + QStringLiteral("/a.txt"), "a");
    auto burner = MakeBurner();
    burner->AddPath(file);
    BurnAndWait(*burner);
    ASSERT_TRUE(burner->BurningDone());

    struct Case {
        QString Image;
        TBurnDiscStatus Status;
        QString Info;
    };
    for (const Case& c : {Case{fBase + "/absent.iso", bdDiscReady, "The media is ready"},
                          Case{fBase + "/empty.iso", bdDiscReady, "The media is ready"},
                          Case{fBase + "/noise.iso", bdDiscReady, "The media is ready"},
                          Case{fImage, bdDiscNotBlank, "The media is not empty."}}) {
        const TDiscMediaInfo info = TDiscRecorder(QStringLiteral("stdio:") + c.Image).Examine();
        EXPECT_EQ(info.Status, c.Status) << c.Image.toStdString();
        EXPECT_EQ(info.AdvancedInfo, c.Info) << c.Image.toStdString();
    }
}

TEST_F(DiscBurner, RecorderAddressesCountAsDiscDrivePaths)
{
    QString folder;
    const QString canonical = QDir(fBase).canonicalPath() + QStringLiteral("/disc.iso");
    EXPECT_EQ(TDiscRecorder::RecorderOfPath(fImage + QStringLiteral("/a/b"), &folder),
              QStringLiteral("stdio:") + canonical);
    EXPECT_EQ(folder, QStringLiteral("/a/b"));
    EXPECT_EQ(TDiscRecorder::RecorderOfPath(fImage, &folder), QStringLiteral("stdio:") + canonical);
    EXPECT_EQ(folder, QStringLiteral("/"));
    EXPECT_TRUE(IsCDROMDrivePath(fImage + QStringLiteral("/backup")));
    EXPECT_FALSE(IsCDROMDrivePath(fBase + QStringLiteral("/other.iso/backup")));
    EXPECT_FALSE(IsCDROMDrivePath(QStringLiteral("relative/disc.iso")));
}

// Flat: a second file of the same name (any case) is not added (183); a
// folder gone since it was listed is reported with 3. The rest is burned.
TEST_F(DiscBurner, ItemsThatCannotBeAddedAreReportedAndSkipped)
{
    const QString first = TestEnv::writeFile(fBase + QStringLiteral("/one/Same.txt"), "1");
    const QString second = TestEnv::writeFile(fBase + QStringLiteral("/two/same.TXT"), "2");
    const QString folder = fBase + QStringLiteral("/vanishing");
    ASSERT_TRUE(QDir().mkpath(folder));
    auto burner = MakeBurner();
    burner->SetPreserveDirectoryLevel(-1);
    burner->AddPaths({first, second, folder});
    ASSERT_TRUE(QDir(folder).removeRecursively());
    BurnAndWait(*burner);

    ASSERT_EQ(fItems.size(), 3u);
    EXPECT_EQ(fItems[0].FileName, second);
    EXPECT_EQ(fItems[0].ErrorCode, WinError::ALREADY_EXISTS);
    EXPECT_EQ(fItems[1].FileName, folder);
    EXPECT_EQ(fItems[1].ErrorCode, WinError::PATH_NOT_FOUND);
    EXPECT_EQ(fItems[2].FileName, first);
    EXPECT_EQ(fItems[2].ErrorCode, 0u);
    EXPECT_TRUE(burner->BurningDone());
    EXPECT_EQ(fSucceededEvents, 1);
    EXPECT_EQ(burner->GetCurrentProgress(), 100u);
}

// The insert-disc form is shown while the image holds a file system; a disc
// "inserted" meanwhile (the image emptied) lets the burn go on.
TEST_F(DiscBurner, WaitsInTheInsertDiscFormUntilADiscIsReady)
{
    TestEnv::writeFile(fImage, QByteArray());
    const QString file = TestEnv::writeFile(fBase + QStringLiteral("/a.txt"), "a");
    {
        auto burner = MakeBurner();
        burner->AddPath(file);
        BurnAndWait(*burner);
        ASSERT_TRUE(burner->BurningDone());
    }
    QStringList shown;
    TKovDiscBurner::SetInsertDiscFormMaker([&](TKovDiscBurner& burner) {
        shown = burner.InsertDiscLines();
        QFile(fImage).resize(0);
        return true;
    });
    fItems.clear();
    auto burner = MakeBurner();
    burner->SetSilentMode(false);
    EXPECT_EQ(burner->EstimatedDiscCount(), -1);
    burner->AddPath(file);
    BurnAndWait(*burner);
    EXPECT_EQ(shown, QStringList({QStringLiteral("The media is not empty."),
                                  QStringLiteral("Please insert a writeable disc to continue or press \"Cancel\" to "
                                                 "abort...")}));
    EXPECT_TRUE(burner->BurningDone());
    ASSERT_EQ(fItems.size(), 1u);
    EXPECT_EQ(fItems[0].ErrorCode, 0u);
}

// Two discs of 140 blocks: the big file does not fit beside the first small
// one, so it waits at the end while the second small one joins the first
// disc; the form asks for the next disc, which takes the big file.
TEST_F(DiscBurner, AJobLargerThanTheDiscBurnsWhatFitsThenGoesOnWithTheNextDisc)
{
    const QString a = TestEnv::writeFile(fBase + QStringLiteral("/a.bin"), QByteArray(100000, 'a'));
    const QString big = TestEnv::writeFile(fBase + QStringLiteral("/big.bin"), QByteArray(200000, 'B'));
    const QString b = TestEnv::writeFile(fBase + QStringLiteral("/b.bin"), QByteArray(100000, 'b'));
    // a and b fit together; big, 49 blocks larger than b, does not fit beside a.
    const qint64 capacity = ImageBytes({a, b}) + 10 * DiscBlockSize;
    fRecorder.reset();
    fRecorder = std::make_unique<TImageRecorder>(fImage, capacity);
    const QString second = QDir(fBase).canonicalPath() + QStringLiteral("/second.iso");
    TImageRecorder secondRecorder(second, capacity);
    QStringList formLines;
    TKovDiscBurner::SetInsertDiscFormMaker([&](TKovDiscBurner& burner) {
        // The first disc is full: another one is "inserted".
        formLines = burner.InsertDiscLines();
        burner.SelectRecorder(Address(second));
        return true;
    });
    auto burner = MakeBurner();
    burner->SetSilentMode(false);
    burner->SetPreserveDirectoryLevel(-1);
    int discs = 0;
    burner->OnDiscSucceeded = [&](TKovDiscBurner* sender) {
        ++discs;
        sender->Reset();
    };
    burner->AddPaths({a, big, b});
    BurnAndFollow(*burner);

    EXPECT_EQ(discs, 1);
    EXPECT_EQ(fSucceededEvents, 1);
    EXPECT_EQ(burner->DiscsBurned(), 2u);
    ASSERT_EQ(fItems.size(), 3u);
    EXPECT_EQ(fItems[0].FileName, a);
    EXPECT_EQ(fItems[1].FileName, b);
    EXPECT_EQ(fItems[2].FileName, big);
    for (const TItemEvent& item : fItems)
        EXPECT_EQ(item.ErrorCode, 0u) << item.FileName.toStdString();
    EXPECT_EQ(filesOf(xorrisoListing(fImage)), QStringList({"/a.bin", "/b.bin"}));
    EXPECT_EQ(filesOf(xorrisoListing(second)), QStringList({"/big.bin"}));
    EXPECT_LE(QFileInfo(fImage).size(), capacity);
    EXPECT_TRUE(formLines.contains(QStringLiteral("The media is not empty."))) << formLines.join(u'|').toStdString();
}

// An item larger than an empty disc is not burned at all.
TEST_F(DiscBurner, AnItemLargerThanTheDiscAbortsTheDisc)
{
    fRecorder.reset();
    fRecorder = std::make_unique<TImageRecorder>(fImage, 40 * DiscBlockSize);
    const QString big = TestEnv::writeFile(fBase + QStringLiteral("/big.bin"), QByteArray(200000, 'B'));
    auto burner = MakeBurner();
    burner->AddPath(big);
    BurnAndFollow(*burner);
    EXPECT_EQ(burner->ErrorCode(), int(WinError::END_OF_MEDIA));
    EXPECT_EQ(fSucceededEvents, 0);
    EXPECT_FALSE(QFile::exists(fImage) && QFileInfo(fImage).size() > 0);
}

// A written image takes a second session only when growing is wanted: both
// sessions' files are then on it, read back by two readers, with their bytes.
// The first disc written with UDF or with ISO 9660 alone: the grown disc
// holds ISO 9660, and a UDF tree of the first session (which lacks the new
// items) no longer shows.
TEST_F(DiscBurner, ASecondSessionGrowsAWrittenImage)
{
    const QString first = TestEnv::writeFile(fBase + QStringLiteral("/one/first.txt"), "first session");
    const QString large = TestEnv::writeFile(fBase + QStringLiteral("/one/large.bin"), QByteArray(70000, 'L'));
    const QString later = TestEnv::writeFile(fBase + QStringLiteral("/two/later.txt"), "second session");
    for (const TDiscFileSystem fileSystem : {TDiscFileSystem::Udf, TDiscFileSystem::Iso9660}) {
        SCOPED_TRACE(int(fileSystem));
        QFile::remove(fImage);
        fSucceededEvents = 0;
        TListing udf;
        {
            auto burner = MakeBurner();
            burner->SetFileSystem(fileSystem);
            burner->SetPreserveDirectoryLevel(-1);
            burner->AddPath(fBase + QStringLiteral("/one"));
            BurnAndWait(*burner);
            ASSERT_EQ(fSucceededEvents, 1);
            ASSERT_EQ(udfListing(fImage, udf), fileSystem == TDiscFileSystem::Udf);
            ASSERT_EQ(DiscImageTools::announcesUdf(fImage), fileSystem == TDiscFileSystem::Udf);
        }
        {
            auto burner = MakeBurner();
            EXPECT_EQ(burner->GetDiscStatus(), bdDiscNotBlank);
            burner->SetAppendToWrittenDisc(true);
            burner->SetPreserveDirectoryLevel(-1);
            EXPECT_EQ(burner->GetDiscStatus(), bdDiscReady);
            burner->AddPath(fBase + QStringLiteral("/two"));
            BurnAndWait(*burner);
            ASSERT_EQ(fSucceededEvents, 2);
        }
        const QStringList expected{"/one/first.txt", "/one/large.bin", "/two/later.txt"};
        EXPECT_EQ(filesOf(xorrisoListing(fImage)), expected);
        EXPECT_EQ(filesOf(isoinfoListing(fImage)), expected);
        EXPECT_FALSE(udfListing(fImage, udf)) << describe(udf);
        EXPECT_FALSE(DiscImageTools::announcesUdf(fImage));
        const QString extracted = fBase + QStringLiteral("/extracted");
        QDir(extracted).removeRecursively();
        ASSERT_TRUE(DiscImageTools::extract(fImage, extracted));
        for (const QString& path : {first, large, later})
            EXPECT_TRUE(TestEnv::readFile(extracted + path.mid(fBase.size())) == TestEnv::readFile(path))
                << path.toStdString();
    }
}

// A new disc gets UDF (with ISO 9660 beside it) unless ISO 9660 alone is
// chosen; names that the UDF writer's list would take apart arrive whole,
// and a disc name longer than a volume name may be is shortened.
TEST_F(DiscBurner, ANewDiscGetsTheChosenFileSystemWithItsItems)
{
    const QString tree = fBase + QStringLiteral("/tree");
    TestEnv::writeFile(tree + QStringLiteral("/a b.txt"), "hello");
    TestEnv::writeFile(tree + QStringLiteral("/sub/back\\slash=eq.txt"), QByteArray(70000, 's'));
    const QString single = TestEnv::writeFile(fBase + QStringLiteral("/single.txt"), "one");
    const TListing expected{{"/backup/tree/a b.txt", {u'-', 5}},
                            {"/backup/tree/sub/back\\slash=eq.txt", {u'-', 70000}},
                            {"/backup/single.txt", {u'-', 3}}};
    const auto filesWithSizes = [](const TListing& listing) {
        TListing files;
        for (auto it = listing.cbegin(); it != listing.cend(); ++it)
            if (it->Type != u'd')
                files.insert(it.key(), *it);
        return files;
    };
    for (const TDiscFileSystem fileSystem : {TDiscFileSystem::Udf, TDiscFileSystem::Iso9660}) {
        SCOPED_TRACE(int(fileSystem));
        QFile::remove(fImage);
        fItems.clear();
        auto burner = MakeBurner();
        EXPECT_EQ(burner->FileSystem(), TDiscFileSystem::Udf);
        burner->SetFileSystem(fileSystem);
        burner->SetDiscName(QString(20, QChar(0xC4)));
        burner->SetRootPath(QStringLiteral("/backup"));
        burner->SetPreserveDirectoryLevel(-1);
        burner->AddPaths({tree, single});
        BurnAndWait(*burner);
        ASSERT_EQ(burner->ErrorCode(), 0) << burner->ErrorMessage().toStdString();
        ASSERT_EQ(fItems.size(), 2u);
        TListing udf;
        EXPECT_EQ(udfListing(fImage, udf), fileSystem == TDiscFileSystem::Udf);
        // 7z shows a backslash in a name as "_".
        TListing udfExpected;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            udfExpected.insert(QString(it.key()).replace(u'\\', u'_'), *it);
        if (fileSystem == TDiscFileSystem::Udf) {
            EXPECT_EQ(filesWithSizes(udf), udfExpected) << describe(udf);
        }
        const TListing iso = isoinfoListing(fImage);
        EXPECT_EQ(filesWithSizes(iso), expected) << describe(iso);
    }
}

// Without the program that writes UDF, or when it fails, the job fails
// before anything is written, and the error names the program and its
// complaint.
TEST_F(DiscBurner, AMissingOrFailingUdfWriterFailsTheJobWithAClearError)
{
    const QString file = TestEnv::writeFile(fBase + QStringLiteral("/a.txt"), "a");
    struct Case {
        // The stand-in program's script; none: no such program.
        QByteArray Script;
        QString Error;
    };
    const Case cases[] = {
        {QByteArray(), QStringLiteral("the program genisoimage cannot be started")},
        {"#!/bin/sh\necho 'genisoimage: no room left' >&2\nexit 3\n",
         QStringLiteral("genisoimage failed (exit code 3): genisoimage: no room left")},
    };
    const QByteArray path = qgetenv("PATH");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script.toStdString());
        const QString programs = fBase + QStringLiteral("/programs");
        QDir(programs).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(programs));
        if (!c.Script.isEmpty()) {
            const QString program = TestEnv::writeFile(programs + QStringLiteral("/genisoimage"), c.Script);
            QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        fItems.clear();
        fSucceededEvents = 0;
        qputenv("PATH", QFile::encodeName(programs));
        auto burner = MakeBurner();
        burner->AddPath(file);
        BurnAndWait(*burner);
        qputenv("PATH", path);
        EXPECT_TRUE(burner->BurningDone());
        EXPECT_NE(burner->ErrorCode(), 0);
        EXPECT_TRUE(burner->ErrorMessage().contains(c.Error)) << burner->ErrorMessage().toStdString();
        EXPECT_EQ(fSucceededEvents, 0);
        for (const TItemEvent& item : fItems)
            EXPECT_NE(item.ErrorCode, 0u);
        EXPECT_FALSE(QFile::exists(fImage) && QFileInfo(fImage).size() > 0);
    }
}

TEST_F(DiscBurner, CancelEndsTheJobWithTheCancelEventAndNothingBurned)
{
    const QString file = TestEnv::writeFile(fBase + QStringLiteral("/big.bin"), QByteArray(8 << 20, 'b'));
    auto burner = MakeBurner();
    burner->AddPath(file);
    burner->Burn();
    burner->Cancel();
    burner->WaitForThread();
    QCoreApplication::processEvents();
    EXPECT_TRUE(burner->Canceled());
    EXPECT_FALSE(burner->BurningDone());
    EXPECT_EQ(fCancelEvents, 1);
    for (const TItemEvent& item : fItems)
        EXPECT_NE(item.ErrorCode, 0u);
}

TEST_F(DiscBurner, WithoutRecorderBurnCancelsAndScanRaises)
{
    fRecorder.reset();
    if (!TDiscRecorder::RecorderAddresses().isEmpty())
        GTEST_SKIP() << "this machine has a recorder";
    TKovDiscBurner burner(true);
    burner.OnCancel = [this](TKovDiscBurner*) { ++fCancelEvents; };
    EXPECT_FALSE(burner.BurnerExists());
    burner.Burn();
    EXPECT_EQ(fCancelEvents, 1);
    try {
        burner.ScanDisc();
        FAIL() << "no exception";
    } catch (const EKovDiscBurnerIMAPIException& e) {
        EXPECT_EQ(e.ErrorCode(), 3);
        EXPECT_EQ(e.Message(), QStringLiteral("Fatal error. No burner device found on your system."));
    }
}

TEST(DiscBurnerStatus, NamesItsValuesAndRefusesOthers)
{
    EXPECT_EQ(TKovDiscBurner::BurnProgressStatusToString(bpsJobStarted), QStringLiteral("bpsJobStarted"));
    EXPECT_EQ(TKovDiscBurner::BurnProgressStatusToString(bpsCanceled), QStringLiteral("bpsCanceled"));
    EXPECT_THROW(TKovDiscBurner::BurnProgressStatusToString(TBurnProgressStatus(7)), EUnknownEnumException);
}

} // namespace
