/*
 * Turns the filter values an automation client reads and sets into criteria of a search option
 * collection, and asks the host to reload the roots after changes. Readers go through Collection,
 * which may answer null; members that add criteria go through Ensure, which makes the collection
 * when there is none. A list, date, size or path criterion is found by its column and operator, so
 * the minimum and maximum of one column live side by side. An empty or zero value takes a
 * criterion out through Remove, which rebuilds the collection. The minimum folder size is kept
 * apart, as a property of the global options.
 */
#include "OLESearchFilter.h"

#include "DateTime.h"
#include "GlobalOptionsHM.h"
#include "HierarchicalEnumerator.h"
#include "SearchOptions.h"
#include "StringUtils.h"
#include "SystemUtils.h"
#include "ViewTypes.h"

#include <QDBusArgument>

#include <memory>

namespace {

// Without an options object (tests of the object alone) the filter is one
// of the process's own.
std::unique_ptr<TSearchOptionCollectionHM>& Store()
{
    static std::unique_ptr<TSearchOptionCollectionHM> collection;
    return collection;
}

// For members that add criteria: answers the options' collection when there are global options,
// else the process's own, which is made on first use.
TSearchOptionCollectionHM& Ensure()
{
    if (TGlobalOptionsHM* options = TGlobalOptionsHM::Instance())
        return *options->SearchOptions();
    auto& store = Store();
    if (!store)
        store = std::make_unique<TSearchOptionCollectionHM>(true);
    return *store;
}

// The collection without one of its criteria.
void Remove(TSearchOptionCollectionHM& pCollection, const TSearchOptionHM* pItem)
{
    // Rebuilds the collection from clones, carries the join mode over and assigns the result back
    // in place. The item is found by address, so it must come from this very collection. Criterion
    // pointers fetched before the call must not be used after it; ApplyList therefore looks up the
    // file-type criterion after the name criterion has gone.
    TSearchOptionCollectionHM kept(pCollection.KonjunktiveJoin);
    for (int i = 0; i < pCollection.Count(); ++i)
        if (pCollection.GetItem(i) != pItem)
            kept.Add(pCollection.GetItem(i)->Clone());
    pCollection = kept;
}

// Access keeps folders out of list criteria; every other database includes them.
bool ListIncludesFolders()
{
    return TSearchSQLContext::Current().Dialect != MS_ACCESS;
}

// The last entry ends with a line break too. An empty list gives empty text, which PatternText
// takes as no criterion.
QString EntriesText(const QStringList& pEntries)
{
    QString text;
    for (const QString& entry : pEntries)
        text += entry + QStringLiteral("\r\n");
    return text;
}

// Order counts, case does not: "A*;b*" equals "a*;b*", but "b*;a*" is a change. A list that
// differs just in case keeps its old spelling and causes no reload.
bool SameEntries(const QStringList& pA, const QStringList& pB)
{
    if (pA.size() != pB.size())
        return false;
    for (int i = 0; i < pA.size(); ++i)
        if (pA.at(i).compare(pB.at(i), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// Fails with 87 for a pattern beyond the bounds.
void CheckPatternBounds(const QString& pText)
{
    if (pText.size() > TOLESearchFilter::MaxPatternChars)
        TAutomationObject::Fail(87, QStringLiteral("The pattern holds %1 characters; a pattern may hold at most %2.")
                                        .arg(pText.size())
                                        .arg(TOLESearchFilter::MaxPatternChars));
    // One more than the separators, the same count as a split that keeps empty parts: "a;b;"
    // counts as three entries, and empty text as one.
    const qsizetype entries = pText.count(QLatin1Char(';')) + 1;
    if (entries > TOLESearchFilter::MaxPatternEntries)
        TAutomationObject::Fail(87, QStringLiteral("The pattern lists %1 entries; a pattern may list at most %2.")
                                        .arg(entries)
                                        .arg(TOLESearchFilter::MaxPatternEntries));
}

} // namespace

TOLESearchFilter::TOLESearchFilter(IAutomationHost* pHost, QObject* pParent)
    : TAutomationObject(pHost, pParent)
{
}

// For readers: creates nothing, so without global options the answer is null until Ensure has made
// the process's own collection. Callers have to test for that.
TSearchOptionCollectionHM* TOLESearchFilter::Collection()
{
    if (TGlobalOptionsHM* options = TGlobalOptionsHM::Instance())
        return options->SearchOptions();
    return Store().get();
}

// Assigns a fresh collection to the options' one, so that object stays in its place, and drops the
// process's own as well. The roots are not reloaded here.
void TOLESearchFilter::ResetCollection()
{
    if (TGlobalOptionsHM* options = TGlobalOptionsHM::Instance())
        *options->SearchOptions() = TSearchOptionCollectionHM(true);
    Store().reset();
}

void TOLESearchFilter::Reload()
{
    if (Host())
        Host()->ReloadAllRoots();
}

// The cast gives null both for a missing criterion and for one that is not a list of strings;
// either reads as empty text.
QString TOLESearchFilter::ListText(int pColumn, int pOperator) const
{
    const TSearchOptionCollectionHM* collection = Collection();
    if (!collection)
        return QString();
    auto* option = dynamic_cast<TSearchOptionTStringsHM*>(
        collection->GetSearchOption(TViewType(pColumn), TSearchOperator(pOperator)));
    return option ? EntriesText(option->OperationValue) : QString();
}

// Sets, replaces or removes the list criterion of one column and operator and answers whether the
// collection changed; reloading is left to the caller. Empty text and "*" stand for no
// restriction. The bounds are checked first, so a refused text leaves the filter as it was. For
// SetPattern this is a second check, needed because expanded variables can make the text longer
// than what the client sent.
bool TOLESearchFilter::ApplyList(int pColumn, int pOperator, const QString& pText)
{
    CheckPatternBounds(pText);
    TSearchOptionCollectionHM& collection = Ensure();
    const TViewType column = TViewType(pColumn);
    const TSearchOperator op = TSearchOperator(pOperator);
    TSearchOptionHM* existing = collection.GetSearchOption(column, op);
    if (pText.isEmpty() || pText == QStringLiteral("*")) {
        bool changed = false;
        if (existing) {
            Remove(collection, existing);
            changed = true;
        }
        // SetPattern stores an include pattern of plain extensions under vt_FileType and soIn, so
        // clearing the include names has to take that criterion away as well.
        if (column == vt_Name && op == soLike) {
            if (TSearchOptionHM* extensions = collection.GetSearchOption(vt_FileType, soIn)) {
                Remove(collection, extensions);
                changed = true;
            }
        }
        return changed;
    }
    const QStringList entries = pText.split(QLatin1Char(';'));
    if (auto* list = dynamic_cast<TSearchOptionTStringsHM*>(existing)) {
        if (SameEntries(list->OperationValue, entries))
            return false;
        list->OperationValue = entries;
        return true;
    }
    // A criterion under the same key that is no string list cannot take the entries, so it makes
    // room for a new one.
    if (existing)
        Remove(collection, existing);
    collection.Add(std::make_unique<TSearchOptionTStringsHM>(pText, QLatin1Char(';'), ListIncludesFolders(),
                                                             op, column));
    return true;
}

// Name patterns come first, file types are the fallback. Stored types doc and txt come back as
// "*.txt" and "*.doc", one to a line.
QString TOLESearchFilter::PatternText(bool pInclude) const
{
    const QString names = ListText(vt_Name, pInclude ? soLike : soNotLike);
    if (!names.isEmpty())
        return names;
    // A pattern of plain extensions was kept as a file-type criterion, its
    // entries in reverse order: give the client back what it set.
    const TSearchOptionCollectionHM* collection = Collection();
    auto* option = collection ? dynamic_cast<TSearchOptionTStringsHM*>(
                                    collection->GetSearchOption(vt_FileType, pInclude ? soIn : soNotIn))
                              : nullptr;
    if (!option)
        return QString();
    QStringList patterns;
    for (auto it = option->OperationValue.crbegin(); it != option->OperationValue.crend(); ++it)
        patterns << QStringLiteral("*.") + *it;
    return EntriesText(patterns);
}

// Chooses between two ways of storing a pattern. "*.txt;*.doc" holds plain extensions and is
// stored as the file types "doc;txt", reversed and without the leading "*.". A single part of
// another kind, as in "*.txt;*.tar.gz", sends the whole text to the name patterns. Empty text goes
// there too, and ApplyList then removes the criterion.
void TOLESearchFilter::SetPattern(const QString& pValue, bool pInclude)
{
    // Before its variables are expanded: a refused pattern costs nothing.
    CheckPatternBounds(pValue);
    const QString text = pValue.isEmpty() ? pValue : TSystem::ExpandEnvironmentStrings(pValue);
    QStringList parts;
    SplitDelimitedQuoted(text, parts, QLatin1Char(';'), true, false);
    // The quick file-type test only where it finds exactly the names the
    // pattern matches; "*.t?t" or "*.tar.gz" go to the name patterns.
    bool extensions = !text.isEmpty() && !parts.isEmpty();
    for (const QString& part : parts) {
        if (ExactFileTypeOfPattern(part).isEmpty()) {
            extensions = false;
            break;
        }
    }
    bool changed;
    if (extensions) {
        QStringList reversed;
        for (auto it = parts.crbegin(); it != parts.crend(); ++it)
            reversed << it->mid(2);
        changed = ApplyList(vt_FileType, pInclude ? soIn : soNotIn, reversed.join(QLatin1Char(';')));
    } else {
        changed = ApplyList(vt_Name, pInclude ? soLike : soNotLike, text);
    }
    if (changed)
        Reload();
}

QString TOLESearchFilter::IncludePattern()
{
    return Guard([&] { return PatternText(true); });
}

void TOLESearchFilter::SetIncludePattern(const QString& Value)
{
    Guard([&] { SetPattern(Value, true); });
}

void TOLESearchFilter::Clear()
{
    Guard([&] {
        if (TSearchOptionCollectionHM* collection = Collection())
            collection->Clear();
        Reload();
    });
}

bool TOLESearchFilter::MatchAllFilters()
{
    // Without a collection the answer is true, the mode that Ensure gives a new one.
    return Guard([&] { return Collection() ? Collection()->KonjunktiveJoin : true; });
}

void TOLESearchFilter::SetMatchAllFilters(bool Value)
{
    Guard([&] {
        TSearchOptionCollectionHM& collection = Ensure();
        const bool changed = collection.KonjunktiveJoin != Value;
        collection.KonjunktiveJoin = Value;
        // With fewer than two criteria there is nothing to join, so the reload is spared; the new
        // mode is stored all the same.
        if (changed && collection.Count() > 1)
            Reload();
    });
}

// A missing bound is formatted as the date value 0, the same value that SetDateBound takes as no
// bound.
QString TOLESearchFilter::DateBound(int pDateType, int pOperator) const
{
    TDateTime value = 0;
    if (const TSearchOptionCollectionHM* collection = Collection())
        if (auto* option = dynamic_cast<TSearchOptionDateHM*>(
                collection->GetSearchOption(TViewType(pDateType), TSearchOperator(pOperator))))
            value = option->OperationValue;
    return FormatDateTime(QStringLiteral("c"), value);
}

// Value and type are checked before the reload guard is set up, so a refused call changes nothing
// and reloads nothing. After that a date adds or overwrites the bound, and 0 removes it.
void TOLESearchFilter::SetDateBound(int pDateType, int pOperator, const QString& pValue)
{
    const TDateTime date = AutomationValues::ReadDate(pValue);
    // The caption is looked up just for codes from 0 to vt_Description; for a number outside that
    // range the message shows empty brackets.
    if (pDateType != vt_LastChange && pDateType != vt_LastAccess && pDateType != vt_CreationDate)
        Fail(87, QStringLiteral("Unknown Date Type: %1 (%2)")
                     .arg(pDateType)
                     .arg(pDateType >= 0 && pDateType <= vt_Description
                              ? ViewTypeCaption(TViewType(pDateType), false)
                              : QString()));
    // Reloads from its destructor when the member is left, after the collection has been changed,
    // whichever branch ran and even if the bound is the same as before.
    struct ReloadAtEnd {
        TOLESearchFilter* self;
        ~ReloadAtEnd() { self->Reload(); }
    } reload{this};
    TSearchOptionCollectionHM& collection = Ensure();
    TSearchOptionHM* existing = collection.GetSearchOption(TViewType(pDateType), TSearchOperator(pOperator));
    if (auto* option = dynamic_cast<TSearchOptionDateHM*>(existing)) {
        if (date != 0)
            option->OperationValue = date;
        else
            Remove(collection, existing);
    } else if (date != 0) {
        collection.Add(
            std::make_unique<TSearchOptionDateHM>(date, TSearchOperator(pOperator), TViewType(pDateType)));
    }
}

QString TOLESearchFilter::MinDate(int DateType)
{
    return Guard([&] { return DateBound(AutomationValues::SmallCode(DateType, "DateType"), soHigherEqual); });
}

void TOLESearchFilter::SetMinDate(int DateType, const QString& Value)
{
    Guard([&] { SetDateBound(AutomationValues::SmallCode(DateType, "DateType"), soHigherEqual, Value); });
}

QString TOLESearchFilter::MaxDate(int DateType)
{
    return Guard([&] { return DateBound(AutomationValues::SmallCode(DateType, "DateType"), soLowerEqual); });
}

void TOLESearchFilter::SetMaxDate(int DateType, const QString& Value)
{
    Guard([&] { SetDateBound(AutomationValues::SmallCode(DateType, "DateType"), soLowerEqual, Value); });
}

QString TOLESearchFilter::ExcludePattern()
{
    return Guard([&] { return PatternText(false); });
}

void TOLESearchFilter::SetExcludePattern(const QString& Value)
{
    Guard([&] { SetPattern(Value, false); });
}

QString TOLESearchFilter::IncludeUserNamePattern()
{
    return Guard([&] { return ListText(vt_Owner, soLike); });
}

void TOLESearchFilter::SetIncludeUserNamePattern(const QString& Value)
{
    Guard([&] {
        if (ApplyList(vt_Owner, soLike, Value))
            Reload();
    });
}

QString TOLESearchFilter::ExcludeUserNamePattern()
{
    return Guard([&] { return ListText(vt_Owner, soNotLike); });
}

void TOLESearchFilter::SetExcludeUserNamePattern(const QString& Value)
{
    Guard([&] {
        if (ApplyList(vt_Owner, soNotLike, Value))
            Reload();
    });
}

// Without a criterion the client gets an empty string inside the variant, not an empty variant.
QDBusVariant TOLESearchFilter::Attributes(bool pNegate) const
{
    QString letters;
    if (const TSearchOptionCollectionHM* collection = Collection())
        if (TSearchOptionAttributesHM* option = collection->GetAttributesSearchOptions(pNegate, soBitWiseAnd))
            letters = FileAttributesToString(TAttributes(option->BitValue()));
    return QDBusVariant(letters);
}

// Takes attribute letters or a whole number and reduces either to bit numbers from 0 to 31: the
// mask 6 gives bits 1 and 2, and -1 gives all 32. A mask with none of these bits removes the
// criterion. Other variant types, and text the conversion rejects, end with error 87 before the
// collection is touched.
void TOLESearchFilter::SetAttributes(bool pNegate, const QDBusVariant& pValue)
{
    const QVariant value = pValue.variant();
    qint64 mask = 0;
    switch (value.typeId()) {
    case QMetaType::QString:
        try {
            mask = StringToFileAttributes(value.toString());
        } catch (const Exception& e) {
            Fail(87, e.Message());
        }
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Bool:
        mask = value.toLongLong();
        break;
    default:
        Fail(87, QStringLiteral("Parameter is not a String or Ordinal type: ") + value.toString());
    }
    QList<int> bits;
    // The shift is done in 64 bits, so that bit 31 does not run into the sign of an int.
    for (int bit = 0; bit < 32; ++bit)
        if (mask & (qint64(1) << bit))
            bits << bit;
    TSearchOptionCollectionHM& collection = Ensure();
    TSearchOptionAttributesHM* existing = collection.GetAttributesSearchOptions(pNegate, soBitWiseAnd);
    bool changed = false;
    if (bits.isEmpty()) {
        if (existing) {
            Remove(collection, existing);
            changed = true;
        }
    } else if (existing) {
        // Compared before it is overwritten. The loop above lists bits in ascending order, so
        // setting the same mask twice gives equal lists and no second reload.
        changed = existing->OperationValue != bits;
        existing->OperationValue = bits;
    } else {
        collection.Add(
            std::make_unique<TSearchOptionAttributesHM>(bits, pNegate, soBitWiseAnd, vt_Attributes));
        changed = true;
    }
    if (changed)
        Reload();
}

QDBusVariant TOLESearchFilter::IncludeAttributes()
{
    return Guard([&] { return Attributes(false); });
}

void TOLESearchFilter::SetIncludeAttributes(const QDBusVariant& Value)
{
    Guard([&] { SetAttributes(false, Value); });
}

QDBusVariant TOLESearchFilter::ExcludeAttributes()
{
    return Guard([&] { return Attributes(true); });
}

void TOLESearchFilter::SetExcludeAttributes(const QDBusVariant& Value)
{
    Guard([&] { SetAttributes(true, Value); });
}

// Converts the stored bytes to the current size unit and drops the remainder: 1572864 bytes with a
// factor of 1048576 read as 1. The factor is raised to at least 1 to rule out a division by zero.
// A result too large for an int is clamped, so 5368709120 bytes with a factor of 1 read as
// 2147483647.
int TOLESearchFilter::SizeBound(int pSizeType, int pOperator)
{
    const TSearchOptionCollectionHM* collection = Collection();
    if (!collection)
        return 0;
    auto* option = dynamic_cast<TSearchOptionIntHM*>(
        collection->GetSearchOption(TViewType(pSizeType), TSearchOperator(pOperator)));
    if (!option)
        return 0;
    const qint64 factor = qMax<qint64>(1, Options().SizeUnitFactor());
    return int(qBound(qint64(INT_MIN), option->OperationValue / factor, qint64(INT_MAX)));
}

// Stores the bound in bytes with its unit beside it: 5 with a factor of 1024 becomes 5120. If the
// unit changes later, the filter keeps its bytes and SizeBound answers another number. The value 0
// removes the bound.
void TOLESearchFilter::SetSizeBound(int pSizeType, int pOperator, int pValue)
{
    if (pSizeType != vt_Size && pSizeType != vt_Alloc && pSizeType != vt_Wasted)
        Fail(87, QStringLiteral("Unknown Size Type: %1 (%2)")
                     .arg(pSizeType)
                     .arg(pSizeType >= 0 && pSizeType <= vt_Description
                              ? ViewTypeCaption(TViewType(pSizeType), false)
                              : QString()));
    struct ReloadAtEnd {
        TOLESearchFilter* self;
        ~ReloadAtEnd() { self->Reload(); }
    } reload{this};
    TGlobalOptionsHM& options = Options();
    // Filled by the checked multiplication. With a factor of 1099511627776, a value of 10000000
    // would need about 1.1e19, more than the 9.2e18 a qint64 can hold, and is refused before the
    // collection changes.
    qint64 bytes = 0;
    // A bound beyond 64 bits would wrap into a wrong filter.
    if (__builtin_mul_overflow(qint64(pValue), qMax<qint64>(1, options.SizeUnitFactor()), &bytes))
        Fail(87, QStringLiteral("The size %1 is too large for the current size unit.").arg(pValue));
    TSearchOptionCollectionHM& collection = Ensure();
    TSearchOptionHM* existing = collection.GetSearchOption(TViewType(pSizeType), TSearchOperator(pOperator));
    if (auto* option = dynamic_cast<TSearchOptionIntHM*>(existing)) {
        if (pValue != 0) {
            option->OperationValue = bytes;
            option->SizeType = options.SizeUnit();
        } else {
            Remove(collection, existing);
        }
    } else if (pValue != 0) {
        collection.Add(std::make_unique<TSearchOptionIntHM>(
            bytes, options.SizeUnit(), TSearchOperator(pOperator), TViewType(pSizeType)));
    }
}

// The operator is part of the key under which a bound is found, so getter and setter must name the
// same one: soHigher for the minimum, soLower for the maximum. The date bounds use soHigherEqual
// and soLowerEqual instead.
int TOLESearchFilter::MinSize(int SizeType)
{
    return Guard([&] { return SizeBound(AutomationValues::SmallCode(SizeType, "SizeType"), soHigher); });
}

void TOLESearchFilter::SetMinSize(int SizeType, int Value)
{
    Guard([&] { SetSizeBound(AutomationValues::SmallCode(SizeType, "SizeType"), soHigher, Value); });
}

int TOLESearchFilter::MaxSize(int SizeType)
{
    return Guard([&] { return SizeBound(AutomationValues::SmallCode(SizeType, "SizeType"), soLower); });
}

void TOLESearchFilter::SetMaxSize(int SizeType, int Value)
{
    Guard([&] { SetSizeBound(AutomationValues::SmallCode(SizeType, "SizeType"), soLower, Value); });
}

// Read from a named property of the options and not from the collection, so resetting the
// collection leaves it alone. A property that is not set reads as 0.
int TOLESearchFilter::FolderMinSize()
{
    return Guard([&] { return Options().property("FilterFolderValue").toInt(); });
}

// The two properties belong together: without switching the percent mode off, a mode set earlier
// would stay in force for the new number.
void TOLESearchFilter::SetFolderMinSize(int Value)
{
    Guard([&] {
        TGlobalOptionsHM& options = Options();
        options.setProperty("FilterFolderValue", Value);
        options.setProperty("PercentFilterFolderMode", false);
        Reload();
    });
}

int TOLESearchFilter::MinFullPathLength()
{
    // The answer 0 stands for no bound, matching the value that removes it in
    // SetMinFullPathLength.
    return Guard([&] {
        const TSearchOptionCollectionHM* collection = Collection();
        auto* option = collection ? dynamic_cast<TSearchOptionFullPathHM*>(
                                        collection->GetSearchOption(vt_FullPath, soHigherEqual))
                                  : nullptr;
        return option ? int(option->OperationValue) : 0;
    });
}

void TOLESearchFilter::SetMinFullPathLength(int Value)
{
    Guard([&] {
        // Must come before the cast to quint32, which would turn -1 into 4294967295.
        if (Value < 0)
            Fail(87, QStringLiteral("No negative path length allowed: Value = %1").arg(Value));
        TSearchOptionCollectionHM& collection = Ensure();
        TSearchOptionHM* existing = collection.GetSearchOption(vt_FullPath, soHigherEqual);
        if (Value == 0) {
            if (existing)
                Remove(collection, existing);
        } else if (auto* option = dynamic_cast<TSearchOptionFullPathHM*>(existing)) {
            option->OperationValue = quint32(Value);
        } else {
            collection.Add(std::make_unique<TSearchOptionFullPathHM>(quint32(Value), soHigherEqual));
        }
        // Runs after each accepted value, even one that leaves the criterion as it was.
        Reload();
    });
}
