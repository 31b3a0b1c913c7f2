#pragma once

#include "HierarchicalEnumerator.h"

#include <QStringList>

// The directory groups an account or a group is a member of, as a sorted
// list of names without duplicates. The search is set up at creation and run
// on the first Next; outside a domain the list is empty.
class TBaseGroupsEnumerator : public TBaseHierarchicalEnumerator {
public:
    bool Next() override;
    void Reset() override { fCurrentAddressIndex = -1; }
    QString GetObjectName() override;
    QString GetFullPath() override { return GetObjectName(); }
    QString GetEnumeratedPath() override { return QStringLiteral("LDAP://") + fDomain; }
    TAttributes GetAttributes() override { return 0; }
    IHierarchicalEnumeratorPtr GetChildHierachicalEnumerator() override { return nullptr; }
    static IHierarchicalEnumeratorPtr CreateForPath(const QString&, const THierarchicalEnumeratorOptions&)
    {
        return nullptr;
    }

    // The value of the first RDN of a DN, escapes decoded:
    // "CN=Admins\, Domain,OU=x" gives "Admins, Domain".
    static QString FirstRdnValue(const QString& pDN);

protected:
    // pObjectClass: "user" or "group"; an empty domain means this computer's.
    TBaseGroupsEnumerator(const QString& pObjectClass, const QString& pName, const QString& pDomain);

private:
    void Load();

    QString fDomain;
    QString fFilter;
    bool fLoaded = false;
    QStringList fAddresses;
    qsizetype fCurrentAddressIndex = -1;
};

class TUserGroupsEnumerator : public TBaseGroupsEnumerator {
public:
    TUserGroupsEnumerator(const QString& pUserName, const QString& pDomain)
        : TBaseGroupsEnumerator(QStringLiteral("user"), pUserName, pDomain)
    {
    }
};

class TADGroupGroupsEnumerator : public TBaseGroupsEnumerator {
public:
    TADGroupGroupsEnumerator(const QString& pGroupName, const QString& pDomain)
        : TBaseGroupsEnumerator(QStringLiteral("group"), pGroupName, pDomain)
    {
    }
};
