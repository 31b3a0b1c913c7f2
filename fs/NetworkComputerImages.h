#pragma once

#include <QString>

// The images of network computers, in the order of their image list: a
// server the user named, a computer, a server.
enum TNetworkComputerImages { imgCustomServer, imgComputer, imgServer };

// The image list the computer enumerators name for their entries (beside
// NoImageList and SystemImageList of HierarchicalEnumerator.h); the
// program that shows images holds it (TNetworkComputerImageList).
constexpr int NetworkComputerImageList = 2;

// The resource an image of that list is loaded from. The shell's icon indexes
// name it too, so that a computer listed in the shell's Network folder shows
// the same picture as in the list.
inline QString NetworkComputerImageResource(TNetworkComputerImages pImage)
{
    static const char* const names[] = {"imgCustomServer", "imgComputer", "imgServer"};
    return QStringLiteral(":/network-computers/") + QLatin1String(names[pImage]);
}
