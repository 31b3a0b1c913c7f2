/*
 * Hands out writers by prefix, with lookup and creation under one lock, so threads asking at once
 * for a new prefix share a single writer.
 */
#include "ServiceDataBaseList.h"

TServiceDataBaseList::TServiceDataBaseList(std::unique_ptr<TServiceDataBase> defaultDatabase)
{
    fDatabases[QString()] = std::move(defaultDatabase);
}

TServiceDataBaseList::~TServiceDataBaseList() = default;

TServiceDataBase* TServiceDataBaseList::DefaultDatabase() const
{
    std::lock_guard lock(fLock);
    const auto it = fDatabases.find(QString());
    return it == fDatabases.end() ? nullptr : it->second.get();
}

TServiceDataBase* TServiceDataBaseList::GetItem(const QString& tablePrefix)
{
    std::lock_guard lock(fLock);
    // A null and an empty QString compare equal, so "" finds the default writer and never reaches
    // the creation below.
    auto it = fDatabases.find(tablePrefix);
    if (it != fDatabases.end())
        return it->second.get();
    TServiceDataBase* base = fDatabases[QString()].get();
    auto writer = std::make_unique<TServiceDataBase>(base->ConnectionString(), base->TimeOut(), tablePrefix,
                                                     base->DataBaseName(), true, false, false, true);
    // Taken before the move, which leaves the local pointer null.
    TServiceDataBase* result = writer.get();
    fDatabases[tablePrefix] = std::move(writer);
    return result;
}

void TServiceDatabaseDictionary::SetPaused(bool value)
{
    // Takes no lock of its own; entries holding null are skipped.
    for (auto& [id, writer] : *this)
        if (writer)
            writer->SetPaused(value);
}
