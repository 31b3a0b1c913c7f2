#pragma once

// Readies the roots that are not local folders: their enumerators join the
// factory and SSH roots connect before each scan. Once, at program start.
void InstallRemoteRoots();
