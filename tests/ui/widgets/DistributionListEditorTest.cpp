/*
 * Checks the row editors for lists of interval borders, one kind for file ages in days and one for
 * file sizes in bytes. Each test builds a list, lets it create its editor through a registered
 * factory and then works the number fields, unit boxes and plus and minus buttons of the rows.
 * Apply turns the rows into borders of the list the editor holds, so results are read from
 * DistributionList() and not from the list that made the editor. The factories are static, so the
 * fixture sets them before a test and clears them after it.
 */
#include "DistributionListEditor.h"

#include "Exceptions.h"
#include "SpinEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Reads the closing border too, for which Shown has no row.
QList<qint64> Values(const IFileAges& pList)
{
    QList<qint64> values;
    for (int i = 0; i < pList.GetCount(); ++i)
        values << pList.GetItem(i);
    return values;
}

// Joins number, bar and unit, so a border of 182 days reads "6|Month(s)". The rows have to be spin
// and combo editors, because the cast result is used directly.
QStringList Shown(const TDistributionListEditor& pEditor)
{
    QStringList rows;
    for (TDistributionIntervalEditor* row : pEditor.Rows()) {
        auto* spinRow = qobject_cast<TSpinComboIntervalEditor*>(row);
        rows << QString::number(spinRow->SpinEdit()->Value()) + u'|' + spinRow->UnitComboBox()->currentText();
    }
    return rows;
}

TSpinComboIntervalEditor* Row(const TDistributionListEditor& pEditor, int pIndex)
{
    return qobject_cast<TSpinComboIntervalEditor*>(pEditor.Rows().at(pIndex));
}

class DistributionListEditor : public ::testing::Test {
protected:
    void SetUp() override { TDistributionListEditor::Register(); }
    // The makers are static and would otherwise stay set for whatever runs next in this process.
    void TearDown() override
    {
        TFileAges::EditorMaker = nullptr;
        TSizeDistribution::EditorMaker = nullptr;
    }
    // The editor the list's kind makes, through the registered factory.
    static std::unique_ptr<TDistributionListEditor> EditorFor(const TDistributionList& pList)
    {
        auto* editor = qobject_cast<TDistributionListEditor*>(pList.CreateEditor(nullptr));
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with
        // a result cannot do.
        EXPECT_TRUE(editor);
        return std::unique_ptr<TDistributionListEditor>(editor);
    }
};

} // namespace

TEST_F(DistributionListEditor, ListsMakeTheirEditorsOnlyOnceRegistered)
{
    TFileAges ages;
    TSizeDistribution sizes;
    // The temporary owner lives until the end of the full expression, so the pointer from get() is
    // still valid during the cast.
    EXPECT_TRUE(qobject_cast<TFileAgesEditor*>(EditorFor(ages).get()));
    EXPECT_TRUE(qobject_cast<TSizeDistributionEditor*>(EditorFor(sizes).get()));
    TFileAges::EditorMaker = nullptr;
    EXPECT_THROW(ages.CreateEditor(nullptr), ENotImplemented);
    // The size maker is still set here, so the base list does not borrow the factory of a derived
    // kind.
    EXPECT_THROW(TDistributionList().CreateEditor(nullptr), ENotImplemented);
}

TEST_F(DistributionListEditor, DefaultListsShowTheirRowsAndApplyUnchanged)
{
    TFileAges ages;
    auto ageEditor = EditorFor(ages);
    EXPECT_EQ(Shown(*ageEditor), QStringList({"1|Day(s)", "1|Week(s)", "1|Month(s)", "6|Month(s)", "1|Year(s)",
                                              "2|Year(s)"}));
    ageEditor->Apply();
    // Six rows give seven borders: Apply puts the closing 2147483647 behind them.
    EXPECT_EQ(Values(ageEditor->DistributionList()), QList<qint64>({1, 7, 30, 182, 365, 730, 2147483647}));
    EXPECT_FALSE(ageEditor->ValuesChanged());

    TSizeDistribution sizes;
    auto sizeEditor = EditorFor(sizes);
    const QStringList rows = Shown(*sizeEditor);
    ASSERT_EQ(rows.size(), 10);
    // The captions of the size units start with a space, hence the gap after the bar.
    EXPECT_EQ(rows.first(), "512| Bytes");
    EXPECT_EQ(rows.last(), "10| MB");
    sizeEditor->Apply();
    // Ten rows and a closing border, which after Apply is the largest qint64, whereas the age list
    // closes with 2147483647.
    EXPECT_EQ(Values(sizeEditor->DistributionList()),
              QList<qint64>({512, 1024, 2048, 4096, 8192, 16384, 32768, 1048576, 2097152, 10485760,
                             std::numeric_limits<qint64>::max()}));
    // The caller's list is the editor's source only.
    EXPECT_EQ(sizes.GetItem(sizes.GetCount() - 1), 2147483647);
}

// What a row shows and what it stores, per unit.
TEST_F(DistributionListEditor, RowValuesByUnit)
{
    struct Case {
        const char* name;
        bool ages;
        qint64 border;
        QString shown;
        int newNumber;  // 0: unchanged
        int newUnit;    // -1: unchanged
        qint64 stored;
    };
    // Months and years are not plain multiples of 30 and 365: 5 months store 152 days, not 150,
    // and 3 years store 1096, not 1095. A size moves to a larger unit only when it divides evenly,
    // so 3145728 shows as 3 MB but 1536 stays in bytes. The last case needs 64-bit arithmetic.
    const Case cases[] = {
        {"6 months to 5", true, 182, "6|Month(s)", 5, -1, 152},
        {"3 years", true, 1096, "3|Year(s)", 0, -1, 1096},
        {"3 years typed", true, 1, "1|Day(s)", 3, dvYears, 1096},
        {"2 weeks", true, 14, "2|Week(s)", 0, -1, 14},
        {"1536 bytes", false, 1536, "1536| Bytes", 0, -1, 1536},
        {"3 MB", false, 3145728, "3| MB", 0, -1, 3145728},
        {"99999 GB", false, 512, "512| Bytes", 99999, 3, 99999LL * 1073741824},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TDistributionList> list;
        if (c.ages)
            list = std::make_unique<TFileAges>(false, nullptr);
        else
            list = std::make_unique<TSizeDistribution>(false, nullptr);
        // The list was built without default borders. This one gets the only row, and the one
        // after it closes the list.
        list->Add(c.border);
        list->Add(2147483647);
        auto editor = EditorFor(*list);
        ASSERT_EQ(Shown(*editor), QStringList{c.shown});
        // Index 0 is a real unit, so -1 has to mean unchanged; for the number, 0 does.
        if (c.newUnit >= 0)
            Row(*editor, 0)->UnitComboBox()->setCurrentIndex(c.newUnit);
        if (c.newNumber)
            Row(*editor, 0)->SpinEdit()->SetValue(c.newNumber);
        editor->Apply();
        EXPECT_EQ(editor->DistributionList().GetItem(0), c.stored);
    }
}

TEST_F(DistributionListEditor, PlusCopiesARowAndEqualRowsCollapse)
{
    TFileAges ages;
    auto editor = EditorFor(ages);
    int reports = 0;
    editor->OnValuesChanged = [&](TDistributionListEditor*) { ++reports; };
    Row(*editor, 3)->PlusButton()->click(); // 6 months
    EXPECT_EQ(editor->Rows().size(), 7);
    EXPECT_TRUE(editor->ValuesChanged());
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(Shown(*editor).mid(3, 2), QStringList({"6|Month(s)", "6|Month(s)"}));
    // Equal borders merge in the list while both rows stay in the editor, which is why row 4 is
    // still the copy below.
    editor->Apply();
    EXPECT_EQ(Values(editor->DistributionList()), QList<qint64>({1, 7, 30, 182, 365, 730, 2147483647}));

    // A changed copy moves to its place when the rows are sorted again.
    Row(*editor, 4)->SpinEdit()->SetValue(2);
    editor->Resort();
    EXPECT_EQ(Shown(*editor).mid(3, 2), QStringList({"2|Month(s)", "6|Month(s)"}));
    editor->Apply();
    EXPECT_EQ(Values(editor->DistributionList()), QList<qint64>({1, 7, 30, 61, 182, 365, 730, 2147483647}));
}

// "-" takes its row away once its click has been handled; the last row stays.
TEST_F(DistributionListEditor, MinusRemovesAfterTheClickAndKeepsTheLastRow)
{
    TFileAges ages(false, nullptr);
    for (qint64 v : {7, 30, 2147483647})
        ages.Add(v);
    auto editor = EditorFor(ages);
    editor->show();
    QPointer<TDistributionIntervalEditor> first = editor->Rows().at(0);
    QPointer<TDistributionIntervalEditor> second = editor->Rows().at(1);
    // Both pressed before the event loop runs: only one may go.
    first->MinusButton()->click();
    second->MinusButton()->click();
    EXPECT_TRUE(first); // still alive inside its own click
    // The first row is no longer counted although its widget still exists, so the second was
    // already the last row when clicked.
    EXPECT_EQ(editor->Rows().size(), 1);
    EXPECT_TRUE(editor->ValuesChanged());
    // Qt holds back deleteLater until control returns to an event loop, so the test delivers the
    // deletion itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
    second->MinusButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second);
    editor->Apply();
    EXPECT_EQ(Values(editor->DistributionList()), QList<qint64>({30, 2147483647}));
}

// With only a closing border there are no rows, and Apply must not empty the list because of that.
TEST_F(DistributionListEditor, AnEmptyEditorLeavesItsCopy)
{
    TFileAges ages(false, nullptr);
    ages.Add(2147483647);
    auto editor = EditorFor(ages);
    EXPECT_TRUE(editor->Rows().isEmpty());
    editor->Apply();
    EXPECT_EQ(Values(editor->DistributionList()), QList<qint64>({2147483647}));
}
