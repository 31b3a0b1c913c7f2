#pragma once

#include "FileAge.h"

#include <QFrame>
#include <QScrollArea>

#include <functional>
#include <memory>

class QComboBox;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class TDistributionListEditor;
class TKOVSpinEdit;

// One border of a distribution: a number, a unit and "+" and "-" buttons.
class TDistributionIntervalEditor : public QFrame {
    Q_OBJECT
public:
    explicit TDistributionIntervalEditor(TDistributionListEditor* pEditor);

    virtual qint64 Value() const = 0;
    virtual void SetValue(qint64 pValue) = 0;
    TDistributionListEditor* DistributionListEditor() const { return fEditor; }
    QPushButton* PlusButton() const { return fPlusButton; }
    QPushButton* MinusButton() const { return fMinusButton; }
    // Set once "-" took the row away; it is deleted after the click returns.
    bool Removed() const { return fRemoved; }

protected:
    virtual void CreateControls(QHBoxLayout* pLayout);

private:
    friend class TDistributionListEditor;
    void PlusClick();
    void MinusClick();

    TDistributionListEditor* fEditor;
    QPushButton* fPlusButton = nullptr;
    QPushButton* fMinusButton = nullptr;
    bool fRemoved = false;
};

// A row with a spin edit for the number (1 to 99999) and a list of units.
class TSpinComboIntervalEditor : public TDistributionIntervalEditor {
    Q_OBJECT
public:
    TSpinComboIntervalEditor(TDistributionListEditor* pEditor, const QStringList& pUnits);

    TKOVSpinEdit* SpinEdit() const { return fSpinEdit; }
    QComboBox* UnitComboBox() const { return fUnitComboBox; }
    void FocusNumber();

protected:
    void CreateControls(QHBoxLayout* pLayout) override;

private:
    QStringList fUnits;
    TKOVSpinEdit* fSpinEdit = nullptr;
    QComboBox* fUnitComboBox = nullptr;
};

// Days shown as days, weeks, months or years.
class TFileAgeIntervalEditor : public TSpinComboIntervalEditor {
    Q_OBJECT
public:
    explicit TFileAgeIntervalEditor(TDistributionListEditor* pEditor);
    // Raises EUnknownEnumException for a unit outside the four.
    qint64 Value() const override;
    void SetValue(qint64 pDays) override;
};

// Bytes shown as bytes, KB, MB or GB.
class TSizeDistributionIntervalEditor : public TSpinComboIntervalEditor {
    Q_OBJECT
public:
    explicit TSizeDistributionIntervalEditor(TDistributionListEditor* pEditor);
    qint64 Value() const override;
    void SetValue(qint64 pBytes) override;
};

// The editor of one border list: a scrolling column of rows in ascending
// order, one per border but the last, which is the fixed maximum. It works
// on its own copy; Apply writes the rows into the copy, which the caller
// then reads from DistributionList.
class TDistributionListEditor : public QScrollArea {
    Q_OBJECT
public:
    ~TDistributionListEditor() override;

    // Makes TFileAges::CreateEditor and TSizeDistribution::CreateEditor
    // answer with these editors; the GUI calls it at start.
    static void Register();

    TDistributionList& DistributionList() const { return *fList; }
    qint64 MaxBorder() const { return fMaxBorder; }
    bool ValuesChanged() const { return fValuesChanged; }
    // Ignored while an update runs; otherwise stored and reported.
    void SetValuesChanged(bool pValue);
    std::function<void(TDistributionListEditor*)> OnValuesChanged;

    // The rows from top to bottom (rows "-" took away are left out).
    QList<TDistributionIntervalEditor*> Rows() const;
    // Clears the copy and fills it with the rows' values (duplicates
    // dropped) and the maximum border, ascending. Without rows the copy
    // stays as it is.
    void Apply();
    void BeginUpdate();
    void EndUpdate();
    // Orders the rows on screen by their values, and the tab order with them.
    void Resort();
    // Rebuilds the rows from the copy.
    void BuildRows();

    // A new row of this editor's kind (not yet placed).
    virtual TDistributionIntervalEditor* CreateIntervalEditor() = 0;

protected:
    TDistributionListEditor(std::unique_ptr<TDistributionList> pList, qint64 pMaxBorder, QWidget* pParent);

private:
    friend class TDistributionIntervalEditor;
    // A row with the value, placed among the others.
    TDistributionIntervalEditor* AddRow(qint64 pValue);
    void RemoveRow(TDistributionIntervalEditor* pRow);

    std::unique_ptr<TDistributionList> fList;
    qint64 fMaxBorder;
    bool fValuesChanged = false;
    int fUpdateCount = 0;
    QWidget* fRowHost = nullptr;
    QVBoxLayout* fRowLayout = nullptr;
};

class TFileAgesEditor : public TDistributionListEditor {
    Q_OBJECT
public:
    TFileAgesEditor(const IFileAges& pFileAges, QWidget* pParent = nullptr);
    TDistributionIntervalEditor* CreateIntervalEditor() override;
};

class TSizeDistributionEditor : public TDistributionListEditor {
    Q_OBJECT
public:
    TSizeDistributionEditor(const IFileAges& pSizes, QWidget* pParent = nullptr);
    TDistributionIntervalEditor* CreateIntervalEditor() override;
};
