/*
 * Builds and shows the About window. Triggering the action runs the component's Execute, which
 * makes a fresh form on the stack, copies its settings into it and runs it modally. The links are
 * labels that keep their plain text in a "linkText" property; a click runs a handler that builds
 * or looks up the address and opens it through TDialog. A right click first stores what to copy
 * and what to open, and the two entries of the popup menu then read those two fields.
 */
#include "AboutBox.h"

#include "ApplicationHelper.h"
#include "Dialog.h"
#include "GlobalOptions.h"
#include "ProductArt.h"
#include "Version.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

// The labels, the memo and the menu are made before the two setters at the end are called: these
// write through fProductHomeLink, fVersionLabel and others, which hold no valid pointer until
// then.
TKovAboutForm::TKovAboutForm(QWidget* pParent) : QDialog(pParent)
{
    setObjectName(QStringLiteral("KovAboutForm"));
    // Set before the children are made, because they inherit the form's font and the title font
    // below is derived from it.
    if (QWidget* main = QApplication::activeWindow())
        setFont(main->font());
    setWindowTitle(QStringLiteral("About %1").arg(QApplication::applicationName()));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 10);
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("Logo"));
    logo->setPixmap(ProductArt::Logo(498, 73));
    outer->addWidget(logo);

    auto* head = new QGridLayout;
    head->setContentsMargins(32, 10, 24, 0);
    outer->addLayout(head);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setPixmap(ProductArt::ProgramIcon().pixmap(48, 48));
    head->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    fProductNameLabel = new QLabel(QApplication::applicationName(), this);
    fProductNameLabel->setObjectName(QStringLiteral("ProductNameLabel"));
    fProductNameLabel->setTextFormat(Qt::PlainText);
    fProductNameLabel->setMaximumWidth(408);
    // The title is 1.4 times the inherited size, so 10 points become 14. Layout measures with this
    // font, which makes it decide when the name wraps.
    QFont bold = fProductNameLabel->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    fProductNameLabel->setFont(bold);
    head->addWidget(fProductNameLabel, 0, 1, 1, 2);
    fVersionLabel = new QLabel(this);
    fVersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    head->addWidget(fVersionLabel, 1, 1);
    fOutDatedLabel = new QLabel(QStringLiteral("OUTDATED"), this);
    fOutDatedLabel->setObjectName(QStringLiteral("OutDatedLabel"));
    QFont outFont = fOutDatedLabel->font();
    outFont.setBold(true);
    fOutDatedLabel->setFont(outFont);
    head->addWidget(fOutDatedLabel, 1, 2, Qt::AlignLeft);
    head->setColumnStretch(2, 1);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(32, 12, 24, 0);
    outer->addLayout(grid);
    auto* company = new QLabel(ProductArt::CompanyName, this);
    company->setObjectName(QStringLiteral("LabelCompany"));
    grid->addWidget(company, 0, 0, 1, 2);
    // The year comes from the program file's modification time, so it does not move on while the
    // same file stays in use; today's year is the fallback when the file is not found.
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const int year = program.exists() ? program.lastModified().date().year() : QDate::currentDate().year();
    auto* copyright = new QLabel(QStringLiteral("Copyright © %1 %2. All rights reserved.").arg(year).arg(ProductArt::CompanyName), this);
    copyright->setObjectName(QStringLiteral("Copyright"));
    grid->addWidget(copyright, 1, 0, 1, 2);
    grid->setRowMinimumHeight(2, 8);
    fWWW = MakeLink(QStringLiteral("WWW"), ProductArt::WebAddress);
    fLabelProductHome = new QLabel(QStringLiteral("Product Page:"), this);
    fLabelProductHome->setObjectName(QStringLiteral("ProductHomeLabel"));
    // Empty until SetProductHomeLinkLabel gives it a text, as the mail link is until
    // SetMailAddress; Execute calls both before the form is shown.
    fProductHomeLink = MakeLink(QStringLiteral("ProductHomeLink"), QString());
    fSupport = MakeLink(QStringLiteral("Support"), QStringLiteral("Contact support"));
    fEMail = MakeLink(QStringLiteral("EMail"), QString());
    grid->addWidget(new QLabel(QStringLiteral("Internet:"), this), 3, 0);
    grid->addWidget(fWWW, 3, 1);
    grid->addWidget(fLabelProductHome, 4, 0);
    grid->addWidget(fProductHomeLink, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Support:"), this), 5, 0);
    grid->addWidget(fSupport, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("E-Mail:"), this), 6, 0);
    grid->addWidget(fEMail, 6, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(0, 110);

    fAdditionalCopyrightsMemo = new QPlainTextEdit(this);
    fAdditionalCopyrightsMemo->setObjectName(QStringLiteral("AdditionalCopyrightsMemo"));
    fAdditionalCopyrightsMemo->setReadOnly(true);
    fAdditionalCopyrightsMemo->setMaximumHeight(48);
    fAdditionalCopyrightsMemo->hide();
    auto* memoRow = new QHBoxLayout;
    memoRow->setContentsMargins(32, 8, 24, 0);
    memoRow->addWidget(fAdditionalCopyrightsMemo);
    outer->addLayout(memoRow);
    outer->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(24, 8, 16, 0);
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("CloseBtn"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    outer->addLayout(buttons);

    fLinkPopupMenu = new QMenu(this);
    fLinkPopupMenu->setObjectName(QStringLiteral("LinkPopupMenu"));
    fLinkPopupMenu->addAction(QStringLiteral("Copy URL"), this, &TKovAboutForm::CopyURL1Click);
    fLinkPopupMenu->addAction(QStringLiteral("Open URL"), this, &TKovAboutForm::OpenURL1Click);

    // linkActivated passes the "#" of the markup; the lambdas drop it, since each handler finds
    // its own address.
    connect(fWWW, &QLabel::linkActivated, this, [this] { WWWClick(); });
    connect(fProductHomeLink, &QLabel::linkActivated, this, [this] { ProductHomeLinkClick(); });
    connect(fSupport, &QLabel::linkActivated, this, [this] { SupportClick(); });
    connect(fEMail, &QLabel::linkActivated, this, [this] { EMailClick(); });

    // The start state has no product page row and no bitness. SetShowBitness also runs Layout, so
    // the wrapping and the outdated mark are set even if no setter is called later.
    SetProductHomeLinkLabel(QString());
    SetShowBitness(false);
    // As wide as the logo, which reaches both edges because the outer layout has no side margins.
    setFixedWidth(498);
}

// Makes a label that looks like a link but opens nothing itself: its href is just "#", so a click
// only emits linkActivated. The plain text goes into the "linkText" property because text() would
// return the markup with its escapes. The caller still has to place the label in a layout.
QLabel* TKovAboutForm::MakeLink(const QString& pName, const QString& pText)
{
    auto* link = new QLabel(this);
    link->setObjectName(pName);
    link->setTextFormat(Qt::RichText);
    link->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(pText.toHtmlEscaped()));
    link->setProperty("linkText", pText);
    link->setCursor(Qt::PointingHandCursor);
    link->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives a position inside the label, while the popup menu needs one on the screen.
    connect(link, &QLabel::customContextMenuRequested, this,
            [this, link](const QPoint& at) { LinkContextPopup(link, link->mapToGlobal(at)); });
    return link;
}

// Property and markup must change together: the user sees the markup, while MailAddress and the
// popup menu read the property.
static void setLinkText(QLabel* link, const QString& text)
{
    link->setProperty("linkText", text);
    link->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()));
}

QString TKovAboutForm::MailAddress() const
{
    return fEMail->property("linkText").toString();
}

void TKovAboutForm::SetMailAddress(const QString& pValue)
{
    setLinkText(fEMail, pValue);
}

// An empty label hides the whole row, caption and link. The address a click opens is kept apart
// from it and set by SetProductHomeLinkUrl.
void TKovAboutForm::SetProductHomeLinkLabel(const QString& pValue)
{
    fProductHomeLinkLabel = pValue;
    const bool shown = !pValue.isEmpty();
    fLabelProductHome->setVisible(shown);
    fProductHomeLink->setVisible(shown);
    setLinkText(fProductHomeLink, pValue);
}

QString TKovAboutForm::AdditionalCopyRightText() const
{
    return fAdditionalCopyrightsMemo->toPlainText();
}

// Text made of blanks counts as none: the memo is emptied and hidden, and AdditionalCopyRightText
// then returns an empty string. Other text is shown untrimmed.
void TKovAboutForm::SetAdditionalCopyRightText(const QString& pValue)
{
    const bool shown = !pValue.trimmed().isEmpty();
    fAdditionalCopyrightsMemo->clear();
    fAdditionalCopyrightsMemo->setVisible(shown);
    if (shown)
        fAdditionalCopyrightsMemo->setPlainText(pValue);
}

void TKovAboutForm::SetShowBitness(bool pValue)
{
    fShowBitness = pValue;
    // Rebuilt from the start rather than appended to, so repeated calls do not add the bitness
    // twice.
    QString text = QStringLiteral("Version %1").arg(TVersion::GetFileInfo(fiVersionAll));
    if (pValue)
        text += QStringLiteral("   ") + TApplicationHelper::GetBitnessText();
    fVersionLabel->setText(text);
    Layout();
}

void TKovAboutForm::Layout()
{
    // A title wider than the form wraps; the version follows below it.
    const QFontMetrics fm(fProductNameLabel->font());
    // With the maximum width of 408 pixels, a title measuring 420 wraps and one of 400 stays on
    // one line.
    fProductNameLabel->setWordWrap(fm.horizontalAdvance(fProductNameLabel->text()) > fProductNameLabel->maximumWidth());
    TKovGlobalOptions* options = TKovGlobalOptions::Instance();
    // Without an options object the mark stays hidden.
    fOutDatedLabel->setVisible(options && options->SoftwareIsOutDated());
}

QString TKovAboutForm::MailCommand() const
{
    // The subject is a query value: encoded, so that titles with "&" or "?"
    // reach the mail program whole.
    const QString subject = QStringLiteral("Help request for %1 version %2")
                                .arg(QApplication::applicationName(), TVersion::GetFileInfo(fiFileVersion));
    // Both values go into one arg() call, which replaces them in a single pass; with chained
    // calls, percent signs in a value already inserted could be taken for place markers.
    return QStringLiteral("mailto:%1?subject=%2").arg(MailAddress(), QString::fromLatin1(QUrl::toPercentEncoding(subject)));
}

QString TKovAboutForm::SupportAddress() const
{
    // The encoded version is inserted last, so no further arg() searches its percent escapes for
    // place markers.
    return ProductArt::WebAddress + QStringLiteral("/customers/contact.php?language=EN&article_no=%1&version_no=%2")
                                        .arg(GetInternalProductNumber())
                                        .arg(QString::fromLatin1(QUrl::toPercentEncoding(TVersion::GetFileInfo(fiFileVersion))));
}

void TKovAboutForm::EMailClick() { TDialog::OpenAddress(MailCommand()); }
void TKovAboutForm::SupportClick() { TDialog::OpenAddress(SupportAddress()); }
void TKovAboutForm::WWWClick() { TDialog::OpenAddress(ProductArt::WebAddress); }
void TKovAboutForm::ProductHomeLinkClick() { TDialog::OpenAddress(fProductHomeLinkUrl); }

void TKovAboutForm::LinkContextPopup(QLabel* pLink, const QPoint& pGlobalPos, bool pShowMenu)
{
    // What is copied and what is opened differ by link. Mail copies the plain address but opens
    // the mailto command; support and the product page show a caption, so their real address
    // replaces it for both; the web link's text already is its address.
    fLastLinkTarget = pLink->property("linkText").toString();
    if (pLink == fEMail)
        fLastLinkOpenCommand = MailCommand();
    else if (pLink == fSupport)
        fLastLinkOpenCommand = fLastLinkTarget = SupportAddress();
    else if (pLink == fProductHomeLink)
        fLastLinkOpenCommand = fLastLinkTarget = fProductHomeLinkUrl;
    else
        fLastLinkOpenCommand = fLastLinkTarget;
    // popup() returns at once, so both fields must be set before it and kept until an entry is
    // chosen.
    if (pShowMenu)
        fLinkPopupMenu->popup(pGlobalPos);
}

void TKovAboutForm::CopyURL1Click()
{
    QApplication::clipboard()->setText(fLastLinkTarget);
}

void TKovAboutForm::OpenURL1Click()
{
    TDialog::OpenAddress(fLastLinkOpenCommand);
}

TKovAboutBox::TKovAboutBox(QObject* pOwner) : QObject(pOwner)
{
    setObjectName(QStringLiteral("KovAboutBox"));
}

void TKovAboutBox::Execute()
{
    // An owner widget provides its top-level window as parent; with another kind of owner, such as
    // the About action, the active window is taken.
    TKovAboutForm form(qobject_cast<QWidget*>(parent()) ? qobject_cast<QWidget*>(parent())->window()
                                                        : QApplication::activeWindow());
    form.SetMailAddress(EMail);
    // Label and address stand in for each other, so setting one is enough; with both empty the
    // form hides the row. The filled-in value stays in the member for later calls.
    if (ProductHomeLabel.isEmpty())
        ProductHomeLabel = ProductHomeUrl;
    if (ProductHomeUrl.isEmpty())
        ProductHomeUrl = ProductHomeLabel;
    form.SetProductHomeLinkLabel(ProductHomeLabel);
    form.SetProductHomeLinkUrl(ProductHomeUrl);
    form.SetAdditionalCopyRightText(AdditionalCopyRightText);
    form.SetShowBitness(ShowBitness);
    // Comes after the settings, so a handler can still override them. The form lives on the stack,
    // so the handler must not keep the pointer.
    if (OnShow)
        OnShow(&form);
    // Exists for the whole modal loop and is gone before the form is destroyed.
    TModalBracket bracket;
    form.exec();
}

// The box is a child of the action and is destroyed with it.
TAboutAction::TAboutAction(QObject* pOwner) : QAction(pOwner), fAboutBox(new TKovAboutBox(this))
{
    setText(QStringLiteral("&About..."));
    setToolTip(QStringLiteral("Show About dialog"));
    setStatusTip(QStringLiteral("Show About dialog"));
    setProperty("category", QStringLiteral("Help"));
    fAboutBox->EMail = ProductArt::SupportMail;
    // The label is left empty, so Execute shows this address as the link's text too.
    fAboutBox->ProductHomeUrl = ProductArt::ProductPage;
    connect(this, &QAction::triggered, fAboutBox, &TKovAboutBox::Execute);
}
