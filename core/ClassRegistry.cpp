/*
 * Keeps a process-wide table from class names to meta-objects and optional factories. Each access
 * to the table holds one mutex, and CreateObject falls back to the class's invokable constructor
 * when it finds no factory.
 */
#include "ClassRegistry.h"

#include <QHash>
#include <QMutex>

namespace {

struct TEntry {
    const QMetaObject* Class = nullptr;
    TKovClassRegistry::TFactory Factory;
};

QMutex& RegistryLock()
{
    static QMutex lock;
    return lock;
}

// Built on first use, so that registrations made by static initializers of other units find it
// ready. Callers must hold RegistryLock.
QHash<QString, TEntry>& Registry()
{
    static QHash<QString, TEntry> registry;
    return registry;
}

} // namespace

bool TKovClassRegistry::RegisterClass(const QMetaObject* pClass, TFactory pFactory)
{
    if (!pClass)
        return false;
    QMutexLocker lock(&RegistryLock());
    // A second registration under the same name replaces the first, its factory included.
    Registry().insert(QString::fromLatin1(pClass->className()), TEntry{pClass, std::move(pFactory)});
    return true;
}

void TKovClassRegistry::UnregisterClass(const QMetaObject* pClass)
{
    if (!pClass)
        return;
    QMutexLocker lock(&RegistryLock());
    Registry().remove(QString::fromLatin1(pClass->className()));
}

const QMetaObject* TKovClassRegistry::FindClass(const QString& pClassName)
{
    QMutexLocker lock(&RegistryLock());
    const auto it = Registry().constFind(pClassName);
    return it == Registry().constEnd() ? nullptr : it->Class;
}

QObject* TKovClassRegistry::CreateObject(const QMetaObject* pClass, QObject* pOwner)
{
    if (!pClass)
        return nullptr;
    // The factory is copied out and called after the lock is released; one that uses the registry
    // itself would otherwise block on the mutex.
    TFactory factory;
    {
        QMutexLocker lock(&RegistryLock());
        const auto it = Registry().constFind(QString::fromLatin1(pClass->className()));
        if (it != Registry().constEnd() && it->Class == pClass)
            factory = it->Factory;
    }
    if (factory)
        return factory(pOwner);
    return pClass->newInstance(Q_ARG(QObject*, pOwner));
}
