#pragma once

#include "KOVForm.h"

#include <QList>
#include <QString>

class QAction;
class QLabel;
class QPushButton;
class TKovPageControl;
class TListViewNavigation;

// The frame of an options dialog: a grouped navigation list on the left in
// place of page tabs, a header naming the chosen group, and OK, Cancel,
// Apply and Help. A descendant adds its pages (AddPage) and writes them in
// Save; the page index is the page's place among the pages added.
class TKovOptionDlg : public TKOVForm {
    Q_OBJECT
public:
    explicit TKovOptionDlg(QWidget* pParent = nullptr);

    // Writes every page; false keeps the dialog open (the user chose to
    // correct something), and OK then does not close it.
    virtual bool Save() = 0;
    // Selects the page when the index is 0 or more, then runs the dialog
    // modally; 1 for OK, 2 for Cancel.
    virtual int ShowModal(int pPageIndex);
    // The index clamped to the entries, and that entry (its page) shown.
    void SelectOptionsPage(int pIndex);
    int SelectedPageIndex() const;
    int PageCount() const;
    // An entry of the navigation list and its page.
    void SetPageVisible(int pIndex, bool pVisible);
    bool PageVisible(int pIndex) const;

    TListViewNavigation* ListViewNavigation = nullptr;
    TKovPageControl* PageControl = nullptr;
    QWidget* HeaderPanel = nullptr;
    QLabel* HeaderTitelLabel = nullptr;
    QLabel* HeaderDescriptionLabel = nullptr;
    QLabel* HeaderImage = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* ApplyBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QAction* ShowHelpAction = nullptr;

protected:
    // A group of the list, with the description the header shows for it.
    void AddGroup(int pGroupIndex, const QString& pCaption, const QString& pDescription);
    // A page with its entry; the page's object name ties the two.
    void AddPage(QWidget* pPage, const QString& pObjectName, const QString& pCaption, int pGroupIndex,
                 int pHelpContext);
    // Called when an entry's page becomes the shown one.
    virtual void PageSelected(int pIndex);

private:
    void ShowHeader(int pIndex);
    void OKClicked();

    struct TPageInfo {
        int HelpContext = 0;
        QString Keyword;
    };
    QList<TPageInfo> fPages;
};
