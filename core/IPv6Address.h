#pragma once

#include <QString>

// True when the text contains ":" and is an IPv6 address in any of its written
// forms (full, compressed with "::", with an embedded IPv4 address, with a
// zone after "%").
bool IsValidIPv6Address(const QString& text);
