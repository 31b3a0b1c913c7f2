#pragma once

#include "ServiceDataBase.h"

#include <QHash>
#include <QString>

#include <map>
#include <memory>
#include <mutex>

// The writers of one task, by data-table prefix: the default writer
// under the empty prefix, and one more writer per further prefix, made on
// first request with the default writer's connection. Owns them all.
class TServiceDataBaseList {
public:
    explicit TServiceDataBaseList(std::unique_ptr<TServiceDataBase> defaultDatabase);
    ~TServiceDataBaseList();

    TServiceDataBase* GetItem(const QString& tablePrefix);
    TServiceDataBase* DefaultDatabase() const;

private:
    mutable std::mutex fLock;
    std::map<QString, std::unique_ptr<TServiceDataBase>> fDatabases;
};

// The scan controller's writers, one per root in scan, by root ID. Owns them.
class TServiceDatabaseDictionary : public std::map<int, std::unique_ptr<TServiceDataBase>> {
public:
    // Sets Paused on every writer.
    void SetPaused(bool value);
};
