/*
 * Puts a factory-made chart inside a form's control and forwards the chart interface to it.
 * Construction creates the hosted object from the type name; from then on the forwarding members
 * go through Chart(), which raises EKovException when creation failed. A missing or unusable chart
 * assembly is logged for each failing control, but shown to the user and answered with program end
 * only once, guarded by a flag that the controls share. Callers that may run after such a failure
 * should ask HasChart() first.
 */
#include "KovBaseChart.h"

#include "ApplicationHelper.h"
#include "ChartControlEvents.h"
#include "CommonMessageManager.h"
#include "Dialog.h"
#include "Exceptions.h"
#include "SysErrors.h"

#include <QCoreApplication>

#include <atomic>

const QString TKovBaseChart::AssemblyNotFoundTitle = "Assembly not found";

namespace {
// The user hears of a missing chart assembly once, however many charts fail.
std::atomic<bool> gAssemblyErrorShown{false};

// Logging comes before the check of the flag, so three failing charts leave three log entries but
// cause one dialog and one termination.
void ReportAssemblyNotFound(const Exception& pError)
{
    TCommonMessageManager::WriteError("The chart could not be created", &pError);
    // exchange() sets the flag and returns its old value in one step, so only one caller can see
    // false. Setting it before the dialog opens also keeps a chart that fails meanwhile from
    // opening a second one.
    if (gAssemblyErrorShown.exchange(true))
        return;
    // arg() works on the fixed sentence alone, so a "%1" within the error's own message stays
    // untouched.
    TDialog::ShowError(TKovBaseChart::AssemblyNotFoundTitle,
                       pError.Message() + " "
                           + QString("Please ensure that %1 is installed correctly.")
                                 .arg(QCoreApplication::applicationName()),
                       TKovDialogType::dtError, {dbClose}, drClose);
    TApplicationHelper::TerminateSafely();
}
} // namespace

TKovBaseChart::TKovBaseChart(const QString& pTypeName, QWidget* pParent)
    : TDotNetControl(pParent), fTypeName(pTypeName)
{
    // Must run in this constructor's body: during the base constructor a virtual call would not
    // reach this class's CreateControlObject(), and fTypeName would not be set yet.
    InitComControl();
}

TKovBaseChart::~TKovBaseChart()
{
    // Without a chart there is nothing to detach, and the pointer would be null. The handlers are
    // released while the hosted chart still exists, before the base class is destroyed.
    if (HasChart())
        HostedObject().Chart->SetEvents(nullptr);
}

TDotNetObject TKovBaseChart::CreateControlObject()
{
    TDotNetObject object;
    try {
        TDotNetObjectFactory& factory = TDotNetObjectFactory::GetFactory();
        factory.LoadAssembly(TDotNetObjectFactory::ChartAssembly);
        object = factory.CreateObject(fTypeName, this);
    } catch (const EOSError& e) {
        // Only a missing file counts as a broken installation. Any other system error leaves this
        // function, since a rethrow is not caught by the handler below it.
        if (e.ErrorCode() != WinError::FILE_NOT_FOUND)
            throw;
        ReportAssemblyNotFound(e);
        // The empty object is what makes HasChart() false and Chart() throw later.
        return {};
    } catch (const EKovException& e) {
        // The assembly is there but does not provide the chart: as broken
        // an installation as a missing file.
        ReportAssemblyNotFound(e);
        return {};
    }
    SetFormKeyPreview(true);
    // Set on the local object because Chart() reads HostedObject(), which cannot hold this object
    // before it is returned. An owner replaces these handlers through SetEvents().
    object.Chart->SetEvents(std::make_shared<TEventsImplIChartControlEvent>());
    return object;
}

IKovChart& TKovBaseChart::Chart() const
{
    if (!HostedObject().Chart)
        throw EKovException(QString("The %1 control has no chart: it could not be created.").arg(fTypeName));
    return *HostedObject().Chart;
}

QString TKovBaseChart::GetSeriesTitle() const { return Chart().GetSeriesTitle(); }
void TKovBaseChart::SetSeriesTitle(const QString& pTitle) { Chart().SetSeriesTitle(pTitle); }
TArgbColor TKovBaseChart::GetSeriesColor() const { return Chart().GetSeriesColor(); }
void TKovBaseChart::SetSeriesColor(TArgbColor pColor) { Chart().SetSeriesColor(pColor); }
int TKovBaseChart::GetValueCount() const { return Chart().GetValueCount(); }
int TKovBaseChart::GetTransparency() const { return Chart().GetTransparency(); }
void TKovBaseChart::SetTransparency(int pTransparency) { Chart().SetTransparency(pTransparency); }
void TKovBaseChart::Sort(int pField, int pDirection) { Chart().Sort(pField, pDirection); }
void TKovBaseChart::AddValue(double pX, double pY, const QString& pLegendText, TArgbColor pColor)
{
    Chart().AddValue(pX, pY, pLegendText, pColor);
}
void TKovBaseChart::AddValueWithLabel(double pX, double pY, const QString& pLegendText, TArgbColor pColor,
                                      const QString& pLabel)
{
    Chart().AddValueWithLabel(pX, pY, pLegendText, pColor, pLabel);
}
void TKovBaseChart::SetSeriesOption(int pOption, bool pValue) { Chart().SetSeriesOption(pOption, pValue); }
void TKovBaseChart::SetOthersSegmentProperties(const IOthersSegmentProperties& pProperties)
{
    Chart().SetOthersSegmentProperties(pProperties);
}
IOthersSegmentProperties TKovBaseChart::GetOthersSegment() const { return Chart().GetOthersSegment(); }
void TKovBaseChart::SetSegmentColor(int pIndex, TArgbColor pColor) { Chart().SetSegmentColor(pIndex, pColor); }

QString TKovBaseChart::GetTitle() const { return Chart().GetTitle(); }
void TKovBaseChart::SetTitle(const QString& pTitle) { Chart().SetTitle(pTitle); }
int TKovBaseChart::GetZoom() const { return Chart().GetZoom(); }
void TKovBaseChart::SetZoom(int pZoom) { Chart().SetZoom(pZoom); }
IChartControlEventPtr TKovBaseChart::GetEvents() const { return Chart().GetEvents(); }
void TKovBaseChart::SetEvents(const IChartControlEventPtr& pEvents) { Chart().SetEvents(pEvents); }
QString TKovBaseChart::GetAxisXFormat() const { return Chart().GetAxisXFormat(); }
void TKovBaseChart::SetAxisXFormat(const QString& pFormat) { Chart().SetAxisXFormat(pFormat); }
QString TKovBaseChart::GetAxisYFormat() const { return Chart().GetAxisYFormat(); }
void TKovBaseChart::SetAxisYFormat(const QString& pFormat) { Chart().SetAxisYFormat(pFormat); }
// Series pointers obtained earlier from AddSeries() or AddAverageSeries() must not be used after
// this.
void TKovBaseChart::Reset() { Chart().Reset(); }
IKovSeries* TKovBaseChart::AddSeries() { return Chart().AddSeries(); }
IKovSeries* TKovBaseChart::AddAverageSeries(IKovSeries* pReference, const QString& pTitle,
                                            const QString& pLegendText)
{
    // The chart itself is its first series.
    return Chart().AddAverageSeries(pReference == this ? &Chart() : pReference, pTitle, pLegendText);
}
void TKovBaseChart::setBackground(int pFrom, qint64 pTo) { Chart().setBackground(pFrom, pTo); }
void TKovBaseChart::setOption(int pOption, bool pValue) { Chart().setOption(pOption, pValue); }
bool TKovBaseChart::getOption(int pOption) const { return Chart().getOption(pOption); }
void TKovBaseChart::Export(const QString& pFileName) { Chart().Export(pFileName); }
void TKovBaseChart::ExportWithResolution(const QString& pFileName, int pWidth, int pHeight)
{
    Chart().ExportWithResolution(pFileName, pWidth, pHeight);
}
void TKovBaseChart::ExportToClipBoard() { Chart().ExportToClipBoard(); }
// The title is read at the moment of printing, so a different heading needs SetTitle() beforehand.
void TKovBaseChart::Print(const QString&, const QStringList& pHeader, bool pShowPrintDialog)
{
    Chart().Print(Chart().GetTitle(), pHeader, pShowPrintDialog);
}
// Needs a matching EndEdit() even when a change in between throws, because the redraw waits for
// it.
void TKovBaseChart::BeginEdit() { Chart().BeginEdit(); }
void TKovBaseChart::EndEdit() { Chart().EndEdit(); }
