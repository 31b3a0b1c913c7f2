/*
 * Pins down the fixed tables behind the columns: XML tags, captions, and the default visibility,
 * order, width and alignment for each output medium. It also checks that columns copy and compare
 * by value. The tests share no state and need no particular order.
 */
#include "ViewTypes.h"
#include "Exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewTypes, XmlTagsReadBack)
{
    // "CurrentData" is the spelling that is accepted, and "CurrentDate" is not. Stored tags depend
    // on these exact words.
    const struct {
        const char* tag;
        bool found;
        TViewType viewType;
    } cases[] = {
        {"name", true, vt_Name},
        {"CurrentData", true, vt_CurrentDate},
        {"CurrentDate", false, vt_Name},
        {"SizeChange", false, vt_Name},
        {"Cost", false, vt_Name},
        {"errormessage", true, vt_Error},
        {"LinkTarget", true, vt_LinkTarget},
        {"", false, vt_Name},
    };
    for (const auto& c : cases) {
        // Starting from vt_Size shows that a miss overwrites the output with vt_Name.
        TViewType vt = vt_Size;
        EXPECT_EQ(TColumn::GetViewTypeByXMLTagName(c.tag, vt), c.found) << c.tag;
        EXPECT_EQ(vt, c.viewType) << c.tag;
    }
    // Types without a tag raise and are skipped. A tag that can be read must lead back to its own
    // type, and the total of 19 changes when a tag is added or lost.
    int readable = 0;
    for (int v = 0; v < ViewTypeCount; ++v) {
        TViewType found;
        try {
            if (TColumn::GetViewTypeByXMLTagName(TColumn::ViewTypeToXMLTagName(TViewType(v)), found)) {
                EXPECT_EQ(found, v);
                ++readable;
            }
        } catch (const EUnknownEnumException&) {
        }
    }
    EXPECT_EQ(readable, 19);
}

TEST(ViewTypes, MissingTagsAndCaptionsRaise)
{
    EXPECT_THROW(TColumn::ViewTypeToXMLTagName(vt_Size), EUnknownEnumException);
    EXPECT_EQ(TColumn::ViewTypeToXMLTagName(vt_FilesChange), QString("FileChange"));
    // The try block is needed because the message is checked too; FAIL catches the case where
    // nothing is raised.
    try {
        ViewTypeCaption(vt_LongHintText, false);
        FAIL();
    } catch (const EUnknownEnumException& e) {
        EXPECT_EQ(e.Message(), QString("Unexpected flag found for enum type TViewType: vt_LongHintText"));
    }
    EXPECT_THROW(MediaTypeToString(cmTouchUI), EUnknownEnumException);
    EXPECT_EQ(MediaTypeToString(cmMail), QString("Email"));
    // The screen has a defined but empty name, unlike the touch medium, which raises.
    EXPECT_EQ(MediaTypeToString(cmScreen), QString());
}

TEST(ViewTypes, Captions)
{
    EXPECT_EQ(ViewTypeCaption(vt_Size, false), QString("Size"));
    EXPECT_EQ(ViewTypeCaption(vt_Size, true), QString("Real Size"));
    EXPECT_EQ(ViewTypeCaption(vt_Percent, true), QString("% of Parent"));
    EXPECT_EQ(TColumn(vt_PathWithoutName).Hint(), QString("Path (Without Name)"));
}

TEST(ViewTypes, ColumnDefaults)
{
    const TColumn fullPath(vt_FullPath);
    const TColumn name(vt_Name);
    // For each medium exactly one of the two columns is visible: the name on screen and printer,
    // the full path elsewhere. The default order is the type's enum number.
    for (int m = 0; m < MediaTypeCount; ++m) {
        const auto medium = TMediaType(m);
        const bool nameMedium = medium == cmScreen || medium == cmPrinter;
        EXPECT_EQ(fullPath.Media().GetItem(medium).Visible, !nameMedium) << m;
        EXPECT_EQ(name.Media().GetItem(medium).Visible, nameMedium) << m;
        EXPECT_EQ(name.Media().GetItem(medium).Order, int(vt_Name));
    }
    const TColumn perms(vt_Permissions);
    EXPECT_EQ(perms.Media().GetItem(cmPrinter).Width, 500);
    EXPECT_EQ(perms.Media().GetItem(cmCSV).Width, 260);
    // The report width is not the stored width: 500 becomes 212.
    EXPECT_EQ(perms.Media().GetItem(cmPrinter).FastReportWidth(), 212);
    EXPECT_EQ(TColumn(vt_Folders).Media().GetItem(cmXML).Visible, true);
    EXPECT_EQ(TColumn(vt_Folders).Media().GetItem(cmHTML).Visible, false);
    EXPECT_EQ(TColumn(vt_Percent).Alignment(), TColumnAlignment::taCenter);
    EXPECT_EQ(TColumn(vt_Owner).Alignment(), TColumnAlignment::taLeftJustify);
    EXPECT_EQ(TColumn(vt_Files).Alignment(), TColumnAlignment::taRightJustify);
}

TEST(ViewTypes, CollectionEqualityAndAssign)
{
    TColumn a(vt_Size);
    TColumn b(a);
    EXPECT_TRUE(a.Media().IsEqual(b.Media()));
    // Changing the copy must not reach the original, so the media are not shared. Comparing a
    // single medium ignores the change made in another.
    b.Media().GetItem(cmPDF).Order = 99;
    EXPECT_FALSE(a.Media().IsEqual(b.Media()));
    EXPECT_TRUE(a.Media().IsEqual(b.Media(), cmScreen));
    a = b;
    EXPECT_TRUE(a.Media().IsEqual(b.Media()));
    EXPECT_EQ(a.Media().GetItem(cmPDF).Order, 99);
}

} // namespace
