/*
 * Tests how file and folder nodes format, compare, total and bind themselves to a tree, with a
 * stub host and a stub tree around them. The fixture builds the chain /data, docs, report.txt
 * under one fake root. Nodes ask the host installed by SetTreeNodeHost for options, root details
 * and thresholds, so a test steers them by changing the host's fields. Host and display settings
 * are shared state: SetUp saves the old settings and installs its own, and TearDown destroys the
 * nodes before it restores them. A test that installs another host must put the fixture's back
 * before it ends.
 */
#include "ElementDataHM.h"

#include "Exceptions.h"
#include "FormatSettings.h"
#include "HierarchicalObjectData.h"
#include "NodeIDMap.h"
#include "PathList.h"
#include "QtPrinters.h"
#include "SizeDisplaySettings.h"
#include "XMLParser.h"

#include <QXmlStreamAttributes>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// A file or folder whose path is its parent's path and its name; a folder
// without parent is the top folder of its root and its name is its path.
class TTestNode : public TElementDataHM {
public:
    TTestNode(const QString& name, bool folder, TBaseDataHM* parent = nullptr) : fFolder(folder)
    {
        SetName(name);
        SetParentFolder(parent);
    }
    QString GetFullPath() const override
    {
        // "docs" below "/data" gives "/data/docs". The parent path may already end in its
        // delimiter, as "/data/" does, and the delimiter is not doubled.
        return GetParentFolder() ? IncludePathDelimiter(GetParentPath()) + GetName() : GetName();
    }
    bool IsRoot() const override { return fFolder && !GetParentFolder(); }
    THierachicalObjectType GetHierarchicalObjectType() const override { return fFolder ? htFolder : htFile; }
    bool Exists() const override { return fExists; }
    quint32 GetErrorCode() const override { return fError; }
    QString GetFileType() const override { return QStringLiteral("Text Document"); }
    qint64 GetADSSize() const override { return 0; }

    // Writes this node's record only and leaves the totals of the parents alone. A test that needs
    // consistent sums has to set them itself, as SetUp does with 150 bytes inside 600 inside 1000.
    void SetSizes(qint64 size, qint64 alloc, qint32 files)
    {
        fSizeRecord.Size = size;
        fSizeRecord.Allocated = alloc;
        fSizeRecord.Files = files;
    }

    bool fFolder;
    bool fExists = true;
    quint32 fError = 0;
};

// The roots are never dereferenced by the nodes: any distinct address will do.
TCustomRootData* FakeRoot(int n)
{
    // Static storage gives the same address for the same n on each call, so the result can serve
    // as a map key. n must be 0 to 3.
    static char roots[4];
    return reinterpret_cast<TCustomRootData*>(&roots[n]);
}

// Host that answers from plain fields. It is installed by address, so a changed field takes effect
// the next time a node asks, without installing the host again.
class TTestHost : public TDefaultTreeNodeHost {
public:
    bool HasOptions() override { return fHasOptions; }
    bool UseAlwaysUNC() override { return fUseAlwaysUNC; }
    bool GreyOutDeletedFiles() override { return fGreyOut; }
    TSizeFormat ScreenSizeFormat() override { return TSizeFormat(suByte, 0, iuNoUnit); }
    TViewTypes Columns() override { return fColumns; }
    TNodeRootInfo RootInfo(const TCustomRootData* root) override
    {
        // Using find rather than operator[] keeps an unknown root from being added to the map;
        // such a root gets default details.
        auto it = fRoots.find(root);
        return it == fRoots.end() ? TNodeRootInfo() : it->second;
    }
    // The 300 allocated bytes of report.txt cost 3, which is what the vt_Cost case expects.
    double CostOfSize(const TCustomRootData*, qint64 allocated) override { return allocated / 100.0; }
    bool ColorForCompressed() override { return fColorForCompressed; }
    bool PercentBoldMode() override { return fPercentBold; }
    double BoldValue() override { return fBoldValue; }
    bool ShellRename(const QString&, QString&) override
    {
        // Reports success without touching a file or the second argument. The counter shows
        // whether a rename got as far as the shell.
        ++fRenameCalls;
        return true;
    }
    // Every element answers the same version and nothing else.
    class TVersionCache : public TCustomMetaDataCache {
    public:
        QString GetMetaData(const QString&, TViewType viewType, bool, bool) override
        {
            return viewType == vt_Version ? QStringLiteral("1.2.3") : QString();
        }
    };
    std::unique_ptr<TCustomMetaDataCache> CreateMetaDataCache(const TCustomRootData*) override
    {
        return std::make_unique<TVersionCache>();
    }
    // The node is being destroyed at this point, so the stored address is good for comparison only
    // and must not be dereferenced later.
    void NodeDestroyed(const TBaseDataHM* node) override { fDestroyed.push_back(node); }
    INodeTree* RootTree(const TCustomRootData*) override { return fTree; }

    INodeTree* fTree = nullptr;
    bool fHasOptions = true;
    bool fUseAlwaysUNC = false;
    bool fGreyOut = false;
    bool fColorForCompressed = false;
    bool fPercentBold = false;
    double fBoldValue = 10;
    int fRenameCalls = 0;
    TViewTypes fColumns;
    std::map<const TCustomRootData*, TNodeRootInfo> fRoots;
    std::vector<const TBaseDataHM*> fDestroyed;
};

class TreeNodesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // File times are shown in local time, so the zone is fixed to make the expected text
        // independent of the machine. tzset makes the C library take up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
        fSavedSettings = FormatSettings();
        SetFormatSettings(TFormatSettings::Invariant());
        fSavedDisplay = SizeDisplaySettings();
        // Whole bytes without a unit, so that a size of 150 is printed as a bare "150".
        SetSizeDisplaySettings(TSizeDisplaySettings{TSizeFormat(suByte, 0, iuNoUnit), vt_Size});
        SetTreeNodeHost(&fHost);

        // The details that the nodes will see for their root. RealSize repeats the 1000 bytes
        // given to the top folder below; it is the base for the percent mode of bold text.
        TNodeRootInfo info;
        info.PathDelimiter = u'/';
        info.Title = QStringLiteral("Data scan");
        info.RealSize = 1000;
        fHost.fRoots[FakeRoot(0)] = info;

        fRoot = std::make_unique<TTestNode>(QStringLiteral("/data"), true);
        // Only the top folder is given a root. The two nodes below are linked by their parents
        // alone and still show root details such as the title of the scan.
        fRoot->SetRoot(FakeRoot(0));
        fRoot->SetSizes(1000, 2000, 3);
        fSub = std::make_unique<TTestNode>(QStringLiteral("docs"), true, fRoot.get());
        fSub->SetSizes(600, 1200, 2);
        fFile = std::make_unique<TTestNode>(QStringLiteral("report.txt"), false, fSub.get());
        fFile->SetSizes(150, 300, 1);
        fFile->SetOwner(QStringLiteral("alice"));
        fFile->SetAttributes(attrReadOnly | attrArchive);
        fFile->SetAnnotation(QStringLiteral("keep"));
    }
    void TearDown() override
    {
        // Children go before the folders they point to, and the nodes go before the host is taken
        // away, because a node reports its destruction to the host.
        fFile.reset();
        fSub.reset();
        fRoot.reset();
        SetTreeNodeHost(nullptr);
        SetSizeDisplaySettings(fSavedDisplay);
        SetFormatSettings(fSavedSettings);
    }

    // Makes a file in docs whose allocated size equals its size. The totals of docs stay at 600
    // bytes and 2 files. The result points to fSub and so must not outlive it.
    std::unique_ptr<TTestNode> File(const QString& name, qint64 size)
    {
        auto f = std::make_unique<TTestNode>(name, false, fSub.get());
        f->SetSizes(size, size, 1);
        return f;
    }

    TTestHost fHost;
    TFormatSettings fSavedSettings;
    TSizeDisplaySettings fSavedDisplay;
    std::unique_ptr<TTestNode> fRoot, fSub, fFile;
};

TEST_F(TreeNodesTest, FormatsEveryKindOfColumn)
{
    const TSizeFormat plain(suByte, 0, iuNoUnit);
    // Worked values: 150 of the 600 bytes in docs are 25 percent; docs is at level 1 and the file
    // at level 2; "/data", "/docs" and "/report.txt" have 5 + 5 + 11 = 21 characters.
    const struct {
        TViewType viewType;
        QString expected;
    } cases[] = {
        {vt_Name, "report.txt"},
        {vt_FullPath, "/data/docs/report.txt"},
        {vt_PathWithoutName, "/data/docs/"},
        {vt_Size, "150"},
        {vt_Alloc, "300"},
        {vt_Percent, "25"}, // of the parent folder's 600 bytes
        {vt_Owner, "alice"},
        {vt_Attributes, "RA"},
        {vt_FileType, "Text Document"},
        {vt_Extension, ""},
        {vt_DirLevel, "2"},
        {vt_Annotation, "keep"},
        {vt_Version, "1.2.3"},
        {vt_Error, ""},
        {vt_LastChange, ""}, // a file time of 0
        {vt_TitleOfScan, "Data scan"},
        {vt_PathLength, "21"},
        {vt_Cost, "3"},
        {vt_ADS, ""}, // files without streams on disk: StillExisting is false
        {vt_Description, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fFile->GetFormattedString(c.viewType, plain), c.expected)
            << ViewTypeName(c.viewType).toStdString();
}

TEST_F(TreeNodesTest, FormatsFileTimesInLocalTimeAndValues)
{
    fFile->SetLastChangeDate(TKovFileTime::FromDateTime(EncodeDate(2023, 5, 17) + EncodeTime(8, 30, 0, 0)));
    // Only the start is compared, so the text may go on after the minutes.
    EXPECT_TRUE(fFile->GetFormattedString(vt_LastChange).startsWith(QStringLiteral("2023-05-17 08:30")))
        << fFile->GetFormattedString(vt_LastChange).toStdString();
    EXPECT_DOUBLE_EQ(fFile->GetFormattedValue(vt_LastChange),
                     EncodeDate(2023, 5, 17) + EncodeTime(8, 30, 0, 0));
    // A time that was never set has the value 0, matching the empty text it gives as a string.
    EXPECT_EQ(fFile->GetFormattedValue(vt_LastAccess), 0);
    EXPECT_EQ(fFile->GetFormattedValue(vt_DirLevel), 2);
    EXPECT_EQ(fFile->GetPlainSizeValue(vt_ADS), 0);
    EXPECT_EQ(DurationFormatSettings().TimeSeparator, u':');
}

TEST_F(TreeNodesTest, ComparesByColumnThenReverseName)
{
    auto b9 = File(QStringLiteral("b9"), 100), b10 = File(QStringLiteral("b10"), 100);
    auto lower = File(QStringLiteral("a"), 100), upper = File(QStringLiteral("A"), 100);
    auto big = File(QStringLiteral("z"), 500);
    auto a2 = File(QStringLiteral("a2"), 1), a10 = File(QStringLiteral("a10"), 1);
    TTestNode folder(QStringLiteral("zz"), true, fSub.get());
    // With 100 bytes each, b10 against b9 is decided by name: 10 is above 9, and the reversed
    // order turns that into -1. "a" has a higher character code than "A", so it also gives -1. By
    // version both nodes answer "1.2.3", and there the name counts forwards: a2 before b9 is -1.
    const struct {
        const TTestNode* a;
        const TTestNode* b;
        TViewType viewType;
        int expected;
    } cases[] = {
        {b10.get(), b9.get(), vt_Size, -1}, // equal sizes: reverse logical name order
        {b9.get(), b10.get(), vt_Size, 1},
        {lower.get(), upper.get(), vt_Size, -1}, // equal but for case: reverse case-sensitive order
        {big.get(), b9.get(), vt_Size, 1},
        {a2.get(), a10.get(), vt_Name, -1}, // digit runs by value
        {&folder, a2.get(), vt_Name, -1},   // a folder first whatever the names
        {a2.get(), &folder, vt_Name, 1},
        {b9.get(), b9.get(), vt_Name, 0},
        {a2.get(), b9.get(), vt_TitleOfScan, 1}, // no order of its own: reverse name order
        {a2.get(), b9.get(), vt_Version, -1},    // text, then name
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a->Compare(c.b, c.viewType), c.expected)
            << c.a->GetName().toStdString() << " vs " << c.b->GetName().toStdString() << " by "
            << ViewTypeName(c.viewType).toStdString();
    // A missing partner compares as equal instead of being dereferenced.
    EXPECT_EQ(b9->Compare(nullptr, vt_Size), 0);
}

TEST_F(TreeNodesTest, ComparesFullPathsLogicallyOrByTreeOrder)
{
    auto x2 = File(QStringLiteral("x2"), 1), x10 = File(QStringLiteral("x10"), 1);
    // The tree positions run against the names: x2 comes before x10 logically, but 20 comes after
    // 10. The sign of the result therefore shows which of the two orders was used.
    x2->SetNSLeft(20);
    x10->SetNSLeft(10);
    EXPECT_EQ(x2->Compare(x10.get(), vt_FullPath), -1);
    struct TPlainHost : TTestHost {
        bool ShowDetailsPlain() override { return true; }
    } plainHost;
    SetTreeNodeHost(&plainHost);
    EXPECT_EQ(x2->Compare(x10.get(), vt_FullPath), 1);
    // plainHost is declared after the two files and so is destroyed before them. Their destructors
    // report to the installed host, which must not be a dead one by then.
    SetTreeNodeHost(&fHost);
}

// Splits the hint at CR LF and keeps what stands before the first " :" in each line, without the
// padding. A line that has no " :" is kept whole.
QStringList HintCaptions(const QString& hint)
{
    QStringList captions;
    for (const QString& line : hint.split(QStringLiteral("\r\n")))
        captions << line.section(QStringLiteral(" :"), 0, 0).trimmed();
    return captions;
}

TEST_F(TreeNodesTest, HintListsTheColumnsThatApplyToTheNode)
{
    // The set says which columns may appear, not in which order: vt_Owner is written after
    // vt_Annotation here, yet its line comes before that of vt_Attributes. vt_Wasted and vt_MD5
    // are selected too but give no line for these nodes.
    fHost.fColumns = TViewTypes{vt_Name,   vt_FullPath,   vt_Size,       vt_Percent,    vt_Folders,
                                vt_Wasted, vt_Attributes, vt_DirLevel,   vt_Annotation, vt_MD5,
                                vt_Owner,  vt_Extension,  vt_SizeChange, vt_SHA256};
    const auto caption = [](TViewType vt) { return ViewTypeCaption(vt, false); };

    const QString fileHint = fFile->GetLongHintText();
    EXPECT_FALSE(fileHint.endsWith(QStringLiteral("\r\n")));
    // The file gets no line for folders and none for its annotation, although that is set to
    // "keep". The folder checked below gets both.
    EXPECT_EQ(HintCaptions(fileHint),
              (QStringList{caption(vt_Name), caption(vt_FullPath), caption(vt_Size), caption(vt_Percent),
                           caption(vt_Owner), caption(vt_Attributes), caption(vt_DirLevel)}));
    EXPECT_TRUE(
        fileHint.startsWith(TBaseHierarchicalObjectData::FormatHintLine(caption(vt_Name), "report.txt")));

    EXPECT_EQ(HintCaptions(fSub->GetLongHintText()),
              (QStringList{caption(vt_Name), caption(vt_FullPath), caption(vt_Size), caption(vt_Percent),
                           caption(vt_Folders), caption(vt_Owner), caption(vt_Attributes),
                           caption(vt_DirLevel), caption(vt_Annotation)}));
    // The top folder has no path, percent, attributes, level or annotation line.
    EXPECT_EQ(HintCaptions(fRoot->GetLongHintText()),
              (QStringList{caption(vt_Name), caption(vt_Size), caption(vt_Folders), caption(vt_Owner)}));
}

TEST_F(TreeNodesTest, HintOfARootNotScannedYetAndOfAnError)
{
    fHost.fColumns = TViewTypes{vt_Name, vt_Size, vt_Percent, vt_Folders, vt_Owner, vt_CompressionRate};
    // Until the root has been scanned, only the name and size remain of the six selected columns.
    fHost.fRoots[FakeRoot(0)].HasBeenScanned = false;
    EXPECT_EQ(HintCaptions(fSub->GetLongHintText()),
              (QStringList{ViewTypeCaption(vt_Name, false), ViewTypeCaption(vt_Size, false)}));

    fHost.fRoots[FakeRoot(0)].HasBeenScanned = true;
    // With an error code set, the error text comes ahead of the columns, and the whole hint has
    // seven lines.
    fSub->fError = 5;
    const QString hint = fSub->GetLongHintText();
    EXPECT_TRUE(hint.startsWith(QStringLiteral("ERROR"))) << hint.toStdString();
    EXPECT_EQ(HintCaptions(hint).size(), 7);
}

TEST_F(TreeNodesTest, HintShownAsColumnDoesNotContainItself)
{
    // The hint is itself one of the selected columns here. Building it from its own text would
    // never end, so it has to leave itself out.
    fHost.fColumns = TViewTypes{vt_Name, vt_Size, vt_LongHintText};
    const QString hint = fFile->GetFormattedString(vt_LongHintText);
    EXPECT_EQ(hint, fFile->GetLongHintText());
    EXPECT_EQ(HintCaptions(hint),
              (QStringList{ViewTypeCaption(vt_Name, false), ViewTypeCaption(vt_Size, false)}));
}

TEST_F(TreeNodesTest, NamesLevelsAndParentPaths)
{
    // Names of up to eight characters stay as they are. Nine are cut to the first six plus "~1",
    // which makes eight again.
    const struct {
        QString name;
        QString shortName;
    } names[] = {{"", ""}, {"abcdefgh", "abcdefgh"}, {"abcdefghi", "abcdef~1"}};
    for (const auto& n : names) {
        TTestNode node(n.name, false);
        EXPECT_EQ(node.GetShortName(), n.shortName);
    }
    EXPECT_EQ(fRoot->GetDirLevel(), 0);
    EXPECT_EQ(fSub->GetDirLevel(), 1);
    EXPECT_EQ(fSub->GetParentPath(), QStringLiteral("/data/"));

    // The path of this parent already ends in the delimiter, so the result must be "/" and "/etc",
    // not "//" and "//etc".
    TTestNode slashRoot(QStringLiteral("/"), true);
    slashRoot.SetRoot(FakeRoot(0));
    TTestNode child(QStringLiteral("etc"), true, &slashRoot);
    EXPECT_EQ(child.GetParentPath(), QStringLiteral("/"));
    EXPECT_EQ(child.GetFullPath(), QStringLiteral("/etc"));

    // Without a root the path's own style decides the delimiter.
    TTestNode drive(QStringLiteral("C:"), true);
    TTestNode onDrive(QStringLiteral("pagefile.sys"), false, &drive);
    EXPECT_EQ(onDrive.GetLocalParentPath(), QStringLiteral("C:\\"));
}

TEST_F(TreeNodesTest, GrowthOnlyForSizeChangeColumns)
{
    EXPECT_THROW(fFile->GetSizeIncrease(vt_Size), EUnknownEnumException);
    // The record is created once and kept: a second call returns the same pointer, so values set
    // through it last. Week and month have separate records, while vt_FilesChange shares the one
    // of vt_SizeChange. The related size is the node's own 150 bytes.
    TSizeIncrease* week = fFile->GetSizeIncrease(vt_SizeChangeLastWeek);
    EXPECT_EQ(week->RelatedSize(), 150);
    EXPECT_EQ(fFile->GetSizeIncrease(vt_SizeChangeLastWeek), week);
    EXPECT_NE(fFile->GetSizeIncrease(vt_SizeChangeLastMonth), week);
    EXPECT_EQ(fFile->GetSizeIncrease(vt_FilesChange), fFile->GetSizeIncrease(vt_SizeChange));
}

TEST_F(TreeNodesTest, SizesSubtractUpTheTreeAndCompressionOnlyGrows)
{
    fFile->SetAttributes(attrCompressed);
    // The 150 bytes and the one file are taken from docs and from the folder above it: 600 becomes
    // 450, 1000 becomes 850, and 3 files become 2.
    fSub->SubSize(*fFile, true);
    EXPECT_EQ(fSub->GetRealSize(), 450);
    EXPECT_EQ(fRoot->GetRealSize(), 850);
    EXPECT_EQ(fRoot->GetFileCount(), 2);
    EXPECT_EQ(fFile->SizeRecord().Compression, 3); // 1 from the first attributes, 2 from compressed
    // Subtracting sizes does not take flags back: the top folder still shows 1 and 2 combined as 3
    // after the file has been subtracted.
    EXPECT_EQ(fRoot->SizeRecord().Compression, 3);
}

TEST_F(TreeNodesTest, BoldByAbsoluteOrPercentThreshold)
{
    // In absolute mode the threshold counts units of 1048576 bytes, so 11 units are above 10 but
    // not above 12. In percent mode 11 of the root's 100 units are 11 percent, again above 10.
    fHost.fRoots[FakeRoot(0)].RealSize = 100 * 1048576;
    fFile->SetSizes(11 * 1048576, 0, 1);
    EXPECT_TRUE(fFile->ShowFileBold());
    fHost.fBoldValue = 12;
    EXPECT_FALSE(fFile->ShowFileBold());
    fHost.fPercentBold = true;
    fHost.fBoldValue = 10; // more than a tenth of the root
    EXPECT_TRUE(fFile->ShowFileBold());
    // A root size of 0 gives no base for a percentage. It also turns bold off in absolute mode,
    // where 11 units would otherwise exceed the threshold of 10.
    fHost.fRoots[FakeRoot(0)].RealSize = 0;
    EXPECT_FALSE(fFile->ShowFileBold());
    fHost.fPercentBold = false;
    EXPECT_FALSE(fFile->ShowFileBold());
}

TEST_F(TreeNodesTest, FontColourShowsCompressionAndMissingFiles)
{
    fHost.fColorForCompressed = true;
    // Flag 2 alone and flags 1 and 2 together give two different blues, 4 gives a colour of its
    // own, and 1 alone ends in black, the colour passed in.
    const struct {
        quint8 flags;
        QColor expected;
    } cases[] = {{3, QColor(0, 0, 0xA0)},
                 {2, QColor(0x20, 0x20, 0xFF)},
                 {4, QColor(0x90, 0x60, 0x30)},
                 {1, QColor(Qt::black)}};
    for (const auto& c : cases) {
        fFile->SizeRecord().Compression = c.flags;
        QFont font;
        QColor color(Qt::black);
        fFile->ApplyFormattingToFont(font, color, false);
        EXPECT_EQ(color, c.expected) << int(c.flags);
    }
    fHost.fGreyOut = true;
    fFile->fExists = false;
    QFont font;
    // Starts as an invalid colour, and the file still has flag 1 from the last round, so the grey
    // must come from the file being missing.
    QColor color;
    fFile->ApplyFormattingToFont(font, color, false);
    EXPECT_EQ(color, fHost.GrayTextColor());
    EXPECT_EQ(fFile->GetCheckState(), TCheckState::csUncheckedNormal);
}

TEST_F(TreeNodesTest, RenameToTheSameNameAsksNoShell)
{
    EXPECT_FALSE(fFile->Rename(QStringLiteral("report.txt")));
    EXPECT_EQ(fHost.fRenameCalls, 0);
    // Names are compared with case, so a change of case alone counts as a new name and goes
    // through the shell.
    EXPECT_TRUE(fFile->Rename(QStringLiteral("Report.txt")));
    EXPECT_EQ(fHost.fRenameCalls, 1);
    EXPECT_EQ(fFile->GetName(), QStringLiteral("Report.txt"));
}

TEST_F(TreeNodesTest, SelectionListGetsThePathOnce)
{
    // The stored path must be the same with and without the UNC option, and removal has to find
    // the entry that was added, leaving the list empty.
    for (bool unc : {false, true}) {
        fHost.fUseAlwaysUNC = unc;
        TKovPathList list;
        fFile->AddToSelectionList(list);
        EXPECT_EQ(list.Strings(), QStringList{QStringLiteral("/data/docs/report.txt")}) << unc;
        fFile->RemoveFromSelectionList(list);
        EXPECT_TRUE(list.IsEmpty());
    }
}

TEST_F(TreeNodesTest, OverlayAndScanAddOnOfRootsWithoutData)
{
    // A reference into the map, so each change below is seen the next time the node asks for its
    // root's details.
    TNodeRootInfo& info = fHost.fRoots[FakeRoot(0)];
    EXPECT_EQ(fSub->GetOverlayImageIndex(), -1);
    EXPECT_EQ(fSub->GetScanAddOn(), QString());
    info.HasBeenScanned = false;
    info.ScanPaused = true;
    EXPECT_EQ(fSub->GetOverlayImageIndex(), 99);
    EXPECT_EQ(fSub->GetScanAddOn(), QStringLiteral("  [scan paused]"));
    // ScanPaused is still true, so this shows that a missing scan time takes precedence over the
    // pause.
    info.HasLastScanTime = false;
    EXPECT_EQ(fSub->GetScanAddOn(), QStringLiteral("  [not scanned yet]"));
    // An error takes precedence over the state of the scan: the index changes from 99 to 61
    // although the root is still unscanned.
    fSub->fError = 3;
    EXPECT_EQ(fSub->GetOverlayImageIndex(), 61);
}

TEST_F(TreeNodesTest, FileTimesFromReportAttributes)
{
    QXmlStreamAttributes xml;
    // A file time arrives as two unsigned 32-bit halves. This low half is above 2147483647 and
    // would not fit a signed 32-bit integer.
    xml.append(QStringLiteral("Low"), QStringLiteral("3577643008"));
    xml.append(QStringLiteral("High"), QStringLiteral("30000000"));
    const TXMLSAXAttributes attributes(xml);
    EXPECT_TRUE(fFile->XMLReadStartTag(QStringLiteral("CreationDate"), &attributes));
    EXPECT_EQ(fFile->GetCreationDate().dwHighDateTime, 30000000u);
    // Tag names are matched with case. The result false means that the node did not take the tag.
    EXPECT_FALSE(fFile->XMLReadStartTag(QStringLiteral("creationdate"), &attributes));
    // A known tag without attributes is still taken, and the date then becomes 0.
    const TXMLSAXAttributes none;
    EXPECT_TRUE(fFile->XMLReadStartTag(QStringLiteral("LastAccessDate"), &none));
    EXPECT_EQ(fFile->GetLastAccessDate().Date(), 0u);
}

TEST_F(TreeNodesTest, DestroyedNodeIsReportedToTheHost)
{
    // The address has to be read before reset clears the pointer.
    const TBaseDataHM* file = fFile.get();
    fFile.reset();
    // ASSERT ends the test if the list is empty, because reading element 0 would then be invalid.
    ASSERT_EQ(fHost.fDestroyed.size(), 1u);
    EXPECT_EQ(fHost.fDestroyed[0], file);
}

// Records what the nodes do with a tree; nodes are numbered from 1.
class TFakeTree : public INodeTree {
public:
    PVirtualNode AddChild(PVirtualNode parent, TBaseDataHM* data) override
    {
        // The data is stored first and the new count becomes the node's number, so the first child
        // is Node(1). Null stays free to mean no node.
        fData.push_back(data);
        fParents.push_back(parent);
        return Node(int(fData.size()));
    }
    void DeleteNode(PVirtualNode node) override { fDeleted.push_back(node); }
    void BeginUpdate() override { ++fUpdates; }
    void EndUpdate() override { --fUpdates; }
    void SetCheckType(PVirtualNode, TCheckType type) override { fCheckType = type; }
    void SetCheckState(PVirtualNode, TCheckState state) override { fCheckState = state; }
    void InvalidateNode(PVirtualNode) override {}
    void Expand(PVirtualNode) override {}
    void Select(PVirtualNode node) override { fSelected = node; }
    PVirtualNode FirstChild(PVirtualNode) override { return nullptr; }
    PVirtualNode NextSibling(PVirtualNode) override { return nullptr; }
    // Undoes the numbering from 1. Only nodes returned by AddChild may be passed; null would give
    // an index outside the vector.
    TBaseDataHM* NodeData(PVirtualNode node) override { return fData[reinterpret_cast<qintptr>(node) - 1]; }
    qint64 NodeID(PVirtualNode node) override { return fIDs.IdOf(node); }
    PVirtualNode NodeOfID(qint64 id) override { return fIDs.NodeOf(id); }
    bool HasChildren(PVirtualNode) override { return false; }
    int ChildCount(PVirtualNode) override { return 0; }
    int TotalCount(PVirtualNode) override { return 1; }

    // The pointer merely carries a number and must never be dereferenced.
    static PVirtualNode Node(int n) { return reinterpret_cast<PVirtualNode>(qintptr(n)); }

    std::vector<TBaseDataHM*> fData;
    std::vector<PVirtualNode> fParents, fDeleted;
    TNodeIDMap fIDs;
    PVirtualNode fSelected = nullptr;
    TCheckType fCheckType = TCheckType::ctNone;
    // Starts with a state that the tests do not expect, so a missing SetCheckState call cannot
    // pass unnoticed.
    TCheckState fCheckState = TCheckState::csMixedNormal;
    // Counts up on begin and down on end, so 0 after an operation means that the calls were
    // balanced.
    int fUpdates = 0;
};

TEST_F(TreeNodesTest, TreeBindingAddsUnderTheParentAndRemovesWithTheSizes)
{
    TFakeTree tree;
    // From here on the host names this tree as the tree of any root.
    fHost.fTree = &tree;
    EXPECT_EQ(fRoot->AddToTree(tree, true), TFakeTree::Node(1));
    EXPECT_EQ(tree.fSelected, TFakeTree::Node(1));
    EXPECT_EQ(fSub->AddToTree(tree, true), TFakeTree::Node(2));
    EXPECT_EQ(tree.fParents[1], TFakeTree::Node(1));
    EXPECT_EQ(tree.fSelected, TFakeTree::Node(1)); // only a root is selected
    EXPECT_EQ(tree.fCheckType, TCheckType::ctCheckBox);
    EXPECT_EQ(fSub->GetNodeID(), qintptr(2));
    // The file was not added to the tree, and -2 is the ID of a node without a place in one.
    EXPECT_EQ(fFile->GetNodeID(), -2);

    // Deletes the tree node and takes the folder's 600 bytes from the top folder, 1000 to 400.
    // Afterwards docs has the ID -2 again, like a node that was never added.
    fSub->RemoveFromStructure(tree);
    EXPECT_EQ(tree.fDeleted, std::vector<PVirtualNode>{TFakeTree::Node(2)});
    EXPECT_EQ(tree.fUpdates, 0);
    EXPECT_EQ(fRoot->GetRealSize(), 400);
    EXPECT_EQ(fSub->GetNodeID(), -2);

    struct TCheckedHost : TTestHost {
        TCheckState CheckStateByPath(const QString& path) override
        {
            return path == QStringLiteral("/data/docs/report.txt") ? TCheckState::csCheckedNormal
                                                                   : TCheckState::csUncheckedNormal;
        }
    } checkedHost;
    // The new host starts without roots. The copy keeps the root details from which the file's
    // path is built, and that path must match the one tested in CheckStateByPath.
    checkedHost.fRoots = fHost.fRoots;
    SetTreeNodeHost(&checkedHost);
    fFile->AddToList(tree, nullptr, true);
    EXPECT_EQ(tree.fCheckState, TCheckState::csCheckedNormal);
    // Without options the path no longer counts: the file that was just checked now reports
    // unchecked.
    checkedHost.fHasOptions = false;
    EXPECT_EQ(fFile->GetCheckState(), TCheckState::csUncheckedNormal);
    // checkedHost and tree are local and end before TearDown destroys the nodes, so neither may
    // stay installed.
    SetTreeNodeHost(&fHost);
    fHost.fTree = nullptr;
}

class TRow : public IFieldRow {
public:
    explicit TRow(QVariantList fields) : fFields(std::move(fields)) {}
    bool HasRecord() const override { return true; }
    // QList::value returns an invalid QVariant for an index outside the list, so a short row reads
    // as empty fields instead of failing.
    QVariant Field(int index) const override { return fFields.value(index); }
    QVariantList fFields;
};

TEST_F(TreeNodesTest, SizesFromRowsAndCopies)
{
    const TRow row({QStringLiteral("name"), 100, 4096, 1, 3996, 2, 1});
    TTestNode node(QStringLiteral("n"), false);
    // The 1 is the index of the first size field and skips the name. Assign takes 100 and 4096
    // from the row, and AddSize adds the same row again, giving 200 and 8192. The field holding 2
    // grows to 4 in the same way and is counted in units of 2048 bytes.
    node.Assign(&row, 1);
    node.AddSize(&row, 1);
    EXPECT_EQ(node.GetRealSize(), 200);
    EXPECT_EQ(node.GetAllocatedSize(), 8192);
    EXPECT_EQ(node.GetCDSize(), 4 * 2048);

    // Set before the copy is made, because the last check expects Assign to carry this growth of
    // 50 over.
    fFile->GetSizeIncrease(vt_SizeChange)->SetValues(50, 1);
    TTestNode copy(QString(), false);
    copy.Assign(fFile.get());
    EXPECT_EQ(copy.GetName(), QStringLiteral("report.txt"));
    EXPECT_EQ(copy.GetAnnotation(), QStringLiteral("keep"));
    // The copy points to the same parent as the original, so it must be gone before fSub is; as a
    // local it ends before TearDown.
    EXPECT_EQ(copy.GetParentFolder(), fSub.get());
    EXPECT_TRUE(copy.Equals(*fFile));
    EXPECT_EQ(copy.GetSizeChange()->Size(), 50);
}

} // namespace
