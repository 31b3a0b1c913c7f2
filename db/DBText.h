#pragma once

#include <QString>

// A text the database hands over as UTF-8, every character kept. Unlike
// QString::fromUtf8, which drops a leading U+FEFF as a byte-order mark, the
// text keeps it: a stored name may begin with that character, and the name
// read back must be the name stored. Bytes that are not UTF-8 become U+FFFD.
QString DBTextFromUtf8(const char* pData, qsizetype pSize);
