/*
 * Adds up one folder's already fetched file rows in memory and gives the totals as one row of
 * typed variants. Whole and Real turn a fetched field into a number or into "no value"; Add,
 * Greatest and Least then feed the running totals. These are optionals, so a column without values
 * stays apart from a column that sums to 0. At the end, Value turns a missing total into a null
 * variant that keeps its type.
 */
#include "FilesNodeTotals.h"

#include <QMetaType>

#include <optional>

namespace {

// Positions in the file select list.
constexpr size_t SizeField = 1;
constexpr size_t AllocatedField = 2;
constexpr size_t BlocksField = 5;
constexpr size_t AccessField = 7;
constexpr size_t WriteField = 8;
constexpr size_t OwnerField = 9;
constexpr size_t CreationField = 10;
constexpr size_t AttributesField = 12;
constexpr size_t LeftField = 13;

// A double loses its fraction towards zero, so 2.9 gives 2. A field that holds none of the three
// number types gives no value, and the sums pass over it.
std::optional<qint64> Whole(const TFetchedValue& pValue)
{
    if (const auto* v = std::get_if<qint32>(&pValue))
        return *v;
    if (const auto* v = std::get_if<qint64>(&pValue))
        return *v;
    if (const auto* v = std::get_if<double>(&pValue))
        return qint64(*v);
    return std::nullopt;
}

// The double is tried first: by way of Whole it would lose its fraction.
std::optional<double> Real(const TFetchedValue& pValue)
{
    if (const auto* v = std::get_if<double>(&pValue))
        return *v;
    if (const std::optional<qint64> v = Whole(pValue))
        return double(*v);
    return std::nullopt;
}

// Code point order; UTF-16 order differs from it where surrogates meet
// characters above them.
int CompareCodePoints(const QString& pA, const QString& pB)
{
    // Example: U+FF5E against U+1F600. In UTF-16 the second starts with the surrogate 0xD83D and
    // would sort first; as code points it sorts last.
    const QList<uint> a = pA.toUcs4();
    const QList<uint> b = pB.toUcs4();
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end())   ? -1
           : std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end()) ? 1
                                                                                  : 0;
}

template <typename T> QVariant Value(const std::optional<T>& pValue)
{
    // The null variant still names its type, so a reader sees the same column type with or without
    // a value.
    return pValue ? QVariant::fromValue(*pValue) : QVariant(QMetaType::fromType<T>());
}

template <typename T> void Add(std::optional<T>& pSum, const std::optional<T>& pValue)
{
    // The first value starts the sum from T(). A missing one leaves the sum alone, so a sum of
    // only missing values stays missing.
    if (pValue)
        pSum = pSum.value_or(T()) + *pValue;
}

template <typename T> void Greatest(std::optional<T>& pMax, const std::optional<T>& pValue)
{
    if (pValue && (!pMax || *pValue > *pMax))
        pMax = pValue;
}

template <typename T> void Least(std::optional<T>& pMin, const std::optional<T>& pValue)
{
    if (pValue && (!pMin || *pValue < *pMin))
        pMin = pValue;
}

} // namespace

QVariantList FilesNodeTotals(const TBulkBranchReads::TFileRows& pRows, qint64 pLeft, qint64 pRight)
{
    qint64 count = 0;
    std::optional<qint64> size, allocated;
    std::optional<double> blocks, access, write, creation;
    std::optional<qint32> maxAttributes, minAttributes;
    std::optional<QString> maxOwner, minOwner;
    for (size_t i = 0; i < pRows.Count(); ++i) {
        // Only the summed fields are typed: the names and the other texts
        // are typed once, where the lines are made.
        const auto field = [&](size_t pColumn) { return pRows.Value(i, pColumn); };
        const std::optional<qint64> left = Whole(field(LeftField));
        // Both bounds belong to the range; a row without a left is not counted either.
        if (!left || *left < pLeft || *left > pRight)
            continue;
        ++count;
        Add(size, Whole(field(SizeField)));
        Add(allocated, Whole(field(AllocatedField)));
        Add(blocks, Real(field(BlocksField)));
        Greatest(access, Real(field(AccessField)));
        Greatest(write, Real(field(WriteField)));
        Greatest(creation, Real(field(CreationField)));
        if (const std::optional<qint64> attributes = Whole(field(AttributesField))) {
            // Attributes are compared as signed 32-bit numbers, so one with the top bit set ranks
            // below 0.
            Greatest(maxAttributes, std::optional<qint32>(qint32(*attributes)));
            Least(minAttributes, std::optional<qint32>(qint32(*attributes)));
        }
        const TFetchedValue ownerValue = field(OwnerField);
        if (const auto* owner = std::get_if<QString>(&ownerValue)) {
            // Owners mostly repeat: equal texts need no ordering.
            if (!maxOwner || (*owner != *maxOwner && CompareCodePoints(*owner, *maxOwner) > 0))
                maxOwner = *owner;
            if (!minOwner || (*owner != *minOwner && CompareCodePoints(*owner, *minOwner) < 0))
                minOwner = *owner;
        }
    }
    // No row in the range gives an empty list, not a row of zeros and nulls.
    if (count == 0)
        return {};
    // The order is fixed, with the constants 0 and 1 in the fourth and sixth places; moving an
    // entry shifts what a reader by position gets.
    return {Value(size),         Value(allocated), QVariant(qlonglong(count)),
            QVariant(0),         Value(blocks),    QVariant(1),
            Value(access),       Value(write),     Value(creation),
            Value(maxOwner),     Value(minOwner),  Value(maxAttributes),
            Value(minAttributes)};
}
