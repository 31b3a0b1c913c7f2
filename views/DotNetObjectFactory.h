#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>

class QWidget;
class IKovChart;
class IBarChart;
class ILineChart;
class IPieChart;

// What the factory creates: a control and the chart members it answers
// (nullptr for those of other kinds). The caller owns the widget.
struct TDotNetObject {
    QWidget* Control = nullptr;
    IKovChart* Chart = nullptr;
    IBarChart* Bar = nullptr;
    ILineChart* Line = nullptr;
    IPieChart* Pie = nullptr;
};

// Creates the outside components' objects by type name, in process. An
// assembly is a named set of types; loading it (by its path relative to the
// program folder) makes its types creatable once it is installed. The chart
// assembly "Plovermark.dll" is built in and provides "BarChart", "LineChart"
// and "PieChart"; nothing is installed until a program installs it. There is no runtime to host, no import table to patch and no
// COM registration here.
class TDotNetObjectFactory {
public:
    using TCreator = std::function<TDotNetObject(QWidget* pParent)>;
    using TTypes = std::map<QString, TCreator>;

    // The process-wide factory, made on first use.
    static TDotNetObjectFactory& GetFactory();

    // Loads an assembly given relative to the program folder: "File not
    // found: <full path>" (EOSError 2) when no such assembly exists.
    void LoadAssembly(const QString& pAssemblyPath);
    // Creates an object of a loaded type; an unknown type raises
    // EKovException naming it.
    TDotNetObject CreateObject(const QString& pTypeName, QWidget* pParent = nullptr);
    bool IsLoaded(const QString& pAssemblyPath) const;

    // Installs an assembly that can then be loaded, by file name.
    static void RegisterAssembly(const QString& pFileName, TTypes pTypes);
    // Installs the chart assembly with its three chart types; the window
    // does as it builds its chart pages. A second call changes nothing.
    static void RegisterChartAssembly();
    // The file name of the chart assembly.
    static const QString ChartAssembly;

private:
    TDotNetObjectFactory() = default;
    std::map<QString, TTypes> fLoaded;
};
