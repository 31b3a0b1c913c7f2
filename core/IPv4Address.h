#pragma once

#include <QString>

// A typed server name of exactly four dotted decimal parts, none above 254,
// written without leading zeros ("010.001.002.003" gives "10.1.2.3"); true
// only then. Anything else (a host name, three parts, 255, signs or blanks)
// answers false and leaves pNormalized as the text came.
bool TryNormalizeIPv4Address(const QString& pText, QString& pNormalized);
