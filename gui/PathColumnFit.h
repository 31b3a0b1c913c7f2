#pragma once

#include <QObject>

class QTreeView;
class QWidget;

// The columns of a list of files laid out in its width: every column but
// the path takes the width of its widest text (its caption's included), so
// that sizes and dates are never cut; the path takes the room left and is
// shortened in its middle where it needs more. The list is laid out again
// when it is filled and when it changes size, until a column is sized by
// the user (also one kept from his last session): from then on his widths
// stay.
class TPathColumnFit : public QObject {
    Q_OBJECT
public:
    TPathColumnFit(QTreeView* pList, int pPathColumn);

    // Lays the columns out now (after a fill); nothing once the user sized one.
    void Fit();
    bool UserSized() const { return fUserSized; }

    // The path column keeps at least this many pixels.
    static constexpr int MinPathWidth = 120;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    QTreeView* fList;
    QWidget* fViewport;
    int fPathColumn;
    bool fFitting = false;
    bool fUserSized = false;
};
