#pragma once

#include "OptionTypes.h"
#include "Serializer.h"

#include <QFile>
#include <QString>

#include <functional>
#include <memory>

class TSearchOptionCollectionHM;
class TActionCollectionHM;

// Something the scan service does with files after a root's scan; the GUI
// stores the actions of a root in POSTSCANACTIONS as the XML of a
// TActionCollectionHM, the files they act on as a criteria collection.
class TBasicActionHM : public TKovCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString LogFilePath READ LogFilePath WRITE SetLogFilePath)
public:
    Q_INVOKABLE explicit TBasicActionHM(QObject* pParent = nullptr);
    ~TBasicActionHM() override;

    const QString& LogFilePath() const { return fLogFilePath; }
    void SetLogFilePath(const QString& pValue) { fLogFilePath = pValue; }
    // The criteria the action runs on (not owned).
    TSearchOptionCollectionHM* ExecuteOn() const { return fExecuteOn; }
    void SetExecuteOn(TSearchOptionCollectionHM* pValue) { fExecuteOn = pValue; }
    // The criteria's label text; empty without criteria.
    QString Condition() const;
    TActionCollectionHM* Actions() const;
    int RootID() const;

    // The action's log: opened for appending (its folder made) when a log
    // path is set; one line per entry, the date and time first.
    bool OpenLog();
    void Log(const QString& pEntry);
    void CloseLog();
    bool LogOpen() const { return fLog != nullptr; }

private:
    QString fLogFilePath;
    TSearchOptionCollectionHM* fExecuteOn = nullptr;
    std::unique_ptr<QFile> fLog;
};

// An action on the files that match its criteria.
class TFileActionHM : public TBasicActionHM {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFileActionHM(QObject* pParent = nullptr) : TBasicActionHM(pParent) {}
};

// Moves each file below a destination folder, leaving a link behind when asked.
class TFileMoveAction : public TFileActionHM {
    Q_OBJECT
    Q_PROPERTY(QString Destination READ Destination WRITE SetDestination)
    Q_PROPERTY(QString CreateStubFiles READ CreateStubFilesName WRITE SetCreateStubFilesName)
    Q_PROPERTY(bool HoldFilePermissions READ HoldFilePermissions WRITE SetHoldFilePermissions)
public:
    Q_INVOKABLE explicit TFileMoveAction(QObject* pParent = nullptr) : TFileActionHM(pParent) {}

    const QString& Destination() const { return fDestination; }
    // Stored with a trailing delimiter; an empty log path becomes the
    // destination + "Log.txt".
    void SetDestination(const QString& pValue);
    TStubFileType CreateStubFiles() const { return fCreateStubFiles; }
    void SetCreateStubFiles(TStubFileType pValue) { fCreateStubFiles = pValue; }
    // The stored form: the value's name ("sfShellShortCut", ...); an unknown
    // name is kept as a value no action knows.
    QString CreateStubFilesName() const;
    void SetCreateStubFilesName(const QString& pName);
    bool HoldFilePermissions() const { return fHoldFilePermissions; }
    void SetHoldFilePermissions(bool pValue) { fHoldFilePermissions = pValue; }

private:
    QString fDestination;
    TStubFileType fCreateStubFiles = TStubFileType::sfNone;
    bool fHoldFilePermissions = false;
};

// The actions of a root, in the order they run.
class TActionCollectionHM : public TKovCollection {
    Q_OBJECT
public:
    explicit TActionCollectionHM(int pRootID = 0, const QString& pTablePrefix = QString(),
                                 qint32 pClusterSize = 0, QObject* pParent = nullptr);

    TBasicActionHM* GetItem(int pIndex) const { return ItemAs<TBasicActionHM>(pIndex); }
    int RootID() const { return fRootID; }
    const QString& TablePrefix() const { return fTablePrefix; }
    qint32 ClusterSize() const { return fClusterSize; }

    // Who runs an action (the scan service); without one, Execute only
    // assigns the criteria.
    using TRunner = std::function<void(TBasicActionHM& pAction)>;
    void SetRunner(TRunner pRunner) { fRunner = std::move(pRunner); }
    // Gives every action the criteria, then runs them in item order.
    void Execute(TSearchOptionCollectionHM* pCriteria);

    // The XML text of the column ACTIONS, and back (false for text that is no such XML).
    QString ToXMLString();
    bool FromXMLString(const QString& pXML);

private:
    int fRootID;
    QString fTablePrefix;
    qint32 fClusterSize;
    TRunner fRunner;
};
