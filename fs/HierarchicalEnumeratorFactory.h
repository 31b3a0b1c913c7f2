#pragma once

#include "HierarchicalEnumerator.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What the factory knows of an enumerator class: its name and its two class
// operations. CreateFor may be empty (the class takes no URLs).
struct THierarchicalEnumeratorClass {
    using TCreate = std::function<IHierarchicalEnumeratorPtr(const QString& text,
                                                             const THierarchicalEnumeratorOptions& options)>;
    QString ClassName;
    TCreate CreateFor;
    TCreate CreateForPath;

    // The class operations of an enumerator class T: T::CreateFor (the base's
    // "takes no URLs" unless T hides it) and T::CreateForPath, which T must give.
    template <typename T> static THierarchicalEnumeratorClass Of(const QString& className)
    {
        return THierarchicalEnumeratorClass{className, &T::CreateFor, &T::CreateForPath};
    }
};

// Wraps an enumerator in a filter that keeps the names matching the include
// pattern and not matching the exclude pattern.
using TEnumeratorFilterWrapper =
    std::function<IHierarchicalEnumeratorPtr(const IHierarchicalEnumeratorPtr& enumerator,
                                             const QString& includePattern, const QString& excludePattern)>;

// Turns a plain path or a URL into the enumerator registered for it. Classes
// are asked in list order; registration happens at program start before the
// first lookup.
class THierarchicalEnumeratorFactory {
public:
    THierarchicalEnumeratorFactory() = delete;

    // A high-priority class goes to the front of the list, any other to the
    // end. There is no removal and no duplicate check.
    static void RegisterEnumerator(const THierarchicalEnumeratorClass& enumeratorClass, bool highPriority);
    template <typename T> static void RegisterEnumerator(const QString& className, bool highPriority)
    {
        RegisterEnumerator(THierarchicalEnumeratorClass::Of<T>(className), highPriority);
    }
    // The class asked directly for a plain path that no registered class
    // took (the file-system enumerator sets itself here).
    static void SetLastResort(const THierarchicalEnumeratorClass& enumeratorClass);
    // The filter put around a path's enumerator when the path ends in a
    // wildcard part (the filter enumerator sets itself here).
    static void SetFilterWrapper(TEnumeratorFilterWrapper wrapper);
    // The names of the registered classes in list order.
    static QStringList RegisteredClassNames();

    // "file:" URLs go to CreateForPath; other URLs to the classes' CreateFor,
    // the first non-null answer winning. Raises EInvalidArgumentValue
    // ("pURL", "Unknown protocol in URL") when no class takes the URL.
    static IHierarchicalEnumeratorPtr CreateFor(const QString& url,
                                                const THierarchicalEnumeratorOptions& options);
    // The first non-null answer of the classes' CreateForPath, else the last
    // resort's; a trailing wildcard part (other than "*") is applied by the
    // filter. Null when nobody takes the path; an empty path raises
    // EInvalidArgumentValue ("pPath", "Path may not be empty").
    static IHierarchicalEnumeratorPtr CreateForPath(const QString& path,
                                                    const THierarchicalEnumeratorOptions& options);
    // An IPv4 address whose last byte may hold "*" or "?" (an address range,
    // not a path with a wildcard part), without leading or trailing delimiters.
    static bool IsIPv4Range(const QString& text);
    // The URL behind as many characters as the prefix has (cut by count, not
    // compared), one leading "//" removed.
    static QString ExtractPath(const QString& prefix, const QString& url);
    // "exchange:" server [";User:" user [";Pwd:" password]]; all empty for
    // any other URL.
    static void SplitExchangeURL(const QString& url, QString& serverName, QString& userName,
                                 QString& password);
    // The URL with every password masked: "Password=" and "PWD=" values, the
    // password of "user:password@" and the value behind ";Pwd:".
    static QString MaskURLPasswords(const QString& url);

    // Saves the registrations, the last resort and the filter, and puts them
    // back when it goes (for tests that register classes of their own).
    class TRegistrySnapshot {
    public:
        TRegistrySnapshot();
        ~TRegistrySnapshot();
        TRegistrySnapshot(const TRegistrySnapshot&) = delete;
        TRegistrySnapshot& operator=(const TRegistrySnapshot&) = delete;

    private:
        QList<THierarchicalEnumeratorClass> fClasses;
        THierarchicalEnumeratorClass fLastResort;
        TEnumeratorFilterWrapper fFilter;
    };
};
