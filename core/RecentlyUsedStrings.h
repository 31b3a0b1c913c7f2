#pragma once

#include "DateTime.h"
#include "Serializer.h"

#include <QList>
#include <QString>
#include <QStringList>

// A bounded list of recently used texts, each with the time of its last use,
// kept in the options file ("Item" + n sections with "Path" and "TimeStamp").
class TRecentlyUsedStrings : public IKOVSerializable {
public:
    explicit TRecentlyUsedStrings(int pMaxEntries);
    virtual ~TRecentlyUsedStrings() = default;

    int MaxEntries() const { return fMaxEntries; }
    // Refreshes an existing entry's time, or adds the text and drops the
    // oldest entries beyond the maximum.
    virtual void Add(const QString& pText);
    // Stores or overwrites an entry; empty text is ignored.
    virtual void AddEntry(const QString& pText, TDateTime pTimeStamp);
    virtual void Delete(const QString& pText);
    void Clear() { fEntries.clear(); }
    void Assign(const TRecentlyUsedStrings& pOther);
    int Count() const { return int(fEntries.size()); }
    bool Contains(const QString& pText) const { return IndexOf(pText) >= 0; }
    TDateTime TimeStamp(const QString& pText) const;
    // Empty text for an empty list; the first met among equal times.
    QString GetNewest() const;
    QString GetOldest() const;
    // A copy of the texts (the list may change while it is walked).
    QStringList Texts() const;

    void WriteProperties(IOptionsReaderWriter& pWriter, const QString& pPrefix) override;
    // Clears, then reads Item0, Item1, ... until one is missing; the maximum
    // is not applied.
    void ReadProperties(IOptionsReaderWriter& pReader, const QString& pPrefix) override;

protected:
    // Whether two texts name one entry: ignoring case here.
    virtual bool SameText(const QString& pText1, const QString& pText2) const;
    virtual QString ClassName() const { return QStringLiteral("TRecentlyUsedStrings"); }
    int IndexOf(const QString& pText) const;

private:
    struct TEntry {
        QString Text;
        TDateTime TimeStamp = 0;
    };
    int fMaxEntries;
    QList<TEntry> fEntries;
};
