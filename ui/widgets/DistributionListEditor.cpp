/*
 * Edits the borders of a file age or size distribution as a column of rows, each a number with a
 * unit. A concrete editor copies the source list, and BuildRows makes one row per border except
 * the closing maximum. Edits stay in the row controls and only raise the changed flag; Apply
 * converts the rows back to days or bytes and rewrites the copy. The "+" and "-" buttons go
 * through the owning editor, which keeps the row layout. BeginUpdate and EndUpdate bracket bulk
 * changes, suspending both painting and change reports.
 */
#include "DistributionListEditor.h"

#include "ControlHelpers.h"
#include "Exceptions.h"
#include "SizeFormat.h"
#include "SpinEdit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The closing border of each kind of list, in days here and in bytes below. Apply appends it after
// the rows' values.
constexpr qint64 MaxFileAgeBorder = 2147483647;
constexpr qint64 MaxSizeBorder = std::numeric_limits<qint64>::max();
constexpr int RowHeight = 30;

// "Days" becomes "Day(s)".
QString PluralChoice(const QString& pPlural)
{
    // "Weeks" is cut into "Week" and "s" and becomes "Week(s)". The last letter is bracketed
    // whatever the language, so translations should be plurals for which that reads well.
    return pPlural.left(pPlural.size() - 1) + QLatin1Char('(') + pPlural.right(1) + QLatin1Char(')');
}

// The combo box index is used directly as a TDateValue, so the order here must match that enum.
QStringList AgeUnits()
{
    return {PluralChoice(QObject::tr("Days")), PluralChoice(QObject::tr("Weeks")), PluralChoice(QObject::tr("Months")),
            PluralChoice(QObject::tr("Years"))};
}

// The position is also the power of 1024 that Value shifts by, so the order must stay ascending
// and without gaps.
QStringList SizeUnits()
{
    return {SizeUnitSuffix(suByte), SizeUnitSuffix(suKilo), SizeUnitSuffix(suMega), SizeUnitSuffix(suGiga)};
}

} // namespace

// ---------------------------------------------------------------------------

TDistributionIntervalEditor::TDistributionIntervalEditor(TDistributionListEditor* pEditor) : fEditor(pEditor)
{
    // Has to come before CreateControls, which takes the button size from height(). The controls
    // are not created here because a virtual call in this constructor would not reach the derived
    // class.
    setFixedHeight(ScaleByScreenDpi(this, RowHeight));
}

// Adds a stretch and then the buttons, which pushes them to the right edge. An override therefore
// adds its own controls first and calls this last.
void TDistributionIntervalEditor::CreateControls(QHBoxLayout* pLayout)
{
    // A height of 30 gives 22 (22.5 cut off), so the buttons are 23 wide and 22 high.
    const int side = int(height() * 0.75);
    fPlusButton = new QPushButton(QStringLiteral("+"), this);
    fMinusButton = new QPushButton(QStringLiteral("-"), this);
    for (QPushButton* button : {fPlusButton, fMinusButton}) {
        button->setFixedSize(side + 1, side);
        button->setAutoDefault(false);
    }
    pLayout->addStretch();
    pLayout->addWidget(fPlusButton);
    pLayout->addSpacing((side + 1) / 2);
    pLayout->addWidget(fMinusButton);
    pLayout->addSpacing(side + 1);
    connect(fPlusButton, &QPushButton::clicked, this, &TDistributionIntervalEditor::PlusClick);
    connect(fMinusButton, &QPushButton::clicked, this, &TDistributionIntervalEditor::MinusClick);
}

// Duplicates this row's value into a new row. AddRow puts it at the bottom, and the stable sort
// then moves it below the rows of equal value. The change is reported after EndUpdate because
// SetValuesChanged does nothing during an update.
void TDistributionIntervalEditor::PlusClick()
{
    fEditor->BeginUpdate();
    TDistributionIntervalEditor* row = fEditor->AddRow(Value());
    fEditor->Resort();
    fEditor->EndUpdate();
    fEditor->SetValuesChanged(true);
    if (auto* spinRow = qobject_cast<TSpinComboIntervalEditor*>(row))
        spinRow->FocusNumber();
    else
        row->setFocus();
}

void TDistributionIntervalEditor::MinusClick()
{
    fEditor->RemoveRow(this);
}

// ---------------------------------------------------------------------------

TSpinComboIntervalEditor::TSpinComboIntervalEditor(TDistributionListEditor* pEditor, const QStringList& pUnits)
    : TDistributionIntervalEditor(pEditor), fUnits(pUnits)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(ScaleByScreenDpi(this, 10), 0, 0, 0);
    // Within this constructor the call reaches this class's version, not one from a class derived
    // further.
    CreateControls(layout);
}

void TSpinComboIntervalEditor::CreateControls(QHBoxLayout* pLayout)
{
    fSpinEdit = new TKOVSpinEdit(this);
    fSpinEdit->SetMinValue(1);
    fSpinEdit->SetMaxValue(99999);
    fSpinEdit->setFixedWidth(ScaleByScreenDpi(this, 60));
    fUnitComboBox = new QComboBox(this);
    fUnitComboBox->addItems(fUnits);
    fUnitComboBox->setFixedWidth(ScaleByScreenDpi(this, 110));
    pLayout->addWidget(fSpinEdit);
    pLayout->addSpacing(ScaleByScreenDpi(this, 10));
    pLayout->addWidget(fUnitComboBox);
    TDistributionIntervalEditor::CreateControls(pLayout);
    connect(fSpinEdit, &TKOVSpinEdit::Changed, this, [this] { DistributionListEditor()->SetValuesChanged(true); });
    // activated fires only when the user picks an entry, so setCurrentIndex in SetValue does not
    // count as a change.
    connect(fUnitComboBox, &QComboBox::activated, this,
            [this] { DistributionListEditor()->SetValuesChanged(true); });
}

void TSpinComboIntervalEditor::FocusNumber()
{
    fSpinEdit->setFocus();
}

// ---------------------------------------------------------------------------

TFileAgeIntervalEditor::TFileAgeIntervalEditor(TDistributionListEditor* pEditor)
    : TSpinComboIntervalEditor(pEditor, AgeUnits())
{
}

// Months and years use average lengths and are rounded to whole days: 3 months are 91.2 and become
// 91, 2 years are 730.48 and become 730. Even 99999 years make about 36.5 million days, well below
// MaxFileAgeBorder.
qint64 TFileAgeIntervalEditor::Value() const
{
    const auto n = double(SpinEdit()->Value());
    switch (UnitComboBox()->currentIndex()) {
    case dvDays:
        return qint64(n);
    case dvWeeks:
        return qint64(n * 7);
    case dvMonths:
        return qint64(std::nearbyint(n * 30.4));
    case dvYears:
        return qint64(std::nearbyint(n * 365.24));
    default:
        // Also reached with index -1, when the combo box has no selection.
        throw EUnknownEnumException(QStringLiteral("TDateValue"), UnitComboBox()->currentIndex());
    }
}

void TFileAgeIntervalEditor::SetValue(qint64 pDays)
{
    TDateValue unit = dvDays;
    // Sets unit as well as returning the number; the two belong together.
    const int number = TFileAges::FileAgeFromDays(pDays, unit);
    SpinEdit()->SetValue(number);
    UnitComboBox()->setCurrentIndex(unit);
}

// ---------------------------------------------------------------------------

TSizeDistributionIntervalEditor::TSizeDistributionIntervalEditor(TDistributionListEditor* pEditor)
    : TSpinComboIntervalEditor(pEditor, SizeUnits())
{
}

qint64 TSizeDistributionIntervalEditor::Value() const
{
    const int unit = UnitComboBox()->currentIndex();
    // Rejects -1 (no selection) too, which would otherwise become a negative shift below.
    if (unit < 0 || unit > 3)
        throw EUnknownEnumException(QStringLiteral("TSizeUnit"), unit);
    // Each unit step is a factor of 1024: 3 with unit 2 gives 3 << 20, or 3145728 bytes.
    return SpinEdit()->Value() << (10 * unit);
}

void TSizeDistributionIntervalEditor::SetValue(qint64 pBytes)
{
    int unit = 0;
    const qint64 number = TSizeDistribution::FormatedSizeFromByteSize(pBytes, unit);
    SpinEdit()->SetValue(number);
    UnitComboBox()->setCurrentIndex(unit);
}

// ---------------------------------------------------------------------------

TDistributionListEditor::TDistributionListEditor(std::unique_ptr<TDistributionList> pList, qint64 pMaxBorder,
                                                 QWidget* pParent)
    : QScrollArea(pParent), fList(std::move(pList)), fMaxBorder(pMaxBorder)
{
    // No rows are built in this constructor, because CreateIntervalEditor is still pure virtual
    // here; the concrete editors call BuildRows themselves.
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    fRowHost = new QWidget;
    fRowLayout = new QVBoxLayout(fRowHost);
    fRowLayout->setContentsMargins(5, 5, 5, 5);
    fRowLayout->setSpacing(0);
    // This stretch stays the last layout item for good. Rows are inserted at count() - 1, just
    // before it.
    fRowLayout->addStretch();
    setWidget(fRowHost);
}

TDistributionListEditor::~TDistributionListEditor() = default;

void TDistributionListEditor::Register()
{
    TFileAges::EditorMaker = [](const IFileAges& pList, QWidget* pOwner) -> QWidget* {
        return new TFileAgesEditor(pList, pOwner);
    };
    TSizeDistribution::EditorMaker = [](const IFileAges& pList, QWidget* pOwner) -> QWidget* {
        return new TSizeDistributionEditor(pList, pOwner);
    };
}

// Calls the handler on each call outside an update, even if the flag already had that value.
void TDistributionListEditor::SetValuesChanged(bool pValue)
{
    if (fUpdateCount > 0)
        return;
    fValuesChanged = pValue;
    if (OnValuesChanged)
        OnValuesChanged(this);
}

// The layout is the only record of the rows. Its stretch has no widget, so the cast gives null and
// skips it.
QList<TDistributionIntervalEditor*> TDistributionListEditor::Rows() const
{
    QList<TDistributionIntervalEditor*> rows;
    for (int i = 0; i < fRowLayout->count(); ++i)
        if (auto* row = qobject_cast<TDistributionIntervalEditor*>(fRowLayout->itemAt(i)->widget()))
            if (!row->Removed())
                rows << row;
    return rows;
}

// Deletes the old rows at once, so it must not be called from a signal of one of those rows. Four
// borders in the copy give three rows.
void TDistributionListEditor::BuildRows()
{
    BeginUpdate();
    for (TDistributionIntervalEditor* row : Rows()) {
        fRowLayout->removeWidget(row);
        delete row;
    }
    // The last border is the fixed maximum and has no row.
    for (int i = 0; i < fList->GetCount() - 1; ++i)
        AddRow(fList->GetItem(i));
    EndUpdate();
}

TDistributionIntervalEditor* TDistributionListEditor::AddRow(qint64 pValue)
{
    TDistributionIntervalEditor* row = CreateIntervalEditor();
    row->SetValue(pValue);
    // Rows come in ascending order; the stretch stays last.
    fRowLayout->insertWidget(fRowLayout->count() - 1, row);
    return row;
}

void TDistributionListEditor::RemoveRow(TDistributionIntervalEditor* pRow)
{
    // The last row stays: a list needs one border besides the maximum.
    if (pRow->Removed() || Rows().size() <= 1)
        return;
    SetValuesChanged(true);
    // The flag makes a second click on the dying row return early.
    pRow->fRemoved = true;
    pRow->hide();
    fRowLayout->removeWidget(pRow);
    // The row's own click is still being delivered: it goes once that returns.
    pRow->deleteLater();
}

// Rows may be out of order on screen, since editing a number does not resort them; sorting happens
// at the end. Rows of 30 and 7 days give 7, 30 and the maximum.
void TDistributionListEditor::Apply()
{
    const QList<TDistributionIntervalEditor*> rows = Rows();
    if (rows.isEmpty())
        return;
    fList->Clear();
    for (TDistributionIntervalEditor* row : rows)
        fList->Add(row->Value());
    fList->Add(fMaxBorder);
    fList->SetSorted(true);
}

// Calls may nest; only the outermost pair switches painting off and on.
void TDistributionListEditor::BeginUpdate()
{
    if (fUpdateCount++ == 0)
        setUpdatesEnabled(false);
}

// A call without a matching BeginUpdate is ignored, so the counter never goes negative.
void TDistributionListEditor::EndUpdate()
{
    if (fUpdateCount > 0 && --fUpdateCount == 0) {
        setUpdatesEnabled(true);
        update();
    }
}

void TDistributionListEditor::Resort()
{
    QList<TDistributionIntervalEditor*> rows = Rows();
    std::stable_sort(rows.begin(), rows.end(),
                     [](TDistributionIntervalEditor* a, TDistributionIntervalEditor* b) { return a->Value() < b->Value(); });
    for (TDistributionIntervalEditor* row : rows)
        fRowLayout->removeWidget(row);
    for (TDistributionIntervalEditor* row : rows)
        fRowLayout->insertWidget(fRowLayout->count() - 1, row);
    // Carried over from row to row, so that Tab leads from one row's "-" button to the next row's
    // number.
    QWidget* previous = nullptr;
    for (TDistributionIntervalEditor* row : rows) {
        auto* spinRow = qobject_cast<TSpinComboIntervalEditor*>(row);
        const QList<QWidget*> controls = spinRow ? QList<QWidget*>{spinRow->SpinEdit(), spinRow->UnitComboBox(),
                                                                   row->PlusButton(), row->MinusButton()}
                                                 : QList<QWidget*>{row->PlusButton(), row->MinusButton()};
        for (QWidget* control : controls) {
            if (previous)
                QWidget::setTabOrder(previous, control);
            previous = control;
        }
    }
}

// ---------------------------------------------------------------------------

namespace {

// Gives the editor a list object of its own, so Apply does not write to the source.
template <typename TList> std::unique_ptr<TDistributionList> CopyOf(const IFileAges& pSource)
{
    auto copy = std::make_unique<TList>(false, nullptr);
    copy->Assign(pSource);
    return copy;
}

} // namespace

TFileAgesEditor::TFileAgesEditor(const IFileAges& pFileAges, QWidget* pParent)
    : TDistributionListEditor(CopyOf<TFileAges>(pFileAges), MaxFileAgeBorder, pParent)
{
    // By now the object is a TFileAgesEditor, so BuildRows reaches its CreateIntervalEditor.
    BuildRows();
}

TDistributionIntervalEditor* TFileAgesEditor::CreateIntervalEditor()
{
    return new TFileAgeIntervalEditor(this);
}

TSizeDistributionEditor::TSizeDistributionEditor(const IFileAges& pSizes, QWidget* pParent)
    : TDistributionListEditor(CopyOf<TSizeDistribution>(pSizes), MaxSizeBorder, pParent)
{
    BuildRows();
}

TDistributionIntervalEditor* TSizeDistributionEditor::CreateIntervalEditor()
{
    return new TSizeDistributionIntervalEditor(this);
}
