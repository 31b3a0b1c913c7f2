#pragma once

#include <QtGlobal>

// The reparse-point bit and the invalid attribute word come from the shell
// components, which test them as well.
#include "ShellApi.h"

// The attribute word of a file-system object with the bits the stored data
// and the GUI use. On Linux: read-only is "no write permission for anyone" or
// the immutable flag, hidden is a name starting with ".", a reparse point is a
// symbolic link or a mount point, compressed is the file system's compression
// flag and sparse means fewer blocks allocated than the size needs.
constexpr quint32 FILE_ATTRIBUTE_READONLY = 0x1;
constexpr quint32 FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr quint32 FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr quint32 FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr quint32 FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr quint32 FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr quint32 FILE_ATTRIBUTE_TEMPORARY = 0x100;
constexpr quint32 FILE_ATTRIBUTE_SPARSE_FILE = 0x200;
constexpr quint32 FILE_ATTRIBUTE_COMPRESSED = 0x800;
