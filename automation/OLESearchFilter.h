#pragma once

#include "AutomationObject.h"

#include <QDBusVariant>

class TSearchOptionCollectionHM;

// The automation view of the program's current file filter: name,
// extension and owner patterns, date and size bounds, attribute masks, a
// minimum folder size and path length. Every change that alters the filter
// reloads the roots of the main window. All objects of a process share the
// one filter: the options' stored SearchOptions.
class TOLESearchFilter : public TAutomationObject {
    Q_OBJECT
public:
    // The bounds of a name or owner pattern: each entry becomes a condition
    // of every statement that reads the filtered tree, so that the reload
    // of a longer list would keep the program from answering. A longer
    // pattern fails with code 87 and changes nothing.
    static constexpr int MaxPatternChars = 4096;
    static constexpr int MaxPatternEntries = 100;

    explicit TOLESearchFilter(IAutomationHost* pHost, QObject* pParent = nullptr);

    // The filter of the process: the options' (empty while none is set);
    // without an options object one of its own, none until a member made it.
    static TSearchOptionCollectionHM* Collection();
    // Empties the filter (tests, and a new set of roots).
    static void ResetCollection();

public slots:
    QString IncludePattern();
    void SetIncludePattern(const QString& Value);
    void Clear();
    bool MatchAllFilters();
    void SetMatchAllFilters(bool Value);
    QString MinDate(int DateType);
    void SetMinDate(int DateType, const QString& Value);
    QString MaxDate(int DateType);
    void SetMaxDate(int DateType, const QString& Value);
    QString ExcludePattern();
    void SetExcludePattern(const QString& Value);
    QString IncludeUserNamePattern();
    void SetIncludeUserNamePattern(const QString& Value);
    QDBusVariant IncludeAttributes();
    void SetIncludeAttributes(const QDBusVariant& Value);
    QDBusVariant ExcludeAttributes();
    void SetExcludeAttributes(const QDBusVariant& Value);
    int MinSize(int SizeType);
    void SetMinSize(int SizeType, int Value);
    int MaxSize(int SizeType);
    void SetMaxSize(int SizeType, int Value);
    QString ExcludeUserNamePattern();
    void SetExcludeUserNamePattern(const QString& Value);
    int FolderMinSize();
    void SetFolderMinSize(int Value);
    int MinFullPathLength();
    void SetMinFullPathLength(int Value);

private:
    void Reload();
    QString ListText(int pColumn, int pOperator) const;
    QString PatternText(bool pInclude) const;
    void SetPattern(const QString& pValue, bool pInclude);
    // Creates, replaces or removes one list criterion; true on a change.
    bool ApplyList(int pColumn, int pOperator, const QString& pText);
    QString DateBound(int pDateType, int pOperator) const;
    void SetDateBound(int pDateType, int pOperator, const QString& pValue);
    int SizeBound(int pSizeType, int pOperator);
    void SetSizeBound(int pSizeType, int pOperator, int pValue);
    QDBusVariant Attributes(bool pNegate) const;
    void SetAttributes(bool pNegate, const QDBusVariant& pValue);
};
