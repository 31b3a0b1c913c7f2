#pragma once

#include "NetworkComputerEnumerator.h"

// The addresses of one class-C network whose last byte matches a name
// pattern: "\\192.168.1.1*" lists 192.168.1.1, .10 to .19 and .100 to
// .199. Addresses .1 to .254 are tried (.0 and .255 are no hosts); .1 is a
// host like any other (on loopback it is the only one).
class TIpV4ClassCNetEnumerator : public TBaseNetworkComputerEnumerator {
public:
    // pNetwork: "a.b.c.pattern".
    TIpV4ClassCNetEnumerator(const QString& pNetwork, const THierarchicalEnumeratorOptions& pOptions);

    // A path that, without its leading and trailing delimiters, is an
    // address range with "*" or "?" in its last byte.
    static IHierarchicalEnumeratorPtr CreateForPath(const QString& pPath,
                                                    const THierarchicalEnumeratorOptions& pOptions);

    bool Next() override;
    void Reset() override { fCounter = 0; }
    QString GetObjectName() override { return fNetworkPrefix + QString::number(fCounter); }
    QString GetEnumeratedPath() override { return QStringLiteral("\\\\") + fNetworkPrefix + fLastPart; }
    int GetImageIndex() override { return imgComputer; }

private:
    int fCounter = 0;
    QString fNetworkPrefix;
    QString fLastPart;
};
