/*
 * Checks growth values, size records that carry such a growth, and the tables that total sizes by
 * file extension or by owner. A file name is reduced to a key, its sizes are added to the record
 * of that key, and the totals are read back as text or number for a chosen view. The tables get
 * owners, account details and icons from functions installed for the whole process, so the tests
 * that install one take it out again.
 */
#include "SizeArrays.h"
#include "SizeDisplaySettings.h"
#include "SizeIncrease.h"

#include "FormatSettings.h"

#include <gtest/gtest.h>

namespace {

// Growth texts and size tables under fixed number settings and the options'
// default display settings.
class SizeTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both settings are shared by the process, so they are saved before being replaced and put
        // back in TearDown; otherwise later tests would format with these values.
        fSavedFormat = FormatSettings();
        fSavedDisplay = SizeDisplaySettings();
        TFormatSettings s;
        s.DecimalSeparator = '.';
        s.ThousandSeparator = ',';
        SetFormatSettings(s);
        SetSizeDisplaySettings(TSizeDisplaySettings{TSizeFormat(suAuto, 1, iuSizeValues), vt_Size});
    }
    void TearDown() override
    {
        SetFormatSettings(fSavedFormat);
        SetSizeDisplaySettings(fSavedDisplay);
    }

private:
    TFormatSettings fSavedFormat;
    TSizeDisplaySettings fSavedDisplay;
};

// Counts as one file unless told otherwise, so the file count of a total equals the number of
// records added.
TBasicSizeData Basic(qint64 size, qint64 alloc = 0, qint32 files = 1)
{
    TBasicSizeData d(qint64(0));
    d.Size = size;
    d.Allocated = alloc;
    d.Files = files;
    return d;
}

TEST_F(SizeTablesTest, GrowthValuesFormat)
{
    // The given size is the present one, after any growth. Until SetValues is called there is no
    // growth to show.
    TSizeIncrease g(150 * 1024);
    const TSizeFormat f(suAuto, 0, iuSizeValues);
    EXPECT_EQ(g.GetFormattedString(vt_SizeChange, f), QString("(not available)"));
    // The percentage refers to the size before the growth: 150 KB now less 50 KB makes 100 KB, so
    // 50 KB more is 50 %.
    g.SetValues(50 * 1024, -3);
    const struct {
        TViewType viewType;
        const char* text;
    } cases[] = {
        {vt_SizeChange, "50 KB"},         {vt_SizeChangeLastMonth, "50 KB"},
        {vt_SizeChangePercent, "50.0 %"}, // the settings' decimals
        {vt_FilesChange, "-3"},           {vt_Size, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g.GetFormattedString(c.viewType, f), QString(c.text)) << c.viewType;
    double value = 0;
    // The number goes to the last argument, and the unit it is expressed in is returned.
    EXPECT_EQ(g.GetFormattedValue(vt_SizeChange, f, value), suKilo);
    EXPECT_DOUBLE_EQ(value, 50);
    // A percentage is not converted: the unit comes back as it was passed in, and the value stays
    // 50.
    EXPECT_EQ(g.GetFormattedValue(vt_SizeChangePercent, TSizeFormat(suGiga), value), suGiga);
    EXPECT_DOUBLE_EQ(value, 50);
    // A view that growth knows nothing about gives the default unit and -1.
    EXPECT_EQ(g.GetFormattedValue(vt_Owner, f, value), suDefault);
    EXPECT_DOUBLE_EQ(value, -1);
    EXPECT_DOUBLE_EQ(g.GetFormattedValue(vt_Size), 150); // kilobytes by the settings' automatic unit

    // The sign of the value belonging to the view picks the colour, here +50 KB and -3 files. A
    // growth that was not set gets the plain text colour.
    EXPECT_EQ(g.GetIncreaseColor(vt_SizeChange), IncreaseColorGrowth);
    EXPECT_EQ(g.GetIncreaseColor(vt_FilesChange), IncreaseColorShrink);
    EXPECT_EQ(TSizeIncrease().GetIncreaseColor(vt_SizeChange), IncreaseColorWindowText);
}

TEST_F(SizeTablesTest, SizeRecordsCarryTheirGrowth)
{
    TSizeDataWithIncrease a(qint64(0));
    a.Size = 1000;
    EXPECT_FALSE(a.HasSizeIncrease());
    EXPECT_EQ(a.GetPlainValue(vt_Size), 1000);
    EXPECT_EQ(a.GetPlainValue(vt_SizeChange), 0); // created on first use
    EXPECT_EQ(a.GetSizeIncrease().RelatedSize(), 1000);
    a.GetSizeIncrease().SetValues(200, 1);

    TSizeDataWithIncrease b(qint64(0));
    b.Size = 500;
    b.Files = 2;
    // The other record has no growth, so 200 stays as it is while the size becomes 1000 + 500. The
    // related size has to follow to 1500, or later percentages would refer to the old size.
    a.Add(b);
    EXPECT_EQ(a.Size, 1500);
    EXPECT_EQ(a.GetPlainValue(vt_SizeChange), 200);
    EXPECT_EQ(a.GetSizeIncrease().RelatedSize(), 1500);
    EXPECT_TRUE(a.GetSizeIncrease().IsSet());
    EXPECT_EQ(a.GetFormattedString(vt_SizeChange, TSizeFormat(suByte), -1, vt_Size), QString("200 Bytes"));
    EXPECT_EQ(b.GetFormattedString(vt_SizeChangePercent, TSizeFormat::Default, -1, vt_Size),
              QString("(not available)"));

    const TSizeDataWithIncrease copy(a);
    // Done after the copy was taken, so the related size goes back to 1500 - 500 while the copy's
    // growth can still be checked.
    a.Sub(b);
    EXPECT_EQ(copy.GetPlainValue(vt_SizeChangeLastWeek), 200); // an own growth value
    EXPECT_EQ(a.GetSizeIncrease().RelatedSize(), 1000);
}

TEST_F(SizeTablesTest, ExtensionTotals)
{
    TExtensionSizeArray ext;
    // Names without an extension share the key ".", and the dot in the folder "v1.2" does not
    // count as one: 100 + 50 + 1 makes 151 in three files. Backslashes separate folders too, and
    // the extension is put in lower case.
    ext.AddByFilename("/docs/README", Basic(100));
    ext.AddByFilename("/docs/readme", Basic(50));
    ext.AddByFilename("C:\\Data\\A.TXT", Basic(2048));
    ext.AddByFilename("/v1.2/notes", Basic(1));
    EXPECT_EQ(ext.Keys(), QStringList({".", ".txt"}));
    EXPECT_EQ(ext.Items(".").Size, 151);
    EXPECT_EQ(ext.Items(".").Files, 3);
    EXPECT_EQ(ext.GetPattern(".txt"), QString("txt"));

    const TSizeFormat f = TSizeFormat::Default;
    EXPECT_EQ(ext.GetFormattedString(".", vt_Name, f), QString("(none)"));
    EXPECT_EQ(ext.GetFormattedString(".txt", vt_Name, f), QString(".txt"));
    EXPECT_EQ(ext.GetFormattedString(".txt", vt_Size, f), QString("2 KB"));
    EXPECT_FALSE(ext.GetFormattedString(".txt", vt_FileType, f).isEmpty());
    EXPECT_EQ(ext.GetFormattedString(".txt", vt_SizeChange, f), QString("(not available)"));
    EXPECT_EQ(ext.GetFormattedString(".txt", vt_Owner, f), QString()); // no rule: empty text
    EXPECT_EQ(ext.GetFormattedValue(".txt", vt_Owner, f), 0);
    // Growth that was not set reads as 0 here, while its text says that it is not available.
    EXPECT_EQ(ext.GetFormattedValue(".txt", vt_SizeChangePercent, f), 0);
    EXPECT_DOUBLE_EQ(ext.GetFormattedValue(".txt", vt_Size, f), 2);

    const TBasicSizeData total = Basic(4096);
    // Only a pointer is kept, so the total has to live as long as percentages are asked for. Here
    // 2048 of 4096 gives 50 %.
    ext.RelativeValue = &total;
    EXPECT_EQ(ext.GetFormattedString(".txt", vt_Percent, TSizeFormat(suAuto, 0, iuNoUnit)), QString("50 %"));

    ext.Items(".txt").TBasicSizeData::Add(Basic(0));
    // The table hands out its records by their base type. The cast to a reference throws if a
    // record carries no growth, so it checks the record's real type as well.
    dynamic_cast<TSizeDataWithIncrease&>(ext.Items(".txt")).GetSizeIncrease().SetValues(5, 1);
    ext.ResetAllSizeGrowth();
    EXPECT_FALSE(dynamic_cast<TSizeDataWithIncrease&>(ext.Items(".txt")).GetSizeIncrease().IsSet());
}

TEST_F(SizeTablesTest, ExtensionIconsComeFromTheInstalledTable)
{
    TExtensionSizeArray ext;
    ext.AddByFilename("/a/b.txt", Basic(1));
    ext.AddByFilename("/a/plain", Basic(1));
    const auto saved = TExtensionSizeArray::ExtensionImageIndex;
    TExtensionSizeArray::ExtensionImageIndex = nullptr;
    // With no function installed there is no icon, which is shown as -1.
    EXPECT_EQ(ext.GetImageIndex(".txt"), -1);
    QStringList asked;
    TExtensionSizeArray::ExtensionImageIndex = [&](const QString& pExtension) {
        asked << pExtension;
        return 7;
    };
    EXPECT_EQ(ext.GetImageIndex(".txt"), 7);
    EXPECT_EQ(ext.GetImageIndex("."), 7);
    // Without its dot; a file without extension asks with none.
    EXPECT_EQ(asked, QStringList({"txt", ""}));
    // The installed function refers to the local list, so it must be replaced before the test
    // ends.
    TExtensionSizeArray::ExtensionImageIndex = saved;
}

TEST_F(SizeTablesTest, UserTotals)
{
    TUserSizeArray users;
    // Cuts three characters after "/home/", so "/home/bob/a" belongs to "bob". Other paths have no
    // owner and are collected under "(None)".
    TUserSizeArray::SetOwnerLookup(
        [](const QString& path) { return path.startsWith("/home/") ? path.mid(6, 3) : QString(); });
    TUserSizeArray::SetAccountInfoLookup([](const QString& account, QString& fullName, QString& comment) {
        fullName = account.toUpper();
        comment = "c-" + account;
    });
    users.AddByFilename("/home/bob/a", Basic(10));
    users.AddByFilename("/home/bob/b", Basic(20));
    users.AddByFilename("/tmp/x", Basic(5));
    // Owners are needed only while files are added: the keys and totals below are read after the
    // function has been removed.
    TUserSizeArray::SetOwnerLookup(nullptr);
    EXPECT_EQ(users.Keys(), QStringList({"bob", "(None)"}));
    EXPECT_EQ(users.Items("bob").Size, 30);
    EXPECT_EQ(users.GetFormattedString("bob", vt_Owner, TSizeFormat::Default), QString("bob"));
    EXPECT_EQ(users.GetFormattedString("bob", vt_UserFullName, TSizeFormat::Default), QString("BOB"));
    EXPECT_EQ(users.GetFormattedString("bob", vt_UserComment, TSizeFormat::Default), QString("c-bob"));
    TUserSizeArray::SetAccountInfoLookup(nullptr);
    EXPECT_EQ(users.GetFormattedString("bob", vt_Files, TSizeFormat::Default), QString("2 "));
}

} // namespace
