#pragma once

#include "IKovChartControl.h"
#include "ViewContracts.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>

class IHierarchicalElement;

// What every presenter of a chart control shares: the control and its event
// sink, the shown element, the zoom kept inside the options' bounds, the
// common settings, the title, the pending colour and the image output.
// Subclasses add what each chart shows.
class TKovChartBasePresenter : public IChartPresenter,
                               public IExportable,
                               public IPrintable,
                               public IToClipboardCopyable {
public:
    // Raises EArgumentException when the chart is missing.
    explicit TKovChartBasePresenter(IKovChartControl* pChart);
    ~TKovChartBasePresenter() override;
    TKovChartBasePresenter(const TKovChartBasePresenter&) = delete;
    TKovChartBasePresenter& operator=(const TKovChartBasePresenter&) = delete;

    // IPresenter / IChartPresenter
    void Update(TUpdateActionLevel pUpdateLevel) override;
    void UpdateChart(IHierarchicalElement* pFolder) override;
    void ApplyUserSettings() override;
    void PrintChart(const QStringList& pHeader) override;
    bool WasDataPointClicked() const override { return fLastClickedIndex != -1; }
    QColor GetColorizeColor() const override { return fColorizeColor; }
    void SetColorizeColor(const QColor& pColor) override { fColorizeColor = pColor; }

    bool Export(const TExportOptions& pExportOptions) override;
    bool Print(bool pShowPrintDialog, bool pFirstPageOnly) override;
    bool CopyToClipboard() override;

    IKovChartControl* Chart() const { return fChart; }
    IHierarchicalElement* CurrentElement() const { return fCurrent; }
    int InternalZoom() const { return fInternalZoom; }

    // The zoom bounds this chart allows (written into the options).
    virtual int ZoomMin() const { return 35; }
    virtual int ZoomMax() const { return 200; }
    virtual int GetDefaultExportWidth() const { return 800; }
    virtual int GetDefaultExportHeight() const { return 800; }

protected:
    // Handlers of the chart's events.
    virtual void Click(IKovMouseEvent&) {}
    virtual void ChartHint(IKovHintEvent&) {}
    virtual void ChartKey(IKovKeyEvent&) {}
    virtual void ZoomChanged();
    virtual void ApplyZoom();
    // The chart's title: the element's path, a line break and the suffix.
    virtual QString ChartTitle() const;
    virtual QString GetChartTitleSuffix() const;
    void ApplyChartTitle() { fChart->SetTitle(ChartTitle()); }
    // Gives the chart this presenter's event sink (again).
    void ConnectEvents();
    void StoreZoom();
    // Runs pFill between BeginEdit and EndEdit, then applies the settings,
    // also when pFill fails.
    void FillInEdit(const std::function<void()>& pFill);
    // Sorts the values by the options' sort type.
    void SortBySortType();
    // The kind of file an export writes: the options', else the path's.
    static TFileFilter ExportFileType(const TExportOptions& pExportOptions);
    // Writes the chart's data as text or CSV: pText gives it for the type
    // and the list separator of the type's medium, and that same medium says
    // whether to append. A new file begins with the byte-order mark when
    // asked. False when the file cannot be written.
    using TTextOfType = std::function<QString(TFileFilter pType, const QString& pSeparator)>;
    static bool WriteTextExport(const QString& pPath, TFileFilter pType, const TTextOfType& pText,
                                bool pByteOrderMark);

    IKovChartControl* fChart;
    IHierarchicalElement* fCurrent = nullptr;
    int fLastClickedIndex = -1;
    int fInternalZoom = 100;
    bool fUpdating = false;
    QColor fColorizeColor; // invalid: no colour pending

private:
    class TEventSink;
    std::shared_ptr<TEventSink> fEvents;
};
