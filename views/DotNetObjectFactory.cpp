/*
 * Creates chart controls by type name in two stages: a static table holds the installed
 * assemblies, and the factory's own map holds those loaded from it. RegisterAssembly has to run
 * before LoadAssembly, and LoadAssembly before CreateObject can find a type. One mutex guards both
 * maps.
 */
#include "DotNetObjectFactory.h"

#include "CommonMessageManager.h"
#include "Exceptions.h"
#include "KovChartView.h"
#include "SysErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

const QString TDotNetObjectFactory::ChartAssembly = "Plovermark.dll";

namespace {

// The same view fills Control, Chart and the one member that matches K; the other kinds stay
// nullptr, so a caller can tell the kind by testing pointers.
template <TKovChartView::TKind K> TDotNetObject MakeChart(QWidget* pParent)
{
    auto* view = new TKovChartView(K, pParent);
    TDotNetObject object;
    object.Control = view;
    object.Chart = view;
    if constexpr (K == TKovChartView::TKind::Bar)
        object.Bar = view;
    if constexpr (K == TKovChartView::TKind::Line)
        object.Line = view;
    if constexpr (K == TKovChartView::TKind::Pie)
        object.Pie = view;
    return object;
}

QMutex& AssembliesLock()
{
    static QMutex lock;
    return lock;
}

// The installed assemblies by file name.
std::map<QString, TDotNetObjectFactory::TTypes>& Installed()
{
    static std::map<QString, TDotNetObjectFactory::TTypes> installed;
    return installed;
}

QString FullPath(const QString& pAssemblyPath)
{
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(pAssemblyPath));
}

} // namespace

TDotNetObjectFactory& TDotNetObjectFactory::GetFactory()
{
    static TDotNetObjectFactory factory;
    return factory;
}

void TDotNetObjectFactory::LoadAssembly(const QString& pAssemblyPath)
{
    const QString path = FullPath(pAssemblyPath);
    TCommonMessageManager::WriteDebug(QString("Trying to load: %1").arg(path));
    QMutexLocker locker(&AssembliesLock());
    // Only the file name decides the match; the folder part shows up in the messages alone, and
    // nothing is read from disk.
    const auto it = Installed().find(QFileInfo(pAssemblyPath).fileName());
    if (it == Installed().end())
        throw EOSError(QString("%1: %2").arg("File not found", path), WinError::FILE_NOT_FOUND);
    // The types are copied, so installing the same name again reaches CreateObject only after
    // another LoadAssembly.
    fLoaded[it->first] = it->second;
}

bool TDotNetObjectFactory::IsLoaded(const QString& pAssemblyPath) const
{
    QMutexLocker locker(&AssembliesLock());
    return fLoaded.count(QFileInfo(pAssemblyPath).fileName()) > 0;
}

TDotNetObject TDotNetObjectFactory::CreateObject(const QString& pTypeName, QWidget* pParent)
{
    // Copied out under the lock and run after it is released: the mutex is not recursive, so a
    // creator that came back to the factory would otherwise deadlock.
    TCreator creator;
    {
        QMutexLocker locker(&AssembliesLock());
        // The search goes on after a match, so of two loaded assemblies offering the same type
        // name the one whose file name sorts last wins.
        for (const auto& [assembly, types] : fLoaded) {
            const auto type = types.find(pTypeName);
            if (type != types.end())
                creator = type->second;
        }
    }
    if (!creator)
        throw EKovException(
            QString("Cannot create an object of the type \"%1\": no loaded assembly provides it.").arg(pTypeName));
    return creator(pParent);
}

void TDotNetObjectFactory::RegisterAssembly(const QString& pFileName, TTypes pTypes)
{
    QMutexLocker locker(&AssembliesLock());
    Installed()[pFileName] = std::move(pTypes);
}

void TDotNetObjectFactory::RegisterChartAssembly()
{
    RegisterAssembly(ChartAssembly, {{"BarChart", MakeChart<TKovChartView::TKind::Bar>},
                                     {"LineChart", MakeChart<TKovChartView::TKind::Line>},
                                     {"PieChart", MakeChart<TKovChartView::TKind::Pie>}});
}
