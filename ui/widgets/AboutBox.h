#pragma once

#include <QAction>
#include <QDialog>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

// The About window: product name, version, an out-of-date mark, the maker,
// web, product-page, support and mail links (each with Copy URL / Open URL),
// the program icon and optional extra copyright lines.
class TKovAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TKovAboutForm(QWidget* pParent = nullptr);

    QString MailAddress() const;
    void SetMailAddress(const QString& pValue);
    QString ProductHomeLinkLabel() const { return fProductHomeLinkLabel; }
    void SetProductHomeLinkLabel(const QString& pValue);
    QString ProductHomeLinkUrl() const { return fProductHomeLinkUrl; }
    void SetProductHomeLinkUrl(const QString& pValue) { fProductHomeLinkUrl = pValue; }
    QString AdditionalCopyRightText() const;
    void SetAdditionalCopyRightText(const QString& pValue);
    bool ShowBitness() const { return fShowBitness; }
    void SetShowBitness(bool pValue);

    // What the links start.
    QString MailCommand() const;
    QString SupportAddress() const;
    void EMailClick();
    void SupportClick();
    void WWWClick();
    void ProductHomeLinkClick();
    // The popup menu of a link: remembers its target and what Open URL starts.
    void LinkContextPopup(QLabel* pLink, const QPoint& pGlobalPos, bool pShowMenu = true);
    void CopyURL1Click();
    void OpenURL1Click();
    QString LastLinkTarget() const { return fLastLinkTarget; }

private:
    void Layout();
    QLabel* MakeLink(const QString& pName, const QString& pText);

    QString fProductHomeLinkLabel;
    QString fProductHomeLinkUrl;
    QString fLastLinkTarget;
    QString fLastLinkOpenCommand;
    bool fShowBitness = false;
    QLabel* fProductNameLabel;
    QLabel* fVersionLabel;
    QLabel* fOutDatedLabel;
    QLabel* fLabelProductHome;
    QLabel* fProductHomeLink;
    QLabel* fWWW;
    QLabel* fSupport;
    QLabel* fEMail;
    QPlainTextEdit* fAdditionalCopyrightsMemo;
    QMenu* fLinkPopupMenu;
};

// The About box as a component: its settings, and Execute to show it.
class TKovAboutBox : public QObject {
    Q_OBJECT
public:
    explicit TKovAboutBox(QObject* pOwner = nullptr);
    void Execute();

    QString EMail;
    QString ProductHomeLabel;
    QString ProductHomeUrl;
    QString AdditionalCopyRightText;
    bool ShowBitness = false;
    // Called with the form before it is shown (tests, screenshots).
    std::function<void(TKovAboutForm*)> OnShow;
};

// The Help menu's "&About..." action.
class TAboutAction : public QAction {
    Q_OBJECT
public:
    explicit TAboutAction(QObject* pOwner = nullptr);
    TKovAboutBox* AboutBox() const { return fAboutBox; }

private:
    TKovAboutBox* fAboutBox;
};
