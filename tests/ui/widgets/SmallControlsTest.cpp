/*
 * Exercises a page control, a navigation list bound to it, a group box, a button, a panel and a
 * link label by calling their setters and reading the state back. Two tests build a fresh Pages
 * helper, whose page object names are the keys by which the navigation list finds its pages.
 * Selecting an entry, by index or by current row, also changes the active page.
 */
#include "ButtonEx.h"
#include "Exceptions.h"
#include "GroupBox.h"
#include "LinkLabel.h"
#include "ListViewNavigation.h"
#include "PageControl.h"
#include "Panel.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A page control with four named pages.
struct Pages {
    // Declared before pages, since members are built in this order and the page control needs its
    // parent. As the parent, host also deletes it.
    QWidget host;
    TKovPageControl* pages = new TKovPageControl(&host);
    Pages()
    {
        for (const char* name : {"General", "Database", "Mail", "Charts"}) {
            auto* page = new QWidget;
            page->setObjectName(QString(name) + "Sheet");
            pages->addTab(page, name);
        }
    }
};

} // namespace

TEST(SmallControls, PageChangesByCodeAreReported)
{
    Pages p;
    int changes = 0;
    QObject::connect(p.pages, &TKovPageControl::Changed, [&] { ++changes; });
    p.pages->SetActivePageIndex(2);
    EXPECT_EQ(changes, 1);
    // Setting the index that is already active reports nothing, so the count stays at 1.
    p.pages->SetActivePageIndex(2);
    EXPECT_EQ(changes, 1);
    p.pages->SetImages({QIcon(), QIcon::fromTheme("document-open"), QIcon()});
    p.pages->SetPageImageIndex(0, 0);
    EXPECT_TRUE(p.pages->tabIcon(0).isNull()); // image 0 is drawn without its image
}

TEST(SmallControls, NavigationListFollowsThePages)
{
    Pages p;
    TListViewNavigation nav(&p.host);
    nav.SetPageControl(p.pages);
    TMenuItem mail;
    // Outer blanks shrink to a single leading one. Captions made for missing pages get it too, as
    // " General" below.
    mail.SetCaption("  Mail settings  ");
    mail.FocusControlName = "MailSheet";
    EXPECT_EQ(mail.Caption(), " Mail settings");
    nav.MenuItems.append(mail);
    // Mail is already entry 0, so only General, Database and Charts are appended, as entries 1 to
    // 3.
    nav.AddMissingPages();
    ASSERT_EQ(nav.MenuItems.size(), 4);
    EXPECT_EQ(nav.MenuItems[1].FocusControlName, "GeneralSheet"); // appended in page order
    EXPECT_EQ(nav.MenuItems[3].FocusControlName, "ChartsSheet");

    // Entry and page numbers differ: entry 0 is Mail, which is page 2.
    nav.SetSelectedItemIndex(-1); // the first visible entry
    EXPECT_EQ(p.pages->ActivePageIndex(), 2);
    nav.SetSelectedItemIndex(3);
    EXPECT_EQ(p.pages->ActivePageIndex(), 3);
    try {
        // Four entries end at index 3, so 4 is the first invalid one; ADD_FAILURE is reached only
        // if nothing is thrown.
        nav.SetSelectedItemIndex(4);
        ADD_FAILURE();
    } catch (const EInvalidArgumentValue& e) {
        EXPECT_EQ(e.Message(), "Not a valid item index. Ensure the specified item exists and is visible.");
    }
    QString chosen;
    nav.OnSelectMenuItem = [&](TListViewNavigation*, const TMenuItem& m, bool) { chosen = m.Caption(); };
    // Changing the current row calls the handler and switches the page as well: row 1 is General,
    // page 0.
    nav.setCurrentItem(nav.Rows()[1]);
    EXPECT_EQ(chosen, " General");
    EXPECT_EQ(p.pages->ActivePageIndex(), 0);
}

TEST(SmallControls, GroupBoxTakesTheHeightOfItsContent)
{
    QWidget host;
    auto* box = new TKovGroupBox("Server", &host);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(new QLabel("one"));
    host.show();
    const int one = box->height();
    layout->addWidget(new QLabel("two"));
    layout->addWidget(new QLabel("three"));
    // Lets the layout take in the two new labels before the height is adjusted.
    QApplication::processEvents();
    box->AdjustHeight();
    EXPECT_GT(box->height(), one);
}

TEST(SmallControls, ButtonsPanelsAndLinks)
{
    TButtonEx button("&Import...");
    button.SetTextAlign(Qt::AlignLeft);
    EXPECT_EQ(button.TextAlign(), Qt::AlignLeft);
    // A vertical flag is refused with an exception.
    EXPECT_THROW(button.SetTextAlign(Qt::AlignTop), EUnknownEnumException);
    // The ampersand marks the shortcut and is not drawn, so the width is compared with the caption
    // without it.
    const QSize fit = button.AutoSizeHint(QSize(1000, 100));
    EXPECT_GT(fit.width(), button.fontMetrics().horizontalAdvance("Import..."));

    TKovPanel panel;
    // Taken while the panel still has its initial header look, so that the size without it can be
    // compared.
    const qreal base = panel.font().pointSizeF();
    EXPECT_TRUE(panel.font().bold());
    // A dark background turns the text white.
    panel.SetColor(0x202020);
    EXPECT_EQ(panel.palette().color(QPalette::WindowText), QColor(Qt::white));
    panel.SetTextAsHeader(false);
    EXPECT_FALSE(panel.font().bold());
    EXPECT_LT(panel.font().pointSizeF(), base);

    TKovLinkLabel link;
    EXPECT_EQ(link.text(), "<a>KovLinkLabel</a>");
}
