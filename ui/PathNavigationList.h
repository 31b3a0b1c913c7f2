#pragma once

#include <QString>
#include <QStringList>

// The back and forward history of the paths the main window showed, with
// the hints of its Back and Forward buttons.
class TPathNavigationList {
public:
    // Records a visited path; the forward history goes. The folder change
    // that a Navigate causes is not recorded.
    void Add(const QString& pPath);
    bool CanNavigate(bool pForward) const;
    // The path one step back or forward; empty (and no change) when there is
    // none.
    QString Navigate(bool pForward);
    // Every entry at or below the path goes; the current entry stays the
    // same path while it is kept.
    void Remove(const QString& pPrefix);
    QString GetNavigationHint(bool pForward) const;

    int Count() const { return int(fList.size()); }
    int NavigationIndex() const { return fNavigationIndex; }
    const QStringList& List() const { return fList; }
    bool SkipLoggingNextNodeChange() const { return fSkipLoggingNextNodeChange; }

private:
    QStringList fList;
    int fNavigationIndex = -1;
    bool fSkipLoggingNextNodeChange = false;
};
