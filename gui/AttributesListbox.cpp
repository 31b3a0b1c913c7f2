/*
 * Builds a frame of radio buttons, check boxes and a checkable list, and turns their state into a
 * bit mask, a negate flag and a files/folders choice. One constant table both fills the list and
 * supplies the mask of each row, so row number and table index must stay equal. The setters for
 * the mask and the radios hold back the controls' own signals with a shared flag and emit Changed
 * once at the end.
 */
#include "AttributesListbox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

struct TAttributeListItem {
    const char* Caption;
    int Mask;
};

const TAttributeListItem AttributeListItems[] = {
    {"Read-only", 0x1},           {"Hidden", 0x2},      {"System", 0x4},
    {"Archive", 0x20},            {"Compressed", 0x800}, {"Sparse", 0x200},
    {"Encrypted", 0x4000},        {"Offline", 0x1000},   {"Temporary", 0x100},
    {"Alternate Data Streams", 0x8000}, {"Symbolic Link / Mount Point", 0x400},
};

} // namespace

int TAttributesListbox::ItemCount()
{
    return int(std::size(AttributeListItems));
}

int TAttributesListbox::ItemMask(int pIndex)
{
    // The index is not checked; it must lie between 0 and ItemCount() - 1.
    return AttributeListItems[pIndex].Mask;
}

TAttributesListbox::TAttributesListbox(QWidget* pParent) : QWidget(pParent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* radios = new QHBoxLayout;
    radios->addWidget(new QLabel(QStringLiteral("&Attributes")));
    fSet = new QRadioButton(QStringLiteral("&set"));
    fNotSet = new QRadioButton(QStringLiteral("&not set"));
    fSet->setChecked(true);
    auto* group = new QButtonGroup(this);
    group->addButton(fSet);
    group->addButton(fNotSet);
    radios->addWidget(fSet);
    radios->addWidget(fNotSet);
    radios->addStretch();
    layout->addLayout(radios);

    fDirectoryRow = new QWidget;
    auto* row = new QHBoxLayout(fDirectoryRow);
    row->setContentsMargins(0, 0, 0, 0);
    fIncludeFiles = new QCheckBox(QStringLiteral("Includ&e Files"));
    fIncludeFolders = new QCheckBox(QStringLiteral("&Include Folders"));
    fIncludeFiles->setChecked(true);
    row->addWidget(fIncludeFiles);
    row->addWidget(fIncludeFolders);
    row->addStretch();
    layout->addWidget(fDirectoryRow);

    fList = new QListWidget;
    for (const TAttributeListItem& entry : AttributeListItems) {
        auto* item = new QListWidgetItem(QString::fromLatin1(entry.Caption), fList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    layout->addWidget(fList);

    // Connected after the list is filled and the defaults are set, so building the frame emits no
    // Changed.
    connect(fList, &QListWidget::itemChanged, this, [this] {
        if (!fUpdating)
            emit Changed();
    });
    // The group is exclusive, so choosing either radio toggles this one. Connecting the second as
    // well would emit Changed twice for one choice.
    connect(fSet, &QRadioButton::toggled, this, [this] {
        if (!fUpdating)
            emit Changed();
    });
    // The clicked signal, unlike toggled, does not fire on setChecked, so the correction in
    // FilesFoldersClicked does not call that method again.
    connect(fIncludeFiles, &QCheckBox::clicked, this, [this] { FilesFoldersClicked(fIncludeFiles); });
    connect(fIncludeFolders, &QCheckBox::clicked, this, [this] { FilesFoldersClicked(fIncludeFolders); });
}

// If only files are included and the user clears that box, the folders box is checked in its
// place, and one Changed covers both steps.
void TAttributesListbox::FilesFoldersClicked(QCheckBox* pClicked)
{
    // One of the two stays checked: unchecking the last checks the other.
    if (!fIncludeFiles->isChecked() && !fIncludeFolders->isChecked())
        (pClicked == fIncludeFiles ? fIncludeFolders : fIncludeFiles)->setChecked(true);
    emit Changed();
}

// With Read-only (0x1) and Archive (0x20) checked the result is 0x21; with nothing checked it is
// 0.
int TAttributesListbox::Attributes() const
{
    int mask = 0;
    for (int i = 0; i < fList->count(); ++i)
        if (fList->item(i)->checkState() == Qt::Checked)
            mask |= AttributeListItems[i].Mask;
    return mask;
}

// Bits without a row are dropped: 0x11 checks Read-only alone, and Attributes() then answers 0x1.
void TAttributesListbox::SetAttributes(int pValue)
{
    fUpdating = true;
    for (int i = 0; i < fList->count(); ++i)
        fList->item(i)->setCheckState((pValue & AttributeListItems[i].Mask) ? Qt::Checked : Qt::Unchecked);
    fUpdating = false;
    emit Changed();
}

bool TAttributesListbox::NegateAttributes() const
{
    return fNotSet->isChecked();
}

void TAttributesListbox::SetNegateAttributes(bool pValue)
{
    fUpdating = true;
    (pValue ? fNotSet : fSet)->setChecked(true);
    fUpdating = false;
    emit Changed();
}

TFilesFolders TAttributesListbox::FilesAndFolders() const
{
    // While the row is shown, both boxes checked give ffFilesAndFolders and the folders box alone
    // gives ffFoldersOnly.
    if (!fShowDirectoryAttribute || !fIncludeFolders->isChecked())
        return ffFilesOnly;
    return fIncludeFiles->isChecked() ? ffFilesAndFolders : ffFoldersOnly;
}

void TAttributesListbox::SetFilesAndFolders(TFilesFolders pValue)
{
    if (!fShowDirectoryAttribute)
        return;
    fIncludeFiles->setChecked(pValue == ffFilesOnly || pValue == ffFilesAndFolders);
    fIncludeFolders->setChecked(pValue == ffFoldersOnly || pValue == ffFilesAndFolders);
}

void TAttributesListbox::SetShowDirectoryAttribute(bool pValue)
{
    // Hiding the row leaves its boxes as they are, so the earlier choice counts again once the row
    // is shown.
    fShowDirectoryAttribute = pValue;
    fDirectoryRow->setVisible(pValue);
}
