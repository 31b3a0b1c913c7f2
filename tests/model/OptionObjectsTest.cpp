/*
 * Checks the option objects that decide which columns are shown and how each medium is exported.
 * TColumns holds one column per view type with width, order and visibility for each medium, and
 * TMediaOptions holds a TMediaSettings per medium. Defaults are checked on new objects; stored
 * values are written to an options file and read into a second object, which also shows what
 * reading repairs. The screen resolution hook and the format settings are shared by the whole
 * process, so a test that swaps them has to put them back before later objects are built.
 */
#include "OptionObjects.h"

#include "Exceptions.h"
#include "FormatSettings.h"
#include "OptionsReaderWriter.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

namespace {

// An options file of its own for every round trip.
std::unique_ptr<TXMLOptionsReaderWriter> OptionsFile(const QString& name)
{
    return std::make_unique<TXMLOptionsReaderWriter>(TestEnv::makeTempDir("option-objects") + "/" + name,
                                                     "Options", false, true, 0, true);
}

// Lists the view types in the order they are displayed. The count for a medium covers only the
// visible columns, 10 of the 44 for the default screen, so hidden ones do not appear.
QList<TViewType> DisplayOrder(TViewTypeColumns& c, TMediaType m)
{
    QList<TViewType> order;
    for (int i = 0; i < c.GetColumnCount(m); ++i)
        order << c.GetColumnPosition(m, i);
    return order;
}

} // namespace

TEST(ColumnSets, TheProgramsDefaultColumns)
{
    // The widths are scaled while the set is being built, so the hook is needed only around the
    // constructor and is put back at once. 120 pixels per inch against the usual 96 is a factor of
    // 1.25, which turns the screen width of 150 into 187.5.
    const auto oldPpi = TColumns::PixelsPerInch;
    TColumns::PixelsPerInch = [] { return 120; };
    TColumns c;
    TColumns::PixelsPerInch = oldPpi;
    EXPECT_EQ(c.Count(), 44);
    EXPECT_FALSE(c.Contains(vt_FRN));
    EXPECT_FALSE(c.Contains(vt_Description));
    EXPECT_EQ(DisplayOrder(c, cmScreen),
              QList<TViewType>({vt_Name, vt_Size, vt_Alloc, vt_Percent, vt_Files, vt_Folders, vt_LastChange,
                                vt_LastAccess, vt_Owner, vt_Annotation}));
    EXPECT_EQ(c.Column(vt_Name).Media().GetItem(cmScreen).Width, 188); // 187.5 to the even neighbour
    EXPECT_EQ(c.Column(vt_Name).Media().GetItem(cmPrinter).Width, 600);
    EXPECT_EQ(c.Column(vt_Name).Media().GetItem(cmTouchUI).Width, 240);
    EXPECT_EQ(c.Column(vt_Size).Media().GetItem(cmPrinter).Width, 180);
    EXPECT_EQ(c.Column(vt_Percent).Alignment(), TColumnAlignment::taCenter);
    EXPECT_EQ(c.ViewTypesWithRelatedValue, TViewTypes{vt_Percent});
    // The index counts through the whole set and not the visible columns: vt_Size is second on the
    // screen but has index 2, behind vt_FullPath. An index past the end gives vt_Name instead of
    // an error.
    EXPECT_EQ(c.GetViewTypeByColumnIndex(2), vt_Size);
    EXPECT_EQ(c.GetViewTypeByColumnIndex(99), vt_Name);
    EXPECT_EQ(c.Columns(cmScreen, true).size(), 10);
    EXPECT_EQ(c.Columns(cmScreen, false).size(), 44);

    // Initialize keeps a filled set unless forced.
    c.Column(vt_Name).Media().GetItem(cmScreen).Width = 5;
    c.Initialize(false);
    EXPECT_EQ(c.Column(vt_Name).Media().GetItem(cmScreen).Width, 5);
    // A forced call computes the widths again with the current resolution. The hook is back to its
    // old value by now, so the result is the unscaled 150 and not 188.
    c.Initialize(true);
    EXPECT_EQ(c.Column(vt_Name).Media().GetItem(cmScreen).Width, 150);
}

TEST(ColumnSets, OrdersReadBackGapFree)
{
    auto file = OptionsFile("columns.xml");
    TColumns c;
    // Returns a reference into the column's own item, so the assignments below change the set
    // directly and can create duplicates and gaps.
    auto order = [&](TViewType vt) -> int& { return c.Column(vt).Media().GetItem(cmScreen).Order; };
    order(vt_Size) = 0;  // shares 0 with vt_Name: the smaller view type keeps it
    order(vt_Alloc) = 7; // gap 3..6 closes
    order(vt_Files) = 40;
    c.WriteProperties(*file, "Columns");

    TColumns back;
    back.ReadProperties(*file, "Columns");
    // Hidden columns are collected too, since the orders must be free of gaps over the whole set.
    // Once sorted, they have to equal 0, 1, 2 and so on, which rules out duplicates as well.
    QList<int> orders;
    for (TColumn* col : back.AllColumns())
        orders << col->Media().GetItem(cmScreen).Order;
    std::sort(orders.begin(), orders.end());
    for (int i = 0; i < orders.size(); ++i)
        ASSERT_EQ(orders[i], i);
    const auto at = [&](TViewType vt) { return back.Column(vt).Media().GetItem(cmScreen).Order; };
    EXPECT_EQ(at(vt_Name), 0);
    EXPECT_EQ(at(vt_FullPath), 1); // met vt_Size at 1 and is the smaller view type
    // vt_Size moves up twice: from 0, which vt_Name keeps, to 1, and from there to 2, because
    // vt_FullPath keeps 1.
    EXPECT_EQ(at(vt_Size), 2);
    EXPECT_LT(at(vt_Percent), at(vt_Alloc));
    EXPECT_EQ(DisplayOrder(back, cmScreen).first(), vt_Name);

    // Without the section nothing changes; a missing item keeps its defaults.
    TColumns untouched;
    untouched.Column(vt_Size).Media().GetItem(cmExcel).Width = 1;
    untouched.ReadProperties(*file, "Elsewhere");
    EXPECT_EQ(untouched.Column(vt_Size).Media().GetItem(cmExcel).Width, 1);
}

TEST(ColumnSets, HiddenAtStartupAndGrowthColumns)
{
    auto file = OptionsFile("hidden.xml");
    TColumns c;
    c.WriteProperties(*file, "Columns");
    TColumns back;
    // The set has to be filled before reading, as it is applied there. The file stores vt_Owner as
    // visible, so the hiding wins over the stored value.
    back.HiddenAtStartup = TViewTypes{vt_Owner};
    back.ReadProperties(*file, "Columns");
    EXPECT_FALSE(back.Column(vt_Owner).Media().GetItem(cmScreen).Visible);

    c.Column(vt_SizeChangePercent).Media().GetItem(cmHTML).Visible = true;
    // The empty set does not restrict the call: afterwards every medium except cmHTML shows both
    // growth columns. cmHTML already had the percent column and does not get the second one.
    c.EnsureSizeGrowthColumns(TMediaTypes{});
    for (int m = 0; m < MediaTypeCount; ++m) {
        SCOPED_TRACE(m);
        EXPECT_TRUE(c.Column(vt_SizeChangePercent).Media().GetItem(TMediaType(m)).Visible);
        // The medium that had one growth column is left alone.
        EXPECT_EQ(c.Column(vt_SizeChange).Media().GetItem(TMediaType(m)).Visible, m != cmHTML);
    }
}

TEST(MediaSettings, DefaultsPerMedium)
{
    TMediaOptions media;
    EXPECT_TRUE(media.Settings(cmScreen).ExportFullBranch());
    EXPECT_FALSE(media.Settings(cmScreen).fUseDetailsViewColumns);
    EXPECT_TRUE(media.Settings(cmExcel).fAppendtoExistingFiles);
    EXPECT_FALSE(media.Settings(cmText).fAppendtoExistingFiles);
    EXPECT_TRUE(media.Settings(cmHTML).fExpandableReport);
    EXPECT_EQ(media.Settings(cmHTML).GetListSeparator(), "</td><td>");
    EXPECT_EQ(media.Settings(cmXML).GetListSeparator(), "\r\n");
    EXPECT_EQ(media.Settings(cmText).GetListSeparator(), "\t");
    EXPECT_EQ(media.Settings(cmText).fIncludedObjectTypes,
              (THierachicalObjectTypes{htFolder, htFileCollection}));
    EXPECT_EQ(media.Settings(cmText).fCharts, TDiskSpaceManagementViewTypes{dvtPieChart});
    EXPECT_EQ(media.Settings(cmText).fUseHyperLinks, hetClickableAndColorized);
    // A number that is no known medium is refused in the constructor, so no settings object exists
    // for it.
    EXPECT_THROW(TMediaSettings(TMediaType(10)), EUnknownEnumException);

    // Addresses are compared, not values: PDF and Word files use the very object of cmText, so a
    // change made there applies to them too, although cmPDF has settings of its own.
    EXPECT_EQ(&media.GetSettingsForFileType(TFileFilter::ffPdf), &media.Settings(cmText));
    EXPECT_EQ(&media.GetSettingsForFileType(TFileFilter::ffWord), &media.Settings(cmText));
    EXPECT_EQ(&media.GetSettingsForFileType(TFileFilter::ffExcelSave), &media.Settings(cmExcel));
    EXPECT_EQ(&media.GetSettingsForFileType(TFileFilter::ffCsv), &media.Settings(cmCSV));

    const TRecursionLevel full = media.Settings(cmScreen).GetRecursionLevel();
    EXPECT_EQ(full.ViewType, vt_DirLevel);
    // The largest 32-bit integer as directory level means that depth is in effect not limited.
    EXPECT_EQ(full.Value, 2147483647.0);
    EXPECT_FALSE(full.IncludeExpandedOnly);
    EXPECT_TRUE(media.Settings(cmText).GetRecursionLevel().IncludeExpandedOnly);
}

TEST(MediaSettings, SeparatorsFollowTheChoiceAndTheLocale)
{
    const TFormatSettings old = FormatSettings();
    TFormatSettings german = old;
    german.DecimalSeparator = ',';
    german.ListSeparator = ';';
    SetFormatSettings(german);
    // The settings object is built and asked while the German format is in force. An EXPECT does
    // not leave the test when it fails, so the next line still restores the old format.
    EXPECT_EQ(TMediaSettings(cmCSV).GetListSeparator(), ";");
    SetFormatSettings(old);

    TMediaSettings s(cmCSV);
    const struct {
        TListSeparatorType choice;
        const char* separator;
    } cases[] = {{lsSemicolon, ";"}, {lsComma, ","}, {lsTab, "\t"}};
    for (const auto& c : cases) {
        s.fListSeparator = c.choice;
        EXPECT_EQ(s.GetListSeparator(), c.separator);
    }
    // Setting a text of one's own resets the choice to lsDefault; otherwise the lsTab left by the
    // last case would still decide the result.
    s.SetListSeparator("|");
    EXPECT_EQ(s.fListSeparator, lsDefault);
    EXPECT_EQ(s.GetListSeparator(), "|");
}

TEST(MediaSettings, SizeFormatRule)
{
    TMediaSettings s(cmText);
    // Without a printed unit, automatically chosen units would give numbers that cannot be
    // compared, so suDefault falls back to bytes; with units it may choose. A fixed unit is kept
    // in both cases.
    const struct {
        TSizeUnit unit;
        bool units;
        TSizeFormat expected;
    } cases[] = {
        {suDefault, false, TSizeFormat(suByte, 0, iuNoUnit)}, // the program's suAuto: plain bytes
        {suDefault, true, TSizeFormat(suAuto, 0, iuSizeValues)},
        {suMega, false, TSizeFormat(suMega, 0, iuNoUnit)},
        {suGiga, true, TSizeFormat(suGiga, 0, iuSizeValues)},
    };
    for (const auto& c : cases) {
        s.fSizeUnit = c.unit;
        s.fIncludeUnits = c.units;
        EXPECT_EQ(s.GetSizeFormat(), c.expected) << int(c.unit) << c.units;
    }
    s.fSizeUnit = suByte;
    s.fIncludeUnits = false;
    EXPECT_TRUE(s.UsePlainByteValues());
}

TEST(MediaSettings, RoundTripThroughTheOptionsFile)
{
    auto file = OptionsFile("media.xml");
    TMediaOptions media;
    // Each change goes to a different medium, so a value that is stored or read under the wrong
    // one is noticed.
    media.Settings(cmCSV).fListSeparator = lsTab;
    media.Settings(cmExcel).fIncludedObjectTypes.Include(htFile);
    // Similar folders is a chart view (bit 18); the details list is not and
    // does not go with a report.
    media.Settings(cmPDF).fCharts =
        TDiskSpaceManagementViewTypes{dvtBarChart, dvtTreemap, dvtSimilarFolders, dvtDetails};
    media.Settings(cmMail).fUseHyperLinks = hetNotClickable;
    media.Settings(cmText).SetListSeparator("#");
    media.WriteProperties(*file, "Media");

    TMediaOptions back;
    back.ReadProperties(*file, "Media");
    EXPECT_EQ(back.Settings(cmCSV).fListSeparator, lsTab);
    EXPECT_EQ(back.Settings(cmCSV).GetListSeparator(), "\t");
    EXPECT_TRUE(back.Settings(cmExcel).fIncludedObjectTypes.Contains(htFile));
    EXPECT_EQ(back.Settings(cmPDF).fCharts,
              (TDiskSpaceManagementViewTypes{dvtBarChart, dvtTreemap, dvtSimilarFolders}));
    // Each chart view sets the bit of its own number: 2 + 4 + 262144 = 262150. dvtDetails adds
    // nothing, as it was dropped on the way through the file.
    EXPECT_EQ(back.Settings(cmPDF).ChartsMask(), (1 << 1) | (1 << 2) | (1 << 18));
    EXPECT_EQ(back.Settings(cmMail).fUseHyperLinks, hetNotClickable);
    EXPECT_EQ(back.Settings(cmText).GetListSeparator(), "#");

    TMediaOptions untouched;
    untouched.Settings(cmHTML).fIncludeHeader = false;
    untouched.ReadProperties(*file, "NoSuchSection");
    EXPECT_FALSE(untouched.Settings(cmHTML).fIncludeHeader);

    TMediaOptions copy;
    // The choice for cmText is lsDefault here, so Assign has to carry the separator text itself
    // for "#" to arrive.
    copy.Assign(back);
    EXPECT_EQ(copy.Settings(cmText).GetListSeparator(), "#");
}
