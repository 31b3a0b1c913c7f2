/*
 * Checks a dotted text part by part and rebuilds it from the parsed numbers, which is what drops
 * leading zeros.
 */
#include "IPv4Address.h"

#include <QStringList>

bool TryNormalizeIPv4Address(const QString& pText, QString& pNormalized)
{
    pNormalized = pText;
    const QStringList parts = pText.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    QStringList plain;
    for (const QString& part : parts) {
        // Digits only: toInt would take a sign or surrounding blanks.
        if (part.isEmpty() || part.size() > 10)
            return false;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        // Ten digits at most come this far, so the number fits in 64 bits; "0000000007" gives 7.
        const qlonglong value = part.toLongLong();
        if (value > 254)
            return false;
        plain << QString::number(value);
    }
    pNormalized = plain.join(QLatin1Char('.'));
    return true;
}
