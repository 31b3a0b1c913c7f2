#pragma once

#include "KovBaseComponent.h"
#include "PathList.h"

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
// manager does it, carried out by this program: deletes go to the Trash with
// soAllowUndo and are for good without it; copies and moves go into the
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

private:
    enum class TStep { Done, Skipped, Failed, Cancelled };
    TStep deleteObject(const QString& path);
    TStep transfer(const QString& source, const QString& targetFolder, bool move);
    TStep transferInto(const QString& source, const QString& target, bool move);
    TStep rename(const QString& source);
    TStep fail(quint32 code, const QString& path);
    bool confirm(const QString& title, const QString& text, bool withCancel, bool& cancelled) const;

    TKovPathList fSourceFiles;
    bool fOperationAborted = false;
    quint32 fLastErrorCode = 0;
};
