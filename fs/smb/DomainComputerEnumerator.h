#pragma once

#include "NetworkComputerEnumerator.h"

#include <QList>

// The computers of a domain, from the account directory's computer objects.
// A computer outside any domain, or a directory that cannot be searched,
// lists the single entry "localhost" (an NT server) instead.
class TDomainComputerEnumerator : public TBaseNetworkComputerEnumerator {
public:
    // Server-type bits of a computer.
    static constexpr quint32 SV_TYPE_DOMAIN_CTRL = 0x8;
    static constexpr quint32 SV_TYPE_SERVER_NT = 0x8000;

    struct TComputer {
        QString Name;
        quint32 ServerType = 0;
    };

    // pDomainName empty: this computer's domain. pTypesToList: only computers
    // with one of these server-type bits (all bits: every computer).
    explicit TDomainComputerEnumerator(
        const QString& pDomainName = QString(), quint32 pTypesToList = 0xFFFFFFFF,
        const THierarchicalEnumeratorOptions& pOptions = THierarchicalEnumeratorOptions());

    // "\\" + this computer's domain (letter case and a trailing delimiter ignored).
    static IHierarchicalEnumeratorPtr CreateForPath(const QString& pPath,
                                                    const THierarchicalEnumeratorOptions& pOptions);

    bool Next() override;
    void Reset() override { fCurrent = -1; }
    QString GetObjectName() override;
    QString GetEnumeratedPath() override { return QString(); }
    int GetImageIndex() override;
    bool IsFallBackUsed() const { return fFallBackUsed; }
    // Fills the list from the directory; false when it cannot be searched.
    bool DoApiCall();

    // The server-type word of a computer object.
    static quint32 ServerTypeOf(const QString& pOperatingSystem, quint32 pUserAccountControl);

private:
    QString fDomainName;
    quint32 fTypeToList;
    bool fLoaded = false;
    bool fFallBackUsed = false;
    QList<TComputer> fComputers;
    qsizetype fCurrent = -1;
};
