/*
 * Burns files into a disc image instead of a real disc and reads the image back with outside
 * tools. A TImageRecorder, alive for the length of a burn, stands in for the drive and may be
 * given a capacity; Burn then fills a TFileOperationRun and calls the burn step directly.
 * Afterwards the tests look at four things that must agree: the result code, the counters, the
 * split of the sources into kept and skipped, and the image itself. One test goes through
 * TFileOperation::Execute instead, because moving the sources to the Trash happens around the burn
 * step and not in it.
 */
#include "DiscBurner.h"
#include "DiscImageTools.h"
#include "FileOperation.h"
#include "Streams.h"
#include "SysErrors.h"

#include "TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <unistd.h>

using DiscImageTools::TImageRecorder;
using DiscImageTools::TListing;
using DiscImageTools::isoinfoListing;
using DiscImageTools::xorrisoListing;

namespace {

// What a link holds, not what it leads to.
QByteArray linkText(const QString& path)
{
    char buffer[4096];
    // The call does not end the text with a null byte, so the returned length alone says where it
    // stops. A path that is no link gives an empty array.
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return length < 0 ? QByteArray() : QByteArray(buffer, int(length));
}

// The files and links below the folder, by their path below it, with sizes.
TListing diskListing(const QString& folder, const QString& prefix)
{
    TListing listing;
    // Without the Hidden and System filters, dot files and dangling links would drop out of the
    // expected listing. Links to folders are not entered, as the iterator follows links only when
    // told to.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // QFileInfo looks through a link, so a link to a folder also answers isDir; the second
        // test keeps such a link in the listing as an entry of its own.
        if (info.isDir() && !info.isSymLink())
            continue;
        // Cutting off the folder's length leaves the leading slash in place, so a prefix of
        // /backup/tree gives /backup/tree/with blank. Links are entered with size 0, whatever
        // their target holds.
        listing.insert(prefix + info.filePath().mid(folder.size()),
                       {info.isSymLink() ? u'l' : u'-', info.isSymLink() ? 0 : info.size()});
    }
    return listing;
}

// The image path is only a name at first; the first burn creates the file. Sources, errors and the
// run are members because the tests read them after Burn has returned.
class FileOperationBurn : public ::testing::Test {
protected:
    void SetUp() override
    {
        fBase = TestEnv::makeTempDir(QStringLiteral("burn"));
        fImage = fBase + QStringLiteral("/disc.iso");
    }

    // A tree with names that a shell or a pattern would take apart, a folder
    // and a link that points out of the tree.
    QString MakeTree()
    {
        const QString tree = fBase + QStringLiteral("/tree");
        TestEnv::writeFile(tree + QStringLiteral("/with blank"), "hello");
        TestEnv::writeFile(tree + QStringLiteral("/quote'\""), "q");
        TestEnv::writeFile(tree + QStringLiteral("/$dollar"), "dd");
        TestEnv::writeFile(tree + QStringLiteral("/%pct%"), "ppp");
        TestEnv::writeFile(tree + QStringLiteral("/star*"), "s");
        TestEnv::writeFile(tree + QStringLiteral("/-leading"), "l");
        TestEnv::writeFile(tree + QStringLiteral("/sub dir/inner.txt"), QByteArray(70000, 'i'));
        TestEnv::writeFile(fBase + QStringLiteral("/outside.txt"), "outside");
        // The text is relative to the tree folder and leads to outside.txt beside it. A burn that
        // followed the link would store seven bytes of content in place of a link.
        EXPECT_EQ(::symlink("../outside.txt", QFile::encodeName(tree + QStringLiteral("/link out")).constData()), 0);
        return tree;
    }

    // One run of the step, flat (no preserved folders).
    quint32 Burn(const QStringList& sources, const QString& destination, TFileOperationFlags flags,
                 std::shared_ptr<TKOVFileOperationLogFileStream> log = nullptr, IKovProgressControlPtr progress = nullptr)
    {
        fSources = std::make_unique<TKovFileOperationPathList>(sources);
        fErrors.clear();
        fRun = std::make_unique<TFileOperationRun>();
        // The run keeps plain pointers to the source list and the error map, so both must outlive
        // it. Burn replaces the list first and the run right after, before anything uses the old
        // pointer.
        fRun->Sources = fSources.get();
        fRun->Destination = destination;
        fRun->Options = {foBurnDisc, flags, fcbKeepExisting};
        fRun->PreserveLevel = -1;
        fRun->Errors = &fErrors;
        fRun->Log = std::move(log);
        fRun->Progress = std::move(progress);
        const quint32 result = TFileOperation::BurnFilesToDisc(*fRun);
        // Lets go of the run's hold on the log. When the caller passed a temporary, as these tests
        // do, the stream is destroyed here and the log file can be read at once.
        fRun->Log.reset();
        return result;
    }

    QString fBase, fImage;
    std::unique_ptr<TKovFileOperationPathList> fSources;
    TFileOperationErrors fErrors;
    std::unique_ptr<TFileOperationRun> fRun;
};

TEST_F(FileOperationBurn, WritesEveryItemToTheImageWithItsBytes)
{
    const QString tree = MakeTree();
    const QString single = TestEnv::writeFile(fBase + QStringLiteral("/single.bin"), QByteArray(5000, 's'));
    TImageRecorder recorder(fImage);
    // What follows the image's own path in the destination is a folder on the disc, so the sources
    // land below /backup.
    ASSERT_EQ(Burn({tree, single}, fImage + QStringLiteral("/backup"), {fofSilent},
                   std::make_shared<TKOVFileOperationLogFileStream>(fBase + QStringLiteral("/burn.log"), TFileMode::fmCreate)),
              0u);

    TListing expected = diskListing(tree, QStringLiteral("/backup/tree"));
    expected.insert(QStringLiteral("/backup/single.bin"), {u'-', 5000});
    // The readers list folders too, while diskListing leaves them out, so folder entries are
    // dropped before comparing. The listing is taken by value and the caller's copy stays whole.
    const auto filesOf = [](TListing listing) {
        listing.removeIf([](const auto& entry) { return entry.value().Type == u'd'; });
        return listing;
    };
    EXPECT_EQ(filesOf(xorrisoListing(fImage)), expected);
    // A second, independent reader has to see the same names and sizes, so agreement does not hang
    // on how one tool reads the image.
    EXPECT_EQ(filesOf(isoinfoListing(fImage)), expected);

    const QString extracted = fBase + QStringLiteral("/extracted");
    ASSERT_TRUE(DiscImageTools::extract(fImage, extracted));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // The prefix /backup/tree is 12 characters long, so /backup/tree/with blank maps back to
        // /with blank below the source tree. The only key without the prefix is single.bin.
        const QString source = it.key().startsWith(QLatin1String("/backup/tree"))
                                   ? tree + it.key().mid(12)
                                   : single;
        // Links are compared by their text: in the extracted copy ../outside.txt leads to a file
        // that was never burned, so reading through it would find nothing.
        if (it->Type == u'l')
            EXPECT_EQ(linkText(extracted + it.key()), linkText(source)) << it.key().toStdString();
        else
            EXPECT_EQ(TestEnv::readFile(extracted + it.key()), TestEnv::readFile(source)) << it.key().toStdString();
    }
    // The counters go by source, not by file: the tree with all its contents is one and single.bin
    // is the other.
    EXPECT_EQ(fRun->Counters.AffectedFiles(), 2u);
    EXPECT_EQ(fRun->Counters.FailedFiles(), 0u);
    EXPECT_EQ(fSources->Count(), 2);
    const QString log = QString::fromUtf8(TestEnv::readFile(fBase + QStringLiteral("/burn.log")));
    EXPECT_TRUE(log.contains(QLatin1Char('"') + tree + QLatin1Char('"'))) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1Char('"') + single + QLatin1Char('"'))) << log.toStdString();
}

// A written image is not blank: the burn waits for another disc, and with
// nobody to insert one (silent, or no insert-disc form) it is cancelled.
TEST_F(FileOperationBurn, WrittenImageIsLeftAlone)
{
    const QString file = TestEnv::writeFile(fBase + QStringLiteral("/a.txt"), "first");
    TImageRecorder recorder(fImage);
    ASSERT_EQ(Burn({file}, fImage, {fofSilent}), 0u);
    const QByteArray before = TestEnv::readFile(fImage);
    // The second round below is not silent, so a registered form would be asked for a new disc
    // instead of the burn being cancelled.
    ASSERT_FALSE(TKovDiscBurner::HasInsertDiscFormMaker());

    for (const TFileOperationFlags flags : {TFileOperationFlags{fofSilent}, TFileOperationFlags{fofNoErrors}}) {
        EXPECT_EQ(Burn({file}, fImage, flags), WinError::CANCELLED) << flags.Bits();
        EXPECT_TRUE(fRun->Counters.OperationCanceledByUser());
        EXPECT_EQ(TestEnv::readFile(fImage), before);
    }
}

TEST_F(FileOperationBurn, SourcesLargerThanTheDiscAreRefusedBeforeWriting)
{
    const QString file = TestEnv::writeFile(fBase + QStringLiteral("/big.bin"), QByteArray(200000, 'b'));
    TImageRecorder recorder(fImage, 100000);
    EXPECT_EQ(Burn({file}, fImage, {fofSilent}), WinError::END_OF_MEDIA);
    EXPECT_FALSE(QFile::exists(fImage));
    // The refusal comes before any item is judged, so the list keeps its entry instead of moving
    // it to the skipped ones.
    EXPECT_EQ(fSources->Count(), 1);
}

// The sources fit, but not with the file system around them: refused before
// writing as well, and nothing counts as burned.
TEST_F(FileOperationBurn, ImageLargerThanTheDiscIsRefusedBeforeWriting)
{
    const QString file = TestEnv::writeFile(fBase + QStringLiteral("/big.bin"), QByteArray(200000, 'b'));
    // 200000 bytes fill 98 blocks of 2048, which leaves two of the 100 for the file system. The
    // plain sum of 200000 is below 204800, so the first size check lets it pass.
    TImageRecorder recorder(fImage, 100 * DiscBlockSize);
    EXPECT_EQ(Burn({file}, fImage, {fofSilent}), WinError::END_OF_MEDIA);
    EXPECT_FALSE(QFile::exists(fImage));
    EXPECT_EQ(fRun->Counters.AffectedFiles(), 0u);
    EXPECT_EQ(fSources->SkippedItems().Strings(), QStringList{file});
}

// The sources fit, but not both with the file system around them: the first
// is burned, the second is left (1100) and stays in its place, skipped.
TEST_F(FileOperationBurn, WhatDoesNotFitBesideTheRestIsLeftAndSkipped)
{
    const QString first = TestEnv::writeFile(fBase + QStringLiteral("/first.bin"), QByteArray(90000, '1'));
    const QString second = TestEnv::writeFile(fBase + QStringLiteral("/second.bin"), QByteArray(90000, '2'));
    // Room for the first with the file system and 20 blocks more: the second
    // (44 blocks) fits beside it only without the file system.
    const QString scratch = fBase + QStringLiteral("/first-alone.iso");
    {
        // A burn of the first file alone measures what the file system around it takes, so the
        // capacity below need not guess at that size. The block ends this recorder before the real
        // one is set up.
        TImageRecorder measure(scratch);
        ASSERT_EQ(Burn({first}, scratch, {fofSilent}), 0u);
    }
    const qint64 capacity = QFileInfo(scratch).size() + 20 * DiscBlockSize;
    // Both files together must be below the capacity; otherwise the run would be refused as a
    // whole by the plain sum, and leaving out one item would not be tried.
    ASSERT_GT(capacity, 2 * 90000);
    TImageRecorder recorder(fImage, capacity);
    // The code reports the item left out even though the disc was written, so a caller must look
    // at the source lists to learn what was burned.
    EXPECT_EQ(Burn({first, second}, fImage, {fofSilent}), WinError::END_OF_MEDIA);
    EXPECT_EQ(fSources->Strings(), QStringList{first});
    EXPECT_EQ(fSources->SkippedItems().Strings(), QStringList{second});
    EXPECT_EQ(fErrors.value(second), WinError::END_OF_MEDIA);
    EXPECT_EQ(fRun->Counters.AffectedFiles(), 1u);
    const TListing onDisc = xorrisoListing(fImage);
    EXPECT_TRUE(onDisc.contains(QStringLiteral("/first.bin")));
    EXPECT_FALSE(onDisc.contains(QStringLiteral("/second.bin")));
    EXPECT_TRUE(QFile::exists(second));
}

// An item that cannot be burned fails the run; only what is on the disc stays
// a source (the after-burn move to the Trash takes the sources).
TEST_F(FileOperationBurn, ItemsNotBurnedAreSkippedAndFailTheRun)
{
    const QString kept = TestEnv::writeFile(fBase + QStringLiteral("/kept.txt"), "kept");
    // Never created, so the burn meets a source that does not exist beside one that does.
    const QString gone = fBase + QStringLiteral("/gone.txt");
    const QString logFile = fBase + QStringLiteral("/burn.log");
    TImageRecorder recorder(fImage);
    EXPECT_EQ(Burn({kept, gone}, fImage, {fofSilent},
                   std::make_shared<TKOVFileOperationLogFileStream>(logFile, TFileMode::fmCreate)),
              WinError::FILE_NOT_FOUND);
    EXPECT_TRUE(QString::fromUtf8(TestEnv::readFile(logFile))
                    .contains(QStringLiteral("Failed to burn file \"%1\".").arg(gone)));
    EXPECT_EQ(fSources->Strings(), QStringList{kept});
    EXPECT_EQ(fSources->SkippedItems().Strings(), QStringList{gone});
    EXPECT_EQ(fErrors.value(gone), WinError::FILE_NOT_FOUND);
    EXPECT_EQ(fRun->Counters.AffectedFiles(), 1u);
    EXPECT_EQ(fRun->Counters.FailedFiles(), 1u);
    EXPECT_TRUE(xorrisoListing(fImage).contains(QStringLiteral("/kept.txt")));
}

// After a burn that wrote everything, the sources go to the Trash (a
// temporary one here) and nothing else does.
TEST_F(FileOperationBurn, BurnedSourcesGoToTheTrashAfterTheRun)
{
    // The Trash is found through these variables, so they point into the test folder during the
    // run. Without this the file would land in the Trash of whoever runs the test.
    const QByteArray oldHome = qgetenv("HOME"), oldData = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", QFile::encodeName(fBase + QStringLiteral("/home")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(fBase + QStringLiteral("/home/.local/share")));
    QDir().mkpath(fBase + QStringLiteral("/home/.local/share"));
    const QString burned = TestEnv::writeFile(fBase + QStringLiteral("/work/burned.txt"), "burned");
    const QString beside = TestEnv::writeFile(fBase + QStringLiteral("/work/beside.txt"), "beside");
    TKovFileOperationPathList sources(QStringList{burned});
    // Kept outside the block so that the recorder has ended and the environment is back before the
    // first check.
    quint32 result = 0;
    {
        TImageRecorder recorder(fImage);
        result = TFileOperation::Execute(&sources, fImage, foBurnDisc, {fofSilent, fofDeleteFilesAfterOperation},
                                         fcbKeepExisting, QString(), fBase + QStringLiteral("/burn.log"), 0, 0,
                                         QString());
    }
    qputenv("HOME", oldHome);
    if (oldData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
    EXPECT_EQ(result, 0u);
    EXPECT_TRUE(xorrisoListing(fImage).contains(QStringLiteral("/burned.txt")));
    EXPECT_FALSE(QFile::exists(burned));
    EXPECT_EQ(TestEnv::readFile(fBase + QStringLiteral("/home/.local/share/Trash/files/burned.txt")), "burned");
    EXPECT_TRUE(QFile::exists(beside));
    // The run's log goes on after the nested run.
    EXPECT_TRUE(QString::fromUtf8(TestEnv::readFile(fBase + QStringLiteral("/burn.log")))
                    .contains(QStringLiteral("Finished file operation at")));
}

// A progress display the user cancelled before the first step.
class TCancelledProgress : public IKovProgressControl {
public:
    int GetMax() const override { return 100; }
    void SetMax(int) override {}
    void SetCaption(const QString&) override {}
    void StepIt() override {}
    void StepIt(int, const QString&, const QString&) override {}
    void StepBy(int) override {}
    void Show() override { ++Shown; }
    void Close() override { ++Closed; }
    // True from the first question on, so the run is cancelled before any item can be counted as
    // burned.
    bool IsCancelled() const override { return true; }
    int Shown = 0;
    int Closed = 0;
};

TEST_F(FileOperationBurn, CancelFromTheProgressDisplayBurnsNothing)
{
    const QString file = TestEnv::writeFile(fBase + QStringLiteral("/big.bin"), QByteArray(8 << 20, 'b'));
    TImageRecorder recorder(fImage);
    auto progress = std::make_shared<TCancelledProgress>();
    EXPECT_EQ(Burn({file}, fImage, {fofSilent}, nullptr, progress), WinError::CANCELLED);
    EXPECT_TRUE(fRun->Counters.OperationCanceledByUser());
    EXPECT_EQ(fRun->Counters.AffectedFiles(), 0u);
    // After a cancel nothing may remain a source, or a later step that takes the sources would
    // remove a file that is on no disc.
    EXPECT_TRUE(fSources->IsEmpty());
    EXPECT_EQ(fSources->SkippedItems().Strings(), QStringList{file});
    EXPECT_EQ(progress->Shown, 1);
    // Close must come even on the cancelled path, and only once, or the window would stay open or
    // be closed twice.
    EXPECT_EQ(progress->Closed, 1);
}

} // namespace
