#pragma once

#include <QString>

// The shell's special folders. The names of the values are also the
// placeholders ("%SF_PERSONAL%") that stored paths carry in place of the
// folder, so names and order are kept as they are.
enum class TKovShellFolder {
    SF_FILESYSTEMFOLDER,
    SF_BITBUCKET,
    SF_CONTROLS,
    SF_DESKTOP,
    SF_DESKTOPDIRECTORY,
    SF_DRIVES,
    SF_FONTS,
    SF_NETHOOD,
    SF_NETWORK,
    SF_PERSONAL,
    SF_PRINTERS,
    SF_PROGRAMS,
    SF_RECENT,
    SF_SENDTO,
    SF_STARTMENU,
    SF_STARTUP,
    SF_TEMPLATES,
    SF_FAVORITES,
    SF_COMMON_STARTMENU,
    SF_COMMON_STARTUP,
    SF_COMMON_DESKTOPDIRECTORY,
    SF_APPDATA,
    SF_PRINTHOOD,
    SF_COMMON_FAVORITES,
    SF_INTERNET_CACHE,
    SF_COOKIES,
    SF_HISTORY,
    SF_COMMON_PROGRAMS,
    SF_ALTSTARTUP,
    SF_COMMON_APPDATA,
    SF_COMMON_DOCUMENTS,
    SF_INTERNET,
    SF_LOCAL_APPDATA,
    SF_MYPICTURES,
    SF_PROGRAM_FILES,
    SF_SYSTEM,
    SF_PROGRAM_FILES_COMMON,
    SF_WINDOWS,
    SF_PROGRAM_FILESX86,
    SF_PROGRAM_FILES_COMMONX86,
    SF_SYSTEMX86,
    SF_MY_MUSIC,
    SF_MY_VIDEOS,
    SF_LIBRARIES,
    SF_LIBRARY_DOCUMENTS,
    SF_LIBRARY_PICTURES,
    SF_LIBRARY_MUSIC,
    SF_LIBRARY_VIDEOS,
    SF_LIBRARY_PUBLIC,
    SF_PROFILE,
    SF_HOME_GROUP,
    SF_LINKS,
    SF_DOWNLOADS,
    SF_UNKNOWN,
    SF_INVALID,
};

constexpr int ShellFolderCount = int(TKovShellFolder::SF_INVALID) + 1; // 55

// "SF_PERSONAL" and so on.
QString ShellFolderName(TKovShellFolder folder);

// The file-system folder of a special folder, without trailing "/"; empty for
// virtual folders (Computer, Network, Trash, ...) and folders this system lacks.
// User folders follow the XDG user directories ($XDG_CONFIG_HOME/user-dirs.dirs,
// else ~/Desktop, ~/Documents, ...); application data follows $XDG_CONFIG_HOME,
// $XDG_DATA_HOME and $XDG_CACHE_HOME; machine-wide folders are fixed Linux paths
// (/var/lib, /usr, /usr/share/applications, /etc/xdg/autostart, ...). The 32-bit
// program and system folders fall back to their native ones.
QString GetSpecialFolderPath(TKovShellFolder folder);

// The paths are read once; this reads them again (after the user moved his
// folders, or a test changed the environment).
void RefreshSpecialFolderPaths();
