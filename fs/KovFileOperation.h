#pragma once

#include "KovBaseComponent.h"
#include "PathList.h"
#include "ProgressControl.h"

#include <QList>
#include <QString>

enum class TKovOperationType { otCopy, otDelete, otMove, otRename };

// How one file operation behaves (one bit each, in this order).
enum TKovShowOption : quint32 {
    soAllowUndo = 1u << 0,
    soFilesOnly = 1u << 1,
    soNoConfirmation = 1u << 2,
    soNoConfirmMkDir = 1u << 3,
    soNoErrorUI = 1u << 4,
    soRenameCollision = 1u << 5,
    soSilent = 1u << 6,
    soSimpleProgress = 1u << 7,
};
using TKovShowOptions = quint32;

// One copy, delete, move or rename of a list of paths, as the desktop's file
// manager does it, carried out by this program, in the file operations'
// progress window (unless soSilent; the GUI registers it) which can cancel
// between objects: deletes go to the Trash with soAllowUndo (unasked: the
// Trash is the undo) and are for good without it (asked); copies and moves go into the
// destination folder (made when missing), merge into folders of the same
// name and never write over anything unasked (soRenameCollision gives the
// new object a free name instead); a symbolic link is copied and moved as the
// link; a folder never goes into itself. Questions and errors go through the
// user dialogs, which answer their defaults when nobody sees them: an
// unanswered delete or replacement does nothing. Widget-free.
class TKovFileOperation : public TKovBaseComponent {
public:
    TKovFileOperation();
    QString ClassName() const override { return QStringLiteral("TKovFileOperation"); }

    // Copies the list; an entry that ends in "/*" loses the "*".
    void SetSourceFiles(const TKovPathList& value);
    const TKovPathList& SourceFiles() const { return fSourceFiles; }

    // True when every object was handled; LastErrorCode then is 0, else the
    // first error met (1223 when the user cancelled, OperationAborted set).
    bool Execute();

    QString Destination;
    TKovOperationType Operation = TKovOperationType::otCopy;
    TKovShowOptions Options = 0;
    QString Title;
    bool OperationAborted() const { return fOperationAborted; }
    quint32 LastErrorCode() const { return fLastErrorCode; }

    // With soAllowUndo the last Execute can be taken back, last object
    // first: what went to the Trash comes back from it, what was moved goes
    // back, and copies go to the Trash. Objects that went into a folder of
    // the same name (merged) stay. Nothing is put over an existing object
    // (183). 0, or the first error met.
    bool CanUndo() const { return !fUndo.isEmpty(); }
    quint32 Undo();

private:
    struct TUndoStep {
        enum class TKind { Trashed, Copied, Moved } Kind;
        QString Original;
        QString Now;
    };
    void RecordUndo(TUndoStep::TKind kind, const QString& original, const QString& now);

    enum class TStep { Done, Skipped, Failed, Cancelled };
    TStep deleteObject(const QString& path);
    TStep transfer(const QString& source, const QString& targetFolder, bool move);
    TStep transferWhole(const QString& source, const QString& target, bool move);
    TStep transferInto(const QString& source, const QString& target, bool move);
    IKovProgressControlPtr showProgress(int count) const;
    TStep rename(const QString& source);
    TStep fail(quint32 code, const QString& path);
    bool confirm(const QString& title, const QString& text, bool withCancel, bool& cancelled) const;

    TKovPathList fSourceFiles;
    bool fOperationAborted = false;
    quint32 fLastErrorCode = 0;
    QList<TUndoStep> fUndo;
};
