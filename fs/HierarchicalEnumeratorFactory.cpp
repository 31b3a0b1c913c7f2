/*
 * Picks the enumerator for a URL or a path by asking the registered classes in turn until one
 * answers with a non-null pointer. All state sits in one registry behind a mutex; the look-ups
 * work on copies of it, so no class function runs while the lock is held. A "file:" URL and a
 * plain path share one route: split off the wildcard part, ask the classes, fall back to the last
 * resort, then wrap the result in the filter.
 */
#include "HierarchicalEnumeratorFactory.h"

#include "CommonMessageManager.h"
#include "Exceptions.h"
#include "PasswordMask.h"
#include "Path.h"
#include "StringUtils.h"

#include <QRegularExpression>

#include <mutex>

namespace {

struct TRegistry {
    std::mutex Mutex;
    QList<THierarchicalEnumeratorClass> Classes;
    THierarchicalEnumeratorClass LastResort;
    TEnumeratorFilterWrapper Filter;
};

TRegistry& Registry()
{
    // Built on first use, so a class may register from the static initialiser of another source
    // file, whatever order those run in.
    static TRegistry registry;
    return registry;
}

QList<THierarchicalEnumeratorClass> RegisteredClasses()
{
    // The returned list is implicitly shared and cheap to copy. A class that registers another one
    // during a look-up neither deadlocks nor disturbs the caller's loop.
    std::lock_guard lock(Registry().Mutex);
    return Registry().Classes;
}

QString StripDelimiters(QString text)
{
    while (!text.isEmpty() && (text.front() == '\\' || text.front() == '/'))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == '\\' || text.back() == '/'))
        text.chop(1);
    return text;
}

} // namespace

bool THierarchicalEnumeratorFactory::IsIPv4Range(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral(
            "^(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5\\?\\*]|2[0-4\\?][0-9\\?\\*]|"
            "[01\\?]?[0-9\\?][0-9\\?\\*]|[012]\\*|\\*?|\\?)$"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(text).hasMatch();
}

void THierarchicalEnumeratorFactory::RegisterEnumerator(const THierarchicalEnumeratorClass& enumeratorClass,
                                                        bool highPriority)
{
    std::lock_guard lock(Registry().Mutex);
    if (highPriority)
        Registry().Classes.prepend(enumeratorClass);
    else
        Registry().Classes.append(enumeratorClass);
}

void THierarchicalEnumeratorFactory::SetLastResort(const THierarchicalEnumeratorClass& enumeratorClass)
{
    std::lock_guard lock(Registry().Mutex);
    Registry().LastResort = enumeratorClass;
}

void THierarchicalEnumeratorFactory::SetFilterWrapper(TEnumeratorFilterWrapper wrapper)
{
    std::lock_guard lock(Registry().Mutex);
    Registry().Filter = std::move(wrapper);
}

QStringList THierarchicalEnumeratorFactory::RegisteredClassNames()
{
    QStringList names;
    for (const auto& c : RegisteredClasses())
        names << c.ClassName;
    return names;
}

IHierarchicalEnumeratorPtr
THierarchicalEnumeratorFactory::CreateFor(const QString& url, const THierarchicalEnumeratorOptions& options)
{
    // The log gets the masked URL; the classes below still receive the original, because they may
    // need the password to connect.
    TCommonMessageManager::WriteDebug(
        "THierarchicalEnumeratorFactory.CreateFor() was called with pUrl = \"%s\" and pOptions = %s",
        {MaskURLPasswords(url), EnumeratorFlagsToString(options.Flags)});
    const QString filePrefix = QStringLiteral("file:");
    if (StartsWithText(url, filePrefix, false))
        return CreateForPath(ExtractPath(filePrefix, url), options);
    for (const auto& c : RegisteredClasses()) {
        if (!c.CreateFor)
            continue;
        // Null means that the class does not know this URL, and the next one is asked. An
        // exception from a class ends the whole search.
        if (IHierarchicalEnumeratorPtr result = c.CreateFor(url, options))
            return result;
    }
    // The text of the error is shown and logged: keep passwords out of it.
    throw EInvalidArgumentValue(QStringLiteral("pURL"), MaskURLPasswords(url),
                                QStringLiteral("Unknown protocol in URL"));
}

IHierarchicalEnumeratorPtr
THierarchicalEnumeratorFactory::CreateForPath(const QString& path,
                                              const THierarchicalEnumeratorOptions& options)
{
    if (path.isEmpty())
        throw EInvalidArgumentValue(QStringLiteral("pPath"), path, QStringLiteral("Path may not be empty"));

    QString pathToUse = path;
    QString wildcardPart;
    // The wildcards of an address range belong to the address, so such a path reaches the classes
    // whole, with its delimiters; only the test works on the stripped text.
    if (!IsIPv4Range(StripDelimiters(path)))
        pathToUse = TPath::SplitPathWithWildcards(path, wildcardPart);

    IHierarchicalEnumeratorPtr result;
    for (const auto& c : RegisteredClasses()) {
        TCommonMessageManager::WriteDebug("THierarchicalEnumeratorFactory: Trying class %s for path: %s ",
                                          {c.ClassName, pathToUse});
        if (c.CreateForPath && (result = c.CreateForPath(pathToUse, options)))
            break;
    }
    if (!result) {
        THierarchicalEnumeratorClass lastResort;
        {
            std::lock_guard lock(Registry().Mutex);
            lastResort = Registry().LastResort;
        }
        TCommonMessageManager::WriteDebug("THierarchicalEnumeratorFactory: No class took the path, trying %s "
                                          "as the last resort for path: %s",
                                          {lastResort.ClassName, pathToUse});
        if (lastResort.CreateForPath)
            result = lastResort.CreateForPath(pathToUse, options);
    }
    // "*" alone would keep every name, so it needs no filter and works even when none is set.
    if (result && !wildcardPart.isEmpty() && wildcardPart != QLatin1String("*")) {
        TEnumeratorFilterWrapper filter;
        {
            std::lock_guard lock(Registry().Mutex);
            filter = Registry().Filter;
        }
        // Listing every name where only some were asked for would be a wrong
        // answer: without a filter the path cannot be served.
        if (!filter)
            throw ENotImplemented("No file filter is available for the wildcard part of the path " + path);
        result = filter(result, wildcardPart, QString());
    }
    return result;
}

QString THierarchicalEnumeratorFactory::ExtractPath(const QString& prefix, const QString& url)
{
    QString rest = url.mid(prefix.size());
    if (StartsWithText(rest, QStringLiteral("//"), false))
        rest.remove(0, 2);
    return rest;
}

void THierarchicalEnumeratorFactory::SplitExchangeURL(const QString& url, QString& serverName,
                                                      QString& userName, QString& password)
{
    // Cleared before the first return, so a caller never sees old values. For the same reason url
    // must not be one of the three output strings.
    serverName.clear();
    userName.clear();
    password.clear();
    const QString prefix = QStringLiteral("exchange:");
    if (!StartsWithText(url, prefix, false))
        return;
    QString rest = ExtractPath(prefix, url);
    qsizetype i = rest.indexOf(';');
    if (i < 0) {
        serverName = rest;
        return;
    }
    serverName = rest.left(i);
    // The labels are taken to stand at their places: cut by length.
    rest = ExtractPath(serverName + ";User:", rest);
    i = rest.indexOf(';');
    if (i < 0) {
        userName = rest;
        return;
    }
    userName = rest.left(i);
    password = ExtractPath(userName + ";Pwd:", rest);
}

QString THierarchicalEnumeratorFactory::MaskURLPasswords(const QString& url)
{
    static const QRegularExpression userInfo(QStringLiteral("(://[^/@:;\\\\\\s]*:)[^@/\\\\\\s]*@"));
    static const QRegularExpression pwdLabel(QStringLiteral("(;\\s*Pwd:)[^;]*"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString text = PasswordMask::MaskPasswords(url);
    const QString mask = QLatin1String(PasswordMask::Mask);
    // The mask becomes part of a replacement text, where a backslash before a digit would stand
    // for a group; it must not contain one.
    text.replace(userInfo, "\\1" + mask + "@");
    text.replace(pwdLabel, "\\1" + mask);
    return text;
}

THierarchicalEnumeratorFactory::TRegistrySnapshot::TRegistrySnapshot()
{
    std::lock_guard lock(Registry().Mutex);
    fClasses = Registry().Classes;
    fLastResort = Registry().LastResort;
    fFilter = Registry().Filter;
}

THierarchicalEnumeratorFactory::TRegistrySnapshot::~TRegistrySnapshot()
{
    // Whatever was registered since the snapshot is dropped, so nested snapshots must go in the
    // reverse order of their creation.
    std::lock_guard lock(Registry().Mutex);
    Registry().Classes = fClasses;
    Registry().LastResort = fLastResort;
    Registry().Filter = fFilter;
}
