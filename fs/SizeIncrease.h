#pragma once

#include "ChartColors.h"
#include "KovTypes.h"
#include "SizeData.h"
#include "SizeFormat.h"
#include "ViewTypes.h"

#include <QString>

#include <memory>

enum TSizeIncreaseFlag { sif_None, sif_IsSet, sif_IsCalculating, sif_CalculationFailed };

// Colours of growth values (0x00BBGGRR): growth red, shrinking green, no
// change the window-text colour of the desktop (a system colour the GUI
// resolves).
constexpr TChartColor IncreaseColorGrowth = 0x0000BB;
constexpr TChartColor IncreaseColorShrink = 0x009900;
constexpr TChartColor IncreaseColorWindowText = 0xFF000008;

// The growth of a size over a period.
class TSizeIncrease {
public:
    TSizeIncrease() = default;
    explicit TSizeIncrease(qint64 relatedSize) { fRelatedSize = relatedSize; }

    void Assign(const TSizeIncrease& other) { *this = other; }
    void Reset() { *this = TSizeIncrease(); }
    // Add and SetValues mark the value set and no longer calculating; a
    // failed calculation stays marked.
    void Add(const TSizeIncrease& other);
    void Sub(const TSizeIncrease& other);
    void SetValues(qint64 sizeChange, int fileChange);

    qint64 Size() const { return fSize; }
    int Files() const { return fFiles; }
    qint64 RelatedSize() const { return fRelatedSize; }
    void SetRelatedSize(qint64 v) { fRelatedSize = v; }
    bool IsSet() const { return fFlags.Contains(sif_IsSet); }
    bool IsCalculating() const { return fFlags.Contains(sif_IsCalculating); }
    void SetIsCalculating(bool v);
    bool CalculationFailed() const { return fFlags.Contains(sif_CalculationFailed); }
    // Setting it also ends the calculation.
    void SetCalculationFailed(bool v);
    bool CalculationNeeded() const { return !IsSet() && !IsCalculating(); }

    // The growth in percent of the earlier size (related size - change); 0
    // when there was no earlier size.
    double Percent() const;
    // The text shown while the value is not set: "(calculating...)",
    // "(calculation failed)" or "(not available)".
    QString StatusText() const;
    // Order of the size change (then the related size); a set value sorts
    // after an unset one, two unset values give -1.
    int CompareSizeChange(const TSizeIncrease& other) const;
    int ComparePercent(const TSizeIncrease& other) const;

    // vt_Size: the related size; the size-change view types: the size change;
    // vt_FilesChange: the file change; -1 for other view types.
    qint64 GetPlainSizeValue(TViewType viewType) const;
    // Order for a view type: vt_Size by related size, the size changes by
    // CompareSizeChange, vt_SizeChangePercent by ComparePercent; 0 otherwise.
    int Compare(const TSizeIncrease& other, TViewType viewType) const;

    // Stored bit values of the flags (2, 4, 8).
    quint32 FlagBits() const;

    // The display number in the current size display settings.
    double GetFormattedValue(TViewType viewType) const;
    // vt_SizeChangePercent: the percent (and the format's unit); vt_Size and
    // the size changes: the value scaled by the format and the unit it chose;
    // vt_FilesChange: the file change (suDefault); others -1 (suDefault).
    TSizeUnit GetFormattedValue(TViewType viewType, const TSizeFormat& format, double& value) const;
    // When set: the size changes as sizes, the percent with the settings'
    // decimals, the file change as a number, other view types empty. When not
    // set: StatusText.
    QString GetFormattedString(TViewType viewType, const TSizeFormat& format) const;
    // By the file change for vt_FilesChange, else by the size change.
    TChartColor GetIncreaseColor(TViewType viewType) const;

private:
    qint64 fSize = 0;
    qint64 fRelatedSize = 0;
    int fFiles = 0;
    TEnumSet<TSizeIncreaseFlag, 8> fFlags;
};

// The four view types of a size's growth.
bool IsSizeGrowthViewType(TViewType viewType);

// A size record that carries the growth of its size.
class TSizeDataWithIncrease : public TBasicSizeData {
public:
    explicit TSizeDataWithIncrease(qint64 initialValue = 0) : TBasicSizeData(initialValue) {}
    TSizeDataWithIncrease(const TSizeDataWithIncrease& other);
    TSizeDataWithIncrease& operator=(const TSizeDataWithIncrease& other);

    // Created on first use with the record's real size as related size.
    TSizeIncrease& GetSizeIncrease();
    bool HasSizeIncrease() const { return fSizeIncrease != nullptr; }

    // The growth view types come from the growth value, the rest from the sizes.
    qint64 GetPlainValue(TViewType viewType) const override;
    QString GetFormattedString(TViewType viewType, const TSizeFormat& format, double relativeValue,
                               TViewType defaultPercentViewType) const override;

    using TBasicSizeData::Add;
    using TBasicSizeData::Sub;
    // The sizes, the file count and the growth (Add marks the growth set).
    void Add(const TSizeDataWithIncrease& other);
    void Sub(const TSizeDataWithIncrease& other);

private:
    const TSizeIncrease& Increase() const;
    mutable std::unique_ptr<TSizeIncrease> fSizeIncrease;
};
