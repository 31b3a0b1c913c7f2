#pragma once

// The images of network computers, in the order of their image list: a
// server the user named, a computer, a server.
enum TNetworkComputerImages { imgCustomServer, imgComputer, imgServer };

// The image list the computer enumerators name for their entries (beside
// NoImageList and SystemImageList of HierarchicalEnumerator.h); the
// program that shows images holds it (TNetworkComputerImageList).
constexpr int NetworkComputerImageList = 2;
