/*
 * Builds the frame of an options dialog and keeps three lists in step that share one index: the
 * navigation entries, the tab pages and the help data in fPages. Groups and pages are added first,
 * then the dialog is shown, with a page index if a certain page is wanted. A change of page
 * arrives through the tab widget's currentChanged, which sets the header and then calls the
 * PageSelected hook. OK and Apply both run the descendant's Save, and OK closes the dialog only
 * when that succeeds.
 */
#include "KovOptionDlg.h"

#include "Format.h"
#include "ListViewNavigation.h"
#include "PageControl.h"
#include "ProductArt.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

TKovOptionDlg::TKovOptionDlg(QWidget* pParent) : TKOVForm(pParent)
{
    setObjectName(QStringLiteral("KovOptionDlg"));
    setMinimumSize(725, 602);
    auto* main = new QVBoxLayout(this);

    HeaderPanel = new QWidget(this);
    HeaderPanel->setObjectName(QStringLiteral("HeaderPanel"));
    // Without the fill the panel would not paint its own background, and the Window colour set
    // below would not show.
    HeaderPanel->setAutoFillBackground(true);
    QPalette header = HeaderPanel->palette();
    header.setColor(QPalette::Window, header.color(QPalette::Highlight));
    header.setColor(QPalette::WindowText, header.color(QPalette::HighlightedText));
    HeaderPanel->setPalette(header);
    auto* headerLayout = new QHBoxLayout(HeaderPanel);
    auto* headerTexts = new QVBoxLayout;
    HeaderTitelLabel = new QLabel(HeaderPanel);
    QFont bold = HeaderTitelLabel->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    HeaderTitelLabel->setFont(bold);
    HeaderDescriptionLabel = new QLabel(HeaderPanel);
    HeaderDescriptionLabel->setWordWrap(true);
    headerTexts->addWidget(HeaderTitelLabel);
    headerTexts->addWidget(HeaderDescriptionLabel, 1);
    headerLayout->addLayout(headerTexts, 1);
    HeaderImage = new QLabel(HeaderPanel);
    HeaderImage->setPixmap(ProductArt::ProgramIcon().pixmap(64, 64));
    headerLayout->addWidget(HeaderImage);
    main->addWidget(HeaderPanel);

    auto* body = new QHBoxLayout;
    ListViewNavigation = new TListViewNavigation(this);
    ListViewNavigation->setFixedWidth(170);
    PageControl = new TKovPageControl(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // The navigation list replaces the tabs.
    PageControl->tabBar()->hide();
    PageControl->setDocumentMode(true);
    ListViewNavigation->SetPageControl(PageControl);
    body->addWidget(ListViewNavigation);
    body->addWidget(PageControl, 1);
    main->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    HelpBtn = new QPushButton(tr("Help (F1)"), this);
    OKBtn = new QPushButton(tr("OK"), this);
    OKBtn->setToolTip(tr("Apply settings and close dialog."));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(tr("Cancel"), this);
    CancelBtn->setToolTip(tr("Discard changes and close dialog."));
    ApplyBtn = new QPushButton(tr("Appl&y"), this);
    ApplyBtn->setToolTip(tr("Apply settings but leave dialog window opened."));
    buttons->addWidget(HelpBtn);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(ApplyBtn);
    main->addLayout(buttons);

    ShowHelpAction = new QAction(tr("Help (F1)"), this);
    ShowHelpAction->setShortcut(QKeySequence(Qt::Key_F1));
    ShowHelpAction->setShortcutContext(Qt::WindowShortcut);
    addAction(ShowHelpAction);
    connect(ShowHelpAction, &QAction::triggered, this, [this] {
        const int page = SelectedPageIndex();
        if (page >= 0 && page < fPages.size())
            TKOVHelp::ShowHelpTopic(this, fPages[page].HelpContext, fPages[page].Keyword);
    });
    // Button and key trigger the same action, so both open the help of the page then selected.
    connect(HelpBtn, &QPushButton::clicked, ShowHelpAction, &QAction::trigger);
    connect(OKBtn, &QPushButton::clicked, this, &TKovOptionDlg::OKClicked);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ApplyBtn, &QPushButton::clicked, this, [this] { Save(); });
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int pIndex) {
        ShowHeader(pIndex);
        PageSelected(pIndex);
    });
    resize(780, 640);
}

void TKovOptionDlg::AddGroup(int pGroupIndex, const QString& pCaption, const QString& pDescription)
{
    ListViewNavigation->MenuGroups.append({pCaption, pGroupIndex, pDescription});
}

void TKovOptionDlg::AddPage(QWidget* pPage, const QString& pObjectName, const QString& pCaption,
                            int pGroupIndex, int pHelpContext)
{
    pPage->setObjectName(pObjectName);
    pPage->setProperty("helpContext", pHelpContext);
    // The first tab becomes current at once, so currentChanged comes before its entry exists;
    // ShowHeader then finds a page count of 0 and returns, and PageSelected gets index 0 with
    // fPages still empty.
    PageControl->addTab(pPage, pCaption.trimmed());
    TMenuItem item;
    item.SetCaption(pCaption);
    item.GroupIndex = pGroupIndex;
    item.FocusControlName = pObjectName;
    ListViewNavigation->MenuItems.append(item);
    // Appended once per page in the order of the tabs, because ShowHeader and the help action read
    // fPages by page index.
    fPages.append({pHelpContext, QString()});
    ListViewNavigation->Update();
}

int TKovOptionDlg::ShowModal(int pPageIndex)
{
    if (pPageIndex >= 0)
        SelectOptionsPage(pPageIndex);
    return TKOVForm::ShowModal() == QDialog::Accepted ? 1 : 2;
}

void TKovOptionDlg::SelectOptionsPage(int pIndex)
{
    const int count = PageCount();
    if (count == 0)
        return;
    // With five pages of which 3 and 4 are hidden, index 3 moves up to 4, then back through 3 to
    // 2; if all are hidden it ends at 0.
    int index = qBound(0, pIndex, count - 1);
    // A hidden entry gives way to the next visible one (or the last before it).
    while (index < count - 1 && !PageVisible(index))
        ++index;
    while (index > 0 && !PageVisible(index))
        --index;
    ListViewNavigation->SetSelectedItemIndex(index);
    PageControl->setCurrentIndex(index);
    // Called directly too, since setCurrentIndex emits no signal when the page is already the
    // current one.
    ShowHeader(index);
}

int TKovOptionDlg::SelectedPageIndex() const
{
    return PageControl->currentIndex();
}

int TKovOptionDlg::PageCount() const
{
    return int(ListViewNavigation->MenuItems.size());
}

void TKovOptionDlg::SetPageVisible(int pIndex, bool pVisible)
{
    if (pIndex < 0 || pIndex >= PageCount() || ListViewNavigation->MenuItems[pIndex].Visible == pVisible)
        return;
    // Only the entry is switched; the tab keeps its place, so page indexes stay valid.
    ListViewNavigation->MenuItems[pIndex].Visible = pVisible;
    ListViewNavigation->Update();
}

bool TKovOptionDlg::PageVisible(int pIndex) const
{
    return pIndex >= 0 && pIndex < PageCount() && ListViewNavigation->MenuItems[pIndex].Visible;
}

void TKovOptionDlg::PageSelected(int) {}

void TKovOptionDlg::ShowHeader(int pIndex)
{
    if (pIndex < 0 || pIndex >= PageCount())
        return;
    const int group = ListViewNavigation->MenuItems[pIndex].GroupIndex;
    QString caption, description;
    // If two groups share an index the later one gives the texts; a page without a group gets an
    // empty caption and description.
    for (const TMenuGroup& g : ListViewNavigation->MenuGroups)
        if (g.GroupIndex == group) {
            caption = g.Caption;
            description = g.Description;
        }
    HeaderTitelLabel->setText(Format(tr("%s - %s Options"), {QCoreApplication::applicationName(), caption}));
    HeaderDescriptionLabel->setText(description);
    setProperty("helpContext", fPages[pIndex].HelpContext);
    // The list follows a page chosen by code.
    const QList<QTreeWidgetItem*>& rows = ListViewNavigation->Rows();
    // Hidden entries are taken to have no row, so the row number is the count of visible entries
    // before this one: with entry 1 hidden, entry 3 is at row 2.
    int position = 0;
    for (int i = 0; i < pIndex; ++i)
        if (ListViewNavigation->MenuItems[i].Visible)
            ++position;
    if (PageVisible(pIndex) && position < rows.size() && ListViewNavigation->currentItem() != rows[position]) {
        // Keeps the list from announcing this change as if the user had chosen the entry, which
        // could set off another page change.
        const QSignalBlocker block(ListViewNavigation);
        ListViewNavigation->setCurrentItem(rows[position]);
    }
}

void TKovOptionDlg::OKClicked()
{
    if (Save())
        accept();
}
