/*
 * Pins down how file kinds map to extensions, captions, dialog filters and media types. Tables of
 * cases compare exact strings, because the filter texts are parsed again: GetFilterString joins
 * caption and mask pairs with "|", and ToFileDialogFilter turns that text into the form with ";;"
 * between entries. Sets of kinds go in, and the order of the entries that come out is part of what
 * is checked.
 */
#include "FileFilters.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

namespace {

using enum TFileFilter;

TEST(FileFiltersTest, KindOfFileName)
{
    const struct {
        const char* name;
        // Case does not matter, and .xls shares a kind with .xlsx while .xlsm has another. Names
        // without a known extension, or with none, give ffUndefined.
        TFileFilter kind;
    } cases[] = {
        {"report.XLSX", ffExcelSave}, {"book.xls", ffExcelSave}, {"book.xlsm", ffExcelOpen},
        {"mail.msg", ffMsg},          {"mail.eml", ffEml},       {"a.htm", ffHtml},
        {"run.cmd", ffBatch},         {"db.mdb", ffAccess},      {"db.accdb", ffAccess},
        {"tool.exe", ffExec},         {"x.fdb", ffFireBird},     {"README", ffUndefined},
        {"archive.tar", ffUndefined},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFileFilterUtils::GetFileType(QString::fromLatin1(c.name)), c.kind) << c.name;
}

TEST(FileFiltersTest, PerKindFactsAndBadOrdinal)
{
    EXPECT_EQ(GetFileFilterCaption(ffRtf), "Files in Rich Text Format (RTF)");
    EXPECT_EQ(GetFileFilterExtensions(ffJpeg), "*.jpg;*.jpeg");
    EXPECT_EQ(GetFileFilterDefaultPattern(ffXslt), "*.xslt");
    EXPECT_EQ(GetFileFilterDefaultExt(ffText), "txt");
    EXPECT_EQ(GetFileFilterDefaultExt(ffAllFiles), "*");
    EXPECT_EQ(GetFileFilterDefaultExt(ffUndefined), "");
    // An ordinal outside the known kinds raises, whereas ffUndefined is a valid kind with an empty
    // default extension.
    EXPECT_THROW(GetFileFilterCaption(TFileFilter(29)), EUnknownEnumException);
    // The order in which a set is written has no effect: ffCsv comes first here, yet ffText
    // supplies the extension.
    EXPECT_EQ(TFileFilterUtils::GetDefaultExt(TFileFilters{ffCsv, ffText}), "txt");
    EXPECT_EQ(TFileFilterUtils::GetDefaultExt(TFileFilters()), "");
}

TEST(FileFiltersTest, FilterStrings)
{
    const struct {
        TFileFilters set;
        bool show;
        // The flag puts the mask into the caption as well. ffSupported adds a leading entry that
        // joins the masks of the other kinds, and with no other kind it becomes "All Files". The
        // two Excel kinds together give a single entry.
        const char* expected;
    } cases[] = {
        {{ffText, ffCsv, ffAllFiles},
         true,
         "Text Files (*.txt)|*.txt|CSV Files (*.csv)|*.csv|All Files (*.*)|*.*"},
        {{ffText, ffCsv, ffSupported}, false, "Supported Files|*.txt;*.csv|Text Files|*.txt|CSV Files|*.csv"},
        {{ffSupported}, false, "All Files|*.*"},
        {{ffExcelOpen, ffExcelSave}, false, "Microsoft Excel Files|*.xlsx;*.xls"},
        {{}, true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFileFilterUtils::GetFilterString(c.set, c.show), QString::fromLatin1(c.expected));
    EXPECT_EQ(TFileFilterUtils::GetFilterString(TFileFilters{ffText, ffCsv}, ffCsv),
              "CSV Files (*.csv)|*.csv|Text Files (*.txt)|*.txt");
    // The selected kind leads even when the set lacks it.
    EXPECT_EQ(TFileFilterUtils::GetFilterString(TFileFilters{ffText}, ffXml),
              "XML Files (*.xml)|*.xml|Text Files (*.txt)|*.txt");
}

TEST(FileFiltersTest, FileDialogForm)
{
    // The caption already holds "(*.html;*.htm)" here; it must be replaced by the space-separated
    // form, not doubled. The mask "*.*" becomes "*".
    EXPECT_EQ(TFileFilterUtils::ToFileDialogFilter(
                  TFileFilterUtils::GetFilterString(TFileFilters{ffHtml, ffAllFiles}, true)),
              "HTML Files (*.html *.htm);;All Files (*)");
    EXPECT_EQ(TFileFilterUtils::ToFileDialogFilter("Text Files|*.txt"), "Text Files (*.txt)");
}

TEST(FileFiltersTest, FileTypeItems)
{
    TFileTypeItems items;
    TFileFilterUtils::FillFileTypeItemsDefaultFirst({ffText, ffHtml, ffAllFiles}, items, ffHtml);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], (TFileTypeItem{"HTML Files", "*.html;*.htm"}));
    EXPECT_EQ(items[1].DisplayName, "Text Files");
    EXPECT_EQ(items[2], (TFileTypeItem{"All Files", "*.*"}));

    // The list still holds three items from above; a size of one shows that it is refilled, not
    // appended to.
    TFileFilterUtils::FillFileTypeItems({ffExcelOpen, ffExcelSave}, items);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].FileMask, "*.xlsx;*.xls");

    // The newer dialogs' fixed order, not the ordinal order.
    TFileFilterUtils::ApplyFileTypeItems(items, {ffPdf, ffRtf, ffExcelOpen, ffExcelSave, ffText}, true);
    QStringList names;
    for (const auto& item : items)
        names << item.FileMask;
    // Five kinds give four masks, since both Excel kinds are merged; unlike FillFileTypeItems
    // above, the merged mask includes *.xlsm.
    EXPECT_EQ(names, QStringList({"*.txt", "*.rtf", "*.xlsx;*.xls;*.xlsm", "*.pdf"}));
    TFileFilterUtils::ApplyFileTypeItems(items, {ffSupported}, false);
    EXPECT_EQ(items.size(), 2); // nothing added gives "All Files", the supported flag one more
}

TEST(FileFiltersTest, MediaTypes)
{
    EXPECT_EQ(TFileFilterUtils::FileFilterToMediaType(ffRtf), cmText);
    EXPECT_EQ(TFileFilterUtils::FileFilterToMediaType(ffXslt), cmExcel);
    // A kind without a media type raises instead of falling back to a default.
    EXPECT_THROW(TFileFilterUtils::FileFilterToMediaType(ffZip), EUnknownEnumException);

    TFileFilters set{ffZip};
    EXPECT_EQ(TFileFilterUtils::MediaTypeToFileFilters(cmPDF, set), ffPdf);
    EXPECT_EQ(set, TFileFilters{ffPdf});
    // A media type without a file kind leaves the set as it was, so the caller keeps its earlier
    // choice.
    EXPECT_EQ(TFileFilterUtils::MediaTypeToFileFilters(cmMail, set), ffUndefined);
    EXPECT_EQ(set, TFileFilters{ffPdf});

    // The set is replaced and ffAllFiles is put in; cmPrinter adds no kind. The result can be
    // ffUndefined although the set was filled, so it must not be read as failure.
    EXPECT_EQ(TFileFilterUtils::MediaTypesToFileFilters(TMediaTypes{cmText, cmPrinter}, set), ffUndefined);
    EXPECT_EQ(set, (TFileFilters{ffAllFiles, ffText}));
    EXPECT_EQ(TFileFilterUtils::MediaTypesToFileFilters(TMediaTypes{cmCSV, cmExcel}, set), ffCsv);
    EXPECT_EQ(set, (TFileFilters{ffAllFiles, ffExcelSave, ffCsv}));
}

} // namespace
