#pragma once

#include "DBType.h"
#include "DateUtils.h"
#include "WorkItem.h"

#include <QString>

#include <memory>
#include <mutex>

class TCustomRootData;
class TDBConnection;
class TGUIDataBase;

// Repairs a root's nested-set data after an interrupted scan: the files take
// their folder's NS_LEFT again, parents grow over children that overflow
// them, folders and files no scan found are dated deleted (however deep the
// vanished subtree), and live folders below deleted ones follow. Done, the
// root's status names the error text that remains, or is cleared.
class TSynchronizeDatabaseValuesWorkItem : public TBasicWorkItem {
public:
    // The statements run on the root database's connection settings (its
    // fire-and-forget connection), on the calling thread's own connection.
    TSynchronizeDatabaseValuesWorkItem(TCustomRootData* pRoot, TGUIDataBase* pRootDatabase,
                                       bool pRaiseExceptionOnError);

    void DoWork() override;
    // Also ends the statement the repair waits on now (a long one, or one
    // held up by another program's rows): the repair's statements each
    // change all or nothing, so nothing is left half done.
    void Terminate() override;
    // The cancel text until the repair got through; a database error's text
    // when one stopped it; empty when done.
    const QString& ErrorText() const { return fErrorText; }
    // How many runs the clearing of the children's detected flag took.
    int ChildFlagRuns() const { return fChildFlagRuns; }
    // The status text the completion writes: empty, or "Check Data
    // Consistency: " and the error text.
    QString StatusText() const;

    // The ids of live folders below deleted ones are dated in statements of
    // at most this many ids.
    static constexpr int IdsPerStatement = 500;
    // Makes the item the check of every root whose table content the GUI
    // gateway synchronises.
    static void Register();

private:
    qint64 Execute(const QString& pStatement);
    // Drops the folders' index used while nested-set flags are updated, when
    // it exists.
    void DropNestedFlagsIndex(TDBConnection& pConnection, TDBType pDialect);
    bool Run(TDateTime pStart);

    TCustomRootData* fRoot;
    TGUIDataBase* fRootDatabase;
    bool fRaiseExceptionOnError;
    QString fConnectionString;
    int fRootID;
    QString fPrefix;
    QString fFoldersTable;
    QString fQualifiedFoldersTable;
    QString fErrorText;
    int fChildFlagRuns = 0;
    // The connection the repair runs on, while it runs.
    std::mutex fConnectionLock;
    std::shared_ptr<TDBConnection> fConnection;
};
